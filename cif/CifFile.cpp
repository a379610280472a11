/*
 * Turns CIF text, from a path or from memory, into data blocks appended to one list, and serves
 * lookups, edits and printing on that list. ReadFile and ReadBuffer set up a token source and meet
 * in Read, which fills one working block at a time and moves it into the list; ReadFile may take
 * the blocks from the cache instead. Blocks refer to their dictionary by position in the same
 * list, so adding or deleting blocks must keep dictionaryIndex in step. Lookups return pointers
 * into the list itself, to be fetched again after the list changes.
 */
#include "cif/CifFile.h"

#include <cstdio>
#include <string>
#include <system_error>

#include "cif/CifCodes.h"
#include "cif/CifFileIo.h"
#include "cif/CifNames.h"

int CifFile::ReadFile(const char* path, const char* dictionaryBlockName, int validate) {
  // A name that matches no block gives -1, the same as a null name, so the file is then read as
  // its own dictionary and no error is raised here.
  int d = dictionaryBlockName ? GetIndex(dictionaryBlockName) : -1;
  CifFileIo io;
  int opened = path ? io.OpenFile(path, 'r') : cif::kCannotOpen;
  if (opened != 1) {
    if (!io.Refusal().empty())
      std::printf("%s\n", io.Refusal().c_str());
    else
      std::printf("%s can not be opened\n", path ? path : "");
    return cif::kCannotOpen;
  }
  // The stamp is taken before the text is read, so a file changed while it is read is not
  // cached under its new stamp.
  CifCacheSourceStamp stamp = useCache ? CifCacheStampOf(path) : CifCacheSourceStamp{};
  // The cache is tried before any parsing. A result other than 1 falls through to a normal read of
  // the file opened above.
  if (stamp.valid && ReadCache(path, d, validate, stamp) == 1) return 1;
  std::filesystem::path file(path);
  // Relative includes start from the file's own folder: "data/a.cif" gives "data", while a bare
  // "a.cif" has an empty parent path and gives ".".
  io.includeFolder = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
  std::error_code error;
  // The overload with an error code does not report a file system failure by throwing; on such a
  // failure the path as given starts the chain instead.
  std::filesystem::path canonical = std::filesystem::weakly_canonical(file, error);
  io.includeChain.push_back(error ? file : canonical);
  // Both counts are taken before Read, because the list may already hold blocks of earlier files:
  // afterwards the new blocks are those from first up to the new length.
  unsigned first = dataBlocks.Length();
  unsigned globalCategories = globalBlock.categories.Length();
  int result = Read(io, d, validate);
  // Only a complete read is cached, and only of text whose blocks say all it held: values of
  // global_ sections and included files are not in the cache's blocks.
  if (result == 1 && stamp.valid && io.includedFiles == 0 &&
      globalBlock.categories.Length() == globalCategories && !globalBlock.categories.Length() &&
      dataBlocks.Length() > first)
    WriteCache(first, dataBlocks.Length(), path, d, validate, stamp);
  return result;
}

// Shares Read with ReadFile but takes no stamp, so bytes from memory neither come from the cache
// nor go into it.
int CifFile::ReadBuffer(std::string_view bytes, const char* name, const char* dictionaryBlockName,
                        int validate, const std::filesystem::path& includeFolder) {
  int d = dictionaryBlockName ? GetIndex(dictionaryBlockName) : -1;
  CifFileIo io;
  io.OpenBuffer(bytes, name);
  io.includeFolder = includeFolder;
  return Read(io, d, validate);
}

// Works with one current token. The loop fetches none itself between blocks, so ReadDatablock and
// the item readers must leave the token after their own text as the current one, or text would be
// skipped or read twice.
int CifFile::Read(CifFileIo& io, int d, int validate) {
  // A working block is filled, moved into the list, and started again for the next data_.
  auto dictionaryBlock = [&]() -> CifDataBlock* {
    // Looked up anew at each call, since the list grows inside the loop and a pointer kept across
    // an Add could be left dangling.
    return d >= 0 && d < CountDataBlocks() ? &dataBlocks[static_cast<unsigned>(d)] : nullptr;
  };
  CifDataBlock work;
  work.fileName = *io.GetFileName();
  work.fileOffset = 0;
  io.GetNextCifToken(&work, dictionaryBlock());
  // The first data_ header is taken here, and those after it are left to ReadDatablock. Dropping
  // five characters turns "data_1ABC" into "1ABC". A text that starts without a header goes
  // straight on to the loop with an unnamed block.
  if (io.TokenCode() == CifFileIo::TokenDataBlock) {
    std::string name(io.TokenText().substr(5));
    int k = GetIndex(name.c_str());
    // A repeated name is reported but the block is still read and added. GetIndex then finds the
    // earlier block, so the later one must be reached by its index.
    if (k >= 0)
      work.ErrorMessage(1, io.GetCurrLineNo(),
                        "Repeated datablock name at index " + std::to_string(k) + " in file '" +
                            std::string(dataBlocks[static_cast<unsigned>(k)].fileName.View()) +
                            "'");
    work.datablockName.Assign(name);
    io.GetNextCifToken(&work, dictionaryBlock());
  }
  bool appended = false;
  CifCategory scratch;
  for (;;) {
    int code = io.TokenCode();
    if (code == CifFileIo::TokenGlobal) {
      io.GetNextCifToken(&work, nullptr);
      // With no dictionary block chosen, the global block acts as its own dictionary.
      CifDataBlock* globalDictionary = dictionaryBlock() ? dictionaryBlock() : &globalBlock;
      while (io.TokenCode() == CifFileIo::TokenItemName ||
             io.TokenCode() == CifFileIo::TokenLoop) {
        if (io.TokenCode() == CifFileIo::TokenItemName)
          io.GetCifNonLoopedValue(nullptr, &work, &scratch);
        else
          io.GetCifLoopedValue(nullptr, &work, &scratch);
        // Each item or loop passes through scratch: rows are inserted only if the reader delivered
        // items, and scratch is emptied either way so that nothing carries over into the next one.
        if (scratch.CountItems() > 0)
          globalBlock.InsertRowsFromFile(globalDictionary, validate, io.GetCurrLineNo(),
                                         io.SaveFrameOffset(), &scratch, nullptr, nullptr, nullptr,
                                         true);
        scratch.DeleteElement();
      }
      // The token that ended the section is still current and has not been handled, so the loop
      // looks at it again.
      continue;
    }
    // Any other token ends the reading, whether it is the end of the text or something that cannot
    // start a block; the return value tells the two apart.
    if (code != CifFileIo::TokenDataBlock && code != CifFileIo::TokenInclude &&
        code != CifFileIo::TokenItemName && code != CifFileIo::TokenLoop &&
        code != CifFileIo::TokenSaveCategory && code != CifFileIo::TokenSaveItem)
      break;
    CifDataBlock* dictionary = dictionaryBlock();
    work.ReadDatablock(&io, &globalBlock, dictionary ? dictionary : &work, validate);
    // Must be set before Add: without a dictionary the current count is the position this block is
    // about to get, so it points to itself. With two blocks in the list, the new one is stored at
    // index 2 with dictionaryIndex 2.
    work.dictionaryIndex = d >= 0 ? d : CountDataBlocks();
    work.validated = validate ? 1 : 0;
    dataBlocks.Add(std::move(work));
    appended = true;
    work.DeleteElement();  // NOLINT(bugprone-use-after-move): DeleteElement resets the moved-from element
    // The reset comes first, so the file name must be set again; the offset is where the current
    // token, the start of the next block's text, stands.
    work.fileName = *io.GetFileName();
    work.fileOffset = io.TokenStart();
  }
  // Diagnostics of a text that held no block are kept in a block of their own.
  io.FlushTextDiagnostics(&work);
  if (!appended && (!work.errors.Empty() || !work.warnings.Empty())) {
    work.dictionaryIndex = d >= 0 ? d : CountDataBlocks();
    dataBlocks.Add(std::move(work));
  } else if (appended && (!work.errors.Empty() || !work.warnings.Empty())) {
    // By now work holds just what was reported after the last block was moved out. It goes to that
    // block, so that no empty block is added to the list for it.
    CifDataBlock& last = dataBlocks.Last();
    for (const CifString& e : work.errors) last.errors.Add(e);
    for (const CifString& w : work.warnings) last.warnings.Add(w);
  }
  return io.TokenCode() == CifFileIo::TokenEnd && !io.Failed() ? 1 : 0;
}

// A linear search that ignores case and returns the first match, or -1 for a null or unknown name.
int CifFile::GetIndex(const char* name) const {
  if (!name) return -1;
  for (unsigned k = 0; k < dataBlocks.Length(); ++k)
    if (CompareNoCase(name, dataBlocks[k].datablockName.Text()) == 0) return static_cast<int>(k);
  return -1;
}

CifDataBlock* CifFile::GetDictionaryDataBlock(int index) {
  if (index < 0 || index >= CountDataBlocks()) return nullptr;
  CifDataBlock& block = dataBlocks[static_cast<unsigned>(index)];
  int d = block.dictionaryIndex;
  if (d < 0 || d >= CountDataBlocks()) return nullptr;
  CifDataBlock& dictionary = dataBlocks[static_cast<unsigned>(d)];
  // Stricter than DictionaryOf, which goes by the index alone: the block found there must also
  // bear the name recorded in dictionaryName, ignoring case, or the result is null.
  if (CompareNoCase(dictionary.datablockName, block.dictionaryName) != 0) return nullptr;
  return &dictionary;
}

// The range check shared by the item accessors, giving null for an index outside at any level. The
// cast lets const and non-const accessors use one lookup; the pointer is to the stored item, not
// to a copy.
CifDataItem* CifFile::ItemAt(int block, int category, int item) const {
  if (block < 0 || block >= CountDataBlocks()) return nullptr;
  const CifDataBlock& b = dataBlocks[static_cast<unsigned>(block)];
  if (category < 0 || category >= b.CountCategories()) return nullptr;
  const CifCategory& c = b.categories[static_cast<unsigned>(category)];
  if (item < 0 || item >= c.CountItems()) return nullptr;
  return const_cast<CifDataItem*>(&c._items[static_cast<unsigned>(item)]);
}

// Types and error codes share the return value. The checks run from block to item, so the code
// names the outermost index that is wrong.
int CifFile::GetItemDataType(int block, int category, int item) {
  if (block < 0 || block >= CountDataBlocks()) return cif::kNoDataBlock;
  CifDataBlock& b = dataBlocks[static_cast<unsigned>(block)];
  if (category < 0 || category >= b.CountCategories()) return cif::kNoCategory;
  CifDataItem* i = ItemAt(block, category, item);
  return i ? i->DataType() : cif::kNoItem;
}

int CifFile::GetItemDataType(int block, const CifString& categoryName, const CifString& itemName) {
  if (block < 0 || block >= CountDataBlocks()) return cif::kNoDataBlock;
  CifDataBlock& b = dataBlocks[static_cast<unsigned>(block)];
  int c = b.GetIndex(categoryName.Text());
  if (c < 0) return cif::kNoCategory;
  // An unknown item name needs no test here: its negative index goes to the overload above, which
  // answers kNoItem.
  return GetItemDataType(block, c, b.categories[static_cast<unsigned>(c)].GetIndex(itemName.Text()));
}

CifString* CifFile::GetItemDataTypeCode(int block, int category, int item) {
  CifDataItem* i = ItemAt(block, category, item);
  return i ? i->GetItemDataTypeCode() : nullptr;
}

CifDataItem* CifFile::ItemByNames(int block, const CifString& categoryName,
                                  const CifString& itemName) const {
  if (block < 0 || block >= CountDataBlocks()) return nullptr;
  const CifDataBlock& b = dataBlocks[static_cast<unsigned>(block)];
  int c = b.GetIndex(categoryName.Text());
  if (c < 0) return nullptr;
  // As with the data type lookup, a name not found becomes a negative index, which ItemAt turns
  // into null.
  return ItemAt(block, c, b.categories[static_cast<unsigned>(c)].GetIndex(itemName.Text()));
}

CifString* CifFile::GetItemDataTypeCode(int block, const CifString& categoryName,
                                        const CifString& itemName) {
  CifDataItem* i = ItemByNames(block, categoryName, itemName);
  return i ? i->GetItemDataTypeCode() : nullptr;
}

CifString* CifFile::GetItemPrimitiveCode(int block, int category, int item) {
  CifDataItem* i = ItemAt(block, category, item);
  return i ? i->GetItemPrimitiveCode() : nullptr;
}

CifString* CifFile::GetItemPrimitiveCode(int block, const CifString& categoryName,
                                         const CifString& itemName) {
  CifDataItem* i = ItemByNames(block, categoryName, itemName);
  return i ? i->GetItemPrimitiveCode() : nullptr;
}

int CifFile::GetItemValue(CifItemValue** value, int block, int category, int item, int row) {
  if (block < 0 || block >= CountDataBlocks()) return cif::kNoDataBlock;
  CifDataBlock& b = dataBlocks[static_cast<unsigned>(block)];
  if (category < 0 || category >= b.CountCategories()) return cif::kNoCategory;
  CifCategory& c = b.categories[static_cast<unsigned>(category)];
  if (item < 0 || item >= c.CountItems()) return cif::kNoItem;
  CifDataItem& i = c._items[static_cast<unsigned>(item)];
  // Covers an item with fewer values than its category has rows. With 5 rows and 3 values, rows 3
  // and 4 give a null with status 1, while row 5 goes on to the item's own row check.
  if (row >= i.CountValues() && row < c.CountRows()) {
    // One static object stands in for these missing values and takes the item's type and case rule
    // at each use. The next such read rewrites it, so a caller must be done with the value or copy
    // it before then.
    static CifItemValue null;
    null = CifItemValue(i.DataType(), 1, i.CaseSensitive() ? 1 : 0);
    *value = &null;
    return 1;
  }
  return i.GetItemValue(row, value);
}

int CifFile::GetItemValue(CifString** text, int block, int category, int item, int row) {
  CifItemValue* value = nullptr;
  int status = GetItemValue(&value, block, category, item, row);
  // From kNoValue upwards the status is an error code and value was not set, so it must not be
  // followed.
  if (status >= cif::kNoValue) return status;
  CifString* t = nullptr;
  int s = static_cast<int>(value->GetItemValue(&t, 0));
  // A value that yields no text leaves the caller's pointer unchanged, though its status is still
  // returned.
  if (!t) return s;
  *text = t;
  return s;
}

const CifString* CifFile::GetDataBlockName(int block) const {
  if (block < 0 || block >= CountDataBlocks()) return nullptr;
  return &dataBlocks[static_cast<unsigned>(block)].datablockName;
}

int CifFile::CountCategories(int block) const {
  if (block < 0 || block >= CountDataBlocks()) return 0;
  return dataBlocks[static_cast<unsigned>(block)].CountCategories();
}

int CifFile::CountItem(int block, int category) const {
  if (block < 0 || block >= CountDataBlocks()) return 0;
  const CifDataBlock& b = dataBlocks[static_cast<unsigned>(block)];
  if (category < 0 || category >= b.CountCategories()) return 0;
  return b.categories[static_cast<unsigned>(category)].CountItems();
}

const CifString* CifFile::GetCategoryName(int block, int category) const {
  if (block < 0 || block >= CountDataBlocks()) return nullptr;
  const CifDataBlock& b = dataBlocks[static_cast<unsigned>(block)];
  if (category < 0 || category >= b.CountCategories()) return nullptr;
  return &b.categories[static_cast<unsigned>(category)]._name;
}

const CifString* CifFile::GetItemName(int block, int category, int item) const {
  CifDataItem* i = ItemAt(block, category, item);
  return i ? &i->Name() : nullptr;
}

const CifString* CifFile::GetItemKeyword(int block, int category, int item) const {
  CifDataItem* i = ItemAt(block, category, item);
  return i ? &i->_keyword : nullptr;
}

ReVarCifArray<CifItemValue>* CifFile::GetColumnItemValues(int block, int category, int item) {
  CifDataItem* i = ItemAt(block, category, item);
  return i ? &i->_itemValues : nullptr;
}

// Does not check block itself: callers must have done so. The result may be the very block asked
// about, when it serves as its own dictionary.
CifDataBlock* CifFile::DictionaryOf(int block) {
  int d = dataBlocks[static_cast<unsigned>(block)].dictionaryIndex;
  return d >= 0 && d < CountDataBlocks() ? &dataBlocks[static_cast<unsigned>(d)] : nullptr;
}

CifDataBlock* CifFile::AddDatablock(int dictionary, const char* name) {
  // Unlike reading, which keeps a block with a repeated name, this refuses a name already in the
  // list.
  if (!name || !*name || GetIndex(name) >= 0) return nullptr;
  if (dictionary < 0 || dictionary >= CountDataBlocks()) {
    // There is no new block to hold the message, so it goes to the first block, if the list has
    // one.
    if (CountDataBlocks() > 0) dataBlocks[0].ErrorMessage(1, -1, "Dictionary does not exist");
    return nullptr;
  }
  CifDataBlock block;
  block.datablockName.Copy(name);
  block.dictionaryIndex = dictionary;
  // The reference into the list is used up before Add, which may move the blocks. A missing title
  // or version leaves the new block's field empty.
  CifDataBlock& d = dataBlocks[static_cast<unsigned>(dictionary)];
  if (const CifString* title = d.GetDictionaryTitle()) block.dictionaryName.Copy(title);
  if (const CifString* version = d.GetDictionaryVersion()) block.dictionaryVersion.Copy(version);
  dataBlocks.Add(std::move(block));
  return &dataBlocks.Last();
}

int CifFile::AddCategory(int block, const char* name) {
  if (!name || !*name || block < 0 || block >= CountDataBlocks()) return 0;
  CifDataBlock* dictionary = DictionaryOf(block);
  if (!dictionary) return 0;
  return dataBlocks[static_cast<unsigned>(block)].AddCategory(dictionary, name) ? 1 : 0;
}

CifDataItem* CifFile::AddDataItem(int block, int category, const char* name) {
  if (!name || !*name || block < 0 || block >= CountDataBlocks()) return nullptr;
  CifDataBlock* dictionary = DictionaryOf(block);
  if (!dictionary) return nullptr;
  return dataBlocks[static_cast<unsigned>(block)].AddDataItem(dictionary, category, name);
}

// Needs no dictionary, unlike adding a category or an item, so only the block index is checked
// here.
int CifFile::AddRow(int block, int category) {
  if (block < 0 || block >= CountDataBlocks()) return -1;
  return dataBlocks[static_cast<unsigned>(block)].AddRow(category);
}

// Leaves both source blocks in place: the first is copied, the second merged into the copy, and
// the copy appended. Returns the new block's index, or -1 when the merge is refused.
int CifFile::MergeDataBlock(const char* name, int first, int second) {
  if (!name || first < 0 || second < 0 || first >= CountDataBlocks() ||
      second >= CountDataBlocks())
    return -1;
  CifDataBlock& a = dataBlocks[static_cast<unsigned>(first)];
  CifDataBlock& b = dataBlocks[static_cast<unsigned>(second)];
  // Both blocks must share one dictionary position. Two different blocks that each serve as their
  // own dictionary have different indexes and are therefore refused.
  if (a.dictionaryIndex != b.dictionaryIndex || !DictionaryOf(first)) return -1;
  CifDataBlock merged(a);
  int k = GetIndex(name);
  // A name already in use is reported on the block that holds it, and the merge still goes ahead.
  if (k >= 0) {
    CifDataBlock& named = dataBlocks[static_cast<unsigned>(k)];
    named.ErrorMessage(1, -1, "Repeated datablock name at index " + std::to_string(k) +
                                  "in file '" + std::string(named.fileName.View()) + "'");
  }
  merged.datablockName.Copy(name);
  CifDataBlock* dictionary = DictionaryOf(first);
  // The dictionary may be one of the two blocks: merge against a copy that stays put.
  CifDataBlock dictionaryCopy;
  if (dictionary == &a || dictionary == &b) {
    dictionaryCopy = *dictionary;
    dictionary = &dictionaryCopy;
  }
  merged.Merge(dictionary, &dataBlocks[static_cast<unsigned>(second)]);
  // The merged block keeps a file name only if both sources came from the same file.
  if (Compare(dataBlocks[static_cast<unsigned>(first)].fileName,
              dataBlocks[static_cast<unsigned>(second)].fileName) != 0)
    merged.fileName.Clear();
  merged.fileOffset = 0;
  dataBlocks.Add(std::move(merged));
  return CountDataBlocks() - 1;
}

void CifFile::DeleteDataBlock(int block) {
  if (block < 0 || block >= CountDataBlocks()) return;
  dataBlocks.DeleteAt(static_cast<unsigned>(block), 1);
  // Positions after the deleted block have moved down by one, so the references must follow. After
  // deleting block 1, a dictionaryIndex of 3 becomes 2, 0 stays, and 1 becomes -1 with the name
  // cleared, which makes DictionaryOf return null for that block.
  for (CifDataBlock& b : dataBlocks) {
    if (b.dictionaryIndex == block) {
      b.dictionaryIndex = -1;
      b.dictionaryName.Clear();
    } else if (b.dictionaryIndex > block) {
      --b.dictionaryIndex;
    }
  }
}

void CifFile::PrintDiagnostics() const {
  for (unsigned k = 0; k < dataBlocks.Length(); ++k) {
    const CifDataBlock& b = dataBlocks[k];
    std::printf("\nThere are %u errors in block %s [%u]\n\n", b.errors.Length(),
                b.datablockName.Text(), k);
    for (const CifString& e : b.errors) std::printf("%s\n", e.Text());
    std::printf("\nThere are %u warnings in block %s [%u]\n\n", b.warnings.Length(),
                b.datablockName.Text(), k);
    for (const CifString& w : b.warnings) std::printf("%s\n", w.Text());
  }
}

void CifFile::Print() const {
  PrintLine("File");
  for (const CifDataBlock& b : dataBlocks) b.Print();
}

void CifFile::PrintDetails() const {
  std::printf("GLOBALS: \n");
  // The global block is outside the list, so it is printed separately; Print leaves it out.
  globalBlock.Print();
  for (unsigned k = 0; k < dataBlocks.Length(); ++k) {
    std::printf("datablocks: %u ", k);
    dataBlocks[k].PrintDetails();
  }
  PrintLine(nullptr);
}

void CifFile::PrintTable() const {
  std::printf("GLOBALS: \n");
  globalBlock.Print();
  for (unsigned k = 0; k < dataBlocks.Length(); ++k) {
    std::printf("datablocks: %u ", k);
    dataBlocks[k].PrintTable();
  }
}

CifFile& CifFile::Copy(const CifFile& other) {
  if (&other == this) return *this;
  globalBlock.Copy(other.globalBlock);
  // Copying the whole list in order keeps each dictionaryIndex right for the copy. useCache and
  // cacheReads are not copied: they stay as they are in the target.
  dataBlocks = other.dataBlocks;
  return *this;
}

// Reading a data block from the tokenizer, its refinement against the dictionary, and the
// adding of categories, rows and columns by name.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "cif/CifCodes.h"
#include "cif/CifDataBlock.h"
#include "cif/CifFileIo.h"

namespace {

// The tokens that keep the main loop of ReadDatablock going. Another token, such as the start of
// the next data block, ends the loop and stays current for the caller. The end of a save frame is
// not among them, so the loop has to consume it itself.
bool IsConstruct(int code) {
  return code == CifFileIo::TokenItemName || code == CifFileIo::TokenLoop ||
         code == CifFileIo::TokenInclude || code == CifFileIo::TokenSaveCategory ||
         code == CifFileIo::TokenSaveItem;
}

// Brings different spellings of one path, such as "a/../b.dic" and "b.dic", to the same form, so
// that the include chain can be compared by equality. If the system reports an error, the path is
// used as it was given.
std::filesystem::path CanonicalOf(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
  return error ? path : canonical;
}

void Progress(const CifDataBlock& block, const std::string& line) {
  if (!block.verbose) return;
  std::printf("%s\n", line.c_str());
  // Flushed at once so that the line appears while a long reading is still going on, even when the
  // output is buffered.
  std::fflush(stdout);
}

// Reads the file an include_ names into block, from the folder of the file that names it.
void ReadIncludedFile(CifFileIo* io, CifDataBlock* block, CifDataBlock* dictionary, int validate,
                      const std::string& path) {
  // Any include, found or not, ties the text to other files: such texts are not cached.
  ++io->includedFiles;
  // Include paths are taken relative to the folder of the including file; without such a folder
  // there is nothing to resolve them against, so the include is skipped with a warning and reading
  // goes on.
  if (io->includeFolder.empty()) {
    block->ErrorMessage(2, io->GetCurrLineNo(),
                        "Include file '" + path + "' not read: the text has no folder");
    return;
  }
  std::filesystem::path target = io->includeFolder / path;
  std::filesystem::path canonical = CanonicalOf(target);
  // The chain lists the files being read through nested includes. A file that includes itself,
  // directly or through others, would otherwise be read without end. The same file may still be
  // included twice in succession, because each include works on its own copy of the chain.
  if (std::find(io->includeChain.begin(), io->includeChain.end(), canonical) !=
      io->includeChain.end()) {
    block->ErrorMessage(1, io->GetCurrLineNo(),
                        "Include file '" + path + "' is already being read");
    return;
  }
  // The chain grows by one entry with each nested include, so its length bounds the depth of the
  // recursion.
  if (io->includeChain.size() >= static_cast<size_t>(CifFileIo::kMaxIncludeDepth)) {
    block->ErrorMessage(1, io->GetCurrLineNo(),
                        "Include file '" + path + "' nested deeper than 8 files");
    return;
  }
  CifFileIo included;
  if (included.OpenFile(target.c_str(), 'r') != 1) {
    block->ErrorMessage(2, io->GetCurrLineNo(),
                        included.Refusal().empty() ? "Include file '" + path + "' not found" : included.Refusal());
    return;
  }
  // Includes inside the included text are resolved from that file's own folder, not from the
  // folder of the outermost file.
  included.includeFolder = target.parent_path();
  included.includeChain = io->includeChain;
  included.includeChain.push_back(canonical);
  // Diagnostics of the included text name the included file.
  CifString outerName = block->fileName;
  block->fileName.Copy(target.c_str());
  // ReadDatablock expects the first token to be current already, so it is fetched here.
  included.GetNextCifToken(block, dictionary);
  // The global values are in the block already; the included text adds only its own.
  block->ReadDatablock(&included, nullptr, dictionary, validate);
  // Put back so that later diagnostics of the outer text name the outer file again.
  block->fileName = outerName;
  // A failure inside the included text counts as a failure of the including one, and so travels up
  // through all levels of nesting.
  if (included.Failed()) io->MarkFailed();
}

}  // namespace

// Reads constructs until a token that cannot continue the block, collecting each group of values
// in a scratch category and merging it into the block by InsertRowsFromFile. Afterwards the
// categories are sorted and the block is refined against its dictionary. Included files come back
// into this method for the same block, so the steps that belong to the whole text are tied to the
// outermost call.
void CifDataBlock::ReadDatablock(CifFileIo* io, CifDataBlock* globalBlock,
                                 CifDataBlock* dictionary, int validate) {
  // Without a dictionary the block is read as its own, which is how a dictionary text is handled;
  // RefineDataBlock tests for this case.
  if (!dictionary) dictionary = this;
  // A negative budget means that no reading is under way, which marks the outermost call. Nested
  // calls for includes find the budget set and draw on what is left of it. A text of 1000 bytes
  // starts with 2 * 1000 + 100000 = 102000.
  bool outermost = mergeBudget < 0;
  if (outermost) mergeBudget = 2 * static_cast<long>(io->Text().size()) + 100000;
  // Sorts the categories if the method is left by an exception, so that the block does not remain
  // in reading order, where bisection would fail. On the normal path the sort is done explicitly
  // before refinement and this guard is switched off.
  struct TSortAtEnd {
    CifDataBlock& block;
    CifDataBlock* dictionary;
    bool outermost;
    ~TSortAtEnd() {
      if (outermost) block.SortReadCategories(dictionary);
    }
  } sortAtEnd{*this, dictionary, outermost && !mReadingIndex};
  if (sortAtEnd.outermost) BeginReadingCategories();
  CifCategory scratch;
  CifString categoryFrame(1, 1), itemFrame(1, 1);
  // The name is what follows the five characters of "data_": "data_1ABC" gives "1ABC". In a block
  // that already has a name the token is not consumed, and since it is no construct the loop below
  // does not start.
  if (io->TokenCode() == CifFileIo::TokenDataBlock && datablockName.Empty()) {
    datablockName.Assign(io->TokenText().substr(5));
    io->GetNextCifToken(this, dictionary);
  }
  int construct = io->TokenCode();
  Progress(*this, "Be patient, processing file '" + std::string(fileName.View()) +
                      "' datablock '" + std::string(datablockName.View()) + "'");
  // Global categories go in before the block's own text. They are copied, not taken over, so the
  // global block keeps its rows for other data blocks.
  if (globalBlock && globalBlock != this)
    for (CifCategory& category : globalBlock->categories)
      InsertRows(dictionary, &category, validate, io->GetCurrLineNo());
  int progressMark = 5000;
  // Each pass consumes at least one token, also after a syntax error, so the loop moves forward on
  // malformed text.
  while (IsConstruct(construct)) {
    if (construct == CifFileIo::TokenInclude) {
      io->GetNextCifToken(this, dictionary);
      if (io->TokenCode() == CifFileIo::TokenValue) {
        ReadIncludedFile(io, this, dictionary, validate, std::string(io->TokenText()));
        io->GetNextCifToken(this, dictionary);
      } else {
        io->SetSyntaxError(this, "File name expected after include_");
      }
      // A frame end right after the include is consumed here; left current, it would end the loop
      // and with it the block.
      if (io->TokenCode() == CifFileIo::TokenSaveEnd) io->GetNextCifToken(this, dictionary);
      construct = io->TokenCode();
      continue;
    }
    if (construct == CifFileIo::TokenSaveCategory || construct == CifFileIo::TokenSaveItem) {
      std::string_view token = io->TokenText();
      // The frame name begins after the first underscore: "save_atom_site" gives "atom_site", and
      // "save__atom_site.id" gives "_atom_site.id", whose own underscore is kept.
      std::string_view frame = token.substr(token.find('_') + 1);
      // A new category frame ends the hold of the previous item frame, whereas an item frame
      // leaves the category frame in place, so both names can be passed on with its values.
      if (construct == CifFileIo::TokenSaveCategory) {
        categoryFrame.Assign(frame);
        itemFrame.Clear();
      } else {
        itemFrame.Assign(frame);
      }
      io->GetNextCifToken(this, dictionary);
    }
    if (io->TokenCode() != CifFileIo::TokenItemName && io->TokenCode() != CifFileIo::TokenLoop)
      io->SetSyntaxError(this, "Item name or reserved word 'loop_' is expected");
    // One frame may hold several items and loops; each of them is inserted separately under the
    // same frame names.
    while (io->TokenCode() == CifFileIo::TokenItemName || io->TokenCode() == CifFileIo::TokenLoop) {
      // The value readers stop at the token after the values, which may close the frame: the
      // frame the values belong to is the one open before them.
      bool inFrame = io->InSaveFrame();
      long frameOffset = io->SaveFrameOffset();
      if (io->TokenCode() == CifFileIo::TokenItemName)
        io->GetCifNonLoopedValue(dictionary, this, &scratch);
      else
        io->GetCifLoopedValue(dictionary, this, &scratch);
      // The frame names are passed only for values that stood inside a save frame, and null stands
      // for a name that does not apply. The last argument lets the columns be moved out of
      // scratch, which is then cleared for the next group.
      if (scratch.CountItems() > 0) {
        InsertRowsFromFile(dictionary, validate, io->GetCurrLineNo(), frameOffset,
                           &scratch, &datablockName,
                           inFrame && !categoryFrame.Empty() ? &categoryFrame : nullptr,
                           inFrame && !itemFrame.Empty() ? &itemFrame : nullptr, true);
        scratch.DeleteElement();
      }
      if (verbose && io->GetCurrLineNo() > progressMark) {
        Progress(*this, std::to_string(io->GetCurrLineNo()) + " lines are processed!");
        progressMark += 5000;
      }
    }
    if (io->TokenCode() == CifFileIo::TokenSaveEnd) {
      // Only the item frame is forgotten; the category frame name stays for item frames that
      // follow.
      itemFrame.Clear();
      io->GetNextCifToken(this, dictionary);
    }
    construct = io->TokenCode();
  }
  // Back to no limit, since the budget applies only to merging while text is read.
  if (outermost) mergeBudget = -1;
  // Sorting has to precede refinement, which looks categories up by name and builds links that
  // hold their positions. The flag is cleared first so that the guard does not sort again.
  if (sortAtEnd.outermost) {
    sortAtEnd.outermost = false;
    SortReadCategories(dictionary);
  }
  RefineDataBlock(dictionary, validate);
  FreeExtra();
}

// Derives what the block needs from its dictionary: title and version, value-type constructs,
// attribute table and, when validating, the links and checks. The order matters, as later steps
// read what earlier ones built. Does nothing without a dictionary.
void CifDataBlock::RefineDataBlock(CifDataBlock* dictionary, int validate) {
  if (!dictionary) return;
  if (const CifString* title = dictionary->GetDictionaryTitle()) {
    dictionaryName = *title;
  } else {
    // A dictionary without a title is known by its block name instead, with blanks removed.
    dictionaryName.Copy(&dictionary->datablockName);
    dictionaryName.RemoveBlanks();
  }
  if (const CifString* version = dictionary->GetDictionaryVersion()) {
    dictionaryVersion.Copy(version);
    dictionaryVersion.RemoveBlanks();
  } else {
    dictionaryVersion.Clear();
  }
  bool ownDictionary = dictionary == this;
  // Done before the definitions are derived, because it turns the temporary key columns of the
  // save frames into real ones or removes them.
  if (ownDictionary) CheckIdAndItemColumns(this);
  // Definitions are derived afresh; the lookup tables follow them.
  mDictionaryIndex.reset();
  BuildItemTypeListConstruct();
  BuildNameAttributes();
  // Dropped a second time, as tables made during the two builds would not reflect the finished
  // definitions.
  mDictionaryIndex.reset();
  if (ownDictionary) {
    Progress(*this, "Getting item structure, item case-sensitive ");
    GetDDLItemInfo(this, validate);
  }
  if (validate) {
    Progress(*this, "Building parents and children list");
    // The links come before CheckDataBlock, which after reading checks the values against their
    // parent items through them.
    BuildParentsChildrenLinkList(dictionary);
    Progress(*this, "Building item_dependent list");
    BuildDependentItems(dictionary);
    CheckDataBlock(dictionary, 1);
  }
  Progress(*this, "Building item_related list");
  BuildRelatedItems(dictionary);
}

namespace {

// Gives the value in the first row of an item of category "dictionary", or null when the category,
// a row or the item is missing. The text stays in the block, so the pointer holds only until that
// column changes.
const CifString* FirstText(CifDataBlock& block, const char* item) {
  int c = block.GetIndex("dictionary");
  if (c < 0) return nullptr;
  CifCategory& category = block.categories[static_cast<unsigned>(c)];
  if (category.CountRows() == 0) return nullptr;
  int i = category.GetIndex(item);
  if (i < 0) return nullptr;
  CifDataItem& column = category._items[static_cast<unsigned>(i)];
  // A row count above zero does not mean that this column has a value, because the count is that
  // of the longest column.
  if (column._itemValues.Empty()) return nullptr;
  return &column._itemValues[0].Text();
}

}  // namespace

const CifString* CifDataBlock::GetDictionaryTitle() { return FirstText(*this, "title"); }

const CifString* CifDataBlock::GetDictionaryVersion() { return FirstText(*this, "version"); }

// Adds an empty category the dictionary defines, with its block id column and its keys. Null when
// an argument is null, the name is taken, or the dictionary does not list it; the last two are
// recorded as errors, while a dictionary without a category.id item gives null silently. The
// pointer leads into the categories array and must not be kept when categories are added or moved.
CifCategory* CifDataBlock::AddCategory(CifDataBlock* dictionary, const char* categoryName) {
  if (!categoryName || !dictionary) return nullptr;
  std::string name(categoryName);
  if (GetIndex(categoryName) >= 0) {
    ErrorMessage(1, -1, "Category name '" + name + "' already exists in the current datablock '" +
                            std::string(datablockName.View()) + "'");
    return nullptr;
  }
  int c = dictionary->GetIndex("category");
  if (c < 0) return nullptr;
  int id = dictionary->categories[static_cast<unsigned>(c)].GetIndex("id");
  if (id < 0) return nullptr;
  // The name is wrapped as a text value so that it can be looked up among the dictionary's
  // category ids; whether case matters there depends on that id column.
  CifItemValue probe(1, CifString(categoryName, 1));
  if (!dictionary->ItemValueExist(probe, c, id)) {
    ErrorMessage(1, -1, "Category name '" + name + "' does not exist in dictionary '" +
                            std::string(dictionary->datablockName.View()) + "'");
    return nullptr;
  }
  CifCategory category;
  category.SetCategoryName(categoryName);
  // Records the order of creation, counted from 1, which survives the sorting by name: the
  // category added after three others gets 4.
  category._order = CountCategories() + 1;
  bool isDatablock = EqualNoCase(category._name.View(), "datablock");
  // The id column carries the name of the block. It is called "id" in the category datablock
  // itself and "datablock_id" elsewhere; AddRow recognises it by the same two names.
  category.AddDataItem(dictionary, this, isDatablock ? "id" : "datablock_id");
  if (auto keys = dictionary->BuildCategoryKeys(categoryName)) category._keys = *keys;
  // Gives the sorted place, or the end while text is read, as NoteCategoryAppended requires.
  int at = GetInsertIndex(category._name.Text());
  categories.InsertMovedAt(static_cast<unsigned>(at), &category, 1);
  NoteCategoryAppended(at);
  return &categories[static_cast<unsigned>(at)];
}

// Appends one value at the end of every column, so columns of equal length stay aligned. Block id
// columns receive the block's name, the others a value made from the column's type alone. A
// category index out of range gives -1 and changes nothing.
int CifDataBlock::AddRow(int categoryIndex) {
  if (categoryIndex < 0 || categoryIndex >= CountCategories()) return -1;
  CifCategory& category = categories[static_cast<unsigned>(categoryIndex)];
  bool isDatablock = EqualNoCase(category._name.View(), "datablock");
  for (CifDataItem& item : category._items) {
    bool namesBlock = (isDatablock && EqualNoCase(item._keyword.View(), "id")) ||
                      EqualNoCase(item._keyword.View(), "datablock_id");
    if (namesBlock) {
      CifItemValue value(item.DataType(), item.CaseSensitive() ? 1 : 0, 0, datablockName.Text());
      item.AppendItemValue(std::move(value));
    } else {
      item.AppendItemValue(CifItemValue(item.DataType(),
                                        static_cast<int>(item.StructureNumValue()),
                                        item.CaseSensitive() ? 1 : 0));
    }
  }
  return category.CountItems() - 1;
}

// Adds the column through the category, which records refusals in this block, and then renews the
// links. Null when the column was refused or the index is out of range.
CifDataItem* CifDataBlock::AddDataItem(CifDataBlock* dictionary, int categoryIndex,
                                       const char* itemName) {
  if (categoryIndex < 0 || categoryIndex >= CountCategories()) return nullptr;
  CifCategory& category = categories[static_cast<unsigned>(categoryIndex)];
  CifDataItem* added = category.AddDataItem(dictionary, this, itemName);
  // Without a dictionary there are no relations to renew, so the new column is returned directly.
  if (!added || !dictionary) return added;
  // The links are renewed over the whole block (uncertainty columns may move the new column).
  CifString name = added->Name();
  BuildParentsChildrenLinkList(dictionary);
  BuildDependentItems(dictionary);
  BuildRelatedItems(dictionary);
  // The pointer from before the rebuild may be stale, because added uncertainty columns can shift
  // or reallocate the items. The column is therefore found again by the name copied beforehand.
  for (CifDataItem& item : category._items)
    if (Compare(item.Name(), name) == 0) return &item;
  return nullptr;
}

// Scans the column from the top, so the cost grows with its length. exceptRow leaves out one row,
// so that a value can be looked for in the rest of its own column; -1 excludes none.
bool CifDataBlock::ItemValueExist(const CifItemValue& value, int category, int item,
                                  int exceptRow) {
  // Tested before the indexes, so a null or not-applicable value counts as present even for an
  // item that does not exist.
  if (value.Status() == 1 || value.Status() == 2) return true;
  if (category < 0 || category >= CountCategories()) return false;
  CifCategory& c = categories[static_cast<unsigned>(category)];
  if (item < 0 || item >= c.CountItems()) return false;
  CifDataItem& column = c._items[static_cast<unsigned>(item)];
  if (value.DataType() != column.DataType()) return false;
  for (int r = 0; r < column.CountValues(); ++r) {
    if (r == exceptRow) continue;
    const CifItemValue& v = column._itemValues[static_cast<unsigned>(r)];
    // Null, not-applicable and absent values match nothing. Marks below 10050, such as 10007 for a
    // value without a parent, do not exclude a value from the comparison.
    if (v.Status() == 1 || v.Status() == 2 || v.Status() >= static_cast<unsigned>(cif::kNoValue))
      continue;
    bool equal;
    // Numbers are compared as numbers, reals exactly and without tolerance. Texts follow the case
    // rule of the column, not of the value sought: "ALA" matches "ala" unless the column is
    // case-sensitive.
    if (column.DataType() == 2)
      equal = v.IntegerValue() == value.IntegerValue();
    else if (column.DataType() == 3)
      equal = v.RealValue() == value.RealValue();
    else
      equal = column.CaseSensitive() ? Compare(v.Text(), value.Text()) == 0
                                     : CompareNoCase(v.Text(), value.Text()) == 0;
    if (equal) return true;
  }
  return false;
}

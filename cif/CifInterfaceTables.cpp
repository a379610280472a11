// The plain C functions over the workspace's blocks, diagnostics, categories, items, values,
// rows and columns that CifInterface.cpp does not hold.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "cif/CifCodes.h"
#include "cif/CifInterfaceSupport.h"

using namespace cifapi;

namespace {

// Removes one line (line >= 0) or all lines (line < 0) of a diagnostic list.
void DropDiagnosticLines(ReVarCifArray<CifString>* lines, int line) {
  // A null list is accepted so that callers can pass on a failed block lookup without checking it
  // first.
  if (!lines) return;
  // A negative line clears the whole list, so functions meant to drop a single line must refuse
  // negative numbers before they call this.
  if (line < 0) {
    lines->Clear();
    return;
  }
  if (line < static_cast<int>(lines->Length())) lines->DeleteAt(static_cast<unsigned>(line), 1);
}

// Null stands for no list, a line out of range, and a line that is present but empty, so the
// caller can't tell these apart. A non-null result is a separate copy from the C allocator, owned
// by the caller.
char* CopyOfDiagnosticLine(const ReVarCifArray<CifString>* lines, int line) {
  if (!lines || line < 0 || line >= static_cast<int>(lines->Length())) return nullptr;
  const CifString& text = (*lines)[static_cast<unsigned>(line)];
  return text.Empty() ? nullptr : CopyOfText(text.View());
}

// The value at a row of an item: its status (10051 beyond its values) and its text.
int ItemEntry(CifDataItem& item, int row, const CifItemValue** value) {
  *value = nullptr;
  // The bound is the item's own number of values, not that of its category, so items of unequal
  // length are judged one by one. On this path *value stays null, which tells cifGetRowByIndex
  // that there is no text to copy.
  if (row < 0 || row >= item.CountValues()) return cif::kRowOutOfRange;
  *value = &item._itemValues[static_cast<unsigned>(row)];
  return static_cast<int>((*value)->Status());
}

}  // namespace

extern "C" {

// ---- workspace and blocks

void cifSaveFile(const char* fileName) {
  // Without a workspace or a file name nothing is written, and the caller gets no sign of it.
  if (gCifFiles && fileName) gCifFiles->PermanentWrite(fileName);
}

// Unlike the char* getters that use CopyOfText, this lends the block's own text. The caller must
// not free it, and must not use it once the block is deleted or its file name changes.
const char* cifGetDataBlockFileNameByIndex(int block) {
  CifDataBlock* b = Block(block);
  return b ? b->fileName.Text() : nullptr;
}
const char* cifGetDataBlockFileName(const char* blockName) {
  // BlockIndex gives -1 for a null name or an absent workspace, and Block turns a negative index
  // into null. The by-name functions rely on this pair and so forward the index unchecked.
  return cifGetDataBlockFileNameByIndex(BlockIndex(blockName));
}

int cifGetDataBlockFileOffsetByIndex(int block) {
  CifDataBlock* b = Block(block);
  // The offset is narrowed to int for the C interface; -1 stands for an unknown block.
  return b ? static_cast<int>(b->fileOffset) : -1;
}
int cifGetDataBlockFileOffset(const char* blockName) {
  return cifGetDataBlockFileOffsetByIndex(BlockIndex(blockName));
}

// The stored index is handed out as it is, without a check that a block stands at that position.
// Code that wants the dictionary itself goes through Block, which does check the range.
int cifGetDataBlockDictionaryIndexByIndex(int block) {
  CifDataBlock* b = Block(block);
  return b ? b->dictionaryIndex : -1;
}
int cifGetDataBlockDictionaryIndex(const char* blockName) {
  return cifGetDataBlockDictionaryIndexByIndex(BlockIndex(blockName));
}

// Two lookups in a row: the block gives its dictionary index, and that index is then used as a
// block index to get the name.
char* cifGetDataBlockDictionaryNameByIndex(int block) {
  CifDataBlock* b = Block(block);
  return b ? cifGetDataBlockName(b->dictionaryIndex) : nullptr;
}
char* cifGetDataBlockDictionaryName(const char* blockName) {
  return cifGetDataBlockDictionaryNameByIndex(BlockIndex(blockName));
}

// Only the workspace and the new name are checked here; the two block indexes go to MergeDataBlock
// unchecked, including a -1 that the by-name form got from BlockIndex.
int cifMergeDataBlocksByIndex(const char* newBlockName, int first, int second) {
  if (!gCifFiles || !newBlockName) return -1;
  return gCifFiles->MergeDataBlock(newBlockName, first, second);
}
int cifMergeDataBlocks(const char* newBlockName, const char* firstBlockName,
                       const char* secondBlockName) {
  return cifMergeDataBlocksByIndex(newBlockName, BlockIndex(firstBlockName),
                                   BlockIndex(secondBlockName));
}

void cifDeleteDataBlockByIndex(int block) {
  // Block returns non-null only when the workspace exists, so this one test also covers the use of
  // gCifFiles. A block pointer obtained earlier for this index must not be used after the call.
  if (Block(block)) gCifFiles->DeleteDataBlock(block);
}
void cifDeleteDataBlock(const char* blockName) { cifDeleteDataBlockByIndex(BlockIndex(blockName)); }

void cifCheckDataBlockByIndex(int block) {
  CifDataBlock* b = Block(block);
  CifDataBlock* dictionary = gCifFiles ? gCifFiles->GetDictionaryDataBlock(block) : nullptr;
  // The check needs both the block and its dictionary. If either is absent it is skipped silently,
  // so an empty error list alone doesn't prove that the block was checked.
  if (b && dictionary) b->CheckDataBlock(dictionary, 0);
}
void cifCheckDataBlock(const char* blockName) { cifCheckDataBlockByIndex(BlockIndex(blockName)); }

// The new block is taken to be the last one: with 3 blocks before the call the count becomes 4 and
// the result is 3. A result of -1 means there is no workspace or AddDatablock refused.
int cifAddDataBlockByIndex(const char* newBlockName, int dictionaryBlock) {
  if (!gCifFiles || !gCifFiles->AddDatablock(dictionaryBlock, newBlockName)) return -1;
  return gCifFiles->CountDataBlocks() - 1;
}
int cifAddDataBlock(const char* newBlockName, const char* dictionaryBlockName) {
  return cifAddDataBlockByIndex(newBlockName, BlockIndex(dictionaryBlockName));
}

void cifPrintDataBlockByIndex(int block) {
  if (CifDataBlock* b = Block(block)) b->Print();
  // The blank lines are printed for an unknown block too, so the output keeps its spacing.
  std::printf("\n\n");
}
void cifPrintDataBlock(const char* blockName) { cifPrintDataBlockByIndex(BlockIndex(blockName)); }

void cifPrintDataBlockTable(int block) {
  std::printf("\n\n");
  if (CifDataBlock* b = Block(block)) b->PrintTable();
  std::printf("\n\n");
  // Flushing brings the table out at once, ahead of output that reaches the same place by another
  // way.
  std::fflush(stdout);
}

void cifPrintDataBlockDetails(int block) {
  if (CifDataBlock* b = Block(block)) b->PrintDetails();
  std::printf("\n\n");
}

// ---- diagnostics

int cifCountDataBlockErrors(const char* blockName) {
  return cifCountDataBlockErrorsByIndex(BlockIndex(blockName));
}
int cifCountDataBlockWarnings(const char* blockName) {
  return cifCountDataBlockWarningsByIndex(BlockIndex(blockName));
}
char* cifGetDataBlockErrorByIndex(int block, int line) {
  CifDataBlock* b = Block(block);
  // The address of the list is taken only when the block exists; otherwise null goes on and
  // CopyOfDiagnosticLine answers with null.
  return CopyOfDiagnosticLine(b ? &b->errors : nullptr, line);
}
char* cifGetDataBlockError(const char* blockName, int line) {
  return cifGetDataBlockErrorByIndex(BlockIndex(blockName), line);
}
char* cifGetDataBlockWarningByIndex(int block, int line) {
  CifDataBlock* b = Block(block);
  return CopyOfDiagnosticLine(b ? &b->warnings : nullptr, line);
}
char* cifGetDataBlockWarning(const char* blockName, int line) {
  return cifGetDataBlockWarningByIndex(BlockIndex(blockName), line);
}
char** cifGetDataBlockErrors(const char* blockName, int* count) {
  return cifGetDataBlockErrorsByIndex(BlockIndex(blockName), count);
}
char** cifGetDataBlockWarnings(const char* blockName, int* count) {
  return cifGetDataBlockWarningsByIndex(BlockIndex(blockName), count);
}
// Removes a line from the block's own list. It doesn't release the copies returned by
// cifGetDataBlockError; those belong to the caller and outlive the removal.
void cifFreeDataBlockErrorByIndex(int block, int line) {
  CifDataBlock* b = Block(block);
  // The test keeps a negative line from reaching DropDiagnosticLines, where it would clear the
  // whole list instead of one line.
  if (line >= 0) DropDiagnosticLines(b ? &b->errors : nullptr, line);
}
void cifFreeDataBlockError(const char* blockName, int line) {
  cifFreeDataBlockErrorByIndex(BlockIndex(blockName), line);
}
void cifFreeDataBlockErrorsByIndex(int block) {
  CifDataBlock* b = Block(block);
  // The -1 is the request to clear all lines, not a line number.
  DropDiagnosticLines(b ? &b->errors : nullptr, -1);
}
void cifFreeDataBlockErrors(const char* blockName) {
  cifFreeDataBlockErrorsByIndex(BlockIndex(blockName));
}
void cifFreeDataBlockWarningByIndex(int block, int line) {
  CifDataBlock* b = Block(block);
  if (line >= 0) DropDiagnosticLines(b ? &b->warnings : nullptr, line);
}
void cifFreeDataBlockWarning(const char* blockName, int line) {
  cifFreeDataBlockWarningByIndex(BlockIndex(blockName), line);
}
void cifFreeDataBlockWarningsByIndex(int block) {
  CifDataBlock* b = Block(block);
  DropDiagnosticLines(b ? &b->warnings : nullptr, -1);
}
void cifFreeDataBlockWarnings(const char* blockName) {
  cifFreeDataBlockWarningsByIndex(BlockIndex(blockName));
}

// ---- categories

int cifCountCategories(const char* blockName) {
  return cifCountCategoriesByIndex(BlockIndex(blockName));
}

char* cifGetCategoryName(const char* blockName, int category) {
  return cifGetCategoryNameByIndex(BlockIndex(blockName), category);
}

char** cifGetCategoryNamesByIndex(int block, int* count) {
  // The count is zeroed before the lookup so that an unknown block leaves the caller with 0 and
  // not with an old number.
  if (count) *count = 0;
  CifDataBlock* b = Block(block);
  if (!b) return nullptr;
  // The lambda refers to the block by reference, which is enough because CopyOfList calls it only
  // before returning. For 2 categories the list has 3 slots, the last one null.
  return CopyOfList(b->categories.Length(), count,
                    [&](unsigned k) { return b->categories[k]._name.View(); });
}
char** cifGetCategoryNames(const char* blockName, int* count) {
  return cifGetCategoryNamesByIndex(BlockIndex(blockName), count);
}

char** cifGetCategoryKeysByIndex(int block, int category, int* count) {
  if (count) *count = 0;
  CifCategory* c = Category(block, category);
  return c ? CopyOfLines(c->_keys, count) : nullptr;
}
char** cifGetCategoryKeys(const char* blockName, const char* categoryName, int* count) {
  // Zeroed here, although the function called below does the same, so the count is already defined
  // while the names are being resolved.
  if (count) *count = 0;
  int b = BlockIndex(blockName);
  return cifGetCategoryKeysByIndex(b, cifGetCategoryIndexByIndex(b, categoryName), count);
}

int cifAddCategoryByIndex(const char* categoryName, int block) {
  // Only a result of 1 counts as success. After it the block is known to exist, so the pointer
  // from Block can be used without another test.
  if (!gCifFiles || gCifFiles->AddCategory(block, categoryName) != 1) return -1;
  // Categories stay in name order: the new one is found by its name.
  return Block(block)->GetIndex(categoryName);
}
int cifAddCategory(const char* categoryName, const char* blockName) {
  return cifAddCategoryByIndex(categoryName, BlockIndex(blockName));
}

// ---- items

int cifCountColumns(const char* blockName, const char* categoryName) {
  int b = BlockIndex(blockName);
  return cifCountColumnsByIndex(b, cifGetCategoryIndexByIndex(b, categoryName));
}

int cifGetItemIndexByIndex(int block, int category, const char* itemName) {
  CifCategory* c = Category(block, category);
  return c && itemName ? c->GetIndex(itemName) : -1;
}

// The whole block is searched, so the result is an index within whatever category holds the item,
// and that category is not reported. A caller that needs both indexes can't rebuild them from this
// number.
int cifGetItemIndexByName(const char* blockName, const char* itemNameOrAlias) {
  CifDataBlock* b = Block(BlockIndex(blockName));
  if (!b || !itemNameOrAlias) return -1;
  auto at = b->GetTableIndex(itemNameOrAlias);
  return at ? at->itemIndex : -1;
}

char* cifGetItemName(const char* blockName, const char* categoryName, int item) {
  int b = BlockIndex(blockName);
  return cifGetItemNameByIndex(b, cifGetCategoryIndexByIndex(b, categoryName), item);
}

char** cifGetItemNamesByIndex(int block, int category, int* count) {
  if (count) *count = 0;
  CifCategory* c = Category(block, category);
  if (!c) return nullptr;
  return CopyOfList(c->_items.Length(), count, [&](unsigned k) { return c->_items[k].Name().View(); });
}
char** cifGetItemNames(const char* blockName, const char* categoryName, int* count) {
  int b = BlockIndex(blockName);
  if (b < 0) return nullptr;
  int c = cifGetCategoryIndexByIndex(b, categoryName);
  return c < 0 ? nullptr : cifGetItemNamesByIndex(b, c, count);
}

char* cifGetItemKeywordByIndex(int block, int category, int item) {
  CifDataItem* i = Item(block, category, item);
  // An item with an empty keyword gives an empty string, while an unknown item gives null.
  return i ? CopyOfText(i->_keyword.View()) : nullptr;
}
char* cifGetItemKeyword(const char* blockName, const char* categoryName, int item) {
  int b = BlockIndex(blockName);
  return cifGetItemKeywordByIndex(b, cifGetCategoryIndexByIndex(b, categoryName), item);
}

char** cifGetItemKeywordsByIndex(int block, int category, int* count) {
  if (count) *count = 0;
  CifCategory* c = Category(block, category);
  if (!c) return nullptr;
  return CopyOfList(c->_items.Length(), count, [&](unsigned k) { return c->_items[k]._keyword.View(); });
}
char** cifGetItemKeywords(const char* blockName, const char* categoryName, int* count) {
  int b = BlockIndex(blockName);
  if (b < 0) return nullptr;
  int c = cifGetCategoryIndexByIndex(b, categoryName);
  return c < 0 ? nullptr : cifGetItemKeywordsByIndex(b, c, count);
}

char* cifGetItemAliasNameByIndex(int block, int category, int item) {
  CifDataItem* i = Item(block, category, item);
  if (!i) return nullptr;
  CifAlias* alias = i->GetItemAliasName(nullptr, nullptr);
  // An item without an alias, or with an empty one, answers with its own name, so null means an
  // unknown item or a failed allocation and not a missing alias.
  return CopyOfText(alias && !alias->alias_name.Empty() ? alias->alias_name.View() : i->Name().View());
}
char* cifGetItemAliasName(const char* blockName, const char* categoryName, const char* itemName) {
  int b, c, i;
  // The three indexes are uninitialised until TableIndexes returns 0, so they may be read only in
  // that branch.
  return TableIndexes(blockName, categoryName, itemName, &b, &c, &i) == 0
             ? cifGetItemAliasNameByIndex(b, c, i)
             : nullptr;
}

char** cifGetItemAliasNamesByIndex(int block, int category, int* count) {
  if (count) *count = 0;
  CifCategory* c = Category(block, category);
  // An empty category gives null and count 0, the same answer as an unknown one, matching what
  // CopyOfList does for zero entries.
  if (!c || c->CountItems() == 0) return nullptr;
  unsigned n = c->_items.Length();
  char** list = static_cast<char**>(std::calloc(n + 1, sizeof(char*)));
  if (!list) return nullptr;
  // The entries are already copies owned by the caller, so they are stored directly. Passing them
  // through CopyOfList would copy them again and leave the first copies with no owner.
  for (unsigned k = 0; k < n; ++k) list[k] = cifGetItemAliasNameByIndex(block, category, static_cast<int>(k));
  if (count) *count = static_cast<int>(n);
  return list;
}
char** cifGetItemAliasNames(const char* blockName, const char* categoryName, int* count) {
  int b = BlockIndex(blockName);
  if (b < 0) return nullptr;
  int c = cifGetCategoryIndexByIndex(b, categoryName);
  return c < 0 ? nullptr : cifGetItemAliasNamesByIndex(b, c, count);
}

int cifGetItemCaseSensitivityByIndex(int block, int category, int item) {
  // The levels are tested from the outside in, so the code returned names the first one that
  // failed. Results 0 and 1 are the answer itself; other values are error codes.
  if (!Block(block)) return cif::kNoDataBlock;
  if (!Category(block, category)) return cif::kNoCategory;
  CifDataItem* i = Item(block, category, item);
  return i ? (i->CaseSensitive() ? 1 : 0) : cif::kNoItem;
}
int cifGetItemCaseSensitivity(const char* blockName, const char* categoryName,
                              const char* itemName) {
  int b = BlockIndex(blockName);
  if (b < 0) return cif::kNoDataBlock;
  int c = categoryName ? Block(b)->GetIndex(categoryName) : -1;
  if (c < 0) return cif::kNoCategory;
  // A null or unknown item name becomes a negative index here, which the function called turns
  // into kNoItem.
  return cifGetItemCaseSensitivityByIndex(b, c, cifGetItemIndexByIndex(b, c, itemName));
}

char* cifGetItemDefaultValueByIndex(int block, int category, int item) {
  CifDataItem* i = Item(block, category, item);
  // Null covers both an unknown item and an item that has no default, so a caller who must know
  // the difference has to look up the item first.
  if (!i || !i->_nameAttribute._defaultValue) return nullptr;
  return CopyOfText(i->_nameAttribute._defaultValue->Text().View());
}
char* cifGetItemDefaultValue(const char* blockName, const char* categoryName,
                             const char* itemName) {
  int b, c, i;
  return TableIndexes(blockName, categoryName, itemName, &b, &c, &i) == 0
             ? cifGetItemDefaultValueByIndex(b, c, i)
             : nullptr;
}

int cifGetItemFileOffset(int dictionaryBlock, const char* name) {
  CifDataBlock* b = Block(dictionaryBlock);
  return b ? b->GetItemFileOffset(name) : -1;
}

int cifAddDataItemByIndex(const char* itemName, int block, int category) {
  if (!gCifFiles || !itemName) return -1;
  if (!gCifFiles->AddDataItem(block, category, itemName)) return -1;
  // The new item is read as the last of its category: with 4 items before, the count is 5 and the
  // result 4. The category pointer needs no test because AddDataItem has just succeeded on it.
  return Category(block, category)->CountItems() - 1;
}
int cifAddDataItem(const char* itemName, const char* blockName, const char* categoryName) {
  int b = BlockIndex(blockName);
  return cifAddDataItemByIndex(itemName, b, cifGetCategoryIndexByIndex(b, categoryName));
}

// ---- values, rows and columns

int cifCountRows(const char* blockName, const char* categoryName) {
  int b = BlockIndex(blockName);
  return cifCountRowsByIndex(b, cifGetCategoryIndexByIndex(b, categoryName));
}

int cifGetItemValueByAlias(char** value, int block, const char* itemNameOrAlias, int row) {
  CifDataBlock* b = Block(block);
  // An unknown block, a null name and a name that isn't found share one code. A row out of range
  // is left to cifGetItemValueByIndex and the code it returns.
  if (!b || !itemNameOrAlias) return cif::kNoItemOrAlias;
  auto at = b->GetTableIndex(itemNameOrAlias);
  if (!at) return cif::kNoItemOrAlias;
  return cifGetItemValueByIndex(value, block, at->categoryIndex, at->itemIndex, row);
}

int cifUpdateItemValueByAlias(const char* text, int block, const char* itemNameOrAlias, int row) {
  CifDataBlock* b = Block(block);
  if (!b || !itemNameOrAlias) return cif::kNoItemOrAlias;
  auto at = b->GetTableIndex(itemNameOrAlias);
  if (!at) return cif::kNoItemOrAlias;
  return cifUpdateItemValueByIndex(text, block, at->categoryIndex, at->itemIndex, row);
}

// Collects one row across the items of a category. The caller owns the returned statuses, the list
// in *values and each text in it. A row beyond the values is no failure of the call: with 3 items
// of 5 values and row 9, the count is 3, the statuses are three times 10051 and the three texts
// are null.
int* cifGetRowByIndex(char*** values, int block, int category, int row, int* count) {
  if (values) *values = nullptr;
  CifCategory* c = Category(block, category);
  int n = c ? c->CountItems() : 0;
  if (count) *count = n;
  if (n == 0) return nullptr;
  // The extra slot ends the list with null, but null may also stand in the middle for an item
  // without that row, so the list must be walked by count.
  char** texts = static_cast<char**>(std::calloc(static_cast<size_t>(n) + 1, sizeof(char*)));
  int* statuses = static_cast<int*>(std::calloc(static_cast<size_t>(n) + 1, sizeof(int)));
  // Either allocation may have failed alone; free does nothing on null, so both can be released
  // without asking which. The count set above has to go back to 0.
  if (!texts || !statuses) {
    std::free(texts);
    std::free(statuses);
    if (count) *count = 0;
    return nullptr;
  }
  for (int i = 0; i < n; ++i) {
    const CifItemValue* v = nullptr;
    statuses[i] = ItemEntry(c->_items[static_cast<unsigned>(i)], row, &v);
    if (v) texts[i] = CopyOfText(v->Text().View());
  }
  if (values)
    *values = texts;
  else {
    // The caller doesn't want the texts, so they are released here; otherwise nobody would hold a
    // pointer to them.
    for (int i = 0; i < n; ++i) std::free(texts[i]);
    std::free(texts);
  }
  return statuses;
}
int* cifGetRow(char*** values, const char* blockName, const char* categoryName, int row,
               int* count) {
  if (count) *count = 0;
  if (values) *values = nullptr;
  int b = BlockIndex(blockName);
  if (b < 0) return nullptr;
  int c = cifGetCategoryIndexByIndex(b, categoryName);
  return c < 0 ? nullptr : cifGetRowByIndex(values, b, c, row, count);
}

// The list has no closing null, unlike a row, so *count is its only bound. An empty column gives a
// non-null result with count 0, while an unknown item gives null.
int* cifGetColumnByIndex(char*** values, int block, int category, int item, int* count) {
  if (count) *count = 0;
  if (values) *values = nullptr;
  CifDataItem* i = Item(block, category, item);
  if (!i) return nullptr;
  size_t n = static_cast<size_t>(i->CountValues());
  // Exactly n slots; calloc of one byte keeps an empty column a real allocation.
  char** texts = static_cast<char**>(std::calloc(n ? n : 1, sizeof(char*)));
  int* statuses = static_cast<int*>(std::calloc(n ? n : 1, sizeof(int)));
  if (!texts || !statuses) {
    std::free(texts);
    std::free(statuses);
    return nullptr;
  }
  for (size_t k = 0; k < n; ++k) {
    const CifItemValue& v = i->_itemValues[static_cast<unsigned>(k)];
    // The text is copied whatever the status, so a value with a mark still has an entry, an empty
    // string if it holds no text.
    texts[k] = CopyOfText(v.Text().View());
    statuses[k] = static_cast<int>(v.Status());
  }
  // The count is set only once both arrays are filled, so the failure path above leaves it at 0.
  if (count) *count = static_cast<int>(n);
  if (values)
    *values = texts;
  else {
    for (size_t k = 0; k < n; ++k) std::free(texts[k]);
    std::free(texts);
  }
  return statuses;
}
int* cifGetColumn(char*** values, const char* blockName, const char* categoryName,
                  const char* itemName, int* count) {
  if (count) *count = 0;
  if (values) *values = nullptr;
  int b, c, i;
  // The outputs were cleared beforehand because this return skips cifGetColumnByIndex, which would
  // otherwise do it.
  if (TableIndexes(blockName, categoryName, itemName, &b, &c, &i) != 0) return nullptr;
  return cifGetColumnByIndex(values, b, c, i, count);
}

int cifAddRowByIndex(int block, int category) {
  // Block also refuses negative indexes, so -1 from a failed name lookup ends here.
  if (!gCifFiles || !Block(block)) return -1;
  return gCifFiles->AddRow(block, category);
}
int cifAddRow(const char* blockName, const char* categoryName) {
  int b = BlockIndex(blockName);
  if (b < 0) return -1;
  int c = cifGetCategoryIndexByIndex(b, categoryName);
  return c < 0 ? -1 : cifAddRowByIndex(b, c);
}

}  // extern "C"

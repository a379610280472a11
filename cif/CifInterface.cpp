// The plain C functions over one workspace. Each resolves names to indexes, checks every index
// and calls the classes; nothing reaches a class operation without a workspace.

#include "cif/CifInterface.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "cif/CifCodes.h"
#include "cif/CifFile.h"
#include "cif/CifInterfaceSupport.h"

// Created by cifInit and deleted by cifFree. Pointers into it are dead after either call.
CifFile* gCifFiles = nullptr;
// Kept from cifInit, because later file reads and value updates use it too.
int gCifVerify = 0;
int gCifVerbose = 0;

namespace cifapi {

// Looks up block, category and item in turn, each inside the one before, and stops at the first
// miss. A missing workspace, argument or block gives kNoItem, the same as a missing item; only a
// missing category has its own code.
int NameIndexes(const char* blockName, const char* categoryName, const char* itemName, int* block,
                int* category, int* item) {
  if (!gCifFiles || !blockName || !categoryName || !itemName) return cif::kNoItem;
  *block = gCifFiles->GetIndex(blockName);
  if (*block < 0) return cif::kNoItem;
  CifDataBlock& b = gCifFiles->dataBlocks[static_cast<unsigned>(*block)];
  *category = b.GetIndex(categoryName);
  // Must be tested before the index is used: -1 cast to unsigned would become a huge index.
  if (*category < 0) return cif::kNoCategory;
  *item = b.categories[static_cast<unsigned>(*category)].GetIndex(itemName);
  return *item < 0 ? cif::kNoItem : 0;
}

// Finds category and item in one lookup in the block's table, where NameIndexes searches step by
// step. Every miss gives kNoItem, and category and item are written only on success, so callers
// must test the result before using them.
int TableIndexes(const char* blockName, const char* categoryName, const char* itemName,
                 int* block, int* category, int* item) {
  if (!gCifFiles || !blockName || !categoryName || !itemName) return cif::kNoItem;
  *block = gCifFiles->GetIndex(blockName);
  if (*block < 0) return cif::kNoItem;
  auto at = gCifFiles->dataBlocks[static_cast<unsigned>(*block)].GetTableIndex(categoryName,
                                                                              itemName);
  if (!at) return cif::kNoItem;
  *category = at->categoryIndex;
  *item = at->itemIndex;
  return 0;
}

}  // namespace cifapi

using namespace cifapi;

extern "C" {

// Replaces any workspace there was. The new one stays in place even when the result is a failure,
// so after a null fileName, which gives kCannotOpen, cifReadFile can still fill it.
int cifInit(const char* fileName, int verify, int verbose) {
  gCifVerify = verify;
  gCifVerbose = verbose;
  cifFree();
  gCifFiles = new CifFile;
  return fileName ? gCifFiles->ReadFile(fileName, nullptr, verify) : cif::kCannotOpen;
}

void cifFree(void) {
  delete gCifFiles;
  // Cleared so that a second call deletes null, which does nothing, and the other functions see
  // that there is no workspace.
  gCifFiles = nullptr;
}

int cifReadFile(const char* fileName, const char* dictionaryName) {
  if (!gCifFiles || !fileName) return cif::kCannotOpen;
  return gCifFiles->ReadFile(fileName, dictionaryName, gCifVerify);
}

int cifWriteFile(const char* fileName, const char* newFileName, char mode, int comments,
                 int plainItems, const char* targetDictionary, const char* targetVersion) {
  if (!gCifFiles) return cif::kCannotOpen;
  // Either name stands in for the other. With only fileName given, it is passed both as the file
  // whose blocks are chosen and as the output; only when both are null is there nothing to write.
  const char* select = fileName ? fileName : newFileName;
  const char* output = newFileName ? newFileName : fileName;
  if (!select || !output) return cif::kCannotOpen;
  return gCifFiles->WriteFile(select, output, mode, targetDictionary, targetVersion, comments,
                              plainItems);
}

int cifWriteDataBlock(const char* newFileName, char mode, const char* blockName, int comments,
                      int plainItems, const char* targetDictionary, const char* targetVersion) {
  if (!gCifFiles) return cif::kCannotOpen;
  return gCifFiles->WriteDataBlock(newFileName, mode, blockName, targetDictionary, targetVersion,
                                   comments, plainItems);
}

// Drops every block whose stored file name equals fileName exactly, case included. Returns 1 if at
// least one was removed, otherwise 0.
int cifCloseFile(const char* fileName) {
  if (!gCifFiles || !fileName) return 0;
  int removed = 0;
  // Runs from the last block down, so that a removal cannot shift a block that is still to be
  // checked. Going up, removing block 0 would move block 1 into its place and the loop would step
  // past it.
  for (int k = gCifFiles->CountDataBlocks() - 1; k >= 0; --k)
    if (gCifFiles->dataBlocks[static_cast<unsigned>(k)].fileName.View() == fileName) {
      gCifFiles->DeleteDataBlock(k);
      removed = 1;
    }
  return removed;
}

int cifCountDataBlocks(void) { return gCifFiles ? gCifFiles->CountDataBlocks() : 0; }

int cifGetDataBlockIndex(const char* blockName) {
  return gCifFiles && blockName ? gCifFiles->GetIndex(blockName) : -1;
}

char* cifGetDataBlockName(int block) {
  CifDataBlock* b = Block(block);
  return b ? CopyOfText(b->datablockName.View()) : nullptr;
}

char** cifGetDataBlockNames(int* count) {
  // Set before the early return, so the count is 0 when no list is handed out.
  if (count) *count = cifCountDataBlocks();
  if (!gCifFiles || gCifFiles->CountDataBlocks() == 0) return nullptr;
  ReVarCifArray<CifString> names;
  for (const CifDataBlock& b : gCifFiles->dataBlocks) names.Add(b.datablockName);
  return CopyOfLines(names, count);
}

int cifCountDataBlockErrorsByIndex(int block) {
  CifDataBlock* b = Block(block);
  return b ? static_cast<int>(b->errors.Length()) : 0;
}

int cifCountDataBlockWarningsByIndex(int block) {
  CifDataBlock* b = Block(block);
  return b ? static_cast<int>(b->warnings.Length()) : 0;
}

char** cifGetDataBlockErrorsByIndex(int block, int* count) {
  // Zeroed first, because with a bad block index CopyOfLines is never called to set it.
  if (count) *count = 0;
  CifDataBlock* b = Block(block);
  return b ? CopyOfLines(b->errors, count) : nullptr;
}

char** cifGetDataBlockWarningsByIndex(int block, int* count) {
  if (count) *count = 0;
  CifDataBlock* b = Block(block);
  return b ? CopyOfLines(b->warnings, count) : nullptr;
}

int cifCountCategoriesByIndex(int block) {
  CifDataBlock* b = Block(block);
  return b ? b->CountCategories() : 0;
}

// A failed lookup is not silent: it records an error in the block, so asking for a category that
// may be absent changes the block's diagnostics. The -1 is passed where other messages give a line
// of the text.
int cifGetCategoryIndexByIndex(int block, const char* categoryName) {
  CifDataBlock* b = Block(block);
  if (!b || !categoryName) return -1;
  int c = b->GetIndex(categoryName);
  if (c < 0)
    b->ErrorMessage(1, -1, "Category '" + std::string(categoryName) + "' does not exist");
  return c;
}

// An unknown block name becomes index -1, which the function below turns into -1 again.
int cifGetCategoryIndex(const char* blockName, const char* categoryName) {
  return cifGetCategoryIndexByIndex(cifGetDataBlockIndex(blockName), categoryName);
}

char* cifGetCategoryNameByIndex(int block, int category) {
  CifCategory* c = Category(block, category);
  return c ? CopyOfText(c->_name.View()) : nullptr;
}

int cifCountColumnsByIndex(int block, int category) {
  CifCategory* c = Category(block, category);
  return c ? c->CountItems() : 0;
}

int cifCountRowsByIndex(int block, int category) {
  CifCategory* c = Category(block, category);
  return c ? c->CountRows() : 0;
}

// The result counts within the category, so it is of use only together with that category's index.
int cifGetItemIndex(const char* blockName, const char* categoryName, const char* itemName) {
  int b = -1, c = -1, i = -1;
  return NameIndexes(blockName, categoryName, itemName, &b, &c, &i) == 0 ? i : -1;
}

char* cifGetItemNameByIndex(int block, int category, int item) {
  CifCategory* c = Category(block, category);
  if (!c || item < 0 || item >= c->CountItems()) return nullptr;
  return CopyOfText(c->_items[static_cast<unsigned>(item)].Name().View());
}

int cifGetItemValueByIndex(char** value, int block, int category, int item, int row) {
  if (value) *value = nullptr;
  if (!gCifFiles) return cif::kNoDataBlock;
  CifItemValue* v = nullptr;
  int status = gCifFiles->GetItemValue(&v, block, category, item, row);
  // Codes from kNoValue upwards are failures. Lower results are the value's own status and go on
  // to the text step.
  if (status >= cif::kNoValue || !v) return status;
  // For null and not-applicable values *value stays null, and the returned status tells the two
  // apart. A caller that wants only the status can pass a null value.
  if (value && v->Status() != 1 && v->Status() != 2) *value = CopyOfText(v->Text().View());
  return status;
}

int cifGetItemValue(char** value, const char* blockName, const char* categoryName,
                    const char* itemName, int row) {
  if (value) *value = nullptr;
  int b = BlockIndex(blockName);
  CifDataBlock* block = Block(b);
  int c = block && categoryName ? block->GetIndex(categoryName) : -1;
  // A name with subscripts, such as matrix[1][2], reads one value of a multi-valued entry.
  if (c >= 0 && itemName && std::strchr(itemName, '[') != nullptr) {
    CifCategory& category = block->categories[static_cast<unsigned>(c)];
    int i = category.GetIndex(itemName);
    // Only items with two or more elements take this way. Any other name with a '[' falls through
    // to the ordinary lookup below.
    if (i >= 0 && category._items[static_cast<unsigned>(i)].StructureNumValue() >= 2) {
      CifString* text = nullptr;
      int status = category.GetItemValue(&text, CifString(itemName, 1), row);
      if (status == 0 && text && value) *value = CopyOfText(text->View());
      return status;
    }
  }
  int i;
  // Resolves all three names afresh, replacing the indexes found for the subscript test.
  int found = TableIndexes(blockName, categoryName, itemName, &b, &c, &i);
  return found != 0 ? found : cifGetItemValueByIndex(value, b, c, i, row);
}

int cifUpdateItemValueByIndex(const char* text, int block, int category, int item, int row) {
  CifDataBlock* b = Block(block);
  if (!b) return cif::kNoDataBlock;
  // Indexes are checked from the outside in, since each one is looked up in what the one before
  // selected. The code returned names the first that is out of range.
  if (category < 0 || category >= b->CountCategories()) return cif::kNoCategory;
  CifCategory& c = b->categories[static_cast<unsigned>(category)];
  if (item < 0 || item >= c.CountItems()) return cif::kNoItem;
  CifDataItem& column = c._items[static_cast<unsigned>(item)];
  // A bare ? or . is the null or not-applicable value, not a text, whatever the item's type.
  std::string_view given = text && *text ? std::string_view(text) : std::string_view("?");
  // A null or empty text has already become "?", so it stores a null. "." gives status 2, and
  // "1.5" gives status 0 with its text kept.
  int status = given == "?" ? 1 : given == "." ? 2 : 0;
  CifItemValue value(column.DataType(), column.CaseSensitive() ? 1 : 0, status,
                     status == 0 ? std::string(given).c_str() : "");
  CifDataBlock* dictionary = gCifFiles->GetDictionaryDataBlock(block);
  // Any nonzero verify switch is passed on as 1.
  return b->UpdateItemValue(dictionary, &value, category, item, row, gCifVerify ? 1 : 0);
}

int cifUpdateItemValue(const char* text, const char* blockName, const char* categoryName,
                       const char* itemName, int row) {
  int b, c, i;
  // The three indexes start without values and are read only when the result is 0, which is when
  // TableIndexes has set them all.
  int found = TableIndexes(blockName, categoryName, itemName, &b, &c, &i);
  return found != 0 ? found : cifUpdateItemValueByIndex(text, b, c, i, row);
}

}  // extern "C"

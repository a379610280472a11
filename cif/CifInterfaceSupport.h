#pragma once
// Helpers shared by the sources of the plain C functions: copies made with the C allocator and
// the checked lookups of blocks, categories and items in the workspace.

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "cif/CifFile.h"
#include "cif/CifInterface.h"

namespace cifapi {

inline char* CopyOfText(std::string_view text) {
  char* copy = static_cast<char*>(std::calloc(text.size() + 1, 1));
  if (copy && !text.empty()) std::memcpy(copy, text.data(), text.size());
  return copy;
}

inline CifDataBlock* Block(int block) {
  if (!gCifFiles || block < 0 || block >= gCifFiles->CountDataBlocks()) return nullptr;
  return &gCifFiles->dataBlocks[static_cast<unsigned>(block)];
}

inline int BlockIndex(const char* name) {
  return gCifFiles && name ? gCifFiles->GetIndex(name) : -1;
}

inline CifCategory* Category(int block, int category) {
  CifDataBlock* b = Block(block);
  if (!b || category < 0 || category >= b->CountCategories()) return nullptr;
  return &b->categories[static_cast<unsigned>(category)];
}

inline CifDataItem* Item(int block, int category, int item) {
  CifCategory* c = Category(block, category);
  if (!c || item < 0 || item >= c->CountItems()) return nullptr;
  return &c->_items[static_cast<unsigned>(item)];
}

// A null-terminated list of copies of n texts given by text(k); null (count 0) for none.
template <class Text>
char** CopyOfList(unsigned n, int* count, Text text) {
  if (count) *count = 0;
  if (n == 0) return nullptr;
  char** list = static_cast<char**>(std::calloc(n + 1, sizeof(char*)));
  if (!list) return nullptr;
  for (unsigned k = 0; k < n; ++k) list[k] = CopyOfText(text(k));
  if (count) *count = static_cast<int>(n);
  return list;
}

inline char** CopyOfLines(const ReVarCifArray<CifString>& lines, int* count) {
  return CopyOfList(lines.Length(), count, [&](unsigned k) { return lines[k].View(); });
}

// The block's dictionary block, or null.
inline CifDataBlock* DictionaryOfBlock(int block) {
  CifDataBlock* b = Block(block);
  if (!b) return nullptr;
  return Block(b->dictionaryIndex);
}

// Indexes by names with the block's plain lookups; 0 when all were found, else 10052 for an
// unknown block or item and 10053 for an unknown category.
int NameIndexes(const char* blockName, const char* categoryName, const char* itemName, int* block,
                int* category, int* item);
// The same through GetTableIndex(category, item) (the item by keyword or full name).
int TableIndexes(const char* blockName, const char* categoryName, const char* itemName,
                 int* block, int* category, int* item);

}  // namespace cifapi

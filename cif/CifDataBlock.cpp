/*
 * Keeps a block's categories findable by name and gives out positions or pointers into its stored
 * columns, next to copying, clearing, diagnostics and printing. Lookup has two modes: normally the
 * categories stand in name order and are bisected, while during reading they stand in order of
 * arrival and are found through a hash index. BeginReadingCategories starts the second mode,
 * NoteCategoryAppended keeps its index up to date, and SortReadCategories ends it by restoring
 * name order. Whatever refers to categories by position, such as the dictionary lookup tables and
 * the parent and child links, has to be renewed after such a move.
 */
#include "cif/CifDataBlock.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "cif/CifBisect.h"
#include "cif/CifNames.h"

CifDataBlock& CifDataBlock::Copy(const CifDataBlock& other) {
  // Without this test DeleteElement would empty the source before anything was copied from it.
  if (&other == this) return *this;
  DeleteElement();
  verbose = other.verbose;
  nameAttributes = other.nameAttributes;
  // The lookup tables are shared with the source, not duplicated; a later reset in either block
  // only lets go of that block's own hold on them.
  mDictionaryIndex = other.mDictionaryIndex;
  mLinksBuilt = other.mLinksBuilt;
  dictionaryIndex = other.dictionaryIndex;
  datablockName.Copy(&other.datablockName);
  dictionaryName.Copy(&other.dictionaryName);
  dictionaryVersion.Copy(&other.dictionaryVersion);
  fileName.Copy(&other.fileName);
  fileOffset = other.fileOffset;
  categories = other.categories;
  constructs = other.constructs;
  errors = other.errors;
  warnings = other.warnings;
  if (other.mReadingIndex)
    mReadingIndex = std::make_unique<std::unordered_map<std::string, int>>(*other.mReadingIndex);
  return *this;
}

// Empties the block for reuse but leaves verbose as it was. Copy relies on it to clear the old
// contents first.
void CifDataBlock::DeleteElement() {
  datablockName.Clear();
  dictionaryIndex = -1;
  dictionaryName.Clear();
  dictionaryVersion.Clear();
  fileName.Clear();
  fileOffset = 0;
  constructs.Clear();
  categories.Clear();
  errors.Clear();
  warnings.Clear();
  nameAttributes.records.Clear();
  mDictionaryIndex.reset();
  mLinksBuilt = false;
  // The index is emptied, not dropped, so a block cleared in the middle of reading stays in
  // reading mode.
  if (mReadingIndex) mReadingIndex->clear();
}

void CifDataBlock::SetDatablockName(const char* name) { datablockName.Copy(name ? name : ""); }

void CifDataBlock::ErrorMessage(int type, int line, std::string_view message) {
  if (type != 1 && type != 2) return;
  std::string text = type == 1 ? "ERROR: " : "Warning: ";
  if (!fileName.Empty()) {
    if (line == -1)
      text += "File(" + std::string(fileName.View()) + ") ";
    else
      text += "File[" + std::string(fileName.View()) + "(line " + std::to_string(line) + ")] ";
  }
  text += "Datablock(" + std::string(datablockName.View()) + ") \"";
  text += message;
  text += '"';
  CifString entry(1, 1);
  entry.Assign(text);
  (type == 1 ? errors : warnings).Add(std::move(entry));
}

namespace {

// Lower-cases the name so that the hash index matches names without regard to case, as
// CompareNoCase does for the bisection. The cast to unsigned char is needed because tolower is
// undefined for negative char values.
std::string CategoryKey(std::string_view name) {
  std::string key(name);
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

}  // namespace

// The result alone does not say whether the category exists: outside reading it may be the place
// of the next greater name, and in both modes it may equal CountCategories(). GetIndex makes that
// distinction.
int CifDataBlock::GetInsertIndex(const char* categoryName) const {
  if (mReadingIndex) {
    const auto found = mReadingIndex->find(CategoryKey(categoryName ? categoryName : ""));
    return found != mReadingIndex->end() ? found->second : CountCategories();
  }
  // Bisection gives right answers only while the categories are in ascending name order, so code
  // that adds a category outside reading has to put it at this index.
  return BisectInsertIndex(CountCategories(), [&](int k) {
    return CompareNoCase(categoryName, categories[static_cast<unsigned>(k)]._name.Text());
  });
}

// Categories the block already holds are entered at their present positions, so that text read
// next finds them as well as the new ones.
void CifDataBlock::BeginReadingCategories() {
  mReadingIndex = std::make_unique<std::unordered_map<std::string, int>>();
  for (int k = 0; k < CountCategories(); ++k) NoteCategoryAppended(k);
}

// Does nothing outside reading. The positions already in the index are not shifted, so during
// reading a category may only be added at the end. If the name is already in the index, emplace
// keeps the earlier position.
void CifDataBlock::NoteCategoryAppended(int at) {
  if (mReadingIndex)
    mReadingIndex->emplace(CategoryKey(categories[static_cast<unsigned>(at)]._name.View()), at);
}

// Ends reading mode and puts the categories into name order. A call when no reading is under way
// does nothing.
void CifDataBlock::SortReadCategories(CifDataBlock* dictionary) {
  if (!mReadingIndex) return;
  // Dropped first, since its positions describe the reading order; from here on GetInsertIndex
  // bisects.
  mReadingIndex.reset();
  std::vector<unsigned> order(categories.Length());
  for (unsigned k = 0; k < order.size(); ++k) order[k] = k;
  // Sorts positions instead of the categories themselves, so each category is moved once at most.
  // Categories read as "b", "a" give the order 1, 0. The stable sort keeps equal names in reading
  // order.
  std::stable_sort(order.begin(), order.end(), [&](unsigned a, unsigned b) {
    return CompareNoCase(categories[a]._name, categories[b]._name) < 0;
  });
  bool sorted = true;
  for (unsigned k = 0; k < order.size(); ++k) sorted = sorted && order[k] == k;
  // Nothing moves in this case, so the lookup tables and links remain right and are kept.
  if (sorted) return;
  ReVarCifArray<CifCategory> inOrder;
  inOrder.Realloc(static_cast<unsigned>(order.size()), 1);
  for (unsigned k : order) inOrder.Add(std::move(categories[k]));
  categories = std::move(inOrder);
  // The lookup tables and links name categories by position.
  mDictionaryIndex.reset();
  // Links are rebuilt only if they had been built before; a first reading gets them later, in
  // RefineDataBlock.
  if (mLinksBuilt && dictionary) BuildParentsChildrenLinkList(dictionary);
}

// Gives -1 for a null or unknown name. The range test must come before the comparison, as the
// insert index of a name greater than all others lies one past the end.
int CifDataBlock::GetIndex(const char* categoryName) const {
  if (!categoryName) return -1;
  int i = GetInsertIndex(categoryName);
  if (i >= CountCategories()) return -1;
  return CompareNoCase(categoryName, categories[static_cast<unsigned>(i)]._name.Text()) == 0 ? i
                                                                                              : -1;
}

// Searches all items by full name or alias without regard to case, so its cost grows with the
// number of items in the block. When several match, the first in category order and then item
// order wins; null when there is none.
std::unique_ptr<CifCategoryIndex> CifDataBlock::GetTableIndex(const char* itemName) const {
  if (!itemName) return nullptr;
  for (unsigned c = 0; c < categories.Length(); ++c) {
    const CifCategory& category = categories[c];
    for (unsigned i = 0; i < category._items.Length(); ++i) {
      const CifDataItem& item = category._items[i];
      if (CompareNoCase(itemName, item.Name().Text()) == 0 ||
          (item._alias && CompareNoCase(itemName, item._alias->alias_name.Text()) == 0))
        return std::make_unique<CifCategoryIndex>(static_cast<int>(c), static_cast<int>(i));
    }
  }
  return nullptr;
}

// Finds the category through the name index and then searches that one category, which avoids the
// scan over the whole block. Null when either name is unknown.
std::unique_ptr<CifCategoryIndex> CifDataBlock::GetTableIndex(const char* categoryName,
                                                              const char* itemName) const {
  int c = GetIndex(categoryName);
  if (c < 0) return nullptr;
  int i = categories[static_cast<unsigned>(c)].GetIndex(itemName);
  if (i < 0) return nullptr;
  return std::make_unique<CifCategoryIndex>(c, i);
}

// The pointer leads into the block's own storage: changes made through it change the column, and
// it must not be kept once categories or items are added, removed or moved.
ReVarCifArray<CifItemValue>* CifDataBlock::GetColumnItemValues(int category, int item) {
  if (category < 0 || category >= CountCategories()) return nullptr;
  CifCategory& c = categories[static_cast<unsigned>(category)];
  if (item < 0 || item >= c.CountItems()) return nullptr;
  return &c._items[static_cast<unsigned>(item)]._itemValues;
}

ReVarCifArray<CifItemValue>* CifDataBlock::GetColumnItemValues(const CifString& categoryName,
                                                               const CifString& itemName) {
  int c = GetIndex(categoryName.Text());
  if (c < 0) return nullptr;
  // An item name the category lacks arrives here as a negative index, which the overload turns
  // into null.
  return GetColumnItemValues(c, categories[static_cast<unsigned>(c)].GetIndex(itemName.Text()));
}

CifString* CifDataBlock::GetItemNameFromAlias(const CifString* name, CifString* result) const {
  if (!name || nameAttributes.records.Empty()) return result;
  int i = nameAttributes.GetIndex(name->Text());
  if (i < 0) return result;
  // When the caller passes no result, a string is allocated that the caller must delete. This
  // happens only after the name was found, so a null result with an unknown name comes back as
  // null.
  if (!result) result = new CifString(1, 1);
  *result = nameAttributes.records[static_cast<unsigned>(i)]._name;
  return result;
}

// The value still belongs to the attribute record. Null means either that the name is not in the
// table or that its record has no default.
CifItemValue* CifDataBlock::GetItemDefaultValue(const CifString& itemName) {
  int i = nameAttributes.GetIndex(itemName.Text());
  if (i < 0) return nullptr;
  return nameAttributes.records[static_cast<unsigned>(i)]._defaultValue.get();
}

// ReadDatablock calls this last, once refinement has stopped adding columns and diagnostics.
void CifDataBlock::FreeExtra() {
  for (CifCategory& category : categories) category._items.FreeExtra();
  categories.FreeExtra();
  constructs.FreeExtra();
  errors.FreeExtra();
  warnings.FreeExtra();
}

void CifDataBlock::Print() const {
  PrintLine("Data Block");
  std::printf("\t\t\tDatablock : %s\n", datablockName.Text());
  std::printf("\t\t\tFile Name : %s\n", fileName.Text());
  std::printf("\t\t\tDictionary: %s(version: %s index: %d)\n", dictionaryName.Text(),
              dictionaryVersion.Text(), dictionaryIndex);
  std::printf("\t\t\tNumber of categories: %u", categories.Length());
  for (unsigned k = 0; k < categories.Length(); ++k) {
    std::string title = "Category " + std::to_string(k);
    PrintLine(title.c_str());
    categories[k].Print();
  }
  if (!errors.Empty()) {
    std::string title = "_Errors " + std::to_string(errors.Length());
    PrintLine(title.c_str());
    for (unsigned k = 0; k < errors.Length(); ++k) std::printf("%u %s \n", k, errors[k].Text());
  }
  if (!warnings.Empty()) {
    std::string title = "Warnings " + std::to_string(warnings.Length());
    PrintLine(title.c_str());
    for (unsigned k = 0; k < warnings.Length(); ++k)
      std::printf("%u %s \n", k, warnings[k].Text());
  }
  std::printf("\n");
}

namespace {

// One line with block name, dictionary name and version, file name, dictionary index and file
// offset, shared by PrintDetails and PrintTable.
void PrintHeading(const CifDataBlock& b) {
  std::printf("%s, %s(%s), %s, %d, %ld\n", b.datablockName.Text(), b.dictionaryName.Text(),
              b.dictionaryVersion.Text(), b.fileName.Text(), b.dictionaryIndex, b.fileOffset);
}

void PrintConstructs(const CifDataBlock& b, const char* title) {
  std::printf("%s%u\n", title, b.constructs.Length());
  for (unsigned k = 0; k < b.constructs.Length(); ++k)
    std::printf("%u %s \n", k, b.constructs[k].Text());
}

void PrintDiagnosticLists(const CifDataBlock& b) {
  for (unsigned k = 0; k < b.errors.Length(); ++k)
    std::printf("    Errors: %u\n%s \n", k, b.errors[k].Text());
  for (unsigned k = 0; k < b.warnings.Length(); ++k)
    std::printf("    Warnings: %u\n%s \n", k, b.warnings[k].Text());
}

}  // namespace

void CifDataBlock::PrintDetails() const {
  PrintHeading(*this);
  PrintConstructs(*this, "_Constructs:  ");
  std::printf("\n");
  nameAttributes.Print();
  for (unsigned k = 0; k < categories.Length(); ++k) {
    std::printf("    categories: %u\n", k);
    categories[k].PrintDetails();
    std::printf("\n");
  }
  PrintDiagnosticLists(*this);
  std::printf("\n");
}

// Unlike PrintDetails, puts the diagnostics ahead of the attribute table and the categories.
void CifDataBlock::PrintTable() const {
  PrintHeading(*this);
  PrintConstructs(*this, "Constructs:  ");
  PrintDiagnosticLists(*this);
  std::printf("\n");
  nameAttributes.Print();
  for (unsigned k = 0; k < categories.Length(); ++k) {
    std::printf("\n    categories: %u\n", k);
    categories[k].PrintTable();
  }
  std::printf("\n\n");
}

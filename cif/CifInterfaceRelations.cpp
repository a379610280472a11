// The plain C functions for schemas, category groups, sub-categories, item relations, item
// structures, matrix entries and the rows that parent and child links lead to.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cif/CifCodes.h"
#include "cif/CifInterfaceSupport.h"
#include "cif/CifJoin.h"
#include "cif/CifNames.h"

using namespace cifapi;

namespace {

CifSchema* BuildSchema(int block, bool byAlias) {
  CifDataBlock* b = Block(block);
  if (!b) return nullptr;
  auto* schema = static_cast<CifSchema*>(std::calloc(1, sizeof(CifSchema)));
  if (!schema) return nullptr;
  // A name longer than the field is cut, never written past it.
  std::string_view name = b->datablockName.View();
  std::memcpy(schema->datablockName, name.data(), std::min(name.size(), sizeof schema->datablockName - 1));
  int n = b->CountCategories();
  if (n == 0) return schema;
  schema->categories = static_cast<CifSchemaCategory*>(std::calloc(static_cast<size_t>(n) + 1, sizeof(CifSchemaCategory)));
  if (!schema->categories) return schema;
  schema->numCategories = n;
  for (int c = 0; c < n; ++c) {
    CifCategory& category = b->categories[static_cast<unsigned>(c)];
    CifSchemaCategory& entry = schema->categories[c];
    entry.name = CopyOfText(category._name.View());
    int items = category.CountItems();
    if (items == 0 && !byAlias) continue;
    entry.items = static_cast<CifSchemaItem*>(std::calloc(static_cast<size_t>(items) + 1, sizeof(CifSchemaItem)));
    if (!entry.items) continue;
    entry.numItems = items;
    for (int i = 0; i < items; ++i) {
      CifDataItem& item = category._items[static_cast<unsigned>(i)];
      CifAlias* alias = byAlias ? item.GetItemAliasName(nullptr, nullptr) : nullptr;
      entry.items[i].name = CopyOfText(alias && !alias->alias_name.Empty() ? alias->alias_name.View()
                                                                          : item._keyword.View());
      entry.items[i].itemNumber = i + 1;
    }
  }
  return schema;
}

CifSchema** BuildSchemas(int* count, bool byAlias) {
  int n = cifCountDataBlocks();
  if (count) *count = n;
  if (n == 0) return nullptr;
  auto** list = static_cast<CifSchema**>(std::calloc(static_cast<size_t>(n), sizeof(CifSchema*)));
  if (!list) return nullptr;
  for (int b = 0; b < n; ++b) list[b] = BuildSchema(b, byAlias);
  return list;
}

// A growing list handed out with exactly its entries (no null last slot).
struct TExactList {
  std::vector<std::string> texts;
  char** Release(int* count) const {
    if (count) *count = static_cast<int>(texts.size());
    auto** list = static_cast<char**>(std::calloc(texts.empty() ? 1 : texts.size(), sizeof(char*)));
    if (!list) {
      if (count) *count = 0;
      return nullptr;
    }
    for (size_t k = 0; k < texts.size(); ++k) list[k] = CopyOfText(texts[k]);
    return list;
  }
};

// Whether a full item name belongs to the category: "_" + category + "." and more.
bool ItemOfCategory(std::string_view name, std::string_view category) {
  size_t length = category.size();
  return name.size() > length + 2 && name[length + 1] == '.' &&
         EqualNoCase(name.substr(1, length), category);
}

struct TSubcategoryColumns {
  CifDataItem* ids = nullptr;
  CifDataItem* names = nullptr;
};

TSubcategoryColumns SubcategoryColumns(const char* dictionaryBlockName) {
  TSubcategoryColumns columns;
  CifDataBlock* d = Block(BlockIndex(dictionaryBlockName));
  if (!d) return columns;
  auto id = d->GetTableIndex("item_sub_category", "id");
  auto name = d->GetTableIndex("item_sub_category", "name");
  if (!id || !name) return columns;
  CifCategory& c = d->categories[static_cast<unsigned>(id->categoryIndex)];
  columns.ids = &c._items[static_cast<unsigned>(id->itemIndex)];
  columns.names = &c._items[static_cast<unsigned>(name->itemIndex)];
  return columns;
}

const CifItemValue* PresentValue(const CifDataItem* item, int row) {
  if (!item || row < 0 || row >= item->CountValues()) return nullptr;
  const CifItemValue& v = item->_itemValues[static_cast<unsigned>(row)];
  return v.Status() == 0 ? &v : nullptr;
}

char** ItemsInSubcategory(const char* dictionaryBlockName, const char* category,
                          const char* subcategory, int* count, bool keywords) {
  if (count) *count = 0;
  if (!category || !subcategory) return nullptr;
  TSubcategoryColumns columns = SubcategoryColumns(dictionaryBlockName);
  if (!columns.ids) return nullptr;
  TExactList found;
  std::string_view wanted(subcategory), own(category);
  int rows = std::max(columns.ids->CountValues(), columns.names->CountValues());
  for (int r = 0; r < rows; ++r) {
    const CifItemValue* id = PresentValue(columns.ids, r);
    const CifItemValue* name = PresentValue(columns.names, r);
    if (!id || !name) continue;
    if (id->Text().View() != wanted && wanted != own) continue;
    std::string_view full = name->Text().View();
    if (!ItemOfCategory(full, own)) continue;
    found.texts.emplace_back(keywords ? full.substr(own.size() + 2) : full);
  }
  if (found.texts.empty()) return nullptr;
  return found.Release(count);
}

CifDataItem* NamedItem(const char* blockName, const char* categoryName, const char* itemName,
                       int* block = nullptr, int* category = nullptr, int* item = nullptr) {
  int b, c, i;
  if (NameIndexes(blockName, categoryName, itemName, &b, &c, &i) != 0) return nullptr;
  if (block) *block = b;
  if (category) *category = c;
  if (item) *item = i;
  return Item(b, c, i);
}

template <class Link>
int LinkIndexList(const ReVarCifArray<Link>* links, int** categories, int** items, int* count) {
  if (count) *count = 0;
  if (!links) return 0;
  unsigned n = links->Length();
  int* c = static_cast<int*>(std::calloc(n + 1, sizeof(int)));
  int* i = static_cast<int*>(std::calloc(n + 1, sizeof(int)));
  if (!c || !i) {
    std::free(c);
    std::free(i);
    return 0;
  }
  for (unsigned k = 0; k < n; ++k) {
    c[k] = (*links)[k].categoryIndex;
    i[k] = (*links)[k].itemIndex;
  }
  if (categories) *categories = c; else std::free(c);
  if (items) *items = i; else std::free(i);
  if (count) *count = static_cast<int>(n);
  return 1;
}

template <class Link>
char** LinkNames(const ReVarCifArray<Link>* links, int* count) {
  if (count) *count = 0;
  if (!links) return nullptr;
  if (links->Empty()) return static_cast<char**>(std::calloc(1, sizeof(char*)));
  return CopyOfList(links->Length(), count, [&](unsigned k) { return (*links)[k].name.View(); });
}

// The structure numbers of an item: 1 count, 2 dimension, 3 index, 4 organization.
int StructureNumber(CifDataItem* item, int which) {
  const CifNameAttribute& a = item->_nameAttribute;
  switch (which) {
    case 1: return static_cast<int>(a._structureNumValue);
    case 2: return static_cast<int>(a._structureDimension);
    case 3: return a._structureIndex;
    default: return static_cast<int>(a._structureOrganization);
  }
}

int StructureByIndex(int block, int category, int item, int which) {
  if (!Block(block)) return cif::kNoDataBlock;
  if (!Category(block, category)) return cif::kNoCategory;
  CifDataItem* i = Item(block, category, item);
  return i ? StructureNumber(i, which) : cif::kNoItem;
}

int StructureByName(const char* blockName, const char* categoryName, const char* itemName,
                    int which) {
  int b = BlockIndex(blockName);
  if (b < 0) return cif::kNoDataBlock;
  int c = categoryName ? Block(b)->GetIndex(categoryName) : -1;
  if (c < 0) return cif::kNoCategory;
  int i = itemName ? Category(b, c)->GetIndex(itemName) : -1;
  return i < 0 ? cif::kNoItem : StructureNumber(Item(b, c, i), which);
}

char* CodeCopy(CifString* code) { return code ? CopyOfText(code->View()) : nullptr; }

// The row of a parent (occurrence 1) or child link that holds value; see cifGetParentRow.
int* LinkedRow(char*** values, int* linkedCategory, int* linkedItem, int* linkedRow,
               int occurrence, bool parent, const char* blockName, const char* categoryName,
               const char* itemName, int link, const char* value, int* count) {
  if (values) *values = nullptr;
  if (linkedCategory) *linkedCategory = -1;
  if (linkedItem) *linkedItem = -1;
  if (linkedRow) *linkedRow = -1;
  if (count) *count = 0;
  int b = -1;
  CifDataItem* item = NamedItem(blockName, categoryName, itemName, &b);
  if (!item || !value) return nullptr;
  const ReVarCifArray<CifCategoryIndex>& links = parent ? item->_parents : item->_children;
  if (link < 0 || link >= static_cast<int>(links.Length())) return nullptr;
  int c = links[static_cast<unsigned>(link)].categoryIndex;
  int i = links[static_cast<unsigned>(link)].itemIndex;
  CifDataItem* target = Item(b, c, i);
  bool exact = !target || target->CaseSensitive();
  CifString wanted(value, 1);
  int matches = 0;
  for (int r = 0; target && r < target->CountValues(); ++r) {
    const CifString& text = target->_itemValues[static_cast<unsigned>(r)].Text();
    if ((exact ? Compare(text, wanted) : CompareNoCase(text, wanted)) != 0) continue;
    ++matches;
    if (matches != occurrence) continue;
    if (linkedCategory) *linkedCategory = c;
    if (linkedItem) *linkedItem = i;
    if (linkedRow) *linkedRow = r;
    return cifGetRowByIndex(values, b, c, r, count);
  }
  if (!parent && matches == 0) return nullptr;
  if (linkedCategory) *linkedCategory = c;
  if (linkedItem) *linkedItem = i;
  char** texts = nullptr;
  int n = 0;
  int* statuses = cifGetRowByIndex(&texts, b, c, 0, &n);
  for (int k = 0; statuses && k < n; ++k) {
    statuses[k] = cif::kRowOutOfRange;
    std::free(texts[k]);
    texts[k] = nullptr;
  }
  if (count) *count = statuses ? n : 0;
  if (values) *values = texts; else std::free(texts);
  return statuses;
}

}  // namespace

extern "C" {

// ---- schemas

CifSchema* cifConstructSchema(int block) { return BuildSchema(block, false); }
CifSchema* cifConstructSchemaByAlias(int block) { return BuildSchema(block, true); }
CifSchema** cifConstructSchemas(int* count) { return BuildSchemas(count, false); }
CifSchema** cifConstructSchemasByAlias(int* count) { return BuildSchemas(count, true); }

void cifFreeSchema(CifSchema* schema) {
  if (!schema) return;
  for (int c = 0; schema->categories && c < schema->numCategories; ++c) {
    CifSchemaCategory& entry = schema->categories[c];
    for (int i = 0; entry.items && i < entry.numItems; ++i) std::free(entry.items[i].name);
    std::free(entry.items);
    std::free(entry.name);
  }
  std::free(schema->categories);
  std::free(schema);
}

void cifFreeSchemas(CifSchema** schemas, unsigned count) {
  if (!schemas) return;
  for (unsigned k = 0; k < count; ++k) cifFreeSchema(schemas[k]);
  std::free(schemas);
}

void cifPrintSchema(const CifSchema* schema) {
  if (!schema) return;
  std::printf("Datablock: %s\n", schema->datablockName);
  for (int c = 0; schema->categories && c < schema->numCategories; ++c) {
    const CifSchemaCategory& entry = schema->categories[c];
    std::printf("%d %s\n", c, entry.name ? entry.name : "");
    for (int i = 0; entry.items && i < entry.numItems; ++i)
      std::printf("\t%d %s\n", i, entry.items[i].name ? entry.items[i].name : "");
  }
  std::fflush(stdout);
}

void cifPrintSchemas(CifSchema** schemas, int count) {
  if (!schemas) return;
  for (int k = 0; k < count; ++k) cifPrintSchema(schemas[k]);
}

// ---- category groups and sub-categories

char** cifGetCategoryGroupsByIndex(int block, int* count) {
  if (count) *count = 0;
  CifDataBlock* b = Block(block);
  if (!b) return nullptr;
  auto at = b->GetTableIndex("category_group_list", "id");
  if (!at) return nullptr;
  char** values = nullptr;
  std::free(cifGetColumnByIndex(&values, block, at->categoryIndex, at->itemIndex, count));
  return values;
}

char** cifGetCategoryGroups(const char* dictionaryBlockName, int* count) {
  if (count) *count = 0;
  int b = BlockIndex(dictionaryBlockName);
  return b < 0 ? nullptr : cifGetCategoryGroupsByIndex(b, count);
}

char** cifGetCategoriesInCategoryGroup(const char* dictionaryBlockName, const char* group,
                                       int* count) {
  if (count) *count = 0;
  CifDataBlock* d = Block(BlockIndex(dictionaryBlockName));
  if (!d || !group) return nullptr;
  CifJoin join;
  join.AddJoinTable(CifString("category_group", 1));
  join.AddSelection(CifString("category_group", 1), CifString("category_id", 1));
  CifItemValue wanted(1, 0, 0, group);
  join.AddJoinCondition(1, CifString("category_group", 1), CifString("id", 1), 1, &wanted);
  std::unique_ptr<CifCategory> table = d->Join(&join);
  if (!table) return nullptr;
  CifString column(1, 1);
  JoinCategoryItemName("category_group", "category_id", &column);
  int k = table->GetIndex(column.Text());
  TExactList found;
  for (int r = 0; r < table->CountRows(); ++r) {
    const CifItemValue* v = k >= 0 ? PresentValue(&table->_items[static_cast<unsigned>(k)], r) : nullptr;
    found.texts.emplace_back(v ? v->Text().View() : std::string_view());
  }
  return found.Release(count);
}

char** cifGetSubcategories(const char* dictionaryBlockName, const char* category, int* count) {
  if (count) *count = 0;
  if (!category) return nullptr;
  TExactList found;
  found.texts.emplace_back(category);
  TSubcategoryColumns columns = SubcategoryColumns(dictionaryBlockName);
  if (columns.ids) {
    int rows = std::max(columns.ids->CountValues(), columns.names->CountValues());
    for (int r = 0; r < rows; ++r) {
      const CifItemValue* name = PresentValue(columns.names, r);
      const CifItemValue* id = PresentValue(columns.ids, r);
      if (!name || !id || !ItemOfCategory(name->Text().View(), category)) continue;
      std::string text(id->Text().View());
      if (std::find(found.texts.begin(), found.texts.end(), text) == found.texts.end())
        found.texts.push_back(text);
    }
  }
  return found.Release(count);
}

char** cifGetItemNamesInSubcategory(const char* dictionaryBlockName, const char* category,
                                    const char* subcategory, int* count) {
  return ItemsInSubcategory(dictionaryBlockName, category, subcategory, count, false);
}

char** cifGetItemKeywordsInSubcategory(const char* dictionaryBlockName, const char* category,
                                       const char* subcategory, int* count) {
  return ItemsInSubcategory(dictionaryBlockName, category, subcategory, count, true);
}

// ---- relations

int cifGetParentIndexList(const char* blockName, const char* categoryName, const char* itemName,
                          int** categories, int** items, int* count) {
  CifDataItem* i = NamedItem(blockName, categoryName, itemName);
  return LinkIndexList(i ? &i->_parents : nullptr, categories, items, count);
}
int cifGetChildIndexList(const char* blockName, const char* categoryName, const char* itemName,
                         int** categories, int** items, int* count) {
  CifDataItem* i = NamedItem(blockName, categoryName, itemName);
  return LinkIndexList(i ? &i->_children : nullptr, categories, items, count);
}
int cifGetDependentItemIndexList(const char* blockName, const char* categoryName,
                                 const char* itemName, int** categories, int** items, int* count) {
  CifDataItem* i = NamedItem(blockName, categoryName, itemName);
  return LinkIndexList(i ? &i->_dependents : nullptr, categories, items, count);
}
int cifGetRelatedItemIndexList(const char* blockName, const char* categoryName,
                               const char* itemName, int** categories, int** items, int* count) {
  CifDataItem* i = NamedItem(blockName, categoryName, itemName);
  return LinkIndexList(i ? &i->_relatedItems : nullptr, categories, items, count);
}
char** cifGetParentItemNames(const char* blockName, const char* categoryName,
                             const char* itemName, int* count) {
  CifDataItem* i = NamedItem(blockName, categoryName, itemName);
  return LinkNames(i ? &i->_parents : nullptr, count);
}
char** cifGetChildItemNames(const char* blockName, const char* categoryName, const char* itemName,
                            int* count) {
  CifDataItem* i = NamedItem(blockName, categoryName, itemName);
  return LinkNames(i ? &i->_children : nullptr, count);
}
char** cifGetDependentItemNames(const char* blockName, const char* categoryName,
                                const char* itemName, int* count) {
  CifDataItem* i = NamedItem(blockName, categoryName, itemName);
  return LinkNames(i ? &i->_dependents : nullptr, count);
}
char** cifGetRelatedItemNames(const char* blockName, const char* categoryName,
                              const char* itemName, int* count) {
  CifDataItem* i = NamedItem(blockName, categoryName, itemName);
  return LinkNames(i ? &i->_relatedItems : nullptr, count);
}

char* cifGetRelatedItemFunctionCode(const char* blockName, const char* categoryName,
                                    const char* itemName, const char* relatedItemName) {
  CifDataItem* i = NamedItem(blockName, categoryName, itemName);
  if (!i || !relatedItemName) return nullptr;
  for (const CifRelatedItem& link : i->_relatedItems)
    if (EqualNoCase(link.name.View(), relatedItemName)) return CopyOfText(link.function_code.View());
  return nullptr;
}

char* cifGetRelatedItemFunctionCodeByIndex(int block, int category, int item, int link) {
  if (link < 0) return nullptr;
  CifDataItem* i = Item(block, category, item);
  if (!i || link >= static_cast<int>(i->_relatedItems.Length())) return nullptr;
  return CopyOfText(i->_relatedItems[static_cast<unsigned>(link)].function_code.View());
}

// ---- codes and structures

char* cifGetItemDataTypeCodeByIndex(int block, int category, int item) {
  return gCifFiles ? CodeCopy(gCifFiles->GetItemDataTypeCode(block, category, item)) : nullptr;
}
char* cifGetItemPrimitiveCodeByIndex(int block, int category, int item) {
  return gCifFiles ? CodeCopy(gCifFiles->GetItemPrimitiveCode(block, category, item)) : nullptr;
}
char* cifGetItemDataTypeCode(const char* blockName, const char* categoryName,
                             const char* itemName) {
  int b, c, i;
  return TableIndexes(blockName, categoryName, itemName, &b, &c, &i) == 0
             ? cifGetItemDataTypeCodeByIndex(b, c, i)
             : nullptr;
}
char* cifGetItemPrimitiveCode(const char* blockName, const char* categoryName,
                              const char* itemName) {
  int b, c, i;
  return TableIndexes(blockName, categoryName, itemName, &b, &c, &i) == 0
             ? cifGetItemPrimitiveCodeByIndex(b, c, i)
             : nullptr;
}

int cifGetItemStructureNumValueByIndex(int block, int category, int item) {
  return StructureByIndex(block, category, item, 1);
}
int cifGetItemStructureDimensionByIndex(int block, int category, int item) {
  return StructureByIndex(block, category, item, 2);
}
int cifGetItemStructureIndexByIndex(int block, int category, int item) {
  return StructureByIndex(block, category, item, 3);
}
int cifGetItemStructureOrganizationByIndex(int block, int category, int item) {
  return StructureByIndex(block, category, item, 4);
}
int cifGetItemStructureNumValue(const char* blockName, const char* categoryName,
                                const char* itemName) {
  return StructureByName(blockName, categoryName, itemName, 1);
}
int cifGetItemStructureDimension(const char* blockName, const char* categoryName,
                                 const char* itemName) {
  return StructureByName(blockName, categoryName, itemName, 2);
}
int cifGetItemStructureIndex(const char* blockName, const char* categoryName,
                             const char* itemName) {
  return StructureByName(blockName, categoryName, itemName, 3);
}
int cifGetItemStructureOrganization(const char* blockName, const char* categoryName,
                                    const char* itemName) {
  return StructureByName(blockName, categoryName, itemName, 4);
}

// ---- matrix entries

int cifGetMatrixItemValuesByIndex(char*** values, int block, int category, int item, int row,
                                  int* count) {
  if (values) *values = nullptr;
  if (!Block(block)) return cif::kNoDataBlock;
  if (!Category(block, category)) return cif::kNoCategory;
  CifDataItem* i = Item(block, category, item);
  if (!i) return cif::kNoItem;
  if (row < 0 || row >= i->CountValues()) return cif::kRowOutOfRange;
  const CifItemValue& entry = i->_itemValues[static_cast<unsigned>(row)];
  if (entry.Status() != 0) return static_cast<int>(entry.Status());
  ReVarCifArray<CifItemValue>* subs = entry.IsMultiValued() ? entry.SubValues() : nullptr;
  unsigned n = subs ? subs->Length() : 1;
  auto** texts = static_cast<char**>(std::calloc(n ? n : 1, sizeof(char*)));
  if (!texts) return cif::kNoValue;
  for (unsigned k = 0; k < n; ++k)
    texts[k] = CopyOfText(subs ? (*subs)[k].Text().View() : entry.Text().View());
  if (count) *count = static_cast<int>(n);
  if (values) {
    *values = texts;
  } else {
    for (unsigned k = 0; k < n; ++k) std::free(texts[k]);
    std::free(texts);
  }
  return 0;
}

int cifGetMatrixItemValues(char*** values, const char* blockName, const char* categoryName,
                           const char* itemName, int row, int* count) {
  int b, c, i;
  if (TableIndexes(blockName, categoryName, itemName, &b, &c, &i) != 0) return cif::kNoItem;
  return cifGetMatrixItemValuesByIndex(values, b, c, i, row, count);
}

int cifUpdateMatrixItemValuesByIndex(const char** values, int block, int category, int item,
                                     int row, int n) {
  if (!values) return 0;
  CifDataItem* i = Item(block, category, item);
  if (!i) return 0;
  unsigned count = i->StructureNumValue();
  if (count <= 1) return cifUpdateItemValueByIndex(values[0], block, category, item, row);
  int type = i->DataType();
  if (type < 1 || type > 3) return 0;
  int caseFlag = i->CaseSensitive() ? 1 : 0;
  CifItemValue entry(type, static_cast<int>(count), caseFlag);
  for (int k = 0; k < n && k < static_cast<int>(count); ++k) {
    const char* text = values[k];
    int status = !text || !*text ? 1 : std::strcmp(text, ".") == 0 ? 2 : 0;
    entry.SubValues()->Add(CifItemValue(type, caseFlag, status, status == 0 ? text : ""));
    // The entry itself now holds values; its sub-values keep their own statuses.
    entry.SetStatusMark(0);
  }
  CifDataBlock* b = Block(block);
  return b->UpdateItemValue(DictionaryOfBlock(block), &entry, category, item, row, 1);
}

int cifUpdateMatrixItemValues(const char** values, const char* blockName,
                              const char* categoryName, const char* itemName, int row, int n) {
  int b, c, i;
  if (TableIndexes(blockName, categoryName, itemName, &b, &c, &i) != 0) return cif::kNoItem;
  return cifUpdateMatrixItemValuesByIndex(values, b, c, i, row, n);
}

// ---- parent and child rows

int* cifGetParentRow(char*** values, int* parentCategory, int* parentItem, int* parentRow,
                     const char* blockName, const char* categoryName, const char* itemName,
                     int link, const char* value, int* count) {
  return LinkedRow(values, parentCategory, parentItem, parentRow, 1, true, blockName,
                   categoryName, itemName, link, value, count);
}

int* cifGetChildRow(char*** values, int* childCategory, int* childItem, int* childRow,
                    int occurrence, const char* blockName, const char* categoryName,
                    const char* itemName, int link, const char* value, int* count) {
  return LinkedRow(values, childCategory, childItem, childRow, occurrence, false, blockName,
                   categoryName, itemName, link, value, count);
}

}  // extern "C"

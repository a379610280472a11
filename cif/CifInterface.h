#ifndef QRVS_CIF_CIFINTERFACE_H
#define QRVS_CIF_CIFINTERFACE_H
/* The CIF library as plain C functions over one workspace (a CifFile): open it on a first file,
   read more files into it, ask for blocks, categories, items and values by name or index, edit
   values, write blocks, free it. Every function checks that the workspace exists and that its
   indexes are in range, and gives its failure value otherwise (0 for counts, -1 for indexes,
   null for strings and lists, the library's codes for results: 10051 row, 10052 item, 10053
   category, 10054 block, 10003 file). Strings and lists handed out are new copies made with
   calloc; the caller frees each string and then the list. */

#include <stddef.h>

#ifdef __cplusplus
class CifFile;
extern "C" {
#else
typedef struct CifFile CifFile;
#endif

/* The workspace (null without one) and the switches given to cifInit. */
extern CifFile* gCifFiles;
extern int gCifVerify;
extern int gCifVerbose;

int cifInit(const char* fileName, int verify, int verbose);
void cifFree(void);
int cifReadFile(const char* fileName, const char* dictionaryName);
int cifWriteFile(const char* fileName, const char* newFileName, char mode, int comments,
                 int plainItems, const char* targetDictionary, const char* targetVersion);
int cifWriteDataBlock(const char* newFileName, char mode, const char* blockName, int comments,
                      int plainItems, const char* targetDictionary, const char* targetVersion);
int cifCloseFile(const char* fileName);

int cifCountDataBlocks(void);
int cifGetDataBlockIndex(const char* blockName);
char* cifGetDataBlockName(int block);
char** cifGetDataBlockNames(int* count);
int cifCountDataBlockErrorsByIndex(int block);
int cifCountDataBlockWarningsByIndex(int block);
char** cifGetDataBlockErrorsByIndex(int block, int* count);
char** cifGetDataBlockWarningsByIndex(int block, int* count);

int cifCountCategoriesByIndex(int block);
int cifGetCategoryIndex(const char* blockName, const char* categoryName);
char* cifGetCategoryNameByIndex(int block, int category);
int cifCountColumnsByIndex(int block, int category);
int cifCountRowsByIndex(int block, int category);
int cifGetItemIndex(const char* blockName, const char* categoryName, const char* itemName);
char* cifGetItemNameByIndex(int block, int category, int item);

/* The value's text in *value (a new copy; null for "?" and ".") and its status: 0 a value,
   1 null, 2 not applicable; or a code. */
int cifGetItemValue(char** value, const char* blockName, const char* categoryName,
                    const char* itemName, int row);
int cifGetItemValueByIndex(char** value, int block, int category, int item, int row);
/* Replaces a value; a bare "?" or "." stores the null or not-applicable value. With the verify
   switch on the value is checked and child items that held the old value are marked. */
int cifUpdateItemValue(const char* text, const char* blockName, const char* categoryName,
                       const char* itemName, int row);
int cifUpdateItemValueByIndex(const char* text, int block, int category, int item, int row);

/* ---- workspace, blocks and diagnostics */
void cifSaveFile(const char* fileName);
const char* cifGetDataBlockFileName(const char* blockName);
const char* cifGetDataBlockFileNameByIndex(int block);
int cifGetDataBlockFileOffset(const char* blockName);
int cifGetDataBlockFileOffsetByIndex(int block);
int cifGetDataBlockDictionaryIndex(const char* blockName);
int cifGetDataBlockDictionaryIndexByIndex(int block);
char* cifGetDataBlockDictionaryName(const char* blockName);
char* cifGetDataBlockDictionaryNameByIndex(int block);
int cifMergeDataBlocks(const char* newBlockName, const char* firstBlockName,
                       const char* secondBlockName);
int cifMergeDataBlocksByIndex(const char* newBlockName, int first, int second);
void cifDeleteDataBlock(const char* blockName);
void cifDeleteDataBlockByIndex(int block);
void cifCheckDataBlock(const char* blockName);
void cifCheckDataBlockByIndex(int block);
int cifAddDataBlock(const char* newBlockName, const char* dictionaryBlockName);
int cifAddDataBlockByIndex(const char* newBlockName, int dictionaryBlock);
void cifPrintDataBlock(const char* blockName);
void cifPrintDataBlockByIndex(int block);
void cifPrintDataBlockTable(int block);
void cifPrintDataBlockDetails(int block);
int cifCountDataBlockErrors(const char* blockName);
int cifCountDataBlockWarnings(const char* blockName);
char* cifGetDataBlockError(const char* blockName, int line);
char* cifGetDataBlockErrorByIndex(int block, int line);
char* cifGetDataBlockWarning(const char* blockName, int line);
char* cifGetDataBlockWarningByIndex(int block, int line);
char** cifGetDataBlockErrors(const char* blockName, int* count);
char** cifGetDataBlockWarnings(const char* blockName, int* count);
void cifFreeDataBlockError(const char* blockName, int line);
void cifFreeDataBlockErrorByIndex(int block, int line);
void cifFreeDataBlockErrors(const char* blockName);
void cifFreeDataBlockErrorsByIndex(int block);
void cifFreeDataBlockWarning(const char* blockName, int line);
void cifFreeDataBlockWarningByIndex(int block, int line);
void cifFreeDataBlockWarnings(const char* blockName);
void cifFreeDataBlockWarningsByIndex(int block);

/* ---- categories, items, values, rows and columns */
int cifCountCategories(const char* blockName);
/* The category's index; -1, with the error "Category '<name>' does not exist" recorded in the
   block, when the block has no such category. */
int cifGetCategoryIndexByIndex(int block, const char* categoryName);
char* cifGetCategoryName(const char* blockName, int category);
char** cifGetCategoryNames(const char* blockName, int* count);
char** cifGetCategoryNamesByIndex(int block, int* count);
char** cifGetCategoryKeys(const char* blockName, const char* categoryName, int* count);
char** cifGetCategoryKeysByIndex(int block, int category, int* count);
int cifAddCategory(const char* categoryName, const char* blockName);
int cifAddCategoryByIndex(const char* categoryName, int block);
int cifCountColumns(const char* blockName, const char* categoryName);
int cifGetItemIndexByIndex(int block, int category, const char* itemName);
int cifGetItemIndexByName(const char* blockName, const char* itemNameOrAlias);
char* cifGetItemName(const char* blockName, const char* categoryName, int item);
char** cifGetItemNames(const char* blockName, const char* categoryName, int* count);
char** cifGetItemNamesByIndex(int block, int category, int* count);
char* cifGetItemKeyword(const char* blockName, const char* categoryName, int item);
char* cifGetItemKeywordByIndex(int block, int category, int item);
char** cifGetItemKeywords(const char* blockName, const char* categoryName, int* count);
char** cifGetItemKeywordsByIndex(int block, int category, int* count);
char* cifGetItemAliasName(const char* blockName, const char* categoryName, const char* itemName);
char* cifGetItemAliasNameByIndex(int block, int category, int item);
char** cifGetItemAliasNames(const char* blockName, const char* categoryName, int* count);
char** cifGetItemAliasNamesByIndex(int block, int category, int* count);
int cifGetItemCaseSensitivity(const char* blockName, const char* categoryName,
                              const char* itemName);
int cifGetItemCaseSensitivityByIndex(int block, int category, int item);
char* cifGetItemDefaultValue(const char* blockName, const char* categoryName,
                             const char* itemName);
char* cifGetItemDefaultValueByIndex(int block, int category, int item);
int cifGetItemFileOffset(int dictionaryBlock, const char* name);
int cifAddDataItem(const char* itemName, const char* blockName, const char* categoryName);
int cifAddDataItemByIndex(const char* itemName, int block, int category);
int cifCountRows(const char* blockName, const char* categoryName);
int cifGetItemValueByAlias(char** value, int block, const char* itemNameOrAlias, int row);
int* cifGetRow(char*** values, const char* blockName, const char* categoryName, int row,
               int* count);
int* cifGetRowByIndex(char*** values, int block, int category, int row, int* count);
/* Exactly count value slots and count statuses (no null last slot). */
int* cifGetColumn(char*** values, const char* blockName, const char* categoryName,
                  const char* itemName, int* count);
int* cifGetColumnByIndex(char*** values, int block, int category, int item, int* count);
int cifUpdateItemValueByAlias(const char* text, int block, const char* itemNameOrAlias, int row);
int cifAddRow(const char* blockName, const char* categoryName);
int cifAddRowByIndex(int block, int category);

/* ---- schemas, sub-categories, category groups and relations */
typedef struct CifSchemaItem {
  char* name;
  int itemNumber; /* counted from 1 */
} CifSchemaItem;

typedef struct CifSchemaCategory {
  char* name;
  int numItems;
  CifSchemaItem* items; /* numItems entries and a zeroed one */
} CifSchemaCategory;

typedef struct CifSchema {
  int numCategories;
  CifSchemaCategory* categories; /* numCategories entries and a zeroed one */
  char datablockName[80];        /* a longer name is cut to 79 bytes */
} CifSchema;

CifSchema* cifConstructSchema(int block);
CifSchema* cifConstructSchemaByAlias(int block);
CifSchema** cifConstructSchemas(int* count);
CifSchema** cifConstructSchemasByAlias(int* count);
void cifFreeSchema(CifSchema* schema);
void cifFreeSchemas(CifSchema** schemas, unsigned count);
void cifPrintSchema(const CifSchema* schema);
void cifPrintSchemas(CifSchema** schemas, int count);
char** cifGetCategoryGroups(const char* dictionaryBlockName, int* count);
char** cifGetCategoryGroupsByIndex(int block, int* count);
char** cifGetCategoriesInCategoryGroup(const char* dictionaryBlockName, const char* group,
                                       int* count);
char** cifGetSubcategories(const char* dictionaryBlockName, const char* category, int* count);
char** cifGetItemNamesInSubcategory(const char* dictionaryBlockName, const char* category,
                                    const char* subcategory, int* count);
char** cifGetItemKeywordsInSubcategory(const char* dictionaryBlockName, const char* category,
                                       const char* subcategory, int* count);
int cifGetParentIndexList(const char* blockName, const char* categoryName, const char* itemName,
                          int** categories, int** items, int* count);
int cifGetChildIndexList(const char* blockName, const char* categoryName, const char* itemName,
                         int** categories, int** items, int* count);
int cifGetDependentItemIndexList(const char* blockName, const char* categoryName,
                                 const char* itemName, int** categories, int** items, int* count);
int cifGetRelatedItemIndexList(const char* blockName, const char* categoryName,
                               const char* itemName, int** categories, int** items, int* count);
char** cifGetParentItemNames(const char* blockName, const char* categoryName,
                             const char* itemName, int* count);
char** cifGetChildItemNames(const char* blockName, const char* categoryName, const char* itemName,
                            int* count);
char** cifGetDependentItemNames(const char* blockName, const char* categoryName,
                                const char* itemName, int* count);
char** cifGetRelatedItemNames(const char* blockName, const char* categoryName,
                              const char* itemName, int* count);
char* cifGetRelatedItemFunctionCode(const char* blockName, const char* categoryName,
                                    const char* itemName, const char* relatedItemName);
char* cifGetRelatedItemFunctionCodeByIndex(int block, int category, int item, int link);

/* ---- item structures, matrices, typed codes, parent and child rows */
char* cifGetItemDataTypeCode(const char* blockName, const char* categoryName,
                             const char* itemName);
char* cifGetItemDataTypeCodeByIndex(int block, int category, int item);
char* cifGetItemPrimitiveCode(const char* blockName, const char* categoryName,
                              const char* itemName);
char* cifGetItemPrimitiveCodeByIndex(int block, int category, int item);
int cifGetItemStructureNumValue(const char* blockName, const char* categoryName,
                                const char* itemName);
int cifGetItemStructureNumValueByIndex(int block, int category, int item);
int cifGetItemStructureDimension(const char* blockName, const char* categoryName,
                                 const char* itemName);
int cifGetItemStructureDimensionByIndex(int block, int category, int item);
int cifGetItemStructureIndex(const char* blockName, const char* categoryName,
                             const char* itemName);
int cifGetItemStructureIndexByIndex(int block, int category, int item);
int cifGetItemStructureOrganization(const char* blockName, const char* categoryName,
                                    const char* itemName);
int cifGetItemStructureOrganizationByIndex(int block, int category, int item);
/* Exactly count texts of the entry's sub-values; 0, or the entry's status or a code. */
int cifGetMatrixItemValues(char*** values, const char* blockName, const char* categoryName,
                           const char* itemName, int row, int* count);
int cifGetMatrixItemValuesByIndex(char*** values, int block, int category, int item, int row,
                                  int* count);
int cifUpdateMatrixItemValues(const char** values, const char* blockName,
                              const char* categoryName, const char* itemName, int row, int n);
int cifUpdateMatrixItemValuesByIndex(const char** values, int block, int category, int item,
                                     int row, int n);
int* cifGetParentRow(char*** values, int* parentCategory, int* parentItem, int* parentRow,
                     const char* blockName, const char* categoryName, const char* itemName,
                     int link, const char* value, int* count);
int* cifGetChildRow(char*** values, int* childCategory, int* childItem, int* childRow,
                    int occurrence, const char* blockName, const char* categoryName,
                    const char* itemName, int link, const char* value, int* count);

#ifdef __cplusplus
}
#endif

#endif

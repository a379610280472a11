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

#ifdef __cplusplus
}
#endif

#endif

/* A caller of the CIF library's C functions, compiled as C: calls before the workspace exists,
   then init, read, queries, an update, a write, and free. Returns the number of failed checks
   and writes the first failure into message. */

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "cif/CifInterface.h"

/* Compiled as C, so a C++ caller has to declare the function extern "C". */
int CifInterfaceScenario(const char* dictionary, const char* structure, const char* output,
                         char* message, size_t size);

/* Shared by Check and both scenario functions, and reset at the start of each run. */
static int failures;

/* The old count is compared, so only the first failure writes its text, cut to size if needed;
   later ones are just counted. A failed check does not stop the run, so the code after it must
   still cope with null results. */
static void Check(int ok, const char* what, char* message, size_t size) {
  if (ok) return;
  if (failures++ == 0) snprintf(message, size, "%s", what);
}

/* Takes a null list, and null entries as well, since free ignores them. The count must be the one
   returned with the list. */
static void FreeList(char** list, int count) {
  int k;
  if (!list) return;
  for (k = 0; k < count; ++k) free(list[k]);
  free(list);
}

/* Rows, columns, diagnostics, schemas, links and additions on the block "c" read against the
   fixture dictionary (thing.id is the parent of part.thing_id). */
static int ScenarioTables(char* message, size_t size) {
  /* The starting values -1 and -5 are ones no check below expects, so an output the library leaves
     unwritten shows up as a failure. */
  int count = -1, block = cifGetDataBlockIndex("c"), thing, part, k;
  int parentCategory = -5, parentItem = -5, parentRow = -5;
  int* statuses;
  int* categories = NULL;
  int* items = NULL;
  char** values = NULL;
  char** names;
  char* text;
  CifSchema* schema;
  char longName[100];

  thing = cifGetCategoryIndexByIndex(block, "thing");
  part = cifGetCategoryIndex("c", "part");
  Check(thing >= 0 && part >= 0, "categories", message, size);

  /* The reporting lookup records an error line; the lines can be read and dropped. */
  k = cifCountDataBlockErrors("c");
  /* k is the number of lines before the lookup, and therefore also the index of the line it adds. */
  Check(cifGetCategoryIndex("c", "nosuch") == -1, "no such category", message, size);
  Check(cifCountDataBlockErrors("c") == k + 1, "error recorded", message, size);
  text = cifGetDataBlockErrorByIndex(block, k);
  Check(text && strstr(text, "Category 'nosuch' does not exist") != NULL, "error text", message,
        size);
  free(text);
  cifFreeDataBlockErrorByIndex(block, k);
  Check(cifCountDataBlockErrors("c") == k, "error dropped", message, size);
  /* No line has this index; the call only has to return. */
  cifFreeDataBlockErrorByIndex(block, 99);
  cifFreeDataBlockErrors("c");
  Check(cifGetDataBlockErrors("c", &count) == NULL && count == 0, "errors emptied", message, size);

  /* A row beyond the last: one 10051 per column and no texts; a whole row; a column. */
  statuses = cifGetRowByIndex(&values, block, thing, 7, &count);
  /* The caller has checked that thing has three rows, so row 7 does not exist. The call still
     returns a status array of full width. */
  Check(statuses != NULL && count == cifCountColumnsByIndex(block, thing), "row shape", message,
        size);
  for (k = 0; statuses && k < count; ++k)
    Check(statuses[k] == 10051 && values[k] == NULL, "row beyond the last", message, size);
  free(statuses);
  FreeList(values, count);
  /* Rows count from 0, so this is the second one. The item index k is also the position of label
     within the row's arrays. */
  statuses = cifGetRow(&values, "c", "thing", 1, &count);
  k = cifGetItemIndexByIndex(block, thing, "label");
  Check(statuses && k >= 0 && statuses[k] == 0 && strcmp(values[k], "two") == 0, "row", message,
        size);
  free(statuses);
  FreeList(values, count);
  /* For a column, count is the number of rows, here 3, so values[2] is the last text. */
  statuses = cifGetColumn(&values, "c", "thing", "label", &count);
  Check(statuses && count == 3 && strcmp(values[2], "three") == 0, "column", message, size);
  free(statuses);
  FreeList(values, count);

  /* Names, keywords and aliases. */
  names = cifGetItemNamesByIndex(block, thing, &count);
  /* The list ends with a null pointer that count leaves out. */
  Check(names && count >= 3 && strcmp(names[0], "_thing.id") == 0 && names[count] == NULL,
        "item names", message, size);
  FreeList(names, count);
  text = cifGetItemAliasNameByIndex(block, thing, 0);
  Check(text && strcmp(text, "_thing.id") == 0, "alias of an item without one", message, size);
  free(text);
  text = cifGetItemDataTypeCode("c", "thing", "size");
  Check(text && strcmp(text, "float") == 0, "type code", message, size);
  free(text);
  /* The codes tell which level of the name was not found: 10054 the block, 10053 the category,
     10052 the item. */
  Check(cifGetItemStructureNumValue("c", "thing", "size") == 1 &&
            cifGetItemStructureOrganizationByIndex(block, thing, 0) == 0 &&
            cifGetItemStructureDimension("c", "nosuch", "size") == 10053 &&
            cifGetItemStructureDimension("c", "thing", "nosuch") == 10052 &&
            cifGetItemStructureDimension("nosuch", "thing", "size") == 10054,
        "structure numbers", message, size);
  Check(cifGetItemCaseSensitivity("c", "thing", "nosuch") == 10052, "case of no item", message,
        size);

  /* Links: the parent row of a child's value, the children of a parent's value. */
  Check(cifGetParentIndexList("c", "part", "thing_id", &categories, &items, &count) == 1 &&
            count == 1 && categories[0] == thing,
        "parent list", message, size);
  /* Both arrays belong to the caller. They start as NULL, so freeing them is harmless even if the
     call set neither. */
  free(categories);
  free(items);
  /* The value "2" is the id in row 1 of thing, hence parentRow 1. */
  statuses = cifGetParentRow(&values, &parentCategory, &parentItem, &parentRow, "c", "part",
                             "thing_id", 0, "2", &count);
  Check(statuses && parentCategory == thing && parentRow == 1, "parent row", message, size);
  free(statuses);
  FreeList(values, count);
  /* With no matching parent the call still returns a row, filled with 10051 and null texts, and
     sets the row index to -1. */
  statuses = cifGetParentRow(&values, &parentCategory, &parentItem, &parentRow, "c", "part",
                             "thing_id", 0, "42", &count);
  Check(statuses && parentRow == -1 && statuses[0] == 10051 && values[0] == NULL,
        "no parent row", message, size);
  free(statuses);
  FreeList(values, count);
  /* The parent variables are reused here and receive the child's category, item and row. */
  statuses = cifGetChildRow(&values, &parentCategory, &parentItem, &parentRow, 1, "c", "thing",
                            "id", 0, "2", &count);
  Check(statuses && parentCategory == part && parentRow == 1, "child row", message, size);
  free(statuses);
  FreeList(values, count);
  /* Unlike the parent lookup, a missing child gives NULL and a count of 0, so there is nothing to
     free. */
  Check(cifGetChildRow(&values, &parentCategory, &parentItem, &parentRow, 1, "c", "thing", "id",
                       0, "77", &count) == NULL &&
            count == 0,
        "no child row", message, size);

  /* Schemas: item numbers from 1, a name too long for the field cut to 79 bytes. */
  schema = cifConstructSchema(block);
  /* Categories in the schema are indexed from 0 like the library's own indexes, while itemNumber
     starts at 1. */
  Check(schema && strcmp(schema->datablockName, "c") == 0 &&
            schema->numCategories == cifCountCategoriesByIndex(block) &&
            schema->categories[thing].items[0].itemNumber == 1,
        "schema", message, size);
  cifFreeSchema(schema);
  memset(longName, 'n', 90);
  longName[90] = '\0';
  /* A new block goes to the end, so its index is the new count less one. */
  k = cifAddDataBlockByIndex(longName, 0);
  Check(k == cifCountDataBlocks() - 1, "added block", message, size);
  schema = cifConstructSchema(k);
  Check(schema && strlen(schema->datablockName) == 79 && schema->numCategories == 0 &&
            schema->categories == NULL,
        "long name cut", message, size);
  cifFreeSchema(schema);
  /* Removing the last block leaves the index of "c" valid, and the block count after closing the
     file depends on it being gone. */
  cifDeleteDataBlockByIndex(k);
  Check(cifAddDataBlock("c", "check.dic") == -1, "repeated block name", message, size);

  /* A new row, a new column. */
  k = cifCountRowsByIndex(block, part);
  /* The left side of && runs first, so the row is added before the rows are counted again. */
  Check(cifAddRow("c", "part") >= 0 && cifCountRowsByIndex(block, part) == k + 1, "add row",
        message, size);
  k = cifCountColumnsByIndex(block, part);
  /* The new column's index equals the old column count, as it is appended at the end. */
  Check(cifAddDataItem("_part.kind", "c", "part") == k, "add column", message, size);
  Check(cifAddDataItem("_part.nosuch", "c", "part") == -1, "add unknown column", message, size);
  cifFreeDataBlockErrors("c");
  cifFreeDataBlockWarnings("c");
  /* The added row leaves the file's rows as they were for the write below. */
  return failures;
}

/* Must start without a workspace, because the first checks expect none, and ends by freeing its
   own, so it can be run again. The message buffer needs room for at least one byte. */
int CifInterfaceScenario(const char* dictionary, const char* structure, const char* output,
                         char* message, size_t size) {
  int count = -1;
  char* text = NULL;
  char** names;
  int block, category, item, k;
  failures = 0;
  message[0] = '\0';

  /* Nothing exists yet: every call gives its failure value. */
  Check(cifCountDataBlocks() == 0, "count before init", message, size);
  Check(cifGetDataBlockName(0) == NULL, "name before init", message, size);
  Check(cifGetDataBlockNames(&count) == NULL && count == 0, "names before init", message, size);
  Check(cifReadFile(structure, NULL) == 10003, "read before init", message, size);
  /* The failure must also leave text at NULL, so nothing is freed here. */
  Check(cifGetItemValue(&text, "x", "cell", "length_a", 0) == 10052 && text == NULL,
        "value before init", message, size);
  Check(cifUpdateItemValueByIndex("1", 0, 0, 0, 0) == 10054, "update before init", message, size);
  Check(cifCloseFile(structure) == 0, "close before init", message, size);
  Check(cifConstructSchema(0) == NULL, "schema before init", message, size);
  Check(cifGetRowByIndex(NULL, 0, 0, 0, &count) == NULL && count == 0, "row before init",
        message, size);
  Check(cifGetItemStructureNumValueByIndex(0, 0, 0) == 10054, "structure before init", message,
        size);
  Check(cifGetSubcategories("x", NULL, &count) == NULL, "subcategories before init", message,
        size);
  Check(cifAddDataBlockByIndex("n", 0) == -1, "add before init", message, size);
  /* Freeing before init must be harmless; the init below has to work after it. */
  cifFree();

  /* The dictionary takes block 0, which puts the structure's block "c" at index 1. */
  Check(cifInit(dictionary, 1, 0) == 1, "init", message, size);
  Check(cifCountDataBlocks() == 1, "one dictionary block", message, size);
  Check(cifReadFile(structure, "check.dic") == 1, "read", message, size);
  Check(cifCountDataBlocks() == 2, "two blocks", message, size);
  names = cifGetDataBlockNames(&count);
  Check(names != NULL && count == 2 && names[2] == NULL, "block names", message, size);
  if (names) {
    Check(strcmp(names[1], "c") == 0, "block name", message, size);
    for (k = 0; k < count; ++k) free(names[k]);
    free(names);
  }
  block = cifGetDataBlockIndex("c");
  category = cifGetCategoryIndex("c", "thing");
  item = cifGetItemIndex("c", "thing", "id");
  Check(block == 1 && category >= 0 && item >= 0, "indexes", message, size);
  Check(cifCountRowsByIndex(block, category) == 3, "rows", message, size);
  /* Status 0 comes with a text the caller must free. */
  Check(cifGetItemValue(&text, "c", "thing", "id", 1) == 0 && text && strcmp(text, "2") == 0,
        "value", message, size);
  free(text);
  /* Three rows have the indexes 0 to 2, so 3 is the first one out of range. */
  Check(cifGetItemValueByIndex(&text, block, category, item, 3) == 10051, "row out of range",
        message, size);

  /* A bare . on a real item is not applicable, not a text that fails the item's type. */
  Check(cifUpdateItemValue(".", "c", "thing", "size", 0) == 2, "update to .", message, size);
  /* Status 2 comes without a text, so there is nothing to free. */
  Check(cifGetItemValue(&text, "c", "thing", "size", 0) == 2 && text == NULL, "value .",
        message, size);
  /* On an item with a default, the default takes its place. */
  Check(cifUpdateItemValue("?", "c", "thing", "label", 0) == 0, "update to ?", message, size);
  Check(cifGetItemValue(&text, "c", "thing", "label", 0) == 0 && text &&
            strcmp(text, "unnamed") == 0,
        "default", message, size);
  free(text);
  /* Renaming a parent value marks the children that held it. */
  Check(cifUpdateItemValue("9", "c", "thing", "id", 0) == 10007, "update with children",
        message, size);
  /* The 10007 above is a notice, not a refusal: the new id has been stored. */
  Check(cifGetItemValue(&text, "c", "thing", "id", 0) == 0 && text && strcmp(text, "9") == 0,
        "updated value", message, size);
  free(text);
  /* The child's status is now 10007 too, and any text that comes with it is still the caller's to
     free. */
  Check(cifGetItemValue(&text, "c", "part", "thing_id", 0) == 10007, "marked child", message,
        size);
  free(text);

  /* Runs while "c" is still open. The updates above changed only row 0 of thing, so the tables are
     checked against rows 1 and 2, which still hold the file's values. The result is the running
     total, zero only if every check so far has passed. */
  Check(ScenarioTables(message, size) == 0, "tables", message, size);

  Check(cifWriteDataBlock(output, 'w', "c", 0, 0, NULL, NULL) == 1, "write", message, size);
  Check(cifWriteDataBlock(output, 'x', "c", 0, 0, NULL, NULL) == 10001, "bad mode", message, size);
  Check(cifCountDataBlockErrorsByIndex(5) == 0, "errors of no block", message, size);
  /* The close comes first in the &&, so the count is taken afterwards: only the dictionary's block
     remains. */
  Check(cifCloseFile(structure) == 1 && cifCountDataBlocks() == 1, "close", message, size);
  cifFree();
  Check(cifCountDataBlocks() == 0, "count after free", message, size);
  return failures;
}

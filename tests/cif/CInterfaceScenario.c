/* A caller of the CIF library's C functions, compiled as C: calls before the workspace exists,
   then init, read, queries, an update, a write, and free. Returns the number of failed checks
   and writes the first failure into message. */

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "cif/CifInterface.h"

int CifInterfaceScenario(const char* dictionary, const char* structure, const char* output,
                         char* message, size_t size);

static int failures;

static void Check(int ok, const char* what, char* message, size_t size) {
  if (ok) return;
  if (failures++ == 0) snprintf(message, size, "%s", what);
}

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
  Check(cifGetItemValue(&text, "x", "cell", "length_a", 0) == 10052 && text == NULL,
        "value before init", message, size);
  Check(cifUpdateItemValueByIndex("1", 0, 0, 0, 0) == 10054, "update before init", message, size);
  Check(cifCloseFile(structure) == 0, "close before init", message, size);
  cifFree();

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
  Check(cifGetItemValue(&text, "c", "thing", "id", 1) == 0 && text && strcmp(text, "2") == 0,
        "value", message, size);
  free(text);
  Check(cifGetItemValueByIndex(&text, block, category, item, 3) == 10051, "row out of range",
        message, size);

  /* A bare . on a real item is not applicable, not a text that fails the item's type. */
  Check(cifUpdateItemValue(".", "c", "thing", "size", 0) == 2, "update to .", message, size);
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
  Check(cifGetItemValue(&text, "c", "thing", "id", 0) == 0 && text && strcmp(text, "9") == 0,
        "updated value", message, size);
  free(text);
  Check(cifGetItemValue(&text, "c", "part", "thing_id", 0) == 10007, "marked child", message,
        size);
  free(text);

  Check(cifWriteDataBlock(output, 'w', "c", 0, 0, NULL, NULL) == 1, "write", message, size);
  Check(cifWriteDataBlock(output, 'x', "c", 0, 0, NULL, NULL) == 10001, "bad mode", message, size);
  Check(cifCountDataBlockErrorsByIndex(5) == 0, "errors of no block", message, size);
  Check(cifCloseFile(structure) == 1 && cifCountDataBlocks() == 1, "close", message, size);
  cifFree();
  Check(cifCountDataBlocks() == 0, "count after free", message, size);
  return failures;
}

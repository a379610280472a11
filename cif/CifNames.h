#pragma once
// Name helpers of the CIF library: full item names from category and item, the bracketed
// subscripts of a reference to one value of a vector or matrix item, and the title rule of the
// console dumps.

#include <vector>

#include "cif/CifString.h"

// result = "_" + category + "." + item; 0 and nothing done when result is null.
int JoinCategoryItemName(const CifString& category, const CifString& item, CifString* result);
// The same from C strings; 0 when any argument is null.
int JoinCategoryItemName(const char* category, const char* item, CifString* result);

// Splits a name such as m[2][10] into its bare name (m) and its subscripts (2, 10). Brackets are
// looked for from the second character on; a name without them gives no subscripts.
void GetDataItemIndexes(const CifString& name, std::vector<int>* indexes, CifString* bareName);

// Writes to standard output a rule of dashes with the title centred in it.
void PrintLine(const char* title);

#pragma once
// The attribute table of a data block: one record per item the dictionary defines, in ascending
// order of item name compared without regard to case.

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "cif/CifArray.h"
#include "cif/CifNameAttribute.h"

class CifCacheReader;

class CifNameAttributes {
public:
  // The position of the record of that name, or where it would be inserted.
  int GetInsertIndex(const char* name) const;
  // The record of that name, else the first record with an alias of that name, else -1.
  int GetIndex(const char* name) const;
  // Inserts a copy of the record at its sorted place and returns the place.
  int Insert(const CifNameAttribute& a);

  // Sorts the aliases of all records for lookup by name; kept until a record is inserted.
  void BuildAliasIndex();

  void PermanentWrite(FILE* f) const;
  bool PermanentRead(CifCacheReader& r);
  void Print() const;

  ReVarCifArray<CifNameAttribute> records;

private:
  std::vector<std::pair<std::string, int>> mAliasIndex;  // lower-cased alias, record
  unsigned mAliasIndexRecords = 0;
  bool mAliasIndexBuilt = false;
};

#pragma once
// What a dictionary says of one item: its data type, whether its values compare with letter
// case, how many values one entry holds and how they are laid out, its default value and the
// names under which other dictionaries know it. A data item begins with one of these records.

#include <cstdio>
#include <memory>

#include "cif/CifAlias.h"
#include "cif/CifArray.h"
#include "cif/CifItemValue.h"
#include "cif/CifString.h"

class CifCacheReader;
class CifNameAttribute {
public:
  CifNameAttribute() = default;
  CifNameAttribute(const CifNameAttribute& a) { Copy(a); }
  CifNameAttribute(CifNameAttribute&&) noexcept = default;
  CifNameAttribute& operator=(const CifNameAttribute& a) { return Copy(a); }
  CifNameAttribute& operator=(CifNameAttribute&&) noexcept = default;

  void DeleteElement();
  CifNameAttribute& Copy(const CifNameAttribute& a);
  void CopyHeader(const CifNameAttribute& a);
  bool CaseSensitive() const { return (_flags & 1u) != 0; }
  void SetCaseSensitive(bool on) { _flags = on ? (_flags | 1u) : (_flags & ~1u); }

  void PermanentWrite(FILE* f) const;
  bool PermanentRead(CifCacheReader& r);
  void Print() const;

  CifString _name{1, 1};
  CifString _dataTypeCode{1, 1};
  CifString _primitiveCode{1, 1};
  unsigned _flags = 1;  // bit 0: values compare with letter case
  int _dataType = 1;
  unsigned _structureNumValue = 1;
  unsigned _structureDimension = 1;
  int _structureIndex = 1;
  unsigned _structureOrganization = 0;
  int _constructIndex = -1;
  int _fileOffset = 0;
  std::unique_ptr<ReVarCifArray<CifAlias>> aliasNames;
  std::unique_ptr<CifItemValue> _defaultValue;
};

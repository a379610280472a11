#pragma once
// One item of a category: a column holding one typed entry per row, with its full name and the
// dictionary's attributes of it, its name within the category, the name under which it stood in
// the file, and the links the dictionary declares from it to other items.

#include <cstdio>
#include <memory>

#include "cif/CifAlias.h"
#include "cif/CifArray.h"
#include "cif/CifCategoryIndex.h"
#include "cif/CifItemValue.h"
#include "cif/CifNameAttribute.h"
#include "cif/CifRelatedItem.h"

class CifCacheReader;
class CifDataItem {
public:
  CifDataItem() = default;
  CifDataItem(int type, int constructIndex, int caseFlag);
  CifDataItem(const CifDataItem& d) { Copy(d); }
  CifDataItem(CifDataItem&&) noexcept = default;
  CifDataItem& operator=(const CifDataItem& d) { return Copy(d); }
  CifDataItem& operator=(CifDataItem&&) noexcept = default;

  void Initial();
  void DeleteElement();
  void CopyHeader(const CifDataItem& d);
  CifDataItem& Copy(const CifDataItem& d);
  void SetKeyword(const char* name, const char* alias);
  void SetKeyword(const char* category, const char* item, const char* alias);
  void SetCaseSensitivity(unsigned flag);

  CifString* GetItemDataTypeCode() { return &_nameAttribute._dataTypeCode; }
  CifString* GetItemPrimitiveCode() { return &_nameAttribute._primitiveCode; }
  CifAlias* GetItemAliasName(const CifString* dictionary, const CifString* version);

  int AppendItemValue(const CifItemValue* v);
  // Moves the value in; the same results as the copying form.
  int AppendItemValue(CifItemValue&& v);
  int InsertItemValue(int row, const CifItemValue* v);
  int UpdateItemValue(int row, const CifItemValue* v, int index);
  int DeleteItemValue(int row);
  int GetItemValue(int row, CifString** out, int index);
  int GetItemValue(int row, CifItemValue** out);
  int GetDataStatus(int row) const;
  int GetItemValueOrder(const int* indexes, int count, int* order) const;
  int GetInsertIndex(const CifString& value) const;
  int GetIndex(const CifString& value) const;

  int CountValues() const { return static_cast<int>(_itemValues.Length()); }
  const CifString& Name() const { return _nameAttribute._name; }
  int DataType() const { return _nameAttribute._dataType; }
  bool CaseSensitive() const { return _nameAttribute.CaseSensitive(); }
  unsigned StructureNumValue() const { return _nameAttribute._structureNumValue; }

  void PermanentWrite(FILE* f) const;
  bool PermanentRead(CifCacheReader& r);
  void Print() const;
  void PrintDetails() const;
  void PrintTable() const;

  CifNameAttribute _nameAttribute;
  CifString _keyword{1, 1};
  std::unique_ptr<CifAlias> _alias;
  ReVarCifArray<CifItemValue> _itemValues;
  ReVarCifArray<CifCategoryIndex> _parents;
  ReVarCifArray<CifCategoryIndex> _children;
  ReVarCifArray<CifCategoryIndex> _dependents;
  ReVarCifArray<CifRelatedItem> _relatedItems;
};

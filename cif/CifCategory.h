#pragma once
// One category of a data block or dictionary block: a table whose columns are data items and
// whose rows are the positions in the items' value lists. The row count is the largest number
// of values any item holds; a row that a shorter item does not reach reads as null there.

#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "cif/CifArray.h"
#include "cif/CifDataItem.h"
#include "cif/CifString.h"

class CifCacheReader;
class CifDataBlock;
class CifJoin;
class CifJoinCondition;

class CifCategory {
public:
  CifCategory() = default;
  CifCategory(const CifCategory& src) { Copy(src); }
  CifCategory(CifCategory&&) noexcept = default;
  CifCategory& operator=(const CifCategory& src) {
    if (this != &src) Copy(src);
    return *this;
  }
  CifCategory& operator=(CifCategory&&) noexcept = default;

  CifCategory* Copy(const CifCategory& src);
  void DeleteElement();

  void SetCategoryName(const char* s);
  int CountRows() const;
  int CountItems() const { return static_cast<int>(_items.Length()); }
  int GetIndex(const char* name) const;
  CifString* GetItemDataTypeCode(int i);
  CifString* GetItemPrimitiveCode(int i);
  CifString* GetItemDataTypeCode(const CifString& name);
  CifString* GetItemPrimitiveCode(const CifString& name);

  int GetItemValue(CifString** out, const CifString& name, int row);
  int UpdateItemValue(const CifItemValue* v, const CifString& name, int row);
  void GetItemAttribute(const CifString& value, int keyItem, int attrItem,
                        ReVarCifArray<CifString>* out);

  // Columns added without the dictionary's checks: every row holds the given value.
  void AddDataItem(CifDataBlock* dict, const char* name, const CifString& text);
  void AddDataItem(CifDataBlock* dict, const char* name, long n);
  // A column the dictionary defines (or the block's own id columns), unknown in every row;
  // refusals are recorded in block and give null.
  CifDataItem* AddDataItem(CifDataBlock* dictionary, CifDataBlock* block, const char* name);
  // An item the reader adds from a save frame's name, with the value in every row.
  void AddImplicitItem(CifDataBlock* dictionary, CifDataBlock* block, const char* keyword,
                       const CifString& value, int line);
  // Reports key items that are missing and key values that are missing, and merges each row
  // whose key values repeat those of another row (of this category when other is this one, else
  // of other) into that row: the earlier row keeps its values and gains those it lacked, the
  // repeating row leaves this category, and repeats and conflicting values are warned about.
  void CheckKeys(CifCategory* other, const ReVarCifArray<CifString>* keys, CifDataBlock* block,
                 int line);

  // Row tests of join conditions (items found by keyword, or in a joined table by their
  // qualified name "_category.item"): 1 when row satisfies cond.
  int JoinComparsion(int row, ReVarCifArray<CifString>* tables, CifJoinCondition* cond);
  // Removes from every item the rows that fail the join's conditions (none: every row stays).
  void JoinConditionCalculation(CifJoin* join);
  // The value of the item of that name in the n-th row, counted from the last, that satisfies the
  // join's conditions: its status, 10051 when fewer rows qualify, 10052 for an unknown name;
  // *row is that row or -1.
  int GetItemValue(CifItemValue** out, const CifString& name, CifJoin* join, int n, int* row);
  int GetItemValue(CifString** out, const CifString& name, CifJoin* join, int n, int* row);
  // Moves the uncertainties written in parentheses behind the numbers of item valueItem into the
  // column esdName (made after the item when missing, kept only when it receives a value), in
  // the units of the number's last digit; the numbers keep their texts.
  void AddEsdDataItem(CifDataBlock* dictionary, CifDataBlock* block, const CifString* esdName,
                      int valueItem);
  void PermanentWrite(FILE* f) const;
  bool PermanentRead(CifCacheReader& r);
  void Print() const;
  void PrintDetails() const;
  void PrintTable() const;

  int _order = 0;
  CifString _name{1, 1};
  ReVarCifArray<CifDataItem> _items;
  ReVarCifArray<CifString> _keys;

private:
  // The key values of the rows already checked, so that rows appended one frame at a time are
  // each compared with the rows before them without the category being read again. Rebuilt
  // when the keys differ or rows have gone; a copy starts without one.
  struct KeyIndex {
    std::vector<int> columns;
    std::vector<char> caseSensitive;
    int rows = 0;
    std::unordered_map<std::string, int> seen;
  };
  std::shared_ptr<KeyIndex> mKeyIndex;

  void AddColumnOf(CifDataBlock* dict, const char* name, const CifItemValue& value);
};

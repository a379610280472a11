#pragma once
// Small select/from/where queries over the categories of a data block: the wanted columns, the
// categories taking part, and conditions that compare a column of a row with a constant or with
// another column, joined by AND and OR (AND binding tighter). A data block builds the cross
// product of the tables (CifDataBlock::JoinTable) and a category drops the rows that fail the
// conditions (CifCategory::JoinConditionCalculation).

#include <memory>

#include "cif/CifArray.h"
#include "cif/CifItemValue.h"
#include "cif/CifString.h"

class CifCategory;
class CifJoin;

namespace cif {
constexpr int kNoCondition = 10056;  // a join condition position out of range
}

// Comparison codes: 1 =, 2 <=, 3 >=, 4 <, 5 >, 6 !=, 7 like, 8 not like (texts, '%' the
// wildcard), 9 is null, 10 is not null, 11 is appropriate, 12 is not appropriate, 13 is valid,
// 14 is not valid (the left value's status alone).
class CifJoinCondition {
public:
  CifJoinCondition() = default;
  CifJoinCondition(const CifJoinCondition& other) { Copy(other); }
  CifJoinCondition(CifJoinCondition&&) noexcept = default;
  CifJoinCondition& operator=(const CifJoinCondition& other) { return Copy(other); }
  CifJoinCondition& operator=(CifJoinCondition&&) noexcept = default;
  CifJoinCondition& Copy(const CifJoinCondition& other);
  void DeleteElement();
  // 1 when the condition holds for the two values (caseSensitive: the left item's flag).
  int CondCompare(const CifItemValue* lhs, const CifItemValue* rhs, int caseSensitive) const;
  void Print() const;

  int _joinOperator = 1;  // 1 AND, 2 OR
  CifString _category{1, 1};
  CifString _item{1, 1};
  int _compareOperator = 0;
  std::unique_ptr<CifString> _rightCategory;
  std::unique_ptr<CifString> _rightItem;
  std::unique_ptr<CifItemValue> _constant;
};

// One node of a condition tree: a leaf holds the position of its condition, an inner node its
// connective (1 AND, otherwise OR) and both subtrees.
class CifTree {
public:
  CifTree() = default;
  CifTree(const CifTree&) = delete;
  CifTree& operator=(const CifTree&) = delete;
  ~CifTree();
  // 1 when row of category satisfies the tree.
  int ConditionTravserval(CifCategory* category, int row, CifJoin* join) const;
  void Print() const;

  int _code = -1;
  std::unique_ptr<CifTree> _left;
  std::unique_ptr<CifTree> _right;
};

class CifJoin {
public:
  CifJoin() = default;
  CifJoin(const CifJoin& other) { Copy(other); }
  CifJoin& operator=(const CifJoin& other) { return Copy(other); }
  CifJoin& Copy(const CifJoin& other);
  void DeleteElement();

  void AddJoinTable(const CifString& category);
  void AddSelection(const CifString& category, const CifString& item);
  void AddJoinCondition(int joinOperator, const CifString& category, const CifString& item, int compareOperator,
                        const CifItemValue* constant);
  void AddJoinCondition(int joinOperator, const CifString& category, const CifString& item, int compareOperator,
                        const CifString& rightCategory, const CifString& rightItem);
  // 1, or 10056 for a position out of range.
  int DeleteJoinCondition(int i);
  // The tree over the conditions from *start on (null when there is none); *start ends at the
  // last condition used.
  std::unique_ptr<CifTree> BuildConditionTree(int* start) const;
  void Print() const;

  ReVarCifArray<CifString> _selectCategories;
  ReVarCifArray<CifString> _selectItems;
  ReVarCifArray<CifString> _tables;
  ReVarCifArray<CifJoinCondition> _conditions;
};

/*
 * Runs a join query over the tables of a data block. A CifJoin holds the selected items, the table
 * names and a flat list of conditions; Join builds the cross product of the tables as a new
 * category, then deletes the rows that fail the conditions. For the test, the condition list
 * becomes a binary tree whose leaves are indexes into that list, so the list must stay unchanged
 * while a tree is in use. Each leaf is answered by the category, which finds the operand columns
 * and hands the two entries to CondCompare. The same tree also drives a lookup in a single
 * category, which takes the n-th matching row counted from the end.
 */
#include "cif/CifJoin.h"

#include <cstdio>
#include <algorithm>
#include <utility>
#include <vector>

#include "cif/CifCategory.h"
#include "cif/CifCodes.h"
#include "cif/CifDataBlock.h"
#include "cif/CifNames.h"

namespace {

// ToLower works in place, so it is applied to a clone and the caller's name keeps its letter case.
CifString LowerName(const CifString& name) {
  CifString lower = name.Clone();
  lower.ToLower();
  return lower;
}

// The order of the texts must follow the operator codes that CondCompare switches on: code 1 is
// the first entry and code 8, " not like ", the eighth.
const char* JoinOperatorText(int code) {
  static const char* const texts[] = {" = ",          " <= ",           " >= ",
                                      " < ",          " > ",            " != ",
                                      " like ",       " not like ",     " is null",
                                      " is not null", " is appropriate", " is not appropriate",
                                      " is valid",    " is not valid"};
  return code >= 1 && code <= 14 ? texts[code - 1] : "";
}

// Ordering of two present values of one data type: numbers by value, texts as equality
// compares them (with or without letter case).
int OrderJoinValues(const CifItemValue& a, const CifItemValue& b, int caseSensitive) {
  // Only the type of a is tested: CondCompare has already turned away pairs of different types.
  // Entries with several sub-values have no single number and are ordered by their text.
  if (!a.IsMultiValued() && !b.IsMultiValued() && (a.DataType() == 2 || a.DataType() == 3)) {
    double x = a.DataType() == 2 ? static_cast<double>(a.IntegerValue()) : a.RealValue();
    double y = b.DataType() == 2 ? static_cast<double>(b.IntegerValue()) : b.RealValue();
    // A NaN is not equal to itself, so this test fails when either number is NaN and the texts
    // decide instead.
    if (x == x && y == y) return x < y ? -1 : (x > y ? 1 : 0);
  }
  return caseSensitive ? Compare(a.Text(), b.Text()) : CompareNoCase(a.Text(), b.Text());
}

// Nodes free their subtrees one level at a time, so a long chain of conditions cannot exhaust
// the stack when it is released.
void ReleaseJoinSubtrees(std::unique_ptr<CifTree>& left, std::unique_ptr<CifTree>& right) {
  std::vector<std::unique_ptr<CifTree>> pending;
  if (left) pending.push_back(std::move(left));
  if (right) pending.push_back(std::move(right));
  // Both children are moved out before a node is destroyed at the end of the pass. Its own
  // destructor then finds nothing left to release, so destructor calls do not nest deeper as the
  // tree grows.
  while (!pending.empty()) {
    std::unique_ptr<CifTree> node = std::move(pending.back());
    pending.pop_back();
    if (node->_left) pending.push_back(std::move(node->_left));
    if (node->_right) pending.push_back(std::move(node->_right));
  }
}

}  // namespace

// ---- conditions

CifJoinCondition& CifJoinCondition::Copy(const CifJoinCondition& other) {
  // Without this test a self-copy would lose its data, because DeleteElement clears the target
  // before the source is read.
  if (this == &other) return *this;
  DeleteElement();
  _joinOperator = other._joinOperator;
  _category = other._category.Clone();
  _item = other._item.Clone();
  _compareOperator = other._compareOperator;
  if (other._rightCategory) _rightCategory = std::make_unique<CifString>(other._rightCategory->Clone());
  if (other._rightItem) _rightItem = std::make_unique<CifString>(other._rightItem->Clone());
  if (other._constant) _constant = std::make_unique<CifItemValue>(*other._constant);
  return *this;
}

// The reset state is an AND condition without comparison, right side or constant. Copy relies on
// the three pointers being null here, since it sets only those that the source has.
void CifJoinCondition::DeleteElement() {
  _joinOperator = 1;
  _category.Clear();
  _item.Clear();
  _compareOperator = 0;
  _rightCategory.reset();
  _rightItem.reset();
  _constant.reset();
}

// Returns 1 when the condition holds and 0 when it does not. Codes 9 to 14 look at the status of
// lhs alone, so rhs may be null for them; codes 1 to 8 need both sides. Codes above 14 hold for
// any lhs, while a code below 1 never holds.
int CifJoinCondition::CondCompare(const CifItemValue* lhs, const CifItemValue* rhs,
                                  int caseSensitive) const {
  if (!lhs) return 0;
  unsigned status = lhs->Status();
  int code = _compareOperator;
  if (code > 8) {
    switch (code) {
      case 9: return status == 1;
      case 10: return status != 1;
      case 11: return status != 2;
      case 12: return status == 2;
      case 13: return status <= 2;
      case 14: return status > 2;
      default: return 1;
    }
  }
  // Values of different data types are not converted to each other: every two-sided operator fails
  // on them, != included.
  if (!rhs || lhs->DataType() != rhs->DataType()) return 0;
  unsigned rstatus = rhs->Status();
  // Null and not applicable equal only themselves. Null = null holds, null = not applicable fails
  // and null != not applicable holds; the ordering and like operators fail as soon as one side has
  // either status. Other statuses, such as 10004, go on to the comparison of the texts.
  if (status == 1 || status == 2 || rstatus == 1 || rstatus == 2) {
    if (code == 1) return status == rstatus;
    if (code == 6) return status != rstatus;
    return 0;
  }
  switch (code) {
    case 1:
    case 6: {
      // Equality goes by text for numbers too. Reals written 1.0 and 1.00 differ under =, although
      // <= and >= both hold for them because those compare the parsed numbers.
      int order = caseSensitive ? Compare(lhs->Text(), rhs->Text())
                                : CompareNoCase(lhs->Text(), rhs->Text());
      // One expression serves both operators: equal texts give 1 for code 1 and 0 for code 6.
      return (order == 0) == (code == 1);
    }
    case 7:
    case 8:
      // Patterns apply to character items only; on a number both like and not like fail.
      if (lhs->DataType() != 1) return 0;
      return (Match(lhs->Text(), rhs->Text(), '%') != 0) == (code == 7);
    case 2: return OrderJoinValues(*lhs, *rhs, caseSensitive) <= 0;
    case 3: return OrderJoinValues(*lhs, *rhs, caseSensitive) >= 0;
    case 4: return OrderJoinValues(*lhs, *rhs, caseSensitive) < 0;
    case 5: return OrderJoinValues(*lhs, *rhs, caseSensitive) > 0;
    default: return 0;
  }
}

void CifJoinCondition::Print() const {
  std::printf("%s", _joinOperator == 1 ? "AND " : _joinOperator == 2 ? "OR " : "NO JOIN_OPERAOTR ");
  std::printf("_%s.%s%s", _category.Text(), _item.Text(), JoinOperatorText(_compareOperator));
  if (_compareOperator > 14 || (_compareOperator >= 9 && _compareOperator <= 14)) {
    if (_compareOperator <= 14) std::printf("\n");
    return;
  }
  if (_rightCategory) {
    std::printf("_%s", _rightCategory->Text());
    if (_rightItem) std::printf(".%s", _rightItem->Text());
  } else if (_constant) {
    _constant->PrintTable();
  } else {
    std::printf("OPERAND MISSING");
  }
  std::printf("\n");
}

// ---- trees

CifTree::~CifTree() { ReleaseJoinSubtrees(_left, _right); }

// _code has two meanings. In a node that lacks a child it is an index into the join's conditions,
// and an index out of range counts as false; in a node with both children it is the connective, 1
// for and, any other number for or. Both sides are evaluated before they are combined.
int CifTree::ConditionTravserval(CifCategory* category, int row, CifJoin* join) const {
  if (!_left || !_right) {
    if (!join || _code < 0 || _code >= static_cast<int>(join->_conditions.Length())) return 0;
    return category->JoinComparsion(row, &join->_tables,
                                    &join->_conditions[static_cast<unsigned>(_code)]) == 1;
  }
  int left = _left->ConditionTravserval(category, row, join);
  int right = _right->ConditionTravserval(category, row, join);
  return _code == 1 ? (left && right) : (left || right);
}

void CifTree::Print() const {
  if (!_left || !_right) {
    std::printf(" %d ", _code);
    return;
  }
  _left->Print();
  std::printf("%s", _code == 1 ? " and " : _code == 2 ? " or " : "something is wrong");
  _right->Print();
}

// ---- the query

CifJoin& CifJoin::Copy(const CifJoin& other) {
  if (this == &other) return *this;
  DeleteElement();
  for (unsigned k = 0; k < other._selectCategories.Length(); ++k)
    _selectCategories.Add(other._selectCategories[k].Clone());
  for (unsigned k = 0; k < other._selectItems.Length(); ++k)
    _selectItems.Add(other._selectItems[k].Clone());
  for (const CifString& t : other._tables) _tables.Add(t.Clone());
  for (const CifJoinCondition& c : other._conditions) _conditions.Add(CifJoinCondition(c));
  return *this;
}

void CifJoin::DeleteElement() {
  _selectCategories.Clear();
  _selectItems.Clear();
  _tables.Clear();
  _conditions.Clear();
}

void CifJoin::AddJoinTable(const CifString& category) { _tables.Add(LowerName(category)); }

// The two lists are parallel: entry k of one belongs to entry k of the other, so they must grow
// together.
void CifJoin::AddSelection(const CifString& category, const CifString& item) {
  _selectCategories.Add(LowerName(category));
  _selectItems.Add(LowerName(item));
}

void CifJoin::AddJoinCondition(int joinOperator, const CifString& category, const CifString& item, int compareOperator,
                               const CifItemValue* constant) {
  CifJoinCondition c;
  c._joinOperator = joinOperator;
  c._category = LowerName(category);
  c._item = LowerName(item);
  c._compareOperator = compareOperator;
  if (constant) c._constant = std::make_unique<CifItemValue>(*constant);
  _conditions.Add(std::move(c));
}

void CifJoin::AddJoinCondition(int joinOperator, const CifString& category, const CifString& item, int compareOperator,
                               const CifString& rightCategory, const CifString& rightItem) {
  CifJoinCondition c;
  c._joinOperator = joinOperator;
  c._category = LowerName(category);
  c._item = LowerName(item);
  c._compareOperator = compareOperator;
  c._rightCategory = std::make_unique<CifString>(LowerName(rightCategory));
  c._rightItem = std::make_unique<CifString>(LowerName(rightItem));
  _conditions.Add(std::move(c));
}

// Later conditions move down by one, so indexes held elsewhere, including those in a tree already
// built, then name other conditions. If the first one goes, its successor becomes the first and
// its connective is no longer read.
int CifJoin::DeleteJoinCondition(int i) {
  if (i < 0 || i >= static_cast<int>(_conditions.Length())) return cif::kNoCondition;
  _conditions.DeleteAt(static_cast<unsigned>(i), 1);
  return 1;
}

// Returns null for an empty list or a start outside it, which callers take as no filter at all.
// The connective of the condition at start is ignored. On success start is left at the last
// condition.
std::unique_ptr<CifTree> CifJoin::BuildConditionTree(int* start) const {
  int count = static_cast<int>(_conditions.Length());
  if (!start || *start < 0 || *start >= count) return nullptr;
  // Runs of AND conditions build left-deep subtrees; an OR before the last condition takes the
  // rest of the list as its right side. The OR chain is built from its end so that the work
  // needs no recursion however many conditions there are.
  std::vector<std::unique_ptr<CifTree>> runs;  // the AND runs, in order
  std::vector<int> connectives;                // the connective before each later run
  auto leaf = [](int k) {
    auto node = std::make_unique<CifTree>();
    node->_code = k;
    return node;
  };
  int i = *start;
  runs.push_back(leaf(i));
  for (int k = i + 1; k < count; ++k) {
    int op = _conditions[static_cast<unsigned>(k)]._joinOperator;
    // The last condition joins the current run whatever its connective. For a OR b AND c OR d, b
    // opens a second run, c extends it to (b and c), and d, being last, makes it ((b and c) or d);
    // the result is a or ((b and c) or d).
    if (op == 1 || k == count - 1) {
      auto node = std::make_unique<CifTree>();
      node->_code = op;
      node->_left = std::move(runs.back());
      node->_right = leaf(k);
      runs.back() = std::move(node);
    } else {
      connectives.push_back(op);
      runs.push_back(leaf(k));
    }
  }
  *start = count - 1;
  std::unique_ptr<CifTree> tree = std::move(runs.back());
  // connectives[r] stands between runs[r] and runs[r + 1]. With three runs r takes the values 1
  // and 0; with a single run the loop does not start and that run is the whole tree.
  for (size_t r = runs.size() - 1; r-- > 0;) {
    auto node = std::make_unique<CifTree>();
    node->_code = connectives[r];
    node->_left = std::move(runs[r]);
    node->_right = std::move(tree);
    tree = std::move(node);
  }
  return tree;
}

void CifJoin::Print() const {
  std::printf("Select ");
  for (unsigned k = 0; k < _selectCategories.Length() && k < _selectItems.Length(); ++k)
    std::printf("%s_%s.%s", k ? ", " : "", _selectCategories[k].Text(), _selectItems[k].Text());
  std::printf("\nFrom ");
  for (unsigned k = 0; k < _tables.Length(); ++k)
    std::printf("%s%s", k ? ", " : "", _tables[k].Text());
  std::printf("\n%u Where ", _conditions.Length());
  for (const CifJoinCondition& c : _conditions) c.Print();
}

// ---- a category's side: row tests and filtering

namespace {

// The comparison is exact, which works because CifJoin's Add methods lower both the table names
// and the category names of conditions.
bool JoinTableNamed(const ReVarCifArray<CifString>* tables, const CifString& name) {
  if (!tables) return false;
  for (const CifString& t : *tables)
    if (Compare(t, name) == 0) return true;
  return false;
}

// The item that a condition's category and item name: by its keyword in a plain category, by
// its qualified name "_category.item" in a joined table. exact: letter case counts.
int JoinOperandItem(const CifCategory& category, const CifString& categoryName,
                    const CifString& itemName, bool exact) {
  auto same = [exact](std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    CifString x(1, 1), y(1, 1);
    x.Assign(a);
    y.Assign(b);
    return (exact ? Compare(x, y) : CompareNoCase(x, y)) == 0;
  };
  bool ownCategory = CompareNoCase(categoryName, category._name) == 0;
  for (int k = 0; k < category.CountItems(); ++k) {
    std::string_view keyword = category._items[static_cast<unsigned>(k)]._keyword.View();
    if (ownCategory && same(itemName.View(), keyword)) return k;
    size_t dot = keyword.find('.');
    // The test for dot >= 1 keeps dot - 1 from wrapping around. For "_atom_site.id" the dot is at
    // 10, so the category part is the 9 characters from position 1, "atom_site", and the item part
    // is "id".
    if (dot != std::string_view::npos && dot >= 1 &&
        same(categoryName.View(), keyword.substr(1, dot - 1)) &&
        same(itemName.View(), keyword.substr(dot + 1)))
      return k;
  }
  return -1;
}

// The entry of an item at a row; a row that a short item does not reach reads as null.
const CifItemValue* JoinEntry(const CifDataItem& item, int row, CifItemValue& nullValue) {
  if (row >= 0 && row < item.CountValues()) return &item._itemValues[static_cast<unsigned>(row)];
  nullValue = CifItemValue(item.DataType(), 1, item.CaseSensitive() ? 1 : 0);
  nullValue.SetDataStatus(1);
  return &nullValue;
}

}  // namespace

int CifCategory::JoinComparsion(int row, ReVarCifArray<CifString>* tables,
                                CifJoinCondition* cond) {
  // A condition on a category outside the table list, or on an item this category does not have,
  // is false rather than an error, so under AND it rejects every row.
  if (!cond || !JoinTableNamed(tables, cond->_category)) return 0;
  int left = JoinOperandItem(*this, cond->_category, cond->_item, false);
  if (left < 0) return 0;
  const CifDataItem& l = _items[static_cast<unsigned>(left)];
  int caseFlag = l.CaseSensitive() ? 1 : 0;
  // Two separate nulls are needed: with a shared one, filling in the right entry would overwrite a
  // left entry that is still to be compared.
  CifItemValue nullLeft, nullRight;
  const CifItemValue* lhs = JoinEntry(l, row, nullLeft);
  if (cond->_compareOperator > 8 || cond->_constant)
    return cond->CondCompare(lhs, cond->_constant.get(), caseFlag);
  if (!cond->_rightCategory || !cond->_rightItem ||
      !JoinTableNamed(tables, *cond->_rightCategory))
    return 0;
  int right = JoinOperandItem(*this, *cond->_rightCategory, *cond->_rightItem, true);
  if (right < 0) return 0;
  return cond->CondCompare(lhs, JoinEntry(_items[static_cast<unsigned>(right)], row, nullRight),
                           caseFlag);
}

void CifCategory::JoinConditionCalculation(CifJoin* join) {
  if (!join) return;
  int start = 0;
  std::unique_ptr<CifTree> tree = join->BuildConditionTree(&start);
  if (!tree) return;
  int rows = CountRows();
  std::vector<bool> keep(static_cast<size_t>(rows));
  // All rows are judged before any column changes. A condition may read two columns, and these
  // must still be aligned row by row.
  for (int r = 0; r < rows; ++r) keep[static_cast<size_t>(r)] = tree->ConditionTravserval(this, r, join) == 1;
  // Every column loses the same rows, each column rebuilt once.
  for (CifDataItem& item : _items) {
    ReVarCifArray<CifItemValue> kept;
    for (int r = 0; r < item.CountValues(); ++r)
      if (r >= rows || keep[static_cast<size_t>(r)]) kept.Add(std::move(item._itemValues[static_cast<unsigned>(r)]));
    item._itemValues = std::move(kept);
  }
  // Rows have moved, so an index built over the old row positions no longer fits.
  mKeyIndex.reset();
}

// Rows are counted from the last one upwards: n = 1 gives the last row that meets the conditions,
// n = 2 the match before it. Without a join, or with one that has no conditions, every row counts.
// The row output stays -1 unless a matching row is reached.
int CifCategory::GetItemValue(CifItemValue** out, const CifString& name, CifJoin* join, int n,
                              int* row) {
  if (row) *row = -1;
  int item = GetIndex(name.Text());
  if (item < 0) return cif::kNoItem;
  int start = 0;
  std::unique_ptr<CifTree> tree = join ? join->BuildConditionTree(&start) : nullptr;
  if (n <= 0) return cif::kRowOutOfRange;
  int counted = 0;
  for (int r = CountRows() - 1; r >= 0; --r) {
    if (tree && tree->ConditionTravserval(this, r, join) != 1) continue;
    if (++counted < n) continue;
    if (row) *row = r;
    return _items[static_cast<unsigned>(item)].GetItemValue(r, out);
  }
  return cif::kRowOutOfRange;
}

int CifCategory::GetItemValue(CifString** out, const CifString& name, CifJoin* join, int n,
                              int* row) {
  CifItemValue* value = nullptr;
  int status = GetItemValue(&value, name, join, n, row);
  if (status >= cif::kNoValue || !value) return status;
  return static_cast<int>(value->GetItemValue(out, 0));
}

// ---- a block's side: the cross product of the tables

namespace {

// The limit counts values, not rows: 10000 rows joined with 1000 rows in 12 columns make 120
// million values and are refused. It also keeps the row count of an accepted product within the
// range of int.
constexpr long long kMaxJoinValues = 100'000'000;

bool JoinIncludes(const CifJoin& join, const CifCategory& table, const CifDataItem& item) {
  unsigned selections = std::min(join._selectCategories.Length(), join._selectItems.Length());
  if (join._selectCategories.Empty() || join._selectItems.Empty()) return true;
  for (unsigned k = 0; k < selections; ++k)
    if (CompareNoCase(join._selectCategories[k], table._name) == 0 &&
        CompareNoCase(join._selectItems[k], item._keyword) == 0)
      return true;
  // Items named in conditions are taken in even when they are not selected. The filter runs on the
  // joined table, and a condition whose column is absent there would be false for every row.
  for (const CifJoinCondition& c : join._conditions) {
    if (CompareNoCase(c._category, table._name) == 0 && CompareNoCase(c._item, item._keyword) == 0)
      return true;
    if (c._rightCategory && c._rightItem && CompareNoCase(*c._rightCategory, table._name) == 0 &&
        CompareNoCase(*c._rightItem, item._keyword) == 0)
      return true;
  }
  return false;
}

}  // namespace

// Returns null when there are no tables, when one is not found in the block or when the product is
// too large; a partly built result is dropped.
std::unique_ptr<CifCategory> CifDataBlock::JoinTable(CifJoin* join) const {
  if (!join || join->_tables.Empty()) return nullptr;
  std::unique_ptr<CifCategory> result;
  for (unsigned t = 0; t < join->_tables.Length(); ++t) {
    int c = GetIndex(join->_tables[t].Text());
    if (c < 0) return nullptr;
    const CifCategory& table = categories[static_cast<unsigned>(c)];
    if (!result) {
      result = std::make_unique<CifCategory>();
      result->_name.Clear();
    } else {
      result->_name += ".";
    }
    result->_name += table._name.View();
    int before = result->CountItems();
    // With no columns yet, a row count of 1 is the neutral factor, so the first table enters with
    // its own n rows.
    int p = before == 0 ? 1 : result->CountRows();
    std::vector<int> sources;
    for (int k = 0; k < table.CountItems(); ++k) {
      const CifDataItem& source = table._items[static_cast<unsigned>(k)];
      if (!JoinIncludes(*join, table, source)) continue;
      // The column keeps the data type and case rule of its source, because conditions on the
      // joined table compare by them.
      CifDataItem column(source.DataType(), -1, source.CaseSensitive() ? 1 : 0);
      JoinCategoryItemName(table._name, source._keyword, &column._keyword);
      result->_items.Add(std::move(column));
      sources.push_back(k);
    }
    int n = table.CountRows();
    if (n == 0 || p == 0) continue;
    // A product beyond what memory can hold is refused rather than attempted.
    if (static_cast<long long>(n) * p * std::max(result->CountItems(), 1) > kMaxJoinValues)
      return nullptr;
    // Row r * p + q joins row q of the earlier product with row r of this table.
    for (int u = 0; u < before; ++u) {
      CifDataItem& column = result->_items[static_cast<unsigned>(u)];
      int have = column.CountValues();
      column._itemValues.Realloc(static_cast<unsigned>(have) * static_cast<unsigned>(n), 1);
      // Block 0 is already in place, so copying starts at r = 1. With p = 2 and n = 3 an earlier
      // column becomes rows 0 1 0 1 0 1, while the new columns below hold rows 0 0 1 1 2 2. The
      // temporary copy is complete before Add runs, so Add is not handed a reference into the
      // array it extends.
      for (int r = 1; r < n; ++r)
        for (int q = 0; q < p && q < have; ++q)
          column._itemValues.Add(CifItemValue(column._itemValues[static_cast<unsigned>(q)]));
    }
    for (size_t s = 0; s < sources.size(); ++s) {
      const CifDataItem& source = table._items[static_cast<unsigned>(sources[s])];
      CifDataItem& column = result->_items[static_cast<unsigned>(before) + static_cast<unsigned>(s)];
      column._itemValues.Realloc(static_cast<unsigned>(n) * static_cast<unsigned>(p), 1);
      CifItemValue nullValue;
      for (int r = 0; r < n; ++r) {
        // A source column shorter than its table is filled up with nulls, so the new columns all
        // reach n * p values and stay aligned.
        const CifItemValue* v = JoinEntry(source, r, nullValue);
        for (int q = 0; q < p; ++q) column._itemValues.Add(CifItemValue(*v));
      }
    }
  }
  return result;
}

// The product is built in full before rows are removed, so the size limit applies even when the
// conditions would leave few rows.
std::unique_ptr<CifCategory> CifDataBlock::Join(CifJoin* join) const {
  std::unique_ptr<CifCategory> result = JoinTable(join);
  if (result) result->JoinConditionCalculation(join);
  return result;
}

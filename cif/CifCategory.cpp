/*
 * Keeps a table as a list of columns, each with its own values, so a row is one index applied
 * across the columns, and columns may differ in length. Lookups go from a name through GetIndex to
 * a column and, for a vector or matrix item, on to one element. New columns take their attributes
 * from a dictionary and are filled to the table's current row count. CheckKeys merges rows with
 * equal keys, within the table or into another one, and the receiving table caches a key index
 * that Copy and DeleteElement drop. PermanentWrite and PermanentRead must keep the same field
 * order, since fields are recognised by position alone.
 */
#include "cif/CifCategory.h"
#include "cif/CifCacheReader.h"

#include <cctype>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "cif/CifCodes.h"
#include "cif/CifDataBlock.h"
#include "cif/CifNames.h"

namespace {

// The value a row that a short item does not reach reads as.
CifString* NullText() {
  // One object serves all calls. Clearing it each time wipes whatever an earlier caller wrote
  // through the pointer it was given.
  static CifString text(1, 1);
  text.Clear();
  return &text;
}

}  // namespace

CifCategory* CifCategory::Copy(const CifCategory& src) {
  // Copying onto itself must stop here, because the clearing below would empty the source before
  // it is read.
  if (&src == this) return this;
  _items.Clear();
  _keys.Clear();
  _order = src._order;
  _name = src._name;
  _items = src._items;
  _keys = src._keys;
  // The index maps keys to row numbers of the old contents, so it must not outlive them.
  mKeyIndex.reset();
  return this;
}

// Drops columns, keys and the key index, but leaves _name and _order as they were.
void CifCategory::DeleteElement() {
  _items.Clear();
  _keys.Clear();
  mKeyIndex.reset();
}

// Accepts a bare category name or a full item name: "_atom_site.id" is cut at the dot to
// "_atom_site", then loses the underscore and is stored as "atom_site". A null pointer leaves the
// current name unchanged.
void CifCategory::SetCategoryName(const char* s) {
  if (!s) return;
  std::string_view name(s);
  name = name.substr(0, name.find('.'));
  if (!name.empty() && name[0] == '_') name.remove_prefix(1);
  _name.Assign(name);
}

// The row count is the length of the longest column, and 0 without columns. A row below this count
// may still be missing from a shorter column, so code that indexes _itemValues directly has to
// compare with that column's CountValues first.
int CifCategory::CountRows() const {
  unsigned rows = 0;
  for (const CifDataItem& item : _items) rows = std::max(rows, item._itemValues.Length());
  return static_cast<int>(rows);
}

// Finds a column by keyword, ignoring case, and gives -1 for a null or unknown name. The whole
// name is tried first, so a keyword that itself contains brackets wins over the element reading
// below.
int CifCategory::GetIndex(const char* name) const {
  if (!name) return -1;
  for (unsigned k = 0; k < _items.Length(); ++k)
    if (CompareNoCase(name, _items[k]._keyword.Text()) == 0) return static_cast<int>(k);
  // Element names: "matrix[1][2]" is cut to "matrix" and matches only an item with more than one
  // value per row. The brackets are not checked here; callers work out the element afterwards.
  const char* bracket = std::strchr(name, '[');
  if (!bracket) return -1;
  std::string_view bare(name, static_cast<size_t>(bracket - name));
  for (unsigned k = 0; k < _items.Length(); ++k)
    if (_items[k].StructureNumValue() > 1 && EqualNoCase(_items[k]._keyword.View(), bare))
      return static_cast<int>(k);
  return -1;
}

CifString* CifCategory::GetItemDataTypeCode(int i) {
  if (i < 0 || i >= CountItems()) return nullptr;
  return _items[static_cast<unsigned>(i)].GetItemDataTypeCode();
}

CifString* CifCategory::GetItemPrimitiveCode(int i) {
  if (i < 0 || i >= CountItems()) return nullptr;
  return _items[static_cast<unsigned>(i)].GetItemPrimitiveCode();
}

// An unknown name makes GetIndex return -1, which the overload taking an index turns into a null
// pointer.
CifString* CifCategory::GetItemDataTypeCode(const CifString& name) {
  return GetItemDataTypeCode(GetIndex(name.Text()));
}

CifString* CifCategory::GetItemPrimitiveCode(const CifString& name) {
  return GetItemPrimitiveCode(GetIndex(name.Text()));
}

// Points *out at the text of one value and returns a status code. When the name is not found, *out
// is left untouched, so the code has to be looked at before the pointer is used.
int CifCategory::GetItemValue(CifString** out, const CifString& name, int row) {
  int i = GetIndex(name.Text());
  if (i < 0) return cif::kNoItem;
  CifDataItem& item = _items[static_cast<unsigned>(i)];
  // The column is too short for a row the table does have. With 5 rows and a column of 3 values,
  // rows 3 and 4 give the shared empty text and code 1, while row 5 falls through to the item's
  // own handling.
  if (row >= item.CountValues() && row < CountRows()) {
    *out = NullText();
    return 1;
  }
  if (item.StructureNumValue() < 2) return item.GetItemValue(row, out, 0);
  std::vector<int> indexes;
  GetDataItemIndexes(name, &indexes, nullptr);
  if (indexes.empty()) return cif::kNoItem;
  int order = 0;
  int code = item.GetItemValueOrder(indexes.data(), static_cast<int>(indexes.size()), &order);
  // The indexes could not be turned into a position. *out is still requested for position 0, but
  // the error code is what the caller gets.
  if (code != 0) {
    item.GetItemValue(row, out, 0);
    return code;
  }
  return item.GetItemValue(row, out, order);
}

// Follows the same path from name to element as GetItemValue, except that a multi-valued item
// named without brackets is updated as a whole.
int CifCategory::UpdateItemValue(const CifItemValue* v, const CifString& name, int row) {
  int i = GetIndex(name.Text());
  if (i < 0) return cif::kNoItem;
  CifDataItem& item = _items[static_cast<unsigned>(i)];
  if (item.StructureNumValue() < 2) return item.UpdateItemValue(row, v, 0);
  // GetIndex matched either the whole keyword, giving equal lengths, or the part before a bracket,
  // giving a longer name. Equal lengths therefore mean that no element was asked for, and -1 is
  // passed in place of an element position.
  if (name.Length() == item._keyword.Length()) return item.UpdateItemValue(row, v, -1);
  std::vector<int> indexes;
  GetDataItemIndexes(name, &indexes, nullptr);
  if (indexes.empty()) return cif::kNoItem;
  int order = 0;
  int code = item.GetItemValueOrder(indexes.data(), static_cast<int>(indexes.size()), &order);
  // A nonzero code here does not mean that nothing was attempted: the update has been passed on
  // for position 0.
  if (code != 0) {
    item.UpdateItemValue(row, v, 0);
    return code;
  }
  return item.UpdateItemValue(row, v, order);
}

void CifCategory::GetItemAttribute(const CifString& value, int keyItem, int attrItem,
                                   ReVarCifArray<CifString>* out) {
  // Cleared before the index checks, so a bad column number gives an empty list and not the
  // results of an earlier call.
  out->Clear();
  if (keyItem < 0 || attrItem < 0 || keyItem >= CountItems() || attrItem >= CountItems()) return;
  CifDataItem& key = _items[static_cast<unsigned>(keyItem)];
  CifDataItem& attr = _items[static_cast<unsigned>(attrItem)];
  int rows = CountRows();
  for (int r = 0; r < rows; ++r) {
    // Both columns must reach the row, since either may be shorter than the table.
    if (r >= key.CountValues() || r >= attr.CountValues()) continue;
    const CifString& text = key._itemValues[static_cast<unsigned>(r)].Text();
    // Whether case matters is decided by the key column, not by the column whose values are
    // collected.
    bool equal = key.CaseSensitive() ? Compare(text, value) == 0 : CompareNoCase(text, value) == 0;
    if (equal) out->Add(attr._itemValues[static_cast<unsigned>(r)].Text());
  }
}

// Adds a column with the same value in each existing row. It does nothing when the name is null or
// already resolves to a column, so existing values are not overwritten.
void CifCategory::AddColumnOf(CifDataBlock* dict, const char* name, const CifItemValue& value) {
  if (!name || GetIndex(name) >= 0) return;
  CifDataItem item;
  item.SetKeyword(_name.Text(), name, "");
  if (dict) dict->GetItemInfo(&item);
  int rows = CountRows();
  for (int r = 0; r < rows; ++r) item.AppendItemValue(&value);
  _items.Add(std::move(item));
}

// Wraps the text in a single value and lets AddColumnOf repeat it down the column.
void CifCategory::AddDataItem(CifDataBlock* dict, const char* name, const CifString& text) {
  CifItemValue value(1, 1, 0);
  value.UpdateItemValue(1, 0, text.View());
  AddColumnOf(dict, name, value);
}

void CifCategory::AddDataItem(CifDataBlock* dict, const char* name, long n) {
  CifItemValue value(2, 1, 1);
  value.UpdateItemValue(n);
  AddColumnOf(dict, name, value);
}

// Adds a column whose name the dictionary knows, or one of the block-name columns, and returns a
// pointer to the new element inside _items. A null name, a duplicate or an unknown name gives
// null; the last two are also reported when a block is passed.
CifDataItem* CifCategory::AddDataItem(CifDataBlock* dictionary, CifDataBlock* block,
                                      const char* name) {
  if (!name) return nullptr;
  std::string given(name);
  std::string fullName;
  bool known = false;
  if (dictionary) {
    // The name is looked up as given first. Without a dot it is tried again with the category in
    // front: "length_a" in category "cell" becomes "_cell.length_a". A hit replaces the given
    // spelling with the dictionary's.
    int a = dictionary->nameAttributes.GetIndex(given.c_str());
    if (a < 0 && given.find('.') == std::string::npos) {
      std::string joined = "_" + std::string(_name.View()) + "." + given;
      a = dictionary->nameAttributes.GetIndex(joined.c_str());
    }
    if (a >= 0) {
      known = true;
      fullName = dictionary->nameAttributes.records[static_cast<unsigned>(a)]._name.Text();
    }
  }
  if (fullName.empty())
    fullName = given.find('.') == std::string::npos ? "_" + std::string(_name.View()) + "." + given
                                                     : given;
  // If the full name has no dot, find returns npos, and adding 1 wraps to 0, so the whole name
  // becomes the keyword.
  std::string keyword = fullName.substr(fullName.find('.') + 1);
  // These columns are accepted even when the dictionary lacks them: "id" in category "datablock",
  // and "datablock_id" in any category.
  bool ownColumn = (EqualNoCase(_name.View(), "datablock") && EqualNoCase(keyword, "id")) ||
                   EqualNoCase(keyword, "datablock_id");
  for (const CifDataItem& item : _items)
    if (EqualNoCase(item.Name().View(), fullName)) {
      if (block)
        block->ErrorMessage(1, -1, "Add new column error: Item name '" + given +
                                       "' exists in the current category '" +
                                       std::string(_name.View()) + "'");
      return nullptr;
    }
  if (!known && !ownColumn) {
    if (block)
      block->ErrorMessage(1, -1, "Add new column error: Item name '" + given +
                                     "' does not exist in dictionary '" +
                                     std::string(dictionary ? dictionary->datablockName.View()
                                                            : std::string_view()) +
                                     "'");
    return nullptr;
  }
  CifDataItem item;
  // A short name that the dictionary resolved is passed on as the alias, so the caller's spelling
  // is kept beside the full name.
  std::string alias = known && given.find('.') == std::string::npos ? given : std::string();
  item.SetKeyword(fullName.c_str(), alias.c_str());
  // Has to come before the rows are filled, because the placeholder values are built from the
  // item's type, value count and case rule.
  if (dictionary) dictionary->GetItemInfo(&item);
  int rows = CountRows();
  for (int r = 0; r < rows; ++r)
    item.AppendItemValue(CifItemValue(item.DataType(), static_cast<int>(item.StructureNumValue()),
                                      item.CaseSensitive() ? 1 : 0));
  _items.Add(std::move(item));
  return &_items.Last();
}

// Applies the dictionary's mandatory code for one keyword: "no" does nothing, "implicit" fills in
// value, "yes" only reports gaps, and other codes are reported as not recognized. Without a
// dictionary or keyword, or when the dictionary gives no code, it returns silently.
void CifCategory::AddImplicitItem(CifDataBlock* dictionary, CifDataBlock* block,
                                  const char* keyword, const CifString& value, int line) {
  if (!dictionary || !keyword) return;
  CifString k(1, 1);
  if (dictionary->GetIdOrItemKeyword(_name, keyword, &k) >= cif::kRowOutOfRange) return;
  CifString full(1, 1);
  JoinCategoryItemName(_name, k, &full);
  full.ToLower();
  CifItemValue* code = nullptr;
  if (dictionary->GetMandatoryCode(full, &code) != 0 || !code) return;
  std::string mandatory(code->Text().View());
  if (EqualNoCase(mandatory, "no")) return;
  std::string fullName(full.View());
  auto report = [&](int type, const std::string& text) {
    if (block) block->ErrorMessage(type, line, text);
  };
  int c = -1;
  for (unsigned u = 0; u < _items.Length(); ++u)
    if (EqualNoCase(_items[u]._keyword.View(), k.View())) {
      c = static_cast<int>(u);
      break;
    }
  if (EqualNoCase(mandatory, "implicit")) {
    // The column is absent, so it is created with value in each existing row. A table without rows
    // gets an empty column.
    if (c < 0) {
      CifDataItem item;
      item.SetKeyword(_name.Text(), k.Text(), "");
      CifItemValue v(1, 1, 0);
      v.UpdateItemValue(1, 0, value.View());
      int rows = CountRows();
      for (int r = 0; r < rows; ++r) item.AppendItemValue(&v);
      dictionary->GetItemInfo(&item);
      _items.Add(std::move(item));
      return;
    }
    // Only values with status 1 are replaced. Status 0 is a real value and is kept, and other
    // states are reported but left as they are.
    for (CifItemValue& v : _items[static_cast<unsigned>(c)]._itemValues) {
      if (v.Status() == 1)
        v.UpdateItemValue(static_cast<unsigned>(v.DataType()), 0, value.View());
      else if (v.Status() != 0)
        report(2, "Value for implicit mandatory item '" + fullName + "' specified as n.a.");
    }
  } else if (EqualNoCase(mandatory, "yes")) {
    if (c < 0) {
      report(1, "Value for mandatory item '" + fullName + "' is missing");
      return;
    }
    // Nothing is filled in for this code: status 2 is reported as n.a., and other nonzero states
    // as missing.
    for (const CifItemValue& v : _items[static_cast<unsigned>(c)]._itemValues) {
      if (v.Status() == 2)
        report(2, "Value for mandatory item '" + fullName + "' specified as n.a.");
      else if (v.Status() != 0)
        report(1, "Value for mandatory item '" + fullName + "' is missing");
    }
  } else {
    report(2, "Mandatory value '" + mandatory + "' of data item '" + fullName +
                  "' is not recognized");
  }
}

namespace {

void AppendLowered(std::string& key, std::string_view text) {
  for (char ch : text) key += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
}

// The key of one row as one string (each part lower-cased unless its item compares by case),
// or false when a key value is missing or not a value.
bool CheckKeysRowKey(const CifCategory& category, const std::vector<int>& columns,
                     const std::vector<char>& caseSensitive, int row, std::string& key) {
  key.clear();
  for (size_t i = 0; i < columns.size(); ++i) {
    const CifDataItem& item = category._items[static_cast<unsigned>(columns[i])];
    if (row >= item.CountValues()) return false;
    const CifItemValue& v = item._itemValues[static_cast<unsigned>(row)];
    if (v.Status() != 0) return false;
    if (caseSensitive[i])
      key += v.Text().View();
    else
      AppendLowered(key, v.Text().View());
    // Ending each part with a separator keeps the parts distinct: "ab","c" and "a","bc" would
    // otherwise both become "abc" and be taken for the same key.
    key += '\x1f';
  }
  return true;
}

// The text of a value as written: the elements of a vector or matrix separated by blanks.
std::string CheckKeysValueText(const CifItemValue& v) {
  if (!v.IsMultiValued()) return std::string(v.Text().View());
  std::string text;
  if (ReVarCifArray<CifItemValue>* elements = v.SubValues())
    for (const CifItemValue& e : *elements) {
      if (!text.empty()) text += ' ';
      text += CheckKeysValueText(e);
    }
  return text;
}

}  // namespace

namespace {

using KeyReport = std::function<void(int, const std::string&)>;

std::string ValueTextAt(const CifDataItem& item, int row) {
  return CheckKeysValueText(item._itemValues[static_cast<unsigned>(row)]);
}

// A row beyond the end of a short column counts as status 1, the same as a stored missing value,
// so callers need no separate length check.
unsigned ValueStatusAt(const CifDataItem& item, int row) {
  return row < item.CountValues() ? item._itemValues[static_cast<unsigned>(row)].Status() : 1u;
}

// The columns of the key items in category, or none (reported) when one is missing.
std::optional<std::vector<int>> KeyColumns(const CifCategory& category, const ReVarCifArray<CifString>& keys,
                                           const std::string& prefix, const char* missing, const KeyReport& report) {
  // Columns come out in the order of keys, and MergeRepeatedRow relies on columns[i] belonging to
  // keys[i]. The search stops at the first missing key, so only that one is reported.
  std::vector<int> columns;
  for (const CifString& key : keys) {
    int k = category.GetIndex(key.Text());
    if (k < 0) {
      report(1, std::string(missing) + prefix + std::string(key.View()) + "' is missing");
      return std::nullopt;
    }
    columns.push_back(k);
  }
  return columns;
}

// Row r of from goes into row s of into: a repeat of the whole row is reported by its key
// values, differing values are reported and the earlier row keeps its own, values it lacks are
// filled from row r, and row r leaves every item of from. map gives each item of from its item
// of into (or -1); flagged says whether differing values in it are worth a warning.
void MergeRepeatedRow(CifCategory& from, int r, CifCategory& into, int s, const std::vector<int>& map,
                      const std::vector<char>& flagged, const std::vector<int>& columns,
                      const ReVarCifArray<CifString>& keys, const KeyReport& report) {
  const unsigned itemCount = from._items.Length();
  // Only items with a real value on both sides are compared, and case is ignored. A value missing
  // on one side does not make the rows differ.
  bool sameContent = true;
  for (unsigned c = 0; c < itemCount && sameContent; ++c) {
    if (map[c] < 0) continue;
    const CifDataItem& a = from._items[c];
    const CifDataItem& b = into._items[static_cast<unsigned>(map[c])];
    if (ValueStatusAt(a, r) == 0 && ValueStatusAt(b, s) == 0 && !EqualNoCase(ValueTextAt(a, r), ValueTextAt(b, s)))
      sameContent = false;
  }
  // Done before the loop below, which deletes row r and with it the texts quoted here.
  if (sameContent)
    for (size_t i = 0; i < columns.size(); ++i)
      report(2, "Duplicate key values '" + ValueTextAt(from._items[static_cast<unsigned>(columns[i])], r) +
                    "' of item '" + std::string(keys[static_cast<unsigned>(i)].View()) + "' are detected");
  for (unsigned c = 0; c < itemCount; ++c) {
    CifDataItem& a = from._items[c];
    if (map[c] >= 0) {
      CifDataItem& b = into._items[static_cast<unsigned>(map[c])];
      unsigned sa = ValueStatusAt(a, r), sb = ValueStatusAt(b, s);
      if (flagged[c] && sa == 0 && sb == 0 && !EqualNoCase(ValueTextAt(a, r), ValueTextAt(b, s)))
        report(2, "Duplicate key values '" + ValueTextAt(a, r) + "' of item '" +
                      std::string(a.Name().Empty() ? a._keyword.View() : a.Name().View()) + "' are detected");
      // Only gaps are filled. If the target column ends before row s, it is padded first: with 2
      // values and s = 4, three placeholders are appended as rows 2, 3 and 4, and the last one is
      // then overwritten.
      if (sa == 0 && sb != 0) {
        while (b.CountValues() <= s) b.AppendItemValue(CifItemValue(1, 1, 1));
        b._itemValues[static_cast<unsigned>(s)].Copy(a._itemValues[static_cast<unsigned>(r)]);
      }
    }
    // Deleting comes last for each column because the copy above reads row r. Within one table s
    // is less than r, so the earlier row keeps its index. Short columns have nothing to delete.
    if (a.CountValues() > r) a._itemValues.DeleteAt(static_cast<unsigned>(r), 1);
  }
}

}  // namespace

// Reports missing key values and removes each row of this category whose key repeats an earlier
// row, or a row of other, after merging it there. Rows without a match stay in this category; none
// are appended to other. Passing the category itself as other selects the check within one table.
void CifCategory::CheckKeys(CifCategory* other, const ReVarCifArray<CifString>* keys,
                            CifDataBlock* block, int line) {
  if (!keys || keys->Empty() || !other) return;
  if (_items.Empty() || other->_items.Empty()) return;
  // The block-name column alone tells no rows of one block apart.
  bool blockNameOnly = true;
  for (const CifString& key : *keys) blockNameOnly = blockNameOnly && key.View() == "datablock_id";
  if (blockNameOnly) return;
  const KeyReport report = [&](int type, const std::string& text) {
    if (block) block->ErrorMessage(type, line, text);
  };
  const std::string prefix = "_" + std::string(_name.View()) + ".";
  const bool self = other == this;
  const auto keyColumns = KeyColumns(*this, *keys, prefix, "Category key '", report);
  if (!keyColumns) return;
  const std::vector<int>& columns = *keyColumns;
  std::vector<char> caseSensitive;
  caseSensitive.reserve(columns.size());
  for (int k : columns) caseSensitive.push_back(_items[static_cast<unsigned>(k)].CaseSensitive() ? 1 : 0);
  // Within one table both sides use the same columns. Another table may hold the key items at
  // different positions, so they are looked up there separately.
  std::vector<int> otherColumns = columns;
  if (!self) {
    auto found = KeyColumns(*other, *keys, prefix, "Category key value of item '", report);
    if (!found) return;
    otherColumns = std::move(*found);
  }
  // Which item of other each item of this one merges into, and whether differing values in it
  // are worth a warning (the block's own id columns are not, unless every item is a key).
  const unsigned itemCount = _items.Length();
  std::vector<int> map(itemCount, -1);
  std::vector<char> flagged(itemCount, 1);
  for (unsigned c = 0; c < itemCount; ++c) {
    map[c] = self ? static_cast<int>(c) : other->GetIndex(_items[c]._keyword.Text());
    std::string_view k = _items[c]._keyword.View();
    if (keys->Length() != other->_items.Length() &&
        (EqualNoCase(k, "datablock_id") || EqualNoCase(k, "file_offset") || EqualNoCase(k, "id")))
      flagged[c] = 0;
  }
  const int n = CountRows();
  // Reports each stored key value of status 1. Such rows produce no key, so the main loop steps
  // over them and they are neither merged nor deleted.
  for (size_t i = 0; i < columns.size(); ++i) {
    const CifDataItem& item = _items[static_cast<unsigned>(columns[i])];
    for (int r = 0; r < n && r < item.CountValues(); ++r)
      if (item._itemValues[static_cast<unsigned>(r)].Status() == 1)
        report(1, "Category key value of item '" + prefix +
                      std::string((*keys)[static_cast<unsigned>(i)].View()) + "' is missing");
  }
  if (n == 0) return;

  // The rows a row may repeat, by key: the earlier rows of this category, or the rows of other
  // (kept with it, so that rows appended a frame at a time are not indexed again).
  std::unordered_map<std::string, int> local;
  std::unordered_map<std::string, int>* earlier = &local;
  std::string key;
  auto indexOther = [&]() {
    std::shared_ptr<KeyIndex>& index = other->mKeyIndex;
    int rows = other->CountRows();
    // The cached index is usable only for the same key columns and case rules. If it covers more
    // rows than the table now has, rows were removed and its row numbers no longer hold, so it is
    // rebuilt.
    if (!index || index->columns != otherColumns || index->caseSensitive != caseSensitive ||
        index->rows > rows) {
      index = std::make_shared<KeyIndex>();
      index->columns = otherColumns;
      index->caseSensitive = caseSensitive;
    }
    // Only rows added since the last call are indexed: with 100 covered and 120 present, rows 100
    // to 119. emplace keeps an existing entry, so a repeated key still points to its first row.
    for (int s = index->rows; s < rows; ++s)
      if (CheckKeysRowKey(*other, otherColumns, caseSensitive, s, key)) index->seen.emplace(key, s);
    index->rows = rows;
    earlier = &index->seen;
  };
  if (!self) indexOther();
  if (self) local.reserve(static_cast<size_t>(n));

  // CountRows is asked again on each pass because a merge shortens the table. Each pass either
  // advances r or deletes row r, so the loop ends.
  for (int r = 0; r < CountRows();) {
    if (!CheckKeysRowKey(*this, columns, caseSensitive, r, key)) {
      ++r;
      continue;
    }
    int s = -1;
    if (self) {
      // A key not seen before is kept for the rows after it.
      auto [found, added] = local.try_emplace(key, r);
      if (added) {
        ++r;
        continue;
      }
      // Row numbers in local stay valid during deletions: they are all below r, and only row r is
      // removed. Merging does not change the earlier row's key either, as its key values are
      // present and only gaps are filled.
      s = found->second;
    } else if (auto found = earlier->find(key); found != earlier->end()) {
      s = found->second;
    }
    if (s >= 0 && !self) {
      // Values of other edited since it was indexed: index it again.
      std::string there;
      // A hit is confirmed by building the row's key afresh. If it no longer matches, the index is
      // rebuilt once and searched again, and the row counts as new when the key is gone.
      if (!CheckKeysRowKey(*other, otherColumns, caseSensitive, s, there) || there != key) {
        other->mKeyIndex.reset();
        indexOther();
        auto again = earlier->find(key);
        s = again == earlier->end() ? -1 : again->second;
      }
    }
    if (s < 0) {
      ++r;
      continue;
    }
    MergeRepeatedRow(*this, r, *other, s, map, flagged, columns, *keys, report);
    // The row now at r is a new one: it is tested in its turn.
  }
}

// Texts are written with their length in front and by byte count, so a key containing blanks or
// newlines can be read back exactly.
void CifCategory::PermanentWrite(FILE* f) const {
  std::fprintf(f, "%d", _order);
  _name.PermanentWrite(f);
  std::fprintf(f, "%d\n", _keys.Length());
  for (const CifString& key : _keys) {
    std::fprintf(f, "%u ", key.Length());
    std::fwrite(key.Text(), 1, key.Length(), f);
    std::fputc('\n', f);
  }
  std::fprintf(f, "%d\n", _items.Length());
  for (const CifDataItem& item : _items) item.PermanentWrite(f);
}

// Replaces _order and _name but appends to _keys and _items, so the category should start out
// empty. On failure it keeps what was read so far, which the caller has to discard.
bool CifCategory::PermanentRead(CifCacheReader& r) {
  long order = 0;
  // The limits keep the value within a 32-bit int, so the cast below cannot change it.
  if (!r.Number(order) || order < -1000000000L || order > 1000000000L) return r.Fail();
  _order = static_cast<int>(order);
  if (!r.String(_name)) return false;
  unsigned n = 0;
  // The shortest string field is an empty one: the digit 0, a blank and a newline, which makes 3
  // bytes.
  if (!r.Count(n, 3)) return false;
  for (unsigned k = 0; k < n; ++k) {
    CifString key(1, 1);
    if (!r.String(key)) return false;
    _keys.Add(std::move(key));
  }
  // Each item is taken to need at least 40 bytes, so with 400 bytes left a count of 11 is refused.
  // This has to precede the Realloc below, which sizes the array from the count.
  if (!r.Count(n, 40)) return false;
  _items.Realloc(_items.Length() + n, 1);
  CifDataItem item;
  for (unsigned k = 0; k < n; ++k) {
    // The same item is reused for each entry and was moved from in the previous pass, so it is
    // reset before reading.
    item.DeleteElement();  // NOLINT(bugprone-use-after-move): DeleteElement resets the moved-from element
    if (!item.PermanentRead(r)) return false;
    _items.Add(std::move(item));
  }
  return true;
}

namespace {

void PrintKeys(const ReVarCifArray<CifString>& keys) {
  std::printf("\tkeys: %u", keys.Length());
  for (const CifString& key : keys) std::printf("%s ", key.Text());
  std::printf("\n");
}

}  // namespace

void CifCategory::PrintDetails() const {
  std::printf("\t_items: %s %u\n", _name.Text(), _items.Length());
  PrintKeys(_keys);
  for (unsigned k = 0; k < _items.Length(); ++k) {
    std::printf("\t%u: ", k);
    _items[k].PrintDetails();
  }
}

// Prints the columns' own descriptions first, then one line per row. Where a column is too short
// for the row, "null" is printed so that later columns stay in place.
void CifCategory::PrintTable() const {
  int rows = CountRows();
  std::printf("\t_items: %s %u %d\n", _name.Text(), _items.Length(), rows);
  PrintKeys(_keys);
  for (const CifDataItem& item : _items) item.PrintTable();
  std::printf("\n%s\n", std::string(93, '-').c_str());
  for (int r = 0; r < rows; ++r) {
    std::printf("%d", r);
    for (const CifDataItem& item : _items) {
      if (r < item.CountValues())
        item._itemValues[static_cast<unsigned>(r)].PrintTable();
      else
        std::printf("\t\"null\"");
    }
    std::printf("\n");
  }
}

// Prints the keys and then each item under a numbered title, counting from 0.
void CifCategory::Print() const {
  std::printf("\t\t\tCategory: %s\n\t\t\tCategory keys: ", _name.Text());
  for (const CifString& key : _keys) std::printf("%s ", key.Text());
  std::printf("\n\t\t\tNumber of Items: %u\n", _items.Length());
  for (unsigned k = 0; k < _items.Length(); ++k) {
    std::string title = "Item " + std::to_string(k);
    PrintLine(title.c_str());
    _items[k].Print();
  }
}

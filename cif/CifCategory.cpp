#include "cif/CifCategory.h"
#include "cif/CifCacheReader.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "cif/CifCodes.h"
#include "cif/CifDataBlock.h"
#include "cif/CifNames.h"

namespace {

// The value a row that a short item does not reach reads as.
CifString* NullText() {
  static CifString text(1, 1);
  text.Clear();
  return &text;
}

}  // namespace

CifCategory* CifCategory::Copy(const CifCategory& src) {
  if (&src == this) return this;
  _items.Clear();
  _keys.Clear();
  _order = src._order;
  _name = src._name;
  _items = src._items;
  _keys = src._keys;
  mKeyIndex.reset();
  return this;
}

void CifCategory::DeleteElement() {
  _items.Clear();
  _keys.Clear();
  mKeyIndex.reset();
}

void CifCategory::SetCategoryName(const char* s) {
  if (!s) return;
  std::string_view name(s);
  name = name.substr(0, name.find('.'));
  if (!name.empty() && name[0] == '_') name.remove_prefix(1);
  _name.Assign(name);
}

int CifCategory::CountRows() const {
  unsigned rows = 0;
  for (const CifDataItem& item : _items) rows = std::max(rows, item._itemValues.Length());
  return static_cast<int>(rows);
}

int CifCategory::GetIndex(const char* name) const {
  if (!name) return -1;
  for (unsigned k = 0; k < _items.Length(); ++k)
    if (CompareNoCase(name, _items[k]._keyword.Text()) == 0) return static_cast<int>(k);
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

CifString* CifCategory::GetItemDataTypeCode(const CifString& name) {
  return GetItemDataTypeCode(GetIndex(name.Text()));
}

CifString* CifCategory::GetItemPrimitiveCode(const CifString& name) {
  return GetItemPrimitiveCode(GetIndex(name.Text()));
}

int CifCategory::GetItemValue(CifString** out, const CifString& name, int row) {
  int i = GetIndex(name.Text());
  if (i < 0) return cif::kNoItem;
  CifDataItem& item = _items[static_cast<unsigned>(i)];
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
  if (code != 0) {
    item.GetItemValue(row, out, 0);
    return code;
  }
  return item.GetItemValue(row, out, order);
}

int CifCategory::UpdateItemValue(const CifItemValue* v, const CifString& name, int row) {
  int i = GetIndex(name.Text());
  if (i < 0) return cif::kNoItem;
  CifDataItem& item = _items[static_cast<unsigned>(i)];
  if (item.StructureNumValue() < 2) return item.UpdateItemValue(row, v, 0);
  if (name.Length() == item._keyword.Length()) return item.UpdateItemValue(row, v, -1);
  std::vector<int> indexes;
  GetDataItemIndexes(name, &indexes, nullptr);
  if (indexes.empty()) return cif::kNoItem;
  int order = 0;
  int code = item.GetItemValueOrder(indexes.data(), static_cast<int>(indexes.size()), &order);
  if (code != 0) {
    item.UpdateItemValue(row, v, 0);
    return code;
  }
  return item.UpdateItemValue(row, v, order);
}

void CifCategory::GetItemAttribute(const CifString& value, int keyItem, int attrItem,
                                   ReVarCifArray<CifString>* out) {
  out->Clear();
  if (keyItem < 0 || attrItem < 0 || keyItem >= CountItems() || attrItem >= CountItems()) return;
  CifDataItem& key = _items[static_cast<unsigned>(keyItem)];
  CifDataItem& attr = _items[static_cast<unsigned>(attrItem)];
  int rows = CountRows();
  for (int r = 0; r < rows; ++r) {
    if (r >= key.CountValues() || r >= attr.CountValues()) continue;
    const CifString& text = key._itemValues[static_cast<unsigned>(r)].Text();
    bool equal = key.CaseSensitive() ? Compare(text, value) == 0 : CompareNoCase(text, value) == 0;
    if (equal) out->Add(attr._itemValues[static_cast<unsigned>(r)].Text());
  }
}

void CifCategory::AddColumnOf(CifDataBlock* dict, const char* name, const CifItemValue& value) {
  if (!name || GetIndex(name) >= 0) return;
  CifDataItem item;
  item.SetKeyword(_name.Text(), name, "");
  if (dict) dict->GetItemInfo(&item);
  int rows = CountRows();
  for (int r = 0; r < rows; ++r) item.AppendItemValue(&value);
  _items.Add(std::move(item));
}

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

CifDataItem* CifCategory::AddDataItem(CifDataBlock* dictionary, CifDataBlock* block,
                                      const char* name) {
  if (!name) return nullptr;
  std::string given(name);
  std::string fullName;
  bool known = false;
  if (dictionary) {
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
  std::string keyword = fullName.substr(fullName.find('.') + 1);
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
  std::string alias = known && given.find('.') == std::string::npos ? given : std::string();
  item.SetKeyword(fullName.c_str(), alias.c_str());
  if (dictionary) dictionary->GetItemInfo(&item);
  int rows = CountRows();
  for (int r = 0; r < rows; ++r)
    item.AppendItemValue(CifItemValue(item.DataType(), static_cast<int>(item.StructureNumValue()),
                                      item.CaseSensitive() ? 1 : 0));
  _items.Add(std::move(item));
  return &_items.Last();
}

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

void CifCategory::CheckKeys(CifCategory* other, const ReVarCifArray<CifString>* keys,
                            CifDataBlock* block, int line) {
  if (!keys || keys->Empty() || !block) return;
  // The block-name column alone tells no rows of one block apart.
  bool blockNameOnly = true;
  for (const CifString& key : *keys) blockNameOnly = blockNameOnly && key.View() == "datablock_id";
  if (blockNameOnly) return;
  std::vector<int> columns;
  for (const CifString& key : *keys) {
    int k = GetIndex(key.Text());
    if (k < 0) {
      block->ErrorMessage(1, line, "Key item '" + std::string(key.View()) +
                                       "' missing in category '" + std::string(_name.View()) + "'");
      return;
    }
    columns.push_back(k);
  }
  auto keyOf = [&](CifCategory& c, const std::vector<int>& cols, int row, bool& complete) {
    std::string key;
    complete = true;
    for (int k : cols) {
      CifDataItem& item = c._items[static_cast<unsigned>(k)];
      if (row >= item.CountValues() || item._itemValues[static_cast<unsigned>(row)].Status() == 1 ||
          item._itemValues[static_cast<unsigned>(row)].Status() == 2) {
        complete = false;
        return key;
      }
      std::string text(item._itemValues[static_cast<unsigned>(row)].Text().View());
      if (!item.CaseSensitive())
        for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      key += text;
      key += '\x1f';
    }
    return key;
  };
  std::unordered_map<std::string, int> local;
  std::unordered_map<std::string, int>* earlier = nullptr;
  if (other && other != this) {
    std::vector<int> otherColumns;
    for (const CifString& key : *keys) otherColumns.push_back(other->GetIndex(key.Text()));
    bool usable = true;
    for (int k : otherColumns) usable = usable && k >= 0;
    if (usable) {
      std::shared_ptr<KeyIndex>& index = other->mKeyIndex;
      int rows = other->CountRows();
      if (!index || index->columns != otherColumns || index->rows > rows) {
        index = std::make_shared<KeyIndex>();
        index->columns = otherColumns;
      }
      for (int r = index->rows; r < rows; ++r) {
        bool complete;
        std::string key = keyOf(*other, otherColumns, r, complete);
        if (complete) index->seen.emplace(key, r);
      }
      index->rows = rows;
      earlier = &index->seen;
    }
  }
  for (int r = 0; r < CountRows(); ++r) {
    bool complete;
    std::string key = keyOf(*this, columns, r, complete);
    if (!complete) {
      block->ErrorMessage(1, line, "Key item value missing in row " + std::to_string(r + 1) +
                                       " of category '" + std::string(_name.View()) + "'");
      continue;
    }
    bool repeated = earlier && earlier->count(key);
    if (!local.emplace(key, r).second) repeated = true;
    if (repeated)
      block->ErrorMessage(1, line, "Duplicate key values in row " + std::to_string(r + 1) +
                                       " of category '" + std::string(_name.View()) + "'");
  }
}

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

bool CifCategory::PermanentRead(CifCacheReader& r) {
  long order = 0;
  if (!r.Number(order) || order < -1000000000L || order > 1000000000L) return r.Fail();
  _order = static_cast<int>(order);
  if (!r.String(_name)) return false;
  unsigned n = 0;
  if (!r.Count(n, 3)) return false;
  for (unsigned k = 0; k < n; ++k) {
    CifString key(1, 1);
    if (!r.String(key)) return false;
    _keys.Add(std::move(key));
  }
  if (!r.Count(n, 40)) return false;
  _items.Realloc(_items.Length() + n, 1);
  CifDataItem item;
  for (unsigned k = 0; k < n; ++k) {
    item.DeleteElement();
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

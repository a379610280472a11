/*
 * Implements one column of a category: its definition, keyword and alias, its values by row, and
 * its lists of parents, children, dependents and related items. Methods that change or fetch
 * values by row check the row first and report the outcome as a code rather than throwing. A value
 * of the wrong data type is still stored when it is appended or inserted, and the code merely
 * tells the caller. PermanentWrite and PermanentRead store and restore the whole column as a
 * sequence without field names, so the two must keep the same order. The print methods write
 * increasingly detailed dumps to standard output.
 */
#include "cif/CifDataItem.h"
#include "cif/CifCacheReader.h"

#include <cstring>

#include "cif/CifBisect.h"
#include "cif/CifCodes.h"
#include "cif/CifNames.h"

namespace {

bool IsEmpty(const char* s) { return !s || !*s; }

// Writes the count, then for each link its two indexes and its name. ReadLinks expects exactly
// this sequence.
template <class Link>
void WriteLinks(FILE* f, const ReVarCifArray<Link>& links) {
  std::fprintf(f, "%d\n", links.Length());
  for (const Link& link : links) {
    std::fprintf(f, "%d %d\n", link.categoryIndex, link.itemIndex);
    link.name.PermanentWrite(f);
  }
}

// The range is tested while the numbers are still long, so that the casts to int cannot change
// them. -1 is accepted as the lowest index.
bool ReadCacheLink(CifCacheReader& r, CifCategoryIndex& link) {
  long category = 0, item = 0;
  if (!r.Number(category) || !r.Number(item) || category < -1 || category > 0x7fffffff ||
      item < -1 || item > 0x7fffffff)
    return r.Fail();
  link.categoryIndex = static_cast<int>(category);
  link.itemIndex = static_cast<int>(item);
  return r.String(link.name);
}

// Links are appended to the list. If one cannot be read, those before it remain in the list and
// false is returned.
bool ReadLinks(CifCacheReader& r, ReVarCifArray<CifCategoryIndex>& links) {
  unsigned n = 0;
  if (!r.Count(n, 8)) return false;
  for (unsigned k = 0; k < n; ++k) {
    CifCategoryIndex link;
    if (!ReadCacheLink(r, link)) return false;
    links.Add(std::move(link));
  }
  return true;
}

void PrintLinks(const char* title, const ReVarCifArray<CifCategoryIndex>& links) {
  std::printf("%s%u\n", title, links.Length());
  for (unsigned k = 0; k < links.Length(); ++k)
    std::printf("\t\t%u %d %d %s\n", k, links[k].categoryIndex, links[k].itemIndex,
                links[k].name.Text());
}

}  // namespace

// Only the lowest bit of caseFlag counts: 3 turns case sensitivity on, 2 does not.
CifDataItem::CifDataItem(int type, int constructIndex, int caseFlag) {
  _nameAttribute._dataType = type;
  _nameAttribute._constructIndex = constructIndex;
  _nameAttribute.SetCaseSensitive(caseFlag & 1);
}

void CifDataItem::Initial() {
  _nameAttribute.DeleteElement();
  _keyword.Clear();
  _alias.reset();
  _itemValues.Clear();
  _parents.Clear();
  _children.Clear();
  _dependents.Clear();
  _relatedItems.Clear();
}

void CifDataItem::DeleteElement() { Initial(); }

// Takes over the definition, keyword and alias but neither values nor links. The alias is
// duplicated because each item owns its own.
void CifDataItem::CopyHeader(const CifDataItem& d) {
  _keyword = d._keyword;
  if (d._alias)
    _alias = std::make_unique<CifAlias>(*d._alias);
  else
    _alias.reset();
  _nameAttribute.Copy(d._nameAttribute);
  // Values already in this column carry their own type and case flag, so these are brought into
  // line with the new definition.
  for (CifItemValue& v : _itemValues) {
    v.SetDataType(d.DataType());
    v.SetCaseSensitive(d.CaseSensitive());
  }
}

CifDataItem& CifDataItem::Copy(const CifDataItem& d) {
  // Needed because the next step empties this item, which would destroy the source of a self-copy.
  if (&d == this) return *this;
  DeleteElement();
  CopyHeader(d);
  _itemValues = d._itemValues;
  _parents = d._parents;
  _children = d._children;
  _dependents = d._dependents;
  _relatedItems = d._relatedItems;
  return *this;
}

// Sets keyword and full name from one string and leaves the item with an alias object in every
// case. An empty alias replaces the old object with a blank one, dropping its dictionary and
// version; a given alias changes the alias name alone and keeps those two.
void CifDataItem::SetKeyword(const char* name, const char* alias) {
  if (!name) return;
  if (!IsEmpty(alias) && !_alias) _alias = std::make_unique<CifAlias>();
  if (_alias && IsEmpty(alias)) _alias.reset();
  if (!_alias) _alias = std::make_unique<CifAlias>();
  if (!IsEmpty(alias)) _alias->alias_name.Copy(alias);
  // The keyword is what follows the first dot, or the whole string if there is none:
  // "_cell.Length_a" gives the keyword "Length_a". The keyword keeps its case, while the full name
  // is lowered to "_cell.length_a".
  const char* dot = std::strchr(name, '.');
  _keyword.Copy(dot ? dot + 1 : name);
  _nameAttribute._name.Copy(name);
  _nameAttribute._name.ToLower();
}

// Does the same from separate parts. Without a category the full name is not rebuilt; the earlier
// one is merely lowered.
void CifDataItem::SetKeyword(const char* category, const char* item, const char* alias) {
  if (!item) return;
  _keyword.Copy(item);
  if (IsEmpty(alias)) {
    _alias = std::make_unique<CifAlias>();
  } else {
    if (!_alias) _alias = std::make_unique<CifAlias>();
    _alias->alias_name.Copy(alias);
  }
  if (category) JoinCategoryItemName(category, item, &_nameAttribute._name);
  _nameAttribute._name.ToLower();
}

void CifDataItem::SetCaseSensitivity(unsigned flag) {
  _nameAttribute.SetCaseSensitive(flag != 0);
  for (CifItemValue& v : _itemValues) v.SetCaseSensitive(flag != 0);
}

// Without a dictionary the item's own alias comes first, then the first in the definition's list.
// With one, only the definition's list is searched, and a null version accepts any version. The
// pointer returned belongs to this item, so it must not be freed or kept beyond the alias's
// lifetime.
CifAlias* CifDataItem::GetItemAliasName(const CifString* dictionary, const CifString* version) {
  if (!dictionary) {
    if (_alias) return _alias.get();
    if (_nameAttribute.aliasNames && !_nameAttribute.aliasNames->Empty())
      return &(*_nameAttribute.aliasNames)[0];
    return nullptr;
  }
  if (!_nameAttribute.aliasNames) return nullptr;
  for (CifAlias& a : *_nameAttribute.aliasNames) {
    if (CompareNoCase(a.dictionary, *dictionary) != 0) continue;
    if (version && CompareNoCase(a.version, *version) != 0) continue;
    return &a;
  }
  return nullptr;
}

// The value is added even when kBadDataType is returned; only a null pointer leaves the column
// unchanged.
int CifDataItem::AppendItemValue(const CifItemValue* v) {
  if (!v) return cif::kRowOutOfRange;
  _itemValues.Add(*v);
  return v->DataType() == DataType() ? 1 : cif::kBadDataType;
}

int CifDataItem::AppendItemValue(CifItemValue&& v) {
  // The type has to be compared before the move, which may leave v without it.
  int result = v.DataType() == DataType() ? 1 : cif::kBadDataType;
  _itemValues.Add(std::move(v));
  return result;
}

// A row equal to the current count is allowed and appends. Rows from that position on shift down
// by one in this column alone.
int CifDataItem::InsertItemValue(int row, const CifItemValue* v) {
  if (!v || row < 0 || row > CountValues()) return cif::kRowOutOfRange;
  _itemValues.InsertNAt(static_cast<unsigned>(row), v, 1);
  return v->DataType() == DataType() ? 1 : cif::kBadDataType;
}

// Replaces either a whole entry or one element of a structured entry. The whole entry is replaced
// when the column holds single values or when v has as many elements as the column expects; index
// is then ignored.
int CifDataItem::UpdateItemValue(int row, const CifItemValue* v, int index) {
  if (!v || row < 0 || row >= CountValues()) return cif::kRowOutOfRange;
  CifItemValue& entry = _itemValues[static_cast<unsigned>(row)];
  if (StructureNumValue() == 1 || StructureNumValue() == v->StructureNumValue())
    return static_cast<int>(entry.UpdateItemValue(v));
  ReVarCifArray<CifItemValue>* subs = entry.SubValues();
  // An entry that holds no sub-value list cannot take a sub-value.
  if (!subs) return cif::kRowOutOfRange;
  // Elements can be replaced anywhere but added only directly after the last. In a column of 4
  // elements whose entry holds 2, index 1 replaces, index 2 appends, and index 3 is refused
  // because it would leave a gap.
  if (index >= 0 && static_cast<unsigned>(index) < subs->Length())
    return static_cast<int>((*subs)[static_cast<unsigned>(index)].UpdateItemValue(v));
  if (index < 0 || static_cast<unsigned>(index) >= StructureNumValue()) return cif::kRowOutOfRange;
  if (static_cast<unsigned>(index) == subs->Length()) {
    subs->Add(*v);
    return 1;
  }
  return cif::kRowOutOfRange;
}

// Later rows of this column move up by one. A caller removing a whole row must do the same in the
// other columns, as DeleteDuplicateRows does.
int CifDataItem::DeleteItemValue(int row) {
  if (row < 0 || row >= CountValues()) return cif::kRowOutOfRange;
  _itemValues.DeleteAt(static_cast<unsigned>(row), 1);
  return 1;
}

// When the row is out of range, out is not written, so the caller has to look at the result before
// using it.
int CifDataItem::GetItemValue(int row, CifString** out, int index) {
  if (row < 0 || row >= CountValues()) return cif::kRowOutOfRange;
  return static_cast<int>(_itemValues[static_cast<unsigned>(row)].GetItemValue(out, index));
}

int CifDataItem::GetItemValue(int row, CifItemValue** out) {
  if (row < 0 || row >= CountValues()) return cif::kRowOutOfRange;
  return static_cast<int>(_itemValues[static_cast<unsigned>(row)].GetItemValue(out));
}

int CifDataItem::GetDataStatus(int row) const {
  if (row < 0 || row >= CountValues()) return cif::kRowOutOfRange;
  return static_cast<int>(_itemValues[static_cast<unsigned>(row)].Status());
}

// Turns subscripts, counted from 1, into the position of an element within an entry, counted from
// 0. There must be as many subscripts as the column has, and each must lie within the one
// dimension they share. On failure order is 0, which is also a valid position, so the result code
// decides.
int CifDataItem::GetItemValueOrder(const int* indexes, int count, int* order) const {
  *order = 0;
  if (count < 1 || count != _nameAttribute._structureIndex) return cif::kBadSubscripts;
  const int dimension = static_cast<int>(_nameAttribute._structureDimension);
  for (int k = 0; k < count; ++k)
    if (indexes[k] < 1 || indexes[k] > dimension) return cif::kBadSubscripts;
  // Entries keep their elements as the file gives them: row by row the last subscript runs
  // fastest, column by column the first.
  const bool columnwise = _nameAttribute._structureOrganization == 1;
  int position = 0;
  // For dimension 3 and subscripts 2,3 the row order gives 1*3 + 2 = 5. Columnwise the subscripts
  // are taken in reverse, which gives 2*3 + 1 = 7.
  for (int k = 0; k < count; ++k) {
    const int index = columnwise ? indexes[count - 1 - k] : indexes[k];
    position = position * dimension + (index - 1);
  }
  *order = position;
  return 0;
}

// Bisection relies on the values being sorted in strcmp order; the methods that append or insert
// here do not sort them.
int CifDataItem::GetInsertIndex(const CifString& value) const {
  return BisectInsertIndex(CountValues(), [&](int k) {
    return std::strcmp(value.Text(), _itemValues[static_cast<unsigned>(k)].Text().Text());
  });
}

int CifDataItem::GetIndex(const CifString& value) const {
  // The insertion place may lie past the end or hold a different text, so the text there has to be
  // compared before it counts as a match.
  int i = GetInsertIndex(value);
  if (i < 0 || i >= CountValues()) return -1;
  const CifString& text = _itemValues[static_cast<unsigned>(i)].Text();
  bool equal = CaseSensitive() ? Compare(text, value) == 0 : CompareNoCase(text, value) == 0;
  return equal ? i : -1;
}

// The flag before the alias and the count before each list tell the reader how much follows.
// Changing the order or adding a field here requires the same change in PermanentRead.
void CifDataItem::PermanentWrite(FILE* f) const {
  _nameAttribute.PermanentWrite(f);
  _keyword.PermanentWrite(f);
  std::fprintf(f, "%d\n", _alias ? 1 : 0);
  if (_alias) {
    _alias->alias_name.PermanentWrite(f);
    _alias->dictionary.PermanentWrite(f);
    _alias->version.PermanentWrite(f);
  }
  std::fprintf(f, "%d\n", _itemValues.Length());
  for (const CifItemValue& v : _itemValues) v.PermanentWrite(f);
  WriteLinks(f, _parents);
  WriteLinks(f, _children);
  WriteLinks(f, _dependents);
  // Related items are written separately because each has a function code after its name, which
  // WriteLinks does not write.
  std::fprintf(f, "%d\n", _relatedItems.Length());
  for (const CifRelatedItem& link : _relatedItems) {
    std::fprintf(f, "%d %d\n", link.categoryIndex, link.itemIndex);
    link.name.PermanentWrite(f);
    link.function_code.PermanentWrite(f);
  }
}

// Values and links are added to those the item already holds, while the alias is replaced. After a
// false result the item may be partly filled.
bool CifDataItem::PermanentRead(CifCacheReader& r) {
  if (!_nameAttribute.PermanentRead(r) || !_keyword.PermanentRead(r)) return false;
  long hasAlias = 0;
  if (!r.Number(hasAlias)) return false;
  _alias.reset();
  if (hasAlias) {
    _alias = std::make_unique<CifAlias>();
    if (!r.String(_alias->alias_name) || !r.String(_alias->dictionary) ||
        !r.String(_alias->version))
      return false;
  }
  unsigned n = 0;
  if (!r.Count(n, 18)) return false;
  _itemValues.Realloc(_itemValues.Length() + n, 1);
  // One object serves for all values: each is read into it and then moved into the list.
  CifItemValue v;
  for (unsigned k = 0; k < n; ++k) {
    v.DeleteElement();  // NOLINT(bugprone-use-after-move): DeleteElement resets the moved-from element
    if (!v.PermanentRead(r)) return false;
    _itemValues.Add(std::move(v));
  }
  if (!ReadLinks(r, _parents) || !ReadLinks(r, _children) || !ReadLinks(r, _dependents))
    return false;
  if (!r.Count(n, 12)) return false;
  for (unsigned k = 0; k < n; ++k) {
    CifRelatedItem link;
    // The function code comes last, matching the order in which related items are written.
    if (!ReadCacheLink(r, link) || !r.String(link.function_code)) return false;
    _relatedItems.Add(std::move(link));
  }
  return true;
}

void CifDataItem::PrintTable() const {
  std::printf("\t%s ", _keyword.Text());
  if (_alias)
    std::printf("%s %s %s\n", _alias->alias_name.Text(), _alias->dictionary.Text(),
                _alias->version.Text());
}

void CifDataItem::Print() const {
  std::printf("%s", _keyword.Text());
  if (_alias)
    std::printf("(%s %s %s\n)", _alias->alias_name.Text(), _alias->dictionary.Text(),
                _alias->version.Text());
  std::printf(":\n");
  PrintLinks("Parents: ", _parents);
  PrintLinks("\tChildren: ", _children);
  PrintLinks("\tItem Dependents: ", _dependents);
  std::printf("\tRelated Item: %u\n", _relatedItems.Length());
  for (unsigned k = 0; k < _relatedItems.Length(); ++k)
    std::printf("\t\t%u %d %d %s %s\n", k, _relatedItems[k].categoryIndex,
                _relatedItems[k].itemIndex, _relatedItems[k].name.Text(),
                _relatedItems[k].function_code.Text());
  std::printf("\tItem Values: %u\n", _itemValues.Length());
  for (unsigned k = 0; k < _itemValues.Length(); ++k) {
    std::printf("\t\t%u: ", k);
    _itemValues[k].Print();
  }
}

void CifDataItem::PrintDetails() const {
  const CifNameAttribute& a = _nameAttribute;
  std::printf("%s; %s ", _keyword.Text(), a._name.Text());
  if (_alias)
    std::printf("%s %s %s\n", _alias->alias_name.Text(), _alias->dictionary.Text(),
                _alias->version.Text());
  std::printf("\t\t   data_type = %d\n\t\t   _case = %u\n\t\t   construct_index = %d\n"
              "\t\t   structure_dimension =%u\n\t\t   structure_organization =%u\n"
              "\t\t   structure_nvalues =%u\n\t\t   structure_index =%d :\n",
              a._dataType, a._flags & 1, a._constructIndex, a._structureDimension,
              a._structureOrganization, a._structureNumValue, a._structureIndex);
  std::printf("\t\t   defaultValue =");
  // A missing default prints as 00 and a missing alias list as 000. An alias list that exists but
  // is empty prints nothing before the line break, so the two cases can be told apart.
  if (a._defaultValue)
    a._defaultValue->Print();
  else
    std::printf("00\n");
  std::printf("\t\t   aliasNames =");
  if (a.aliasNames) {
    for (const CifAlias& alias : *a.aliasNames)
      std::printf("%s %s %s\n", alias.alias_name.Text(), alias.dictionary.Text(),
                  alias.version.Text());
    std::printf("\n");
  } else {
    std::printf("000\n");
  }
  std::printf("\t\t _itemValues: %u\n", _itemValues.Length());
  for (unsigned k = 0; k < _itemValues.Length(); ++k) {
    std::printf("\t\t%u: ", k);
    _itemValues[k].PrintDetails();
    // A blank line follows every tenth value, first after index 9.
    if ((k + 1) % 10 == 0) std::printf("\n");
  }
  PrintLinks("\t\t Link Parents: ", _parents);
  std::printf("\n");
  PrintLinks("\t\t Link Children: ", _children);
  std::printf("\n");
  PrintLinks("\t\t Item Depentents: ", _dependents);
  std::printf("\n");
  // Only the number of related items appears here; Print lists them one by one.
  std::printf("\t\t Item Related: %u\n\n", _relatedItems.Length());
}

/*
 * Keeps the dictionary's item records in memory, finds them by name and moves them to and from a
 * text form. The table stays sorted because Insert places a record where the binary search of
 * GetInsertIndex points, and that search relies on the order. GetIndex tries item names first and
 * aliases second, through a sorted alias list or by a scan. Writing and reading share one field
 * order, so a change to a PermanentWrite needs the same change in its PermanentRead.
 */
#include "cif/CifNameAttribute.h"
#include "cif/CifCacheReader.h"

#include <algorithm>

#include "cif/CifBisect.h"
#include "cif/CifDictionaryIndex.h"
#include "cif/CifNameAttributes.h"

void CifNameAttribute::DeleteElement() {
  _name.Clear();
  _dataTypeCode.Clear();
  _primitiveCode.Clear();
  _flags = 1;
  _dataType = 1;
  _structureNumValue = 1;
  _structureDimension = 1;
  _structureIndex = 1;
  _structureOrganization = 0;
  _constructIndex = -1;
  aliasNames.reset();
  _defaultValue.reset();
}

// Leaves _defaultValue and aliasNames as they are; Copy adds those two.
void CifNameAttribute::CopyHeader(const CifNameAttribute& a) {
  _fileOffset = a._fileOffset;
  _name = a._name;
  _primitiveCode = a._primitiveCode;
  _dataTypeCode = a._dataTypeCode;
  _dataType = a._dataType;
  _structureNumValue = a._structureNumValue;
  _structureDimension = a._structureDimension;
  _structureIndex = a._structureIndex;
  _structureOrganization = a._structureOrganization;
  _constructIndex = a._constructIndex;
  // Goes through the setter so that just bit 0 of _flags is taken over and the other bits of this
  // record stay.
  SetCaseSensitive(a.CaseSensitive());
}

CifNameAttribute& CifNameAttribute::Copy(const CifNameAttribute& a) {
  // Without this test a self-copy would clear the alias list before the loop below reads it.
  if (&a == this) return *this;
  CopyHeader(a);
  if (a._defaultValue) {
    if (_defaultValue)
      _defaultValue->Copy(*a._defaultValue);
    else
      _defaultValue = std::make_unique<CifItemValue>(*a._defaultValue);
  } else {
    _defaultValue.reset();
  }
  if (!a.aliasNames) {
    aliasNames.reset();
  } else {
    if (!aliasNames)
      aliasNames = std::make_unique<ReVarCifArray<CifAlias>>();
    else
      aliasNames->Clear();
    for (const CifAlias& alias : *a.aliasNames) aliasNames->Add(alias);
  }
  return *this;
}

// The strings come first, then one line of ten numbers whose last two tell with 1 or 0 whether a
// default value and an alias list follow.
void CifNameAttribute::PermanentWrite(FILE* f) const {
  _name.PermanentWrite(f);
  _primitiveCode.PermanentWrite(f);
  _dataTypeCode.PermanentWrite(f);
  std::fprintf(f, "%d %d %d %d %d %d %d %ld %ld %ld\n", _flags & 1, _dataType,
               _structureNumValue, _structureDimension, _structureIndex, _structureOrganization,
               _constructIndex, static_cast<long>(_fileOffset), _defaultValue ? 1L : 0L,
               aliasNames ? 1L : 0L);
  if (_defaultValue) _defaultValue->PermanentWrite(f);
  if (aliasNames) {
    std::fprintf(f, "%d\n", aliasNames->Length());
    for (const CifAlias& alias : *aliasNames) {
      alias.alias_name.PermanentWrite(f);
      alias.dictionary.PermanentWrite(f);
      alias.version.PermanentWrite(f);
    }
  }
}

bool CifNameAttribute::PermanentRead(CifCacheReader& r) {
  if (!r.String(_name) || !r.String(_primitiveCode) || !r.String(_dataTypeCode)) return false;
  long caseFlag, type, count, dimension, index, organization, construct, offset, hasDefault,
      hasAliases;
  for (long* field : {&caseFlag, &type, &count, &dimension, &index, &organization, &construct,
                      &offset, &hasDefault, &hasAliases})
    if (!r.Number(*field)) return false;
  // The range test comes before the casts below, so no value is cut when a long becomes an int or
  // unsigned; -1 is allowed for index and construct.
  if (caseFlag < 0 || caseFlag > 1 || count < 0 || count > 65535 || dimension < 0 ||
      dimension > 65535 || organization < 0 || organization > 65535 || index < -1 ||
      index > 65535 || construct < -1 || construct > 1000000 || offset < 0 || offset > 0x7fffffff)
    return r.Fail();
  SetCaseSensitive(caseFlag == 1);
  // An unknown type does not fail the read but becomes 0: 2 stays 2, while 7 or -1 gives 0.
  _dataType = static_cast<int>(type < 0 || type > 3 ? 0 : type);
  _structureNumValue = static_cast<unsigned>(count);
  _structureDimension = static_cast<unsigned>(dimension);
  _structureIndex = static_cast<int>(index);
  _structureOrganization = static_cast<unsigned>(organization);
  _constructIndex = static_cast<int>(construct);
  _fileOffset = static_cast<int>(offset);
  _defaultValue.reset();
  aliasNames.reset();
  if (hasDefault) {
    _defaultValue = std::make_unique<CifItemValue>();
    if (!_defaultValue->PermanentRead(r)) return false;
  }
  if (hasAliases) {
    aliasNames = std::make_unique<ReVarCifArray<CifAlias>>();
    unsigned n = 0;
    if (!r.Count(n, 12)) return false;
    for (unsigned k = 0; k < n; ++k) {
      CifAlias alias;
      if (!r.String(alias.alias_name) || !r.String(alias.dictionary) || !r.String(alias.version))
        return false;
      aliasNames->Add(std::move(alias));
    }
  }
  return true;
}

// In the output 00 stands for no default value and 000 for no aliases.
void CifNameAttribute::Print() const {
  std::printf("%s\t%d\t%d\t%d\t%u\t%u\t%u\t%d\t%s\t%s", _name.Text(), _dataType, _constructIndex,
              _flags & 1, _structureNumValue, _structureOrganization, _structureDimension,
              _structureIndex, _primitiveCode.Text(), _dataTypeCode.Text());
  if (_defaultValue) {
    _defaultValue->PrintTable();
    std::printf("\n");
  } else {
    std::printf("\t00\n");
  }
  if (!aliasNames) {
    std::printf("\t000\n");
    return;
  }
  for (const CifAlias& alias : *aliasNames)
    std::printf("%s %s %s\n", alias.alias_name.Text(), alias.dictionary.Text(),
                alias.version.Text());
  std::printf("\n");
}

// The records must be in ascending order without regard to case. The result runs from 0 to the
// length, so a caller has to check it before using it as a position.
int CifNameAttributes::GetInsertIndex(const char* name) const {
  return BisectInsertIndex(static_cast<int>(records.Length()), [&](int k) {
    return CompareNoCase(name, records[static_cast<unsigned>(k)]._name.Text());
  });
}

int CifNameAttributes::GetIndex(const char* name) const {
  int i = GetInsertIndex(name);
  if (i < static_cast<int>(records.Length()) &&
      CompareNoCase(name, records[static_cast<unsigned>(i)]._name.Text()) == 0)
    return i;
  // The sorted list counts as current while the number of records matches the one it was built
  // for. Aliases changed in place do not show in that number, so such a change needs
  // BuildAliasIndex again.
  if (mAliasIndexBuilt && mAliasIndexRecords == records.Length()) {
    std::string key = CifLowerName(name);
    // The -1 sorts before every record number, so the search stops at the first pair of that
    // alias: with (b,2) and (b,5), the key b finds (b,2) and returns 2.
    auto at = std::lower_bound(mAliasIndex.begin(), mAliasIndex.end(),
                               std::make_pair(key, -1));
    return at != mAliasIndex.end() && at->first == key ? at->second : -1;
  }
  for (unsigned k = 0; k < records.Length(); ++k) {
    if (!records[k].aliasNames) continue;
    for (const CifAlias& alias : *records[k].aliasNames)
      if (CompareNoCase(name, alias.alias_name.Text()) == 0) return static_cast<int>(k);
  }
  return -1;
}

void CifNameAttributes::BuildAliasIndex() {
  mAliasIndex.clear();
  // Pairs are collected in record order, so after the stable sort equal aliases also have
  // ascending record numbers, as the pair search in GetIndex requires.
  for (unsigned k = 0; k < records.Length(); ++k) {
    if (!records[k].aliasNames) continue;
    for (const CifAlias& alias : *records[k].aliasNames)
      mAliasIndex.emplace_back(CifLowerName(alias.alias_name.View()), static_cast<int>(k));
  }
  // The first record with an alias of that name wins, as a scan in record order finds it.
  std::stable_sort(mAliasIndex.begin(), mAliasIndex.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  mAliasIndexRecords = records.Length();
  mAliasIndexBuilt = true;
}

int CifNameAttributes::Insert(const CifNameAttribute& a) {
  // Records behind the new one move up by a place, which makes the record numbers in the alias
  // list wrong.
  mAliasIndexBuilt = false;
  int at = GetInsertIndex(a._name.Text());
  records.InsertNAt(static_cast<unsigned>(at), &a, 1);
  return at;
}

void CifNameAttributes::PermanentWrite(FILE* f) const {
  std::fprintf(f, "%d\n", records.Length());
  for (const CifNameAttribute& a : records) a.PermanentWrite(f);
}

// Appends to the records already present and keeps the order of the input, without sorting; lookup
// therefore depends on the input being in table order.
bool CifNameAttributes::PermanentRead(CifCacheReader& r) {
  unsigned n = 0;
  if (!r.Count(n, 20)) return false;
  records.Realloc(records.Length() + n, 1);
  CifNameAttribute a;
  for (unsigned k = 0; k < n; ++k) {
    a.DeleteElement();  // NOLINT(bugprone-use-after-move): DeleteElement resets the moved-from element
    if (!a.PermanentRead(r)) return false;
    records.Add(std::move(a));
  }
  BuildAliasIndex();
  return true;
}

void CifNameAttributes::Print() const {
  std::printf("NAME_ATTRIBUTES: %u\n", records.Length());
  std::printf("name\t_dataType\t_constructIndex\t_case\t_structureNumValue\t"
              "_structureOrganization\t_structureDimension\t_structureIndex\t_defaultValue\t"
              "alias_name\n");
  for (const CifNameAttribute& a : records) a.Print();
  std::printf("\n");
}

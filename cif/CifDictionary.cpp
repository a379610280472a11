// The dictionary's definitions of its items: the attribute table and value-type constructs a
// DDL2 dictionary block derives from its own categories, the item relations of item_linked, the
// implicit key items of save frames, and the lookup tables the checks use.

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_set>

#include "cif/CifCodes.h"
#include "cif/CifDataBlock.h"
#include "cif/CifDictionaryIndex.h"
#include "cif/CifNames.h"
#include "platform/NumberText.h"

// The lower-cased text serves as the key of most name maps below, so filling a map and looking a
// name up in it must both go through this function; otherwise names that differ only in case would
// miss each other.
std::string CifLowerName(std::string_view text) {
  std::string out(text);
  // tolower is defined only for values of unsigned char and EOF, so a plain char that is negative
  // has to be cast first.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

namespace {

// A column of a dictionary category, with the cells that count (status 0) reachable by row.
struct TDictionaryColumn {
  // Null when the category or the column is absent. The other members accept that state, so an
  // optional column can be read without a test. The pointer leads into the block's own storage and
  // holds only while that category's items stay where they are.
  const CifDataItem* item = nullptr;
  explicit operator bool() const { return item != nullptr; }
  // A column may hold fewer entries than its category has rows, hence the test against its own
  // count. Null stands alike for no column, no such row and a cell whose status is not 0.
  const CifItemValue* Present(int row) const {
    if (!item || row < 0 || row >= item->CountValues()) return nullptr;
    const CifItemValue& v = item->_itemValues[static_cast<unsigned>(row)];
    return v.Status() == 0 ? &v : nullptr;
  }
  // The view points into the cell and must not outlive it. An absent cell reads as empty text, so
  // a caller that has to tell absent from empty asks Present instead.
  std::string_view Text(int row) const {
    const CifItemValue* v = Present(row);
    return v ? v->Text().View() : std::string_view();
  }
};

const CifCategory* DictionaryCategory(const CifDataBlock& block, const char* name) {
  int c = block.GetIndex(name);
  return c < 0 ? nullptr : &block.categories[static_cast<unsigned>(c)];
}

// Accepts the null that DictionaryCategory gives for a missing category, so the two calls chain
// without a check in between; the result then tests false.
TDictionaryColumn DictionaryColumn(const CifCategory* category, const char* keyword) {
  TDictionaryColumn column;
  if (!category) return column;
  int i = category->GetIndex(keyword);
  if (i >= 0) column.item = &category->_items[static_cast<unsigned>(i)];
  return column;
}

int DictionaryRows(const CifCategory* category) { return category ? category->CountRows() : 0; }

// Name -> first row, and name -> every row, of one column (lower-cased names).
std::unordered_map<std::string, int> FirstRowByName(const CifCategory* category,
                                                    const TDictionaryColumn& name) {
  std::unordered_map<std::string, int> rows;
  int n = DictionaryRows(category);
  // emplace leaves an existing key alone, so with the same name in rows 4 and 9 the map keeps 4.
  // Rows whose name cell does not count are left out.
  for (int r = 0; r < n; ++r)
    if (name.Present(r)) rows.emplace(CifLowerName(name.Text(r)), r);
  return rows;
}

// Returns the lowest row among those of the item and of its listed relatives, not the item's own
// row by preference: with the item at row 12 and a parent at row 5 the result is 5. Gives -1 when
// none of the names has a row; parents may be null.
int FirstRowOf(const std::unordered_map<std::string, int>& rows, const CifString& name,
               const ReVarCifArray<CifString>* parents) {
  int best = -1;
  auto consider = [&](std::string_view n) {
    auto found = rows.find(CifLowerName(n));
    if (found != rows.end() && (best < 0 || found->second < best)) best = found->second;
  };
  consider(name.View());
  if (parents)
    for (const CifString& p : *parents) consider(p.View());
  return best;
}

// Depth-first walk that appends each relation followed by that relation's own relations. The path
// holds only the chain from the start to the current name, so a loop ends while a name reached by
// two routes is listed twice: with A to B and C, and both to D, the output is B, D, C, D. The
// caller puts the lower-cased start name in the path, which also drops a link from an item to
// itself.
void WalkRelations(const CifDictionaryIndex::NameLists& next, const std::string& name,
                   std::vector<std::string>& path, std::vector<std::string>& out) {
  auto found = next.find(CifLowerName(name));
  if (found == next.end()) return;
  for (const std::string& other : found->second) {
    std::string lower = CifLowerName(other);
    bool cycle = false;
    for (const std::string& p : path) cycle = cycle || p == lower;
    if (cycle) continue;
    // The output keeps the dictionary's spelling while the path takes the lower-cased form, since
    // the cycle test above compares lower-cased names.
    out.push_back(other);
    path.push_back(lower);
    WalkRelations(next, other, path, out);
    path.pop_back();
  }
}

// Matches the bare keyword or a full name whose part after the first dot is exactly datablock_id;
// the comparison respects case.
bool IsDatablockIdName(std::string_view name) {
  if (name == "datablock_id") return true;
  size_t dot = name.find('.');
  return dot != std::string_view::npos && name.substr(dot + 1) == "datablock_id";
}

// Returns null, never an empty list, when item_linked is unusable or the item has no relation, so
// callers test the pointer alone. A datablock_id item is answered with _datablock.id without
// consulting the links.
std::unique_ptr<ReVarCifArray<CifString>> RelationList(CifDataBlock& dictionary,
                                                        const CifString& itemName,
                                                        bool ancestors) {
  CifDictionaryIndex& index = dictionary.DictionaryIndex();
  if (!index.hasLinks) return nullptr;
  auto list = std::make_unique<ReVarCifArray<CifString>>();
  if (IsDatablockIdName(itemName.View())) {
    list->Add(CifString("_datablock.id", 1));
    return list;
  }
  std::vector<std::string> path{CifLowerName(itemName.View())}, out;
  WalkRelations(ancestors ? index.parentsOf : index.childrenOf, std::string(itemName.View()), path,
                out);
  if (out.empty()) return nullptr;
  for (const std::string& name : out) list->Add(CifString(name.c_str(), 1));
  return list;
}

}  // namespace

// Each table is filled only if its category and the columns it needs exist; a missing one leaves
// its map empty and its flag, where it has one, false. The maps are appended to, so this expects a
// freshly made index, as DictionaryIndex provides.
void CifDictionaryIndex::Build(const CifDataBlock& dictionary) {
  const CifCategory* linked = DictionaryCategory(dictionary, "item_linked");
  TDictionaryColumn parent = DictionaryColumn(linked, "parent_name");
  TDictionaryColumn child = DictionaryColumn(linked, "child_name");
  // Needs the category and both columns but no rows, unlike the enumeration and range flags below,
  // which also ask for at least one row.
  hasLinks = linked && parent && child;
  if (hasLinks) {
    int n = DictionaryRows(linked);
    for (int r = 0; r < n; ++r) {
      if (!parent.Present(r) || !child.Present(r)) continue;
      std::string p(parent.Text(r)), c(child.Text(r));
      // One row feeds both directions. The keys are lower-cased and the stored names keep their
      // spelling; parentsOfExact is the exception, with its key taken as written.
      parentsOf[CifLowerName(c)].push_back(p);
      childrenOf[CifLowerName(p)].push_back(c);
      parentsOfExact[c].push_back(p);
    }
  }
  const CifCategory* enumeration = DictionaryCategory(dictionary, "item_enumeration");
  TDictionaryColumn enumName = DictionaryColumn(enumeration, "name");
  TDictionaryColumn enumValue = DictionaryColumn(enumeration, "value");
  hasEnumerations = enumeration && enumName && enumValue && DictionaryRows(enumeration) > 0;
  if (hasEnumerations) {
    int n = DictionaryRows(enumeration);
    for (int r = 0; r < n; ++r) {
      if (!enumName.Present(r)) continue;
      // The entry is created before the value is looked at, so an item named in a row without a
      // value still appears in the map, with an empty list. The blanks are removed from a copy,
      // which leaves the dictionary's cell as it was.
      std::vector<std::string>& values = enumerations[CifLowerName(enumName.Text(r))];
      if (const CifItemValue* v = enumValue.Present(r)) {
        CifString text = v->Text();
        text.RemoveBlanks();
        values.emplace_back(text.View());
      }
    }
  }
  const CifCategory* range = DictionaryCategory(dictionary, "item_range");
  TDictionaryColumn rangeName = DictionaryColumn(range, "name");
  TDictionaryColumn rangeMax = DictionaryColumn(range, "maximum");
  TDictionaryColumn rangeMin = DictionaryColumn(range, "minimum");
  hasRanges = range && rangeName && rangeMax && rangeMin && DictionaryRows(range) > 0;
  if (hasRanges) {
    int n = DictionaryRows(range);
    for (int r = 0; r < n; ++r) {
      if (!rangeName.Present(r)) continue;
      // A bound whose cell does not count sets no flag, so the flags and not the numbers tell
      // whether a side is limited. An item with several rows collects several ranges under one
      // name.
      CifItemRange bounds;
      if (rangeMax.Present(r)) {
        bounds.hasMaximum = true;
        bounds.maximum = platform::ReadDouble(std::string(rangeMax.Text(r)).c_str(), nullptr);
      }
      if (rangeMin.Present(r)) {
        bounds.hasMinimum = true;
        bounds.minimum = platform::ReadDouble(std::string(rangeMin.Text(r)).c_str(), nullptr);
      }
      ranges[CifLowerName(rangeName.Text(r))].push_back(bounds);
    }
  }
  const CifCategory* dependent = DictionaryCategory(dictionary, "item_dependent");
  TDictionaryColumn dependentName = DictionaryColumn(dependent, "name");
  TDictionaryColumn dependentOf = DictionaryColumn(dependent, "dependent_name");
  if (dependent && dependentName && dependentOf)
    for (int r = 0, n = DictionaryRows(dependent); r < n; ++r)
      if (dependentName.Present(r))
        dependentsOf[std::string(dependentName.Text(r))].emplace_back(dependentOf.Text(r));
  const CifCategory* related = DictionaryCategory(dictionary, "item_related");
  TDictionaryColumn relatedName = DictionaryColumn(related, "name");
  TDictionaryColumn relatedTo = DictionaryColumn(related, "related_name");
  TDictionaryColumn relatedCode = DictionaryColumn(related, "function_code");
  if (related && relatedName && relatedTo && relatedCode)
    for (int r = 0, n = DictionaryRows(related); r < n; ++r)
      if (relatedName.Present(r) && relatedTo.Present(r)) {
        // The function code is read straight from the column rather than through Present, so its
        // text is kept whatever the cell's status; a column that is too short gives an empty code.
        const CifItemValue* code = relatedCode.item && r < relatedCode.item->CountValues()
                                       ? &relatedCode.item->_itemValues[static_cast<unsigned>(r)]
                                       : nullptr;
        relatedOf[CifLowerName(relatedName.Text(r))].emplace_back(
            std::string(relatedTo.Text(r)), code ? std::string(code->Text().View()) : std::string());
      }
  // One slot per entry of the block's constructs as they stand now, each marked as not yet tried.
  // BuildItemTypeListConstruct therefore has to run before the first call that creates the index.
  constructs.resize(dictionary.constructs.Length());
  constructTried.assign(dictionary.constructs.Length(), 0);
}

// Built on first use and then kept. The tables reflect the dictionary's categories at that moment,
// so the categories must be loaded before anything asks for a relation, including
// BuildNameAttributes, which does so through GetParentsName.
CifDictionaryIndex& CifDataBlock::DictionaryIndex() {
  if (!mDictionaryIndex) {
    mDictionaryIndex = std::make_shared<CifDictionaryIndex>();
    mDictionaryIndex->Build(*this);
  }
  return *mDictionaryIndex;
}

// Unlike GetParentsName, this gives lower-cased names and an empty list instead of null. Each
// answer is cached under the lower-cased name, empty ones included, so the links are walked once
// per item. The reference leads into the index and lasts no longer than it.
const std::vector<std::string>& CifDataBlock::AncestorsOf(std::string_view itemName) {
  CifDictionaryIndex& index = DictionaryIndex();
  std::string key = CifLowerName(itemName);
  auto found = index.ancestors.find(key);
  if (found != index.ancestors.end()) return found->second;
  std::vector<std::string> list;
  if (index.hasLinks) {
    if (IsDatablockIdName(itemName)) {
      list.emplace_back("_datablock.id");
    } else {
      std::vector<std::string> path{key}, out;
      WalkRelations(index.parentsOf, key, path, out);
      for (const std::string& name : out) list.push_back(CifLowerName(name));
    }
  }
  return index.ancestors.emplace(key, std::move(list)).first->second;
}

std::unique_ptr<ReVarCifArray<CifString>> CifDataBlock::GetParentsName(const CifString& itemName) {
  return RelationList(*this, itemName, true);
}

std::unique_ptr<ReVarCifArray<CifString>> CifDataBlock::GetChildrenName(
    const CifString& itemName) {
  return RelationList(*this, itemName, false);
}

// Entries are appended to constructs, so row numbers match indexes only if the list is empty on
// entry. TItemTypes stores the same row number as an item's construct index, which is why no row
// may be skipped here.
void CifDataBlock::BuildItemTypeListConstruct() {
  if (verbose) {
    std::printf("Building item type list construct \n");
    std::fflush(stdout);
  }
  const CifCategory* list = DictionaryCategory(*this, "item_type_list");
  TDictionaryColumn construct = DictionaryColumn(list, "construct");
  if (!list || !construct || DictionaryRows(list) == 0) return;
  int n = DictionaryRows(list);
  // One entry per row, so that a type's row number indexes its expression; a row without a
  // construct gets an empty one, which the checks treat as unknown.
  for (int r = 0; r < n; ++r) {
    std::string text(construct.Text(r));
    std::string out;
    for (size_t k = 0; k < text.size(); ++k) {
      char c = text[k];
      // A backslash at the very end has nothing to escape and is copied as it is.
      if (c != '\\' || k + 1 >= text.size()) {
        out += c;
        continue;
      }
      char e = text[k + 1];
      if (e == 'n') {
        out += '\n';
        ++k;
      } else if (e == 't') {
        out += '\t';
        ++k;
      } else if (std::isdigit(static_cast<unsigned char>(e))) {
        // Takes the whole run of digits as one octal code: for a backslash followed by 101 the
        // code is 65, the letter A. k is left on the last digit because the loop's own increment
        // then moves past it.
        size_t end = k + 1;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
        long code = std::strtol(text.substr(k + 1, end - k - 1).c_str(), nullptr, 8);
        out += static_cast<char>(code & 0xFF);
        k = end - 1;
      } else {
        // Any other escape belongs to the expression itself, so only the backslash is written here
        // and the next pass handles the character after it; a backslash and a dot come out
        // unchanged.
        out += c;
      }
    }
    constructs.Add(CifString(out.c_str(), 1));
  }
}

namespace {

// item_type and item_type_list: an item's data type, its type code, its primitive code and its
// value construct.
struct TItemTypes {
  // Both maps are made once, so that Fill costs a few lookups per item instead of a scan of the
  // tables. They stay empty if a needed column is missing.
  explicit TItemTypes(const CifDataBlock& block)
      : type(DictionaryCategory(block, "item_type")),
        typeName(DictionaryColumn(type, "name")),
        typeCode(DictionaryColumn(type, "code")),
        typeList(DictionaryCategory(block, "item_type_list")),
        listCode(DictionaryColumn(typeList, "code")),
        listPrimitive(DictionaryColumn(typeList, "primitive_code")) {
    if (type && typeName && typeCode) typeRows = FirstRowByName(type, typeName);
    if (typeList && listCode && listPrimitive) {
      int n = DictionaryRows(typeList);
      for (int r = 0; r < n; ++r)
        if (listCode.Present(r) && listPrimitive.Present(r))
          codeRows.emplace(CifLowerName(listCode.Text(r)), r);
    }
  }

  void Fill(CifDataBlock& block, CifNameAttribute& record, const CifString& itemName,
            const ReVarCifArray<CifString>* parents) const {
    if (typeRows.empty() && !(type && typeName && typeCode)) return;
    // The row may belong to an ancestor, so an item without a row of its own in item_type takes
    // its type from the item it is linked to.
    int r = FirstRowOf(typeRows, itemName, parents);
    if (r < 0) return;
    std::string code;
    if (typeCode.Present(r)) {
      code = typeCode.Text(r);
      record._dataTypeCode.Assign(code);
      std::string lower = CifLowerName(code);
      // 2 stands for whole numbers, 3 for reals and 1 for everything else. The code is lower-cased
      // first, so Float gives 3, while a code outside the two lists gives 1.
      record._dataType = lower == "int" || lower == "integer" ? 2
                         : lower == "real" || lower == "float" || lower == "double" ? 3
                                                                                     : 1;
    } else {
      record._dataType = 1;
    }
    if (!(typeList && listCode && listPrimitive)) return;
    if (typeCode.Present(r)) {
      auto found = codeRows.find(CifLowerName(code));
      if (found != codeRows.end()) {
        int s = found->second;
        // The row number in item_type_list doubles as the index into the block's constructs.
        // Values ignore case only when the primitive code is uchar, itself compared without regard
        // to case.
        record._constructIndex = s;
        record._primitiveCode.Assign(listPrimitive.Text(s));
        record.SetCaseSensitive(!EqualNoCase(listPrimitive.Text(s), "uchar"));
      }
    }
    // Still -1 here means that no row of item_type_list matched the code, or that the item_type
    // row had no code, in which case the message shows an empty value. A dictionary lacking either
    // table returned earlier and reports nothing.
    if (record._constructIndex == -1)
      block.ErrorMessage(1, -1, "Value '" + code + "' of item_type.code for item '" +
                                    std::string(itemName.View()) + "' is not recognized");
  }

  // Members are initialised in the order of their declaration, and the columns are looked up
  // through the category pointers, so each category has to be declared before its columns.
  const CifCategory* type;
  TDictionaryColumn typeName, typeCode;
  const CifCategory* typeList;
  TDictionaryColumn listCode, listPrimitive;
  std::unordered_map<std::string, int> typeRows, codeRows;
};

// item_structure and item_structure_list: how an item's values are organised.
struct TItemStructures {
  explicit TItemStructures(const CifDataBlock& block)
      : structure(DictionaryCategory(block, "item_structure")),
        structureName(DictionaryColumn(structure, "name")),
        structureOrganization(DictionaryColumn(structure, "organization")),
        structureCode(DictionaryColumn(structure, "code")),
        structureList(DictionaryCategory(block, "item_structure_list")),
        listStructureCode(DictionaryColumn(structureList, "code")),
        listDimension(DictionaryColumn(structureList, "dimension")),
        listIndex(DictionaryColumn(structureList, "index")) {
    if (structure && structureName && structureOrganization && structureCode)
      structureRows = FirstRowByName(structure, structureName);
    if (structureList && listStructureCode && listDimension && listIndex)
      structureCodeRows = FirstRowByName(structureList, listStructureCode);
  }

  void Fill(CifNameAttribute& record, const CifString& itemName,
            const ReVarCifArray<CifString>* parents) const {
    if (!(structure && structureName && structureOrganization && structureCode)) return;
    int r = FirstRowOf(structureRows, itemName, parents);
    if (r < 0) return;
    if (structureOrganization.Present(r))
      record._structureOrganization = EqualNoCase(structureOrganization.Text(r), "columnwise");
    // Only the category pointer is tested. If one of its columns is missing, the constructor left
    // structureCodeRows empty and the lookup below finds nothing.
    if (!structureCode.Present(r) || !structureList) return;
    auto found = structureCodeRows.find(CifLowerName(structureCode.Text(r)));
    if (found == structureCodeRows.end()) return;
    int s = found->second;
    if (listDimension.Present(s)) {
      // Text that is not a number reads as 0, which the clamp turns into a dimension of 1. The
      // limits keep the dimension within 1 to 65535 and the index within 0 to 16.
      long d = std::atol(std::string(listDimension.Text(s)).c_str());
      record._structureDimension = d < 1 ? 1u : d > 65535 ? 65535u : static_cast<unsigned>(d);
    }
    if (listIndex.Present(s)) {
      long i = std::atol(std::string(listIndex.Text(s)).c_str());
      record._structureIndex = i < 0 ? 0 : i > 16 ? 16 : static_cast<int>(i);
    }
    // The number of values is the dimension raised to the index: 3 and 2 give 9, and an index of 0
    // gives 1. It is worked out in double because 65535 to the 16th still fits there, and is
    // capped before the conversion: 300 and 2 give 90000, stored as 65535.
    double count = record._structureIndex <= 0
                       ? 1.0
                       : std::pow(static_cast<double>(record._structureDimension),
                                  record._structureIndex);
    record._structureNumValue = count > 65535.0 ? 65535u : static_cast<unsigned>(count);
  }

  // As in TItemTypes, each category pointer must stay ahead of the columns that are looked up
  // through it.
  const CifCategory* structure;
  TDictionaryColumn structureName, structureOrganization, structureCode;
  const CifCategory* structureList;
  TDictionaryColumn listStructureCode, listDimension, listIndex;
  std::unordered_map<std::string, int> structureRows, structureCodeRows;
};

// item_default and item_aliases: an item's default value and its names in other dictionaries.
struct TItemDefaultsAndAliases {
  explicit TItemDefaultsAndAliases(const CifDataBlock& block)
      : defaults(DictionaryCategory(block, "item_default")),
        defaultName(DictionaryColumn(defaults, "name")),
        defaultValue(DictionaryColumn(defaults, "value")),
        aliases(DictionaryCategory(block, "item_aliases")),
        aliasItem(DictionaryColumn(aliases, "name")),
        aliasName(DictionaryColumn(aliases, "alias_name")),
        aliasDictionary(DictionaryColumn(aliases, "dictionary")),
        aliasVersion(DictionaryColumn(aliases, "version")) {
    if (defaults && defaultName && defaultValue) defaultRows = FirstRowByName(defaults, defaultName);
    // The dictionary and version columns are optional; without them FillAliases stores empty text
    // for those two. An item may have several aliases, so every row is kept, in table order.
    if (aliases && aliasItem && aliasName) {
      int n = DictionaryRows(aliases);
      for (int r = 0; r < n; ++r)
        if (aliasItem.Present(r) && aliasName.Present(r))
          aliasRows[CifLowerName(aliasItem.Text(r))].push_back(r);
    }
  }

  // Looks up the item's own name only, with no fallback to its parents as for types and
  // structures. The record receives its own copy of the value and does not depend on the table's
  // cell.
  void FillDefault(CifNameAttribute& record, const CifString& itemName) const {
    auto found = defaultRows.find(CifLowerName(itemName.View()));
    if (found == defaultRows.end()) return;
    if (const CifItemValue* v = defaultValue.Present(found->second))
      record._defaultValue = std::make_unique<CifItemValue>(*v);
  }

  void FillAliases(CifNameAttribute& record, const CifString& itemName) const {
    auto found = aliasRows.find(CifLowerName(itemName.View()));
    if (found == aliasRows.end()) return;
    for (int r : found->second) {
      CifAlias alias;
      alias.alias_name.Assign(aliasName.Text(r));
      alias.dictionary.Assign(aliasDictionary.Text(r));
      alias.version.Assign(aliasVersion.Text(r));
      // The list is created with the first alias, so a null aliasNames is the sign of an item
      // without any; GetItemInfo tests for it before looping.
      if (!record.aliasNames) record.aliasNames = std::make_unique<ReVarCifArray<CifAlias>>();
      record.aliasNames->Add(std::move(alias));
    }
  }

  const CifCategory* defaults;
  TDictionaryColumn defaultName, defaultValue;
  const CifCategory* aliases;
  TDictionaryColumn aliasItem, aliasName, aliasDictionary, aliasVersion;
  std::unordered_map<std::string, int> defaultRows;
  std::unordered_map<std::string, std::vector<int>> aliasRows;
};

}  // namespace

// Rebuilds the attribute table with one record per distinct name, ignoring case. Each item row
// yields a record for its item, followed by records for all its descendants not met before, which
// start from that item's header. Without an item category or its name column the existing table is
// left untouched.
void CifDataBlock::BuildNameAttributes() {
  if (verbose) {
    std::printf("Building item name attributes \n");
    std::fflush(stdout);
  }
  const CifCategory* item = DictionaryCategory(*this, "item");
  TDictionaryColumn name = DictionaryColumn(item, "name");
  TDictionaryColumn offset = DictionaryColumn(item, "file_offset");
  if (!item || !name) return;
  nameAttributes.records.Clear();
  const TItemTypes types(*this);
  const TItemStructures structures(*this);
  const TItemDefaultsAndAliases defaultsAndAliases(*this);

  // Records are gathered by lower-cased name and sorted once at the end.
  std::unordered_map<std::string, size_t> seen;
  std::vector<CifNameAttribute> records;
  int rows = DictionaryRows(item);
  for (int r = 0; r < rows; ++r) {
    const CifItemValue* cell = name.Present(r);
    if (!cell) continue;
    std::string lower = CifLowerName(cell->Text().View());
    // The first record made for a name wins. An item already entered as the child of an earlier
    // row is skipped here, so the order of rows decides whether its header comes from its parent
    // or from its own lookups.
    if (seen.count(lower)) continue;
    CifNameAttribute record;
    record._name.Assign(lower);
    if (const CifItemValue* o = offset.Present(r)) record._fileOffset = static_cast<int>(o->IntegerValue());
    CifString itemName = cell->Text();
    auto parents = GetParentsName(itemName);
    types.Fill(*this, record, itemName, parents.get());
    structures.Fill(record, itemName, parents.get());
    defaultsAndAliases.FillDefault(record, itemName);
    defaultsAndAliases.FillAliases(record, itemName);
    seen.emplace(lower, records.size());
    records.push_back(std::move(record));
    auto children = GetChildrenName(itemName);
    if (!children) continue;
    for (const CifString& c : *children) {
      std::string childLower = CifLowerName(c.View());
      if (seen.count(childLower)) continue;
      CifNameAttribute child;
      // The parent is fetched by position on every pass, because push_back may move the records
      // and would leave a held reference dangling.
      child.CopyHeader(records[seen[lower]]);
      child._name = c;
      defaultsAndAliases.FillAliases(child, c);
      defaultsAndAliases.FillDefault(child, c);
      seen.emplace(childLower, records.size());
      records.push_back(std::move(child));
    }
  }
  std::vector<size_t> order(records.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = k;
  // Positions are sorted instead of the records, so that each record is moved only once, into its
  // final place. The comparison ignores case because a child's name keeps the dictionary's
  // spelling while an item's own is lower-cased.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return CompareNoCase(records[a]._name, records[b]._name) < 0;
  });
  for (size_t k : order) nameAttributes.records.Add(std::move(records[k]));
  nameAttributes.BuildAliasIndex();
}

// Returns 1 only for an item found in the attribute table. The few keywords recognised below get a
// type and still return 0, so 0 does not mean that the item was left unchanged. Any other unknown
// item returns early with its attributes and cells as they were.
int CifDataBlock::GetItemInfo(CifDataItem* item) const {
  if (!item) return 0;
  int i = nameAttributes.records.Empty() ? -1 : nameAttributes.GetIndex(item->Name().Text());
  if (i >= 0) {
    // Copying the record would replace the item's name with the dictionary's spelling, so the name
    // is set aside and put back.
    CifString name = item->_nameAttribute._name;
    item->_nameAttribute.Copy(nameAttributes.records[static_cast<unsigned>(i)]);
    item->_nameAttribute._name = name;
    if (item->_alias && !item->_alias->alias_name.Empty() && item->_nameAttribute.aliasNames)
      for (const CifAlias& a : *item->_nameAttribute.aliasNames)
        if (CompareNoCase(a.alias_name, item->_alias->alias_name) == 0) {
          // The item knows only the alias it stood under; the dictionary's matching entry supplies
          // which dictionary and version that alias belongs to.
          item->_alias->dictionary = a.dictionary;
          item->_alias->version = a.version;
          break;
        }
  } else {
    std::string_view keyword = item->_keyword.View();
    const char* code = nullptr;
    if (keyword == "file_offset") {
      // The column has no definition of its own, so it borrows the value construct of the first
      // whole-number item in the table. The type is set even if there is no such item.
      for (const CifNameAttribute& record : nameAttributes.records)
        if (record._dataType == 2) {
          item->_nameAttribute._constructIndex = record._constructIndex;
          break;
        }
      item->_nameAttribute._dataType = 2;
    } else if (keyword == "datablock_id") {
      code = "code";
    } else if (keyword == "temp.category_id") {
      code = "idname";
    } else if (keyword == "temp.name") {
      code = "name";
    } else {
      return 0;
    }
    if (code) {
      item->_nameAttribute.SetCaseSensitive(false);
      item->_nameAttribute._dataType = 1;
      const CifCategory* list = DictionaryCategory(*this, "item_type_list");
      TDictionaryColumn listCode = DictionaryColumn(list, "code");
      int n = DictionaryRows(list);
      // The construct index is the row of the first matching code, compared exactly, case
      // included. With no match the index keeps its earlier value.
      for (int r = 0; listCode && r < n; ++r)
        if (listCode.Text(r) == code) {
          item->_nameAttribute._constructIndex = r;
          break;
        }
    }
  }
  // Each cell carries its own type and case flag, so cells already read have to be brought in line
  // with the attributes just set on the item.
  for (CifItemValue& v : item->_itemValues) {
    v.SetDataType(item->DataType());
    v.SetCaseSensitive(item->CaseSensitive());
  }
  return i >= 0 ? 1 : 0;
}

// Finds the real keyword behind a hidden column by looking for the category's item that is linked
// to _category.id or _item.name. The two parent categories themselves are answered first, since
// they are not children of their own item. On failure the result is untouched and the code tells a
// missing category, a missing column or argument, and no matching row apart.
int CifDataBlock::GetIdOrItemKeyword(const CifString& categoryName, const char* hiddenKeyword,
                                     CifString* result) {
  if (!hiddenKeyword || !result) return cif::kNoItem;
  std::string_view hidden(hiddenKeyword);
  if (categoryName.View() == "category" && hidden == "temp.category_id") {
    result->Assign("id");
    return 0;
  }
  if (categoryName.View() == "item" && hidden == "temp.name") {
    result->Assign("name");
    return 0;
  }
  const CifCategory* linked = DictionaryCategory(*this, "item_linked");
  if (!linked) return cif::kNoCategory;
  TDictionaryColumn parent = DictionaryColumn(linked, "parent_name");
  TDictionaryColumn child = DictionaryColumn(linked, "child_name");
  if (!parent || !child) return cif::kNoItem;
  const char* wanted = hidden == "temp.category_id" ? "_category.id"
                       : hidden == "temp.name"      ? "_item.name"
                                                    : nullptr;
  int n = DictionaryRows(linked);
  for (int r = 0; r < n; ++r) {
    if (!child.Present(r)) continue;
    std::string_view c = child.Text(r);
    if (c.empty()) continue;  // an empty child name names no category
    size_t dot = c.find('.');
    // Takes the part between the leading underscore and the dot: _item.category_id has its dot at
    // 5, so four characters from position 1 give item, and the keyword is category_id. A name
    // without a dot yields no keyword and is passed over below.
    std::string_view category = dot == std::string_view::npos ? c.substr(1)
                                : dot == 0                    ? std::string_view()
                                                              : c.substr(1, dot - 1);
    if (!EqualNoCase(category, categoryName.View())) continue;
    if (!parent.Present(r) || !wanted || !EqualNoCase(parent.Text(r), wanted)) continue;
    if (dot == std::string_view::npos) continue;
    result->Assign(c.substr(dot + 1));
    return 0;
  }
  return cif::kRowOutOfRange;
}

// On success the result points at the dictionary's own cell, which the caller does not own;
// writing through it would change the dictionary. A matching row whose code does not count does
// not end the search, and a failure leaves the result as it was.
int CifDataBlock::GetMandatoryCode(const CifString& itemName, CifItemValue** result) {
  const CifCategory* item = DictionaryCategory(*this, "item");
  TDictionaryColumn name = DictionaryColumn(item, "name");
  TDictionaryColumn code = DictionaryColumn(item, "mandatory_code");
  if (!item || !name || !code || !result) return cif::kRowOutOfRange;
  int n = DictionaryRows(item);
  for (int r = 0; r < n; ++r) {
    if (!name.Present(r) || !EqualNoCase(name.Text(r), itemName.View())) continue;
    if (const CifItemValue* v = code.Present(r)) {
      *result = const_cast<CifItemValue*>(v);
      return 0;
    }
  }
  return cif::kRowOutOfRange;
}

// Null comes back only for a null name, or for the datablock category when category_key lists
// nothing for it. Any other category gets at least datablock_id, added last.
std::unique_ptr<ReVarCifArray<CifString>> CifDataBlock::BuildCategoryKeys(const char* name) {
  if (!name) return nullptr;
  std::unique_ptr<ReVarCifArray<CifString>> keys;
  const CifCategory* key = DictionaryCategory(*this, "category_key");
  TDictionaryColumn id = DictionaryColumn(key, "id");
  TDictionaryColumn keyName = DictionaryColumn(key, "name");
  std::string_view category(name);
  if (key && id && keyName) {
    int n = DictionaryRows(key);
    for (int r = 0; r < n; ++r) {
      if (!id.Present(r) || !EqualNoCase(id.Text(r), category) || !keyName.Present(r)) continue;
      std::string_view full = keyName.Text(r);
      // The keyword is cut out by length, past the underscore, the category and the dot: for
      // item_linked, 11 + 2 = 13 characters go, and _item_linked.child_name leaves child_name. A
      // name too short to leave a keyword is skipped, which also keeps substr within the text.
      if (full.size() <= category.size() + 2) continue;
      if (!keys) keys = std::make_unique<ReVarCifArray<CifString>>();
      keys->Add(CifString(std::string(full.substr(category.size() + 2)).c_str(), 1));
    }
  }
  if (!EqualNoCase(category, "datablock")) {
    if (!keys) keys = std::make_unique<ReVarCifArray<CifString>>();
    keys->Add(CifString("datablock_id", 1));
  }
  return keys;
}

// Order matters: keys are set first, as the folding of rows goes by them, then each remaining item
// takes its attributes from the dictionary, and the checks come last. Without a dictionary nothing
// is done, not even the folding.
void CifDataBlock::GetDDLItemInfo(CifDataBlock* dictionary, int validate) {
  if (!dictionary) return;
  // Rows fold by the keys the dictionary names for a category; the block-name key alone tells
  // no rows apart, and a category without named keys (any category of a file read on its own)
  // keeps all its rows.
  for (CifCategory& category : categories) {
    auto keys = dictionary->BuildCategoryKeys(category._name.Text());
    bool named = false;
    if (keys)
      for (const CifString& key : *keys) named = named || key.View() != "datablock_id";
    // The list is taken whole, datablock_id included, once it names at least one other key;
    // otherwise the category's present keys stay.
    if (named) category._keys = *keys;
  }
  DeleteDuplicateRows();
  for (CifCategory& category : categories)
    for (CifDataItem& item : category._items) dictionary->GetItemInfo(&item);
  if (!validate) return;
  // Runs as a separate pass, so that no column is checked before all columns of the block have
  // been given their attributes.
  for (unsigned c = 0; c < categories.Length(); ++c) {
    for (unsigned i = 0; i < categories[c]._items.Length(); ++i)
      VerifyColumn(dictionary, static_cast<int>(c), static_cast<int>(i), -1);
  }
}

// Checks of a block's values against its dictionary: value types by regular expression,
// enumerations, ranges and parent items, the defaults that replace null values, the relations
// between the block's items, and the settling of a dictionary's temporary key columns.

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <unordered_set>

#include "cif/CifCodes.h"
#include "cif/CifDataBlock.h"
#include "cif/CifDictionaryIndex.h"
#include "platform/NumberText.h"

namespace {

// The guard in front of ItemOf, which tests nothing itself. The category is settled before it
// serves as a subscript, and -1, the index of an unresolved link, fails here.
bool ValidIndexes(const CifDataBlock& block, int category, int item) {
  if (category < 0 || category >= block.CountCategories()) return false;
  return item >= 0 && item < block.categories[static_cast<unsigned>(category)].CountItems();
}

CifDataItem& ItemOf(CifDataBlock& block, int category, int item) {
  return block.categories[static_cast<unsigned>(category)]._items[static_cast<unsigned>(item)];
}

// Marks a value that failed a check: the status stored, its text and parsed form kept.
void MarkFailed(CifItemValue* value, unsigned status) { value->SetStatusMark(status); }

// The values of one item as ItemValueExist compares them: integers and reals by number,
// characters by text (lower-cased for an item that ignores case).
std::string ComparableValueKey(const CifItemValue& v, const CifDataItem& item) {
  // The leading letter keeps the kinds apart: the integer 1 gives "i1" and the text 1 gives "c1".
  // It also makes the key of an empty text non-empty, which leaves the empty string free to mean
  // that there is no key.
  if (item.DataType() == 2) return "i" + std::to_string(v.IntegerValue());
  if (item.DataType() == 3) {
    double x = v.RealValue();
    if (x != x) return std::string();  // a NaN equals nothing
    if (x == 0) x = 0;                 // -0 equals 0
    // The key is the letter followed by the raw bytes of the double. It is built with an explicit
    // length because those bytes may include zeros, at which a C string would end.
    char bytes[sizeof x + 1] = {'r'};
    std::memcpy(bytes + 1, &x, sizeof x);
    return std::string(bytes, sizeof bytes);
  }
  std::string text = "c" + std::string(v.Text().View());
  return item.CaseSensitive() ? text : CifLowerName(text);
}

// The set of values of the item at (category, item), for many lookups in one pass.
struct TParentValues {
  std::unordered_set<std::string> keys;
};

// Gathers a parent column at the first request and answers later ones from the cache, so a pass
// walks each parent column once and then does a hash lookup for each value. The returned reference
// stays good while other columns are added, since std::map does not move its elements. The set is
// a snapshot: marks put on values after the gathering do not change it.
TParentValues& ParentValuesOf(CifDataBlock& block,
                              std::map<std::pair<int, int>, TParentValues>& cache, int category,
                              int item) {
  auto found = cache.find({category, item});
  if (found != cache.end()) return found->second;
  TParentValues& values = cache[{category, item}];
  CifDataItem& column = ItemOf(block, category, item);
  for (const CifItemValue& v : column._itemValues) {
    if (v.Status() == 1 || v.Status() == 2 || v.Status() >= static_cast<unsigned>(cif::kNoValue))
      continue;
    std::string key = ComparableValueKey(v, column);
    // Leaving out the empty key is what makes a NaN match nothing: the lookup of another NaN asks
    // for the empty key and does not find it.
    if (!key.empty()) values.keys.insert(std::move(key));
  }
  return values;
}

}  // namespace

// The entry for a single value: it works out the column's checks anew and hands over to the
// overload that takes them. The tests in front return before that work for null values and for
// values that are not to be checked yet. For many values of one column, VerifyColumn does the work
// once.
int CifDataBlock::VerifyItemValue(CifDataBlock* dictionary, CifItemValue* value, int category,
                                  int item, int line) {
  if (!value || !dictionary) return 1;
  if (value->Status() == 1 || value->Status() == 2) return 1;
  if (dictionary == this && line != -1) return 1;
  if (!ValidIndexes(*this, category, item)) return category < 0 || category >= CountCategories()
                                                      ? cif::kNoCategory
                                                      : cif::kNoItem;
  CifColumnCheck check = ColumnCheck(dictionary, category, item);
  return VerifyItemValue(dictionary, check, value, category, item, line);
}

// The results of the single checks are dropped here; a failure stays visible through the value's
// status mark and the messages.
void CifDataBlock::VerifyColumn(CifDataBlock* dictionary, int category, int item, int line) {
  if (!dictionary || (dictionary == this && line != -1)) return;
  if (!ValidIndexes(*this, category, item)) return;
  CifColumnCheck check = ColumnCheck(dictionary, category, item);
  for (CifItemValue& value : ItemOf(*this, category, item)._itemValues)
    VerifyItemValue(dictionary, check, &value, category, item, line);
}

// Collects what the checks of one column need, so that no dictionary lookup is repeated for each
// value. The result only borrows: its compiled expression, enumerations and ranges point into the
// dictionary's index, so it must not be used once that index has been changed or destroyed.
CifColumnCheck CifDataBlock::ColumnCheck(CifDataBlock* dictionary, int category, int item) {
  CifColumnCheck check;
  if (!dictionary || !ValidIndexes(*this, category, item)) return check;
  CifDataItem& column = ItemOf(*this, category, item);
  CifDictionaryIndex& index = dictionary->DictionaryIndex();
  int k = column._nameAttribute._constructIndex;
  // A type is known when its index lies inside the dictionary's table and the expression there is
  // not empty; an index of -1 fails the first test. The subscripts with k below rely on this.
  check.typeKnown = k >= 0 && k < static_cast<int>(dictionary->constructs.Length()) &&
                    !dictionary->constructs[static_cast<unsigned>(k)].Empty();
  if (check.typeKnown) {
    // The two lists of the index run parallel to the dictionary's constructs and are stretched
    // when that table has grown; entries already compiled survive the resize.
    if (index.constructs.size() < dictionary->constructs.Length()) {
      index.constructs.resize(dictionary->constructs.Length());
      index.constructTried.resize(dictionary->constructs.Length(), 0);
    }
    if (!index.constructTried[static_cast<size_t>(k)]) {
      // Set before compiling, so that an expression that fails is not compiled again for the next
      // column. Its entry then stays null, which ItemValueConstructCheck reports.
      index.constructTried[static_cast<size_t>(k)] = 1;
      auto compiled = std::make_unique<CifCompiledConstruct>();
      if (regcomp(&compiled->expression, dictionary->constructs[static_cast<unsigned>(k)].Text(),
                  REG_EXTENDED) == 0) {
        compiled->compiled = true;
        // The result of Build can be ignored: when it refuses the expression, the automaton
        // accepts nothing and regexec decides instead.
        compiled->automaton.Build(dictionary->constructs[static_cast<unsigned>(k)].Text());
        index.constructs[static_cast<size_t>(k)] = std::move(compiled);
      }
    }
    check.construct = k;
    check.compiled = index.constructs[static_cast<size_t>(k)].get();
  }
  // The item's own list is tried first, then its ancestors' in order.
  std::vector<std::string> names{CifLowerName(column.Name().View())};
  for (const std::string& a : dictionary->AncestorsOf(column.Name().View())) names.push_back(a);
  for (const std::string& name : names) {
    // Each list found is kept, the item's own and the inherited ones. They add up rather than
    // replace each other: a value passes when any one of them allows it, and the same holds for
    // the ranges.
    if (index.hasEnumerations)
      if (auto found = index.enumerations.find(name); found != index.enumerations.end())
        check.enumerations.push_back(&found->second);
    if (index.hasRanges)
      if (auto found = index.ranges.find(name); found != index.ranges.end())
        check.ranges.push_back(&found->second);
  }
  return check;
}

// Runs the checks in the order type expression, parents, then enumeration or range, and stops at
// the first that does not give 1. The result is 1 for a value that passes or is exempt, 0 for one
// that failed and was marked, and another code for a bad index or a value that only some parents
// hold.
int CifDataBlock::VerifyItemValue(CifDataBlock* dictionary, CifColumnCheck& check,
                                  CifItemValue* value, int category, int item, int line) {
  if (!value || !dictionary) return 1;
  if (value->Status() == 1 || value->Status() == 2) return 1;
  // A dictionary read against itself is checked whole once it has been refined, when its
  // types and relations are known; its values are not checked one by one while it is read.
  if (dictionary == this && line != -1) return 1;
  if (!ValidIndexes(*this, category, item)) return category < 0 || category >= CountCategories()
                                                      ? cif::kNoCategory
                                                      : cif::kNoItem;
  // A vector or matrix entry is checked element by element; the first failure is the result and
  // each failed element carries its own mark.
  if (value->IsMultiValued()) {
    int result = 1;
    // The elements belong to the same column, so one check serves them all. The loop goes on after
    // a failure so that later elements get their marks too: results of 1, 0, 1 give 0. An entry
    // without a list of elements gives 1.
    if (ReVarCifArray<CifItemValue>* elements = value->SubValues())
      for (CifItemValue& element : *elements) {
        const int r = VerifyItemValue(dictionary, check, &element, category, item, line);
        if (r != 1 && result == 1) result = r;
      }
    return result;
  }
  int r = ItemValueConstructCheck(dictionary, check, value, category, item, line);
  if (r == 0) {
    MarkFailed(value, 10020);
    return 0;
  }
  // Parents are looked up only at line -1, the check made after reading; while a file is being
  // read, the parent's rows may still be to come.
  if (r == 1 && line == -1) {
    r = ItemValueInParents(value, category, item);
    if (r == cif::kNotInParent) {
      MarkFailed(value, cif::kNotInParent);
      return 0;
    }
  }
  // What is left besides 1 is a code such as 1001, for a value that some parents hold and others
  // lack. It is returned without a mark and before the list and range checks.
  if (r != 1) return r;
  CifDataItem& column = ItemOf(*this, category, item);
  // Character columns are held to the enumeration lists, the others to the ranges. Integers are
  // widened to double so that one range routine serves both kinds of number.
  if (column.DataType() == 1) {
    r = ItemValueInEnumerationList(check, value, category, item, line);
    if (r == 0) MarkFailed(value, 10005);
  } else if (!check.ranges.empty()) {
    double x = column.DataType() == 2 ? static_cast<double>(value->IntegerValue())
                                      : value->RealValue();
    r = ItemValueInItemRange(check, x, category, item, line);
    if (r == 0) MarkFailed(value, 10006);
  }
  return r;
}

int CifDataBlock::ItemValueConstructCheck(CifDataBlock* dictionary, CifColumnCheck& check,
                                          CifItemValue* value, int category, int item,
                                          int line) {
  if (category < 0 || category >= CountCategories()) return cif::kNoCategory;
  if (!ValidIndexes(*this, category, item)) return cif::kNoItem;
  CifDataItem& column = ItemOf(*this, category, item);
  // An unknown type is reported against the item, but the result is 1: the value itself is not
  // marked, and the parent, enumeration and range checks still run.
  if (!check.typeKnown) {
    std::string message = "item_type.code  for item '" + std::string(column.Name().View());
    if (column._alias && !column._alias->alias_name.Empty())
      message += "' aliasname '" + std::string(column._alias->alias_name.View());
    ErrorMessage(1, line, message + "' is not recognized");
    return 1;
  }
  // The message goes to the dictionary's block, where the bad expression stands, while the 0 makes
  // the caller mark the value.
  if (!check.compiled) {
    dictionary->ErrorMessage(1, line, "Regular expression compilation error '' category "
                                      "item_type_list row " + std::to_string(check.construct));
    return 0;
  }
  const CifString& text = value->Text();
  // Only a yes from the automaton is final. A no can also mean that it was never built or that the
  // text has a byte above 127, so regexec is asked before the value is refused.
  if (check.compiled->automaton.Accepts(text.View())) return 1;
  regmatch_t match[1];
  long length = -1;
  // A POSIX match is the leftmost and, from there, the longest, so a match that starts at 0 tells
  // how far the expression reaches into the text. The value passes only when that is its whole
  // length. For [0-9]+ and the text 12a the length is 2 of 3, and the message names position 2 and
  // the character 'a'.
  if (regexec(&check.compiled->expression, text.Text(), 1, match, 0) == 0 && match[0].rm_so == 0)
    length = static_cast<long>(match[0].rm_eo - match[0].rm_so);
  if (length == static_cast<long>(text.Length())) return 1;
  // Without a match at the start, length is still -1 and the message points to position 0. The
  // character stays empty when the text ends at that position.
  size_t at = length < 0 ? 0 : static_cast<size_t>(length);
  std::string character = at < text.Length() ? std::string(1, text.View()[at]) : std::string();
  const CifString& construct = dictionary->constructs[static_cast<unsigned>(check.construct)];
  ErrorMessage(1, line, "Value '" + std::string(text.View()) + "' of item '" +
                            std::string(column.Name().View()) +
                            "' does not match regular expression " +
                            std::string(construct.View()) + " " + std::to_string(at) + " '" +
                            character + "'");
  return 0;
}

// Looks the value up in each parent column of this block and warns for each one that lacks it.
// Being held by one parent is enough to avoid the error.
int CifDataBlock::ItemValueInParents(const CifItemValue* value, int category, int item) {
  if (category < 0 || category >= CountCategories()) return cif::kNoCategory;
  if (!ValidIndexes(*this, category, item)) return cif::kNoItem;
  CifDataItem& column = ItemOf(*this, category, item);
  if (column._parents.Empty()) return 1;
  bool found = false, missed = false;
  for (const CifCategoryIndex& link : column._parents) {
    if (!ValidIndexes(*this, link.categoryIndex, link.itemIndex)) continue;
    if (ItemValueExist(*value, link.categoryIndex, link.itemIndex)) {
      found = true;
    } else {
      missed = true;
      ErrorMessage(2, -1, "Missing the parent item '" +
                              std::string(ItemOf(*this, link.categoryIndex, link.itemIndex)
                                              .Name()
                                              .View()) +
                              "' of item '" + std::string(column.Name().View()) +
                              "' with value '" + std::string(value->Text().View()) + "'");
    }
  }
  // With two parents in the block, a value held by both gives 1, and a value held by one gives a
  // warning and 1001. A value held by neither gives two warnings, the error below and
  // kNotInParent.
  if (found) return missed ? 1001 : 1;
  ErrorMessage(1, -1, "Value '" + std::string(value->Text().View()) + "' of item '" +
                          std::string(column.Name().View()) +
                          "' does not exist in any parent item");
  return cif::kNotInParent;
}

int CifDataBlock::ItemValueInEnumerationList(const CifColumnCheck& check,
                                             const CifItemValue* value, int category, int item,
                                             int line) {
  if (!ValidIndexes(*this, category, item) || !value) return 0;
  // An item without any list, its own or inherited, accepts every value.
  if (check.enumerations.empty()) return 1;
  CifDataItem& column = ItemOf(*this, category, item);
  // The value as the lists hold theirs: without blanks.
  std::string_view key = value->Text().View();
  // Declared outside the block below because key becomes a view of it and is read until the end of
  // the method. A text without blanks is compared in place, with no copy made.
  std::string unblanked;
  if (key.find_first_of(" \n\t") != std::string_view::npos) {
    for (char c : key)
      if (c != ' ' && c != '\n' && c != '\t') unblanked += c;
    key = unblanked;
  }
  for (const std::vector<std::string>* list : check.enumerations)
    for (const std::string& allowed : *list)
      if (allowed == key || (!column.CaseSensitive() && EqualNoCase(allowed, key))) return 1;
  ErrorMessage(1, line, "Value '" + std::string(value->Text().View()) + "' of item '" +
                            std::string(column.Name().View()) + "' is not in enumeration list");
  return 0;
}

int CifDataBlock::ItemValueInItemRange(const CifColumnCheck& check, double number, int category,
                                       int item, int line) {
  if (!ValidIndexes(*this, category, item)) return 0;
  if (check.ranges.empty()) return 1;
  CifDataItem& column = ItemOf(*this, category, item);
  // One range that admits the number is enough. Both ends of an ordinary range are exclusive, and
  // an end that belongs to it is given by a second range with equal bounds. With the ranges 0 to
  // 10 and 0 to 0, the number 5 passes by the first and 0 by the second, while 10 fails both.
  for (const std::vector<CifItemRange>* list : check.ranges)
    for (const CifItemRange& r : *list) {
      if (r.hasMaximum && r.hasMinimum && r.maximum == r.minimum && number == r.maximum)
        return 1;
      if (r.hasMaximum && number < r.maximum && (!r.hasMinimum || r.minimum < number)) return 1;
      if (!r.hasMaximum && r.hasMinimum && r.minimum < number) return 1;
    }
  char text[64];
  platform::FormatInto(text, sizeof text, "%lf", number);
  // Large numbers become very long with "%lf": 1e50 takes 58 characters, over the 40 allowed, and
  // is written as 1e+50 instead.
  if (std::string_view(text).size() > 40) platform::FormatInto(text, sizeof text, "%g", number);
  ErrorMessage(1, line, "Value '" + std::string(text) + "' of item '" +
                            std::string(column.Name().View()) + "' is out of item range");
  return 0;
}

// Ties the items of this block to their parents as the dictionary's index names them, and puts the
// matching child link on each parent found. Links hold positions in the category and item lists,
// so they go stale when an entry before theirs is removed, until this method runs again.
void CifDataBlock::BuildParentsChildrenLinkList(CifDataBlock* dictionary) {
  if (!dictionary) return;
  mLinksBuilt = true;
  CifDictionaryIndex& index = dictionary->DictionaryIndex();
  auto addLink = [](ReVarCifArray<CifCategoryIndex>& links, const std::string& name, int c,
                    int i) {
    // A link of the same name is updated in place, so a second run refreshes the positions instead
    // of adding duplicates.
    for (CifCategoryIndex& link : links)
      if (link.name.View() == name) {
        link.categoryIndex = c;
        link.itemIndex = i;
        return;
      }
    CifCategoryIndex link(c, i);
    link.name.Assign(name);
    links.Add(std::move(link));
  };
  for (unsigned c = 0; c < categories.Length(); ++c)
    for (unsigned i = 0; i < categories[c]._items.Length(); ++i) {
      CifDataItem& item = categories[c]._items[i];
      auto found = index.parentsOfExact.find(std::string(item.Name().View()));
      if (found == index.parentsOfExact.end()) continue;
      for (const std::string& parent : found->second) {
        auto at = GetTableIndex(parent.c_str());
        // A parent that this block does not have still gets a link, with both indexes -1; the
        // checks pass over such links.
        int pc = at ? at->categoryIndex : -1, pi = at ? at->itemIndex : -1;
        addLink(item._parents, parent, pc, pi);
        // The link back to the child needs a real parent item, since ItemOf cannot be called with
        // -1.
        if (at)
          addLink(ItemOf(*this, pc, pi)._children, std::string(item.Name().View()),
                  static_cast<int>(c), static_cast<int>(i));
      }
    }
  // Items with the keyword datablock_id are children of _datablock.id by rule, without a relation
  // from the dictionary. When the block has no such item, the link carries -1 like that of any
  // other absent parent.
  int d = GetIndex("datablock");
  int did = d < 0 ? -1 : categories[static_cast<unsigned>(d)].GetIndex("id");
  for (unsigned c = 0; c < categories.Length(); ++c)
    for (unsigned k = 0; k < categories[c]._items.Length(); ++k) {
      CifDataItem& item = categories[c]._items[k];
      if (item._keyword.View() != "datablock_id") continue;
      addLink(item._parents, "_datablock.id", d, did);
      if (d >= 0 && did >= 0)
        addLink(ItemOf(*this, d, did)._children, std::string(item.Name().View()),
                static_cast<int>(c), static_cast<int>(k));
    }
}

// Does for the whole block what ItemValueInParents does for a single value, but with each parent
// column turned into a hash set, so that long child columns do not scan their parents again for
// each row.
void CifDataBlock::CheckParentsChildrenRelation() {
  if (verbose) {
    std::printf("Checking parents and children relationship\n");
    std::fflush(stdout);
  }
  // Each parent column is gathered once; marked values count as present, as in ItemValueExist.
  std::map<std::pair<int, int>, TParentValues> parentValues;
  for (unsigned c = 0; c < categories.Length(); ++c)
    for (unsigned i = 0; i < categories[c]._items.Length(); ++i) {
      CifDataItem& item = categories[c]._items[i];
      if (item._parents.Empty()) continue;
      for (CifItemValue& v : item._itemValues) {
        // Only plain values are tested: nulls have no parent to find, and values that already
        // carry a mark keep it.
        if (v.Status() != 0) continue;
        bool tested = false, found = false;
        std::vector<std::string> missing;
        for (const CifCategoryIndex& link : item._parents) {
          if (link.categoryIndex == -1 || link.itemIndex == -1) continue;
          if (!ValidIndexes(*this, link.categoryIndex, link.itemIndex)) continue;
          tested = true;
          CifDataItem& parentItem = ItemOf(*this, link.categoryIndex, link.itemIndex);
          // Values of different data types never match, and the type test comes first, so no set
          // is gathered for such a pair. The key is made by the parent item's rules, as the keys
          // in the set were; with the child's case rule the two could differ for equal names.
          bool exists = v.DataType() == parentItem.DataType() &&
                        ParentValuesOf(*this, parentValues, link.categoryIndex, link.itemIndex)
                            .keys.count(ComparableValueKey(v, parentItem));
          if (exists)
            found = true;
          else
            missing.emplace_back(
                ItemOf(*this, link.categoryIndex, link.itemIndex).Name().View());
        }
        // When none of the links leads to an item of this block, nothing can be said about the
        // value and it stays unmarked.
        if (!tested) continue;
        for (const std::string& parent : missing)
          ErrorMessage(2, -1, "Missing the parent item '" + parent + "' of item '" +
                                  std::string(item.Name().View()) + "' with value '" +
                                  std::string(v.Text().View()) + "'");
        if (missing.empty()) continue;
        // A value that some parent holds is only missing elsewhere; one that no parent holds
        // is an error.
        if (!found && missing.size() > 1) {
          ErrorMessage(1, -1, "Value '" + std::string(v.Text().View()) + "' of item '" +
                                  std::string(item.Name().View()) +
                                  "' does not exist in any parent item");
          v.SetStatusMark(cif::kNotInParent);
        } else {
          v.SetStatusMark(1001);
        }
      }
    }
}

// The final check of a block, in three steps: parent relations, defaults for null values, then
// keys. Relations are tested before the defaults are filled in, so a value that comes from a
// default is not looked up in its parents by this call.
void CifDataBlock::CheckDataBlock(CifDataBlock* dictionary, int afterReading) {
  if (!dictionary) return;
  CheckParentsChildrenRelation();
  if (verbose) {
    std::printf("Replacing null values with default values\n");
    std::fflush(stdout);
  }
  for (CifCategory& category : categories) {
    int rows = category.CountRows();
    for (CifDataItem& item : category._items) {
      int a = dictionary->nameAttributes.GetIndex(item.Name().Text());
      if (a < 0) continue;
      const CifItemValue* d =
          dictionary->nameAttributes.records[static_cast<unsigned>(a)]._defaultValue.get();
      if (!d) continue;
      // A column may hold fewer values than the category has rows, so both counts bound the loop.
      for (int r = 0; r < rows && r < item.CountValues(); ++r) {
        CifItemValue& v = item._itemValues[static_cast<unsigned>(r)];
        if (v.Status() == 1 || v.Status() == 2)
          v.UpdateItemValue(static_cast<unsigned>(item.DataType()), static_cast<int>(d->Status()),
                            d->Text().View());
      }
    }
  }
  // Keys are checked after the defaults are in place, so that they are judged by the values the
  // rows finally hold. Any afterReading other than 0 skips this step.
  if (afterReading == 0)
    for (CifCategory& category : categories)
      category.CheckKeys(&category, &category._keys, this, -1);
}

// Settles the placeholder columns temp.category_id and temp.name. For each one the dictionary
// gives the real item it stands for, and that item's mandatory code decides whether the
// placeholder is dropped, renamed or used to fill gaps in the real column.
void CifDataBlock::CheckIdAndItemColumns(CifDataBlock* dictionary) {
  if (!dictionary) return;
  if (verbose) {
    std::printf("Item name, Id, block_id is being checked \n");
    std::fflush(stdout);
  }
  int d = GetIndex("datablock");
  if (d >= 0) {
    CifCategory& category = categories[static_cast<unsigned>(d)];
    for (unsigned i = 0; i < category._items.Length(); ++i)
      if (EqualNoCase(category._items[i]._keyword.View(), "datablock_id")) {
        category._items.DeleteAt(i, 1);
        break;
      }
  }
  for (CifCategory& category : categories) {
    // The header has no increment because a deletion moves the next column into position i. A
    // branch must therefore delete column i, advance i or leave the loop, or the loop would not
    // end.
    for (unsigned i = 0; i < category._items.Length();) {
      CifDataItem& t = category._items[i];
      std::string keyword(t._keyword.View());
      if (keyword != "temp.category_id" && keyword != "temp.name") {
        ++i;
        continue;
      }
      CifString id(1, 1);
      // A result above kNoValue means that the dictionary gives no item for this placeholder, and
      // the column is dropped.
      if (dictionary->GetIdOrItemKeyword(category._name, keyword.c_str(), &id) > cif::kNoValue) {
        category._items.DeleteAt(i, 1);
        continue;
      }
      // The full name is built in lower case for the lookup: category Atom_site with id Type gives
      // _atom_site.type.
      std::string full = CifLowerName("_" + std::string(category._name.View()) + "." +
                                      std::string(id.View()));
      CifItemValue* code = nullptr;
      // Without a mandatory code there is no rule to apply, so the column stays as it is.
      if (dictionary->GetMandatoryCode(CifString(full.c_str(), 1), &code) != 0 || !code) {
        ++i;
        continue;
      }
      std::string mandatory(code->Text().View());
      // Looks for the real column beside the placeholder; k stays -1 when the category has none.
      int k = -1;
      for (unsigned u = 0; u < category._items.Length(); ++u)
        if (EqualNoCase(category._items[u]._keyword.View(), id.View())) {
          k = static_cast<int>(u);
          break;
        }
      if (EqualNoCase(mandatory, "no")) {
        category._items.DeleteAt(i, 1);
      } else if (EqualNoCase(mandatory, "implicit")) {
        // With no real column present, the placeholder becomes it: it takes the item's keyword and
        // has its dictionary information looked up again under that name. Its values stay where
        // they are.
        if (k < 0) {
          t.SetKeyword(category._name.Text(), id.Text(), "");
          dictionary->GetItemInfo(&t);
          ++i;
          continue;
        }
        CifDataItem& key = category._items[static_cast<unsigned>(k)];
        for (int r = 0; r < t.CountValues(); ++r) {
          if (r >= key.CountValues()) break;
          unsigned status = key._itemValues[static_cast<unsigned>(r)].Status();
          // Only status 1 is filled from the same row of the placeholder. A value marked as not
          // applicable (status 2) is an error, and a value already given wins over the
          // placeholder's.
          if (status == 1)
            key.UpdateItemValue(r, &t._itemValues[static_cast<unsigned>(r)], 0);
          else if (status == 2)
            ErrorMessage(1, -1, "Value for implicit mandatory item '" + full +
                                    "' specified as n.a.");
        }
        // Must come after the loop above, because t and key refer to elements of the array that
        // this call changes.
        category._items.DeleteAt(i, 1);
      } else if (EqualNoCase(mandatory, "yes")) {
        category._items.DeleteAt(i, 1);
        // The deletion moves later columns down by one, so k has to follow: with i at 2 and k at
        // 5, the real column is now at 4.
        if (k > static_cast<int>(i)) --k;
        if (k < 0) {
          ErrorMessage(1, -1, "Value for mandatory item '" + full + "' is missing");
        } else {
          CifDataItem& key = category._items[static_cast<unsigned>(k)];
          // A mandatory item gets nothing from the placeholder, which is already gone. Each row
          // without a plain value is reported on its own, with rows counted from 0.
          for (int r = 0; r < key.CountValues(); ++r) {
            unsigned status = key._itemValues[static_cast<unsigned>(r)].Status();
            if (status == 2)
              ErrorMessage(1, -1, "Value for mandatory item '" + full +
                                      "' specified as an n.a. at row" + std::to_string(r));
            else if (status != 0)
              ErrorMessage(1, -1, "Value for mandatory item '" + full + "' is missing at row" +
                                      std::to_string(r));
          }
        }
      } else {
        std::string message = "Mandatory code '";
        message.append(mandatory).append("' for item '").append(full).append("' is not recognized");
        ErrorMessage(1, -1, message);
        // Ends the work on this category, since i was not advanced and the same column would come
        // up again; the next category is still handled.
        break;
      }
    }
  }
}

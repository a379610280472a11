// Dependent and related links of a block's items from its dictionary, and the uncertainty
// columns that numbers written as 1.234(5) fill.

#include <cstdlib>
#include <string>
#include <string_view>

#include "cif/CifCodes.h"
#include "cif/CifDataBlock.h"
#include "cif/CifDictionaryIndex.h"
#include "cif/CifNames.h"

namespace {

// The uncertainty in parentheses behind a number, in the number's own units: "1.234(5)" gives
// "0.005", "12(3)" gives "3", "1.5e-7(2)" gives "0.00000002". Empty when the text holds no
// parenthesis followed by a digit. Blanks inside the parentheses are dropped.
std::string EsdOfNumberText(std::string_view text) {
  size_t open = text.find('(');
  // A parenthesis at the very end or before anything but a digit is not an uncertainty, so 12(a)
  // gives an empty text.
  if (open == std::string_view::npos || open + 1 >= text.size() || text[open + 1] < '0' ||
      text[open + 1] > '9')
    return {};
  size_t close = text.find(')', open);
  std::string digits;
  for (char c : text.substr(open + 1, close == std::string_view::npos ? std::string_view::npos
                                                                      : close - open - 1))
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') digits += c;
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
    return digits;  // not a plain count of last digits: kept as written
  // The number's decimals and exponent, from the part before the parenthesis (an exponent may
  // also follow the closing parenthesis).
  std::string_view number = text.substr(0, open);
  // Holds the exponent in forms such as 1.5(2)e-7; it counts just when none stands before the
  // parenthesis.
  std::string_view after = close == std::string_view::npos ? std::string_view() : text.substr(close + 1);
  long exponent = 0;
  auto exponentOf = [](std::string_view part) -> long {
    size_t e = part.find_first_of("eE");
    if (e == std::string_view::npos) return 0;
    return std::strtol(std::string(part.substr(e + 1)).c_str(), nullptr, 10);
  };
  size_t e = number.find_first_of("eE");
  exponent = e != std::string_view::npos ? exponentOf(number) : exponentOf(after);
  std::string_view mantissa = number.substr(0, e);
  size_t point = mantissa.find('.');
  long decimals = 0;
  if (point != std::string_view::npos)
    for (size_t k = point + 1; k < mantissa.size() && mantissa[k] >= '0' && mantissa[k] <= '9'; ++k)
      ++decimals;
  // For 1.5e-7(2) this is 1 - (-7) = 8: the 2 is padded to 000000002 and the point goes before its
  // last 8 digits, giving 0.00000002.
  long shift = decimals - exponent;  // the uncertainty is digits x 10^-shift
  // Limits the zeros added below to a few hundred; beyond that the text counts as having no
  // uncertainty.
  if (shift > 400 || shift < -400) return {};
  size_t first = digits.find_first_not_of('0');
  digits = first == std::string::npos ? "0" : digits.substr(first);
  // No decimals are left, so zeros go behind: 12e2(3) has shift -2 and gives 300. A zero stays a
  // single 0.
  if (shift <= 0) return digits == "0" ? digits : digits + std::string(static_cast<size_t>(-shift), '0');
  // Pads to one digit more than shift so that a digit stands before the point: 1.23(15) becomes
  // 015 and then 0.15, while 1.2(15) needs no padding and gives 1.5.
  if (digits.size() <= static_cast<size_t>(shift))
    digits.insert(0, static_cast<size_t>(shift) + 1 - digits.size(), '0');
  digits.insert(digits.size() - static_cast<size_t>(shift), ".");
  return digits;
}

}  // namespace

// Works in one pass over the rows of the value column. The target is the column already named
// esdName or a new one, which joins the category when at least one cell was filled. The texts of
// the value column are not changed.
void CifCategory::AddEsdDataItem(CifDataBlock* dictionary, CifDataBlock* block,
                                 const CifString* esdName, int valueItem) {
  if (!esdName || valueItem < 0 || valueItem >= CountItems()) return;
  CifDataItem& value = _items[static_cast<unsigned>(valueItem)];
  if (value.DataType() != 2 && value.DataType() != 3) return;
  int rows = CountRows();
  int existing = -1;
  for (int k = 0; k < CountItems(); ++k)
    if (CompareNoCase(_items[static_cast<unsigned>(k)].Name(), *esdName) == 0) {
      existing = k;
      break;
    }
  CifDataItem fresh;
  if (existing < 0) {
    fresh.SetKeyword(esdName->Text(), "");
    if (dictionary) dictionary->GetItemInfo(&fresh);
    for (int r = 0; r < rows; ++r) {
      CifItemValue null(fresh.DataType(), 1, fresh.CaseSensitive() ? 1 : 0);
      null.SetDataStatus(1);
      fresh.AppendItemValue(std::move(null));
    }
  }
  // Both esd and value may refer into _items, so no column may be inserted while they are in use;
  // the insertion waits until the end.
  CifDataItem& esd = existing >= 0 ? _items[static_cast<unsigned>(existing)] : fresh;
  bool filled = false;
  for (int r = 0; r < rows && r < value.CountValues(); ++r) {
    const CifItemValue& v = value._itemValues[static_cast<unsigned>(r)];
    // A cell with status kBadDataType is parsed too, since the uncertainty is read from its text.
    if (v.Status() != 0 && v.Status() != cif::kBadDataType) continue;
    std::string text = EsdOfNumberText(v.Text().View());
    if (text.empty()) continue;
    // An existing column may be shorter than the value column; null cells fill the gap up to row
    // r.
    while (esd.CountValues() <= r) {
      CifItemValue null(esd.DataType(), 1, esd.CaseSensitive() ? 1 : 0);
      null.SetDataStatus(1);
      esd.AppendItemValue(std::move(null));
    }
    CifItemValue& target = esd._itemValues[static_cast<unsigned>(r)];
    // Just cells without a value are filled. One that has a value keeps it, and a different text
    // is reported; texts are compared, so 0.0050 and 0.005 differ.
    if (target.Status() != 0) {
      target.UpdateItemValue(static_cast<unsigned>(esd.DataType()), 0, std::string_view(text));
      filled = true;
    } else if (block && target.Text().View() != text) {
      block->ErrorMessage(2, -1, "Duplicate Values '" + std::string(target.Text().View()) +
                                     "' and '" + text + "' of item '" +
                                     std::string(esd.Name().View()) + "'");
    }
  }
  // Placed right behind the value column, so later columns move up by one place.
  if (existing < 0 && filled)
    _items.InsertMovedAt(static_cast<unsigned>(valueItem) + 1, &fresh, 1);
}

// A dependent item that the block lacks still gets a link, with both positions -1. Running this
// again renews the positions of known links instead of adding second ones.
void CifDataBlock::BuildDependentItems(CifDataBlock* dictionary) {
  if (!dictionary) return;
  CifDictionaryIndex& index = dictionary->DictionaryIndex();
  if (index.dependentsOf.empty()) return;
  for (CifCategory& category : categories)
    for (CifDataItem& item : category._items) {
      auto found = index.dependentsOf.find(std::string(item.Name().View()));
      if (found == index.dependentsOf.end()) continue;
      for (const std::string& name : found->second) {
        auto at = name.empty() ? nullptr : GetTableIndex(name.c_str());
        int c = at ? at->categoryIndex : -1, i = at ? at->itemIndex : -1;
        bool updated = false;
        for (CifCategoryIndex& link : item._dependents)
          if (link.name.View() == name) {
            link.categoryIndex = c;
            link.itemIndex = i;
            updated = true;
          }
        if (updated) continue;
        CifCategoryIndex link(c, i);
        link.name.Assign(name);
        item._dependents.Add(std::move(link));
      }
    }
}

// Runs in two passes: the first adds links without positions and fills uncertainty columns, the
// second sets the positions. The order matters because an inserted column shifts those behind it.
void CifDataBlock::BuildRelatedItems(CifDataBlock* dictionary) {
  if (!dictionary) return;
  CifDictionaryIndex& index = dictionary->DictionaryIndex();
  for (unsigned c = 0; c < categories.Length(); ++c) {
    CifCategory& category = categories[c];
    // The count is read again after each item: an uncertainty column may be inserted.
    for (int i = 0; i < category.CountItems(); ++i) {
      CifDataItem& item = category._items[static_cast<unsigned>(i)];
      auto found = index.relatedOf.find(CifLowerName(item.Name().View()));
      if (found != index.relatedOf.end())
        for (const auto& [name, code] : found->second) {
          // Names are compared without case, so a second run finds its own links and adds nothing.
          bool known = false;
          for (const CifRelatedItem& link : item._relatedItems)
            if (EqualNoCase(link.name.View(), name)) known = true;
          if (known) continue;
          CifRelatedItem link;
          link.categoryIndex = -1;
          link.itemIndex = -1;
          link.name.Assign(name);
          link.function_code.Assign(code);
          item._relatedItems.Add(std::move(link));
        }
      if (item.DataType() != 2 && item.DataType() != 3) continue;
      const CifRelatedItem* esdLink = nullptr;
      for (const CifRelatedItem& link : item._relatedItems)
        if (EqualNoCase(link.function_code.View(), "associated_esd")) {
          esdLink = &link;
          break;
        }
      if (esdLink) {
        // The link lies inside a column that the call may move, so the name is copied first.
        CifString esdName = esdLink->name;
        category.AddEsdDataItem(dictionary, this, &esdName, i);
        continue;
      }
      for (const CifItemValue& v : item._itemValues)
        if (v.Text().View().find('(') != std::string_view::npos)
          ErrorMessage(2, -1, "Value '" + std::string(v.Text().View()) + "' of '" +
                                  std::string(item.Name().View()) +
                                  "' does not have 'associated_esd' related item");
    }
  }
  for (unsigned c = 0; c < categories.Length(); ++c)
    for (CifDataItem& item : categories[c]._items)
      for (CifRelatedItem& link : item._relatedItems) {
        auto at = GetTableIndex(link.name.Text());
        // Links into another category keep the positions they had, -1 for those added above.
        if (at && at->categoryIndex == static_cast<int>(c)) {
          link.categoryIndex = at->categoryIndex;
          link.itemIndex = at->itemIndex;
        }
      }
}

// A name with a point is looked up in the name column of category item, another in the id column
// of category category. The comparison is exact, and -1 means not found.
int CifDataBlock::GetItemFileOffset(const char* name) const {
  if (!name) return -1;
  std::string_view key(name);
  bool item = key.find('.') != std::string_view::npos;
  // Category ids are compared without the leading underscore: _cell is searched as cell, while
  // _cell.length_a keeps its underscore.
  if (!item && !key.empty() && key[0] == '_') key.remove_prefix(1);
  int c = GetIndex(item ? "item" : "category");
  if (c < 0) return -1;
  const CifCategory& category = categories[static_cast<unsigned>(c)];
  int k = category.GetIndex(item ? "name" : "id");
  int offset = category.GetIndex("file_offset");
  if (k < 0 || offset < 0) return -1;
  const CifDataItem& keys = category._items[static_cast<unsigned>(k)];
  const CifDataItem& offsets = category._items[static_cast<unsigned>(offset)];
  for (int r = 0; r < keys.CountValues() && r < offsets.CountValues(); ++r) {
    const CifItemValue& v = keys._itemValues[static_cast<unsigned>(r)];
    const CifItemValue& o = offsets._itemValues[static_cast<unsigned>(r)];
    if (v.Status() == 0 && v.Text().View() == key && o.Status() == 0)
      return static_cast<int>(std::strtol(o.Text().Text(), nullptr, 10));
  }
  return -1;
}

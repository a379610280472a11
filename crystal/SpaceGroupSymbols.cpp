/*
 * Finds a space group from its symbol or from its operators. Symbols are looked up either directly
 * in the list of standard ones or, reduced to a bare key, in a map of all tabulated settings that
 * is built on first use. Operators are identified by assembling table groups in a TCrystal and
 * comparing the two sets.
 */
#include "crystal/SpaceGroupSymbols.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "crystal/SpaceGroup.h"
#include "crystal/TCrystal.h"
#include "platform/AsciiCase.h"

const char* const gSpaceGroupSymbol[230] = {
#include "resources/tables/SpaceGroupSymbols.inc"
};

// The result 1 stands both for a match with the first entry and for no match, so a caller cannot
// tell them apart here.
short GetSpacegroupFromHMSymbol(std::string_view symbol) {
  const std::string wanted = platform::AsciiLower(std::string(symbol));
  for (short n = 1; n <= 230; ++n)
    if (platform::AsciiLower(gSpaceGroupSymbol[n - 1]) == wanted) return n;
  return 1;
}

namespace {

struct TSettingSymbol {
  const char* symbol;
  short number;
  // Cast straight to TSettingKind, so the numbers in the table must follow the order of that
  // enumeration.
  int setting;  // a TSettingKind
};

const TSettingSymbol kSettingSymbols[] = {
#include "resources/tables/SpaceGroupSettings.inc"
};

// Lower case, without blanks, underscores and remarks in parentheses ("P 21/n (No. 14)").
std::string SymbolKey(std::string_view symbol) {
  std::string key;
  int depth = 0;
  for (char c : symbol) {
    if (c == '(') ++depth;
    // Tested before the depth drops, so the closing parenthesis goes with its remark. An unclosed
    // one discards the rest of the symbol.
    if (depth == 0 && c != ' ' && c != '\t' && c != '_') key.push_back(c);
    if (c == ')' && depth > 0) --depth;
  }
  return platform::AsciiLower(key);
}

const std::unordered_map<std::string, TSpaceGroupSetting>& SettingsBySymbol() {
  static const auto settings = [] {
    // emplace keeps the first entry of a key, so the order of the table decides between symbols
    // with equal keys.
    std::unordered_map<std::string, TSpaceGroupSetting> map;
    for (const TSettingSymbol& s : kSettingSymbols)
      map.emplace(SymbolKey(s.symbol), TSpaceGroupSetting{s.number, static_cast<TSettingKind>(s.setting)});
    return map;
  }();
  return settings;
}

// The cubic symbols of the older tables wrote 3 for -3 after a mirror or glide: "fm3m", "pn3",
// "ia3d".
std::string WithCubicBars(const std::string& key) {
  std::string out;
  for (std::size_t i = 0; i < key.size(); ++i) {
    // "fm3m" becomes "fm-3m", while "fd-3m" and "r3m" stay as they are, since their 3 follows '-'
    // and 'r'.
    if (key[i] == '3' && i > 0 && std::string_view("mnda").find(key[i - 1]) != std::string_view::npos)
      out.push_back('-');
    out.push_back(key[i]);
  }
  return out;
}

}  // namespace

std::optional<TSpaceGroupSetting> FindSpaceGroupSetting(std::string_view symbol) {
  const auto& settings = SettingsBySymbol();
  const std::string key = SymbolKey(symbol);
  const std::size_t colon = key.find(':');
  const std::string base = key.substr(0, colon);
  const std::string suffix = colon == std::string::npos ? std::string() : key.substr(colon);
  // The spelling as given goes before the barred one, and the suffixed key before the bare one:
  // "fd3m:2" is tried as "fd3m:2", "fd3m", "fd-3m:2", "fd-3m". A suffix that is not listed is thus
  // ignored.
  for (const std::string& b : {base, WithCubicBars(base)}) {
    if (!suffix.empty())
      if (const auto found = settings.find(b + suffix); found != settings.end()) return found->second;
    if (const auto found = settings.find(b); found != settings.end()) return found->second;
  }
  return std::nullopt;
}

std::optional<TSpaceGroupSetting> FindSpaceGroupOfOperators(std::span<const TMatrix> operators,
                                                            short number) {
  if (operators.empty() || operators.size() > static_cast<std::size_t>(kMaxSymops)) return std::nullopt;
  std::vector<TMatrix> given(operators.begin(), operators.end());
  for (TMatrix& m : given) ReduceTranslation(&m);
  // Every table operator among the given ones, and as many: the same set (the table's are all
  // different).
  auto same = [&given](const TCrystal& table) {
    // With equal counts, a repeated operator among the given ones leaves some table operator
    // unmatched, so such a list is refused.
    if (table.mNumSymops != static_cast<int>(given.size())) return false;
    for (int k = 0; k < table.mNumSymops; ++k) {
      TMatrix m = table.mSymops[static_cast<std::size_t>(k)];
      ReduceTranslation(&m);
      bool found = false;
      for (const TMatrix& g : given) found = found || SameOperator(m, g);
      if (!found) return false;
    }
    return true;
  };
  TCrystal table;
  const short first = number >= 1 && number <= kNumSpaceGroups ? number : 1;
  const short last = number >= 1 && number <= kNumSpaceGroups ? number : kNumSpaceGroups;
  for (short n = first; n <= last; ++n) {
    // The same TCrystal serves every group, so the flag a previous turn may have left at 1 is
    // cleared before assembling.
    table.mAlternateSetting = 0;
    if (!table.AssembleSpacegroup(n)) return std::nullopt;
    if (same(table)) return TSpaceGroupSetting{n, TSettingKind::kStandard};
    if (!table.mHasAlternateSetting) continue;
    table.mAlternateSetting = 1;
    if (table.AssembleSpacegroup(n) && same(table)) return TSpaceGroupSetting{n, TSettingKind::kAlternative};
  }
  return std::nullopt;
}

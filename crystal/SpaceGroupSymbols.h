#pragma once
// The short Hermann-Mauguin symbols of the 230 space groups in their standard settings
// (International Tables Vol. A), as CIF files name them: "P 21/c", "F d -3 m"; and the group and
// setting that a symbol in any tabulated setting, or a set of operators, stands for.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "numeric/TMatrix.h"

// Entry n - 1 for space group n.
extern const char* const gSpaceGroupSymbol[230];

// The number 1..230 of the first entry equal to the symbol, ignoring case (blanks count); 1 when
// none is.
short GetSpacegroupFromHMSymbol(std::string_view symbol);

// How a setting stands to the two settings of the space-group table ('TEXT' 1000): its standard
// one (origin choice 1, hexagonal axes), its alternative one (origin choice 2, rhombohedral axes),
// or another one (other unique axes, cell choices or axis permutations), whose operators the
// table does not give.
enum class TSettingKind : std::uint8_t { kStandard, kAlternative, kOther };

struct TSpaceGroupSetting {
  short number = 1;
  TSettingKind kind = TSettingKind::kStandard;
};

// The group and setting a Hermann-Mauguin symbol names in any tabulated setting, compared
// without blanks, remarks in parentheses and regard to case: "P 1 21/c 1", "P21/c", "P b n m",
// "F d -3 m:2", "R -3 m:R", "P 21/n (No. 14)". A suffix after ':' names the origin choice (1, 2) or the axes (H, R); without it
// the symbol names origin choice 1 and hexagonal axes. The cubic symbols of the older tables,
// written without the bar ("F m 3 m", "P n 3"), are taken too. Nothing when no group has the
// symbol.
std::optional<TSpaceGroupSetting> FindSpaceGroupSetting(std::string_view symbol);

// The group and table setting whose operators are the ones given, compared as sets with the
// translations taken modulo whole cells; only group `number` when it is 1..230. Nothing when no
// table setting has them (another setting or origin, or not a group of the table at all).
std::optional<TSpaceGroupSetting> FindSpaceGroupOfOperators(std::span<const TMatrix> operators,
                                                            short number = 0);

#pragma once
// The short Hermann-Mauguin symbols of the 230 space groups in their standard settings
// (International Tables Vol. A), as CIF files name them: "P 21/c", "F d -3 m".

#include <string_view>

// Entry n - 1 for space group n.
extern const char* const gSpaceGroupSymbol[230];

// The number 1..230 of the first entry equal to the symbol, ignoring case (blanks count); 1 when
// none is.
short GetSpacegroupFromHMSymbol(std::string_view symbol);

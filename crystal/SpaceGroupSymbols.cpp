#include "crystal/SpaceGroupSymbols.h"

#include <cctype>

const char* const gSpaceGroupSymbol[230] = {
#include "resources/tables/SpaceGroupSymbols.inc"
};

short GetSpacegroupFromHMSymbol(std::string_view symbol) {
  auto same = [symbol](std::string_view entry) {
    if (entry.size() != symbol.size()) return false;
    for (std::size_t i = 0; i < entry.size(); ++i)
      if (std::toupper(static_cast<unsigned char>(entry[i])) !=
          std::toupper(static_cast<unsigned char>(symbol[i])))
        return false;
    return true;
  };
  for (short n = 1; n <= 230; ++n)
    if (same(gSpaceGroupSymbol[n - 1])) return n;
  return 1;
}

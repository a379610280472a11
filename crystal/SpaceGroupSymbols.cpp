#include "crystal/SpaceGroupSymbols.h"

#include <string>

#include "platform/AsciiCase.h"

const char* const gSpaceGroupSymbol[230] = {
#include "resources/tables/SpaceGroupSymbols.inc"
};

short GetSpacegroupFromHMSymbol(std::string_view symbol) {
  const std::string wanted = platform::AsciiLower(std::string(symbol));
  for (short n = 1; n <= 230; ++n)
    if (platform::AsciiLower(gSpaceGroupSymbol[n - 1]) == wanted) return n;
  return 1;
}

#include "app/ui/TUserMicroscope.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/Resources.h"

std::int16_t TUserMicroscope::mNumUserMicroscopes = 0;
TUserMicroscope gUserMicroscope[kMaxUserMicroscopes];
std::int16_t gWhichMicroscope = 1;

namespace {

std::optional<std::string> NextText(std::span<const std::uint8_t>& rest) {
  const auto end = std::find(rest.begin(), rest.end(), std::uint8_t{0});
  if (end == rest.end()) return std::nullopt;
  std::string text(rest.begin(), end);
  rest = rest.subspan(static_cast<std::size_t>(end - rest.begin()) + 1);
  return text;
}

}  // namespace

void ReadUserMicroscopes(std::span<const std::uint8_t> table) {
  TUserMicroscope::mNumUserMicroscopes = 0;
  if (table.size() < 2) return;
  const int count = std::min((table[0] << 8) | table[1], kMaxUserMicroscopes);
  auto rest = table.subspan(2);
  for (int i = 0; i < count; ++i) {
    std::optional<std::string> fields[5];
    for (auto& field : fields) field = NextText(rest);
    if (!fields[4]) break;
    TUserMicroscope& scope = gUserMicroscope[i];
    scope = {};
    std::string name = fields[0]->substr(0, sizeof(scope.mName) - 1);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    std::copy(name.begin(), name.end(), scope.mName);
    scope.mVoltage = std::strtof(fields[1]->c_str(), nullptr);
    scope.mCs = std::strtof(fields[2]->c_str(), nullptr);
    scope.mFocusSpread = std::strtof(fields[3]->c_str(), nullptr);
    scope.mConvergence = std::strtof(fields[4]->c_str(), nullptr);
    TUserMicroscope::mNumUserMicroscopes = static_cast<std::int16_t>(i + 1);
  }
}

void GetUserMicroscopes() {
  const auto table = platform::GetResource("Mcrs", 1000);
  ReadUserMicroscopes(table ? std::span<const std::uint8_t>(*table)
                            : std::span<const std::uint8_t>());
}

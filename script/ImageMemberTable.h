#pragma once
// The actions of the image members, one row per action (the names of gImageMemberFunctions that
// share a code share its row): the checks every call passes before the handler runs, first the
// refusal of one-row images, then the count of arguments, and the handler itself.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

class TImage;

namespace qrvs::script {

class TMemberCall;

// Runs the member on the image the call was made on, after the row's checks.
using ImageMemberHandler = void (*)(TMemberCall& call, TImage& image);

// The argument counts a member accepts: bit n for n arguments (a call has at most 10).
using ArgumentCounts = std::uint16_t;
constexpr ArgumentCounts kAnyCount = 0x7ff;
constexpr ArgumentCounts CountsBetween(std::size_t lo, std::size_t hi) {
  ArgumentCounts counts = 0;
  for (std::size_t n = lo; n <= hi && n <= 10; ++n) counts = static_cast<ArgumentCounts>(counts | (1u << n));
  return counts;
}
constexpr ArgumentCounts Exactly(std::size_t n) { return CountsBetween(n, n); }
constexpr ArgumentCounts AtLeast(std::size_t n) { return CountsBetween(n, 10); }

struct TImageMemberAction {
  std::string_view name;  // the first name of the action's code in gImageMemberFunctions
  std::uint32_t code;
  // "Operation not allowed on 1-D Images" for an image of one row, before the count is checked.
  bool refusesOneRow;
  ArgumentCounts counts;
  // The message of a count outside counts; null: "Wrong number of arguments to '<signature>'".
  const char* countMessage;
  ImageMemberHandler handler;
};

// Every action, in the order of the families (element-wise, complex views, transforms, filters,
// masks, geometry, properties, display, statistics, pixels, overlays, files and waves).
std::span<const TImageMemberAction> ImageMemberActions();

}  // namespace qrvs::script

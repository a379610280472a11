#pragma once
// The actions of the image members, one row per action (the names of gImageMemberFunctions that
// share a code share its row): the checks every call passes before the handler runs, first the
// refusal of one-row images, then the count of arguments, and the handler itself.

#include "script/MemberActionTable.h"

#include <cstdint>
#include <span>
#include <string_view>

class TImage;

namespace qrvs::script {

// Runs the member on the image the call was made on, after the row's checks.
using ImageMemberHandler = void (*)(TMemberCall& call, TImage& image);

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

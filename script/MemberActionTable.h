#pragma once
// The actions of a family of members (stacks, 3-D images), one row per action: the names of the
// family's help table that share a code share its row. A call passes the row's count of
// arguments before the handler runs; a code without a row is a member whose action comes later.
// The image members (ImageMemberTable.h) add a refusal of one-row images to the same scheme.

#include "script/ScriptMembers.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

class TImage3D;
class TImageStack;

namespace qrvs::script {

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

template <class Object>
struct TMemberAction {
  std::string_view name;  // the first name of the action's code in the family's help table
  std::uint32_t code;
  ArgumentCounts counts;
  // The message of a count outside counts; null: "Wrong number of arguments to '<signature>'".
  const char* countMessage;
  void (*handler)(TMemberCall& call, Object& object);
};

// Runs the action of the call's code on object after its count check; a code without a row says
// it is not yet implemented and the script goes on.
template <class Object>
void RunMemberAction(std::span<const TMemberAction<Object>> actions, TMemberCall& call, Object& object) {
  const std::uint32_t code = call.mRow->code;
  const auto action =
      std::find_if(actions.begin(), actions.end(), [code](const TMemberAction<Object>& a) { return a.code == code; });
  if (action == actions.end()) return call.NotImplemented();
  if ((action->counts >> call.Count() & 1u) == 0) {
    if (action->countMessage != nullptr) call.Fail(action->countMessage);
    call.CountError();
  }
  action->handler(call, object);
}

// The actions of the stack and 3-D image members.
std::span<const TMemberAction<TImageStack>> ImageStackMemberActions();
std::span<const TMemberAction<TImage3D>> Image3DMemberActions();

}  // namespace qrvs::script

/*
 * Hands out window tags from one static table of flags, where true means held. The caller must
 * keep and release the tag it receives, which may differ from the one it asked for.
 */
#include "app/WindowTags.h"

#include <array>
#include <charconv>

#include "app/UserMessages.h"

namespace {

std::array<bool, kWindowTagCount>& Tags() {
  static std::array<bool, kWindowTagCount> tags{};
  return tags;
}

std::optional<int> LowestFreeTag() {
  for (int tag = 0; tag < kWindowTagCount; ++tag)
    if (!Tags()[static_cast<std::size_t>(tag)]) return tag;
  return std::nullopt;
}

}  // namespace

std::optional<int> AssignWindowTag(int requested) {
  std::optional<int> tag;
  if (requested >= kWindowTagCount) {
    PutMessage("Please use a window tag in the range 0-499");
    // Request 700 becomes 499 and is then treated like a direct request for 499, including the
    // fallback when that tag is held.
    requested = kWindowTagCount - 1;
  }
  if (requested >= 0 && !WindowTagInUse(requested))
    tag = requested;
  else
    tag = LowestFreeTag();
  if (tag) Tags()[static_cast<std::size_t>(*tag)] = true;
  return tag;
}

void ReleaseWindowTag(int tag) {
  if (tag >= 0 && tag < kWindowTagCount) Tags()[static_cast<std::size_t>(tag)] = false;
}

bool WindowTagInUse(int tag) {
  return tag >= 0 && tag < kWindowTagCount && Tags()[static_cast<std::size_t>(tag)];
}

std::string WindowTagText(int tag) { return "A" + std::to_string(tag); }


#include "builder/ValueDialogs.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "builder/StructureWriting.h"

namespace qrvs::builder {

float LeadingNumber(std::string_view text) {
  const std::string s(text);
  const double v = std::strtod(s.c_str(), nullptr);
  return std::isfinite(v) && std::fabs(v) <= 3.0e38 ? static_cast<float>(v) : 0.0f;
}

std::optional<float> TypedNumber(std::string_view text) {
  if (text.empty()) return std::nullopt;
  return LeadingNumber(text);
}

float BoundingVolumeMultiplier(std::string_view text) {
  const float m = LeadingNumber(text);
  return text.empty() || m <= 0.0f || m > 100.0f ? 1.0f : m;
}

std::int16_t ExtendCrystalCount(std::string_view text) {
  const std::string s(text);
  const long n = std::strtol(s.c_str(), nullptr, 10);
  return n < 1 || n > 100 ? std::int16_t{1} : static_cast<std::int16_t>(n);
}

bool GoOnAfterSaveAnswer(TBuilderState& state, TCrystalId id, TSaveAnswer answer) {
  switch (answer) {
    case TSaveAnswer::kSave:
      state.current = id;
      return WriteXtalToFile(state, id, false) == TWriteResult::kSaved;
    case TSaveAnswer::kDontSave: return true;
    case TSaveAnswer::kCancel: return false;
  }
  return false;
}

}  // namespace qrvs::builder

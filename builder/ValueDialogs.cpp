#include "builder/ValueDialogs.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "app/FieldNumber.h"
#include "builder/StructureWriting.h"

namespace qrvs::builder {

std::optional<float> FieldFloat(std::string_view text) {
  const std::optional<double> v = ReadFieldNumber(text, -3.0e38, 3.0e38);
  return v ? std::optional<float>(static_cast<float>(*v)) : std::nullopt;
}

bool BlankField(std::string_view text) { return text.find_first_not_of(" \t") == std::string_view::npos; }

std::optional<float> TypedNumber(std::string_view text) { return BlankField(text) ? std::nullopt : FieldFloat(text); }

std::optional<float> BoundingVolumeMultiplier(std::string_view text) {
  if (BlankField(text)) return 1.0f;
  const std::optional<float> m = FieldFloat(text);
  if (!m || *m <= 0.0f || *m > 100.0f) return std::nullopt;
  return m;
}

std::optional<std::int16_t> ExtendCrystalCount(std::string_view text) {
  if (BlankField(text)) return std::int16_t{1};
  const std::optional<long> n = ReadFieldInteger(text, 1, 100);
  return n ? std::optional<std::int16_t>(static_cast<std::int16_t>(*n)) : std::nullopt;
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

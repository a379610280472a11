/*
 * Reads typed numbers and turns a save answer into leave to go on.
 */
#include "builder/ValueDialogs.h"

#include "app/FieldNumber.h"
#include "builder/StructureWriting.h"

namespace qrvs::builder {

std::optional<float> TypedNumber(std::string_view text) {
  // Float's maximum is about 3.4e38, so these bounds keep the narrowing cast in range.
  const std::optional<double> v = ReadFieldNumber(text, -3.0e38, 3.0e38);
  return v ? std::optional<float>(static_cast<float>(*v)) : std::nullopt;
}

bool GoOnAfterSaveAnswer(TBuilderState& state, TCrystalId id, TSaveAnswer answer) {
  switch (answer) {
    case TSaveAnswer::kSave:
      // Not set back here when the write fails.
      state.current = id;
      return WriteXtalToFile(state, id, false) == TWriteResult::kSaved;
    case TSaveAnswer::kDontSave: return true;
    case TSaveAnswer::kCancel: return false;
  }
  return false;
}

}  // namespace qrvs::builder

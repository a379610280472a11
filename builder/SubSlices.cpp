/*
 * Cuts the user cell into slices along c and saves one structure file per slice. The command
 * collects the count and the base name first, so a refusal or a cancelled panel leaves the cell
 * untouched. The writing step then moves atoms in the shared state's cell and builds each slice's
 * text from that same cell, so the snapping has to come before the first text.
 */
#include "builder/SubSlices.h"

#include <cmath>
#include <cstdlib>

#include "app/FieldNumber.h"
#include "builder/CellTool.h"

namespace qrvs::builder {

TNumberField SubSliceCountField() {
  return {4, 1, kMaxSubSlices, true, "The number of slices must be 1 to " + std::to_string(kMaxSubSlices)};
}

std::optional<int> SubSliceCount(const TBuilderState& state, const std::string& text) {
  const TNumberField field = SubSliceCountField();
  if (const std::optional<std::string> why = NumberFieldRefusal(field, text)) {
    state.PutMessage(*why);
    return std::nullopt;
  }
  return static_cast<int>(NumberFieldValue(field, text).value_or(1));
}

// Distances are compared in Å, but the new position is set as a fraction. With c = 10 and 4
// slices, an atom at z = 0.24995 lies 0.0005 Å below the boundary at 2.5 Å, becomes 0.25 and so
// belongs to slice 1 instead of slice 0. The cell faces are not boundaries here, as k runs from 1
// to count − 1.
void SnapToSliceBoundaries(UCellRec& cell, int count) {
  const float n = static_cast<float>(count);
  for (AtomRec& atom : cell.atoms)
    for (int k = 1; k < count; ++k)
      if (std::fabs((cell.cLength / n) * static_cast<float>(k) - atom.z * cell.cLength) < 0.001f) {
        atom.z = static_cast<float>(k) / n;
        break;
      }
}

// The suffix is appended, not swapped for an extension, so a dot in the typed name survives:
// "si.v2" gives "si.v2-0.at".
std::filesystem::path SubSliceFile(const std::filesystem::path& chosen, int slice) {
  return chosen.parent_path() / (chosen.filename().string() + "-" + std::to_string(slice) + ".at");
}

TWriteResult WriteSubSlices(TBuilderState& state, int count, const std::filesystem::path& chosen) {
  if (count < 1 || count > kMaxSubSlices) {
    state.PutMessage("The number of slices must be 1 to " + std::to_string(kMaxSubSlices));
    return TWriteResult::kFailed;
  }
  // The last slice has the longest number, so testing its name covers the others. A base of 250
  // bytes with 11 slices ends in "-10.at", makes 256 and is refused.
  if (SubSliceFile(chosen, count - 1).filename().string().size() > 255) {
    state.PutMessage("The name " + chosen.filename().string() + " leaves no room for the slice numbers");
    return TWriteResult::kFailed;
  }
  SnapToSliceBoundaries(state.uCell, count);
  // Counted after the snapping, on the positions that are written. The negated test also counts a
  // z that is not a number.
  long outside = 0;
  for (const AtomRec& atom : state.uCell.atoms)
    if (!(atom.z >= 0.0f && atom.z < 1.0f)) ++outside;
  // Files saved before a failure stay on disk, and the moved atoms stay moved.
  for (int i = 0; i < count; ++i)
    if (!SaveStructureText(state, SubSliceFile(chosen, i), UCellStructureFileText(state, i, count)))
      return TWriteResult::kFailed;
  if (outside > 0)
    state.PutMessage(std::to_string(outside) + (outside == 1 ? " atom lies" : " atoms lie") +
                     " outside the cell along c and is in no slice");
  return TWriteResult::kSaved;
}

TWriteResult SubSliceCell(TBuilderState& state, const std::string& countText) {
  // An undefined cell ends the command silently, as a cancel.
  if (!state.view.ucellDefined) return TWriteResult::kCancelled;
  if (!CellHoldsAtoms(state)) return TWriteResult::kFailed;
  const auto count = SubSliceCount(state, countText);
  if (!count) return TWriteResult::kFailed;
  const auto chosen = ChooseSaveFileIn(state, "Save structure files as:", "Untitled", ViewSaveFolder(state));
  if (!chosen) return TWriteResult::kCancelled;
  return WriteSubSlices(state, *count, *chosen);
}

}  // namespace qrvs::builder

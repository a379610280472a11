#pragma once
// The user cell cut into n slices of equal thickness along c, each written as its own ".at" file
// base-0.at … base-(n−1).at for QuorvalisX. Atoms within 0.001 Å of a slice boundary are first
// moved onto it (the cell keeps the moved positions); slice i holds the atoms with i/n ≤ z <
// (i + 1)/n, z rescaled to the slice.

#include <filesystem>
#include <string>

#include "app/FieldNumber.h"
#include "builder/StructureWriting.h"
#include "builder/TBuilderState.h"

namespace qrvs::builder {

inline constexpr int kMaxSubSlices = 32767;

// The dialog's field of the number of slices (item 4): a whole number 1..32767.
TNumberField SubSliceCountField();
// The number of slices as typed in the dialog, else nothing after the field's refusal.
std::optional<int> SubSliceCount(const TBuilderState& state, const std::string& text);

// Moves atoms within 0.001 Å of a boundary between slices onto it.
void SnapToSliceBoundaries(UCellRec& cell, int count);

// The file of slice i: the chosen name as typed, "-i", ".at".
std::filesystem::path SubSliceFile(const std::filesystem::path& chosen, int slice);

// Writes the slices (count 1..32767) for the chosen base name; the atoms that fall in no slice
// (z outside [0, 1)) are counted in a message. Stops at the first file that cannot be written,
// after a message naming it.
TWriteResult WriteSubSlices(TBuilderState& state, int count, const std::filesystem::path& chosen);

// The command: the count from the dialog text, then the base name ("Save structure files as:",
// "Untitled").
TWriteResult SubSliceCell(TBuilderState& state, const std::string& countText);

}  // namespace qrvs::builder

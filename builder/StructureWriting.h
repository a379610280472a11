#pragma once
// Writing a crystal as a structure file for QuorvalisX (".at") or as a CIF file, and the
// user-defined cell as a P1 CIF file. The ".at" file takes its microscope and simulation lines
// from the default file parameters of the preferences. In P1 mode the whole unit cell is written
// in space group 1 with the crystal's first operator; the crystal itself is not changed.
//
// Only atoms of positive occupancy are written. Every file goes through a temporary beside it, so
// a failure names the file and leaves any old file whole; the crystal then keeps its file and
// its unsaved-changes mark. Each writer answers whether it saved, was cancelled or failed, so
// that a quit can stop.

#include <filesystem>
#include <string>

#include "builder/TBuilderState.h"
#include "builder/Xtal.h"
#include "crystal/TStructureRecord.h"

namespace qrvs::builder {

enum class TWriteResult { kSaved, kCancelled, kFailed };

// The structure record of what is written: the basis with the crystal's group and operators,
// or (p1) the atoms of the unit cell renumbered by type, group 1 and the first operator; atoms
// of occupancy 0 or less left out. Angles in degrees.
TStructureRecord XtalWriteRecord(const Xtal& crystal, bool p1);

// The ".at" text of the crystal.
std::string XtalStructureFileText(const aPreference& preference, const Xtal& crystal, bool p1);
// The ".at" text of slice `slice` of `count` of the user cell along c (count 1: the whole cell):
// the atoms with slice/count ≤ z < (slice + 1)/count, z rescaled to the slice.
std::string UCellStructureFileText(const TBuilderState& state, int slice, int count);
// The CIF text of the crystal with the data block named blockName.
std::string XtalCifText(const Xtal& crystal, const std::string& blockName, bool p1);
// The P1 CIF text of the user cell.
std::string UCellCifText(const UCellRec& cell, const std::string& blockName);

// A name without any '.' gets ".at".
std::string AdjustFileName(const std::string& name);
// A CIF's name ends in ".cif" (in either case), which is added to a name without it, so that the
// Open panel lists the file and the reader knows its kind.
std::filesystem::path CifFileName(const std::filesystem::path& chosen);

// Save: to the crystal's own file, asking for one ("Save Xtal data as:") only when it has none.
TWriteResult SaveXtal(TBuilderState& state, TCrystalId id, bool p1);
// Save As: always asks, proposing the file's name (or "untitled"); the file becomes the crystal's
// once written, and the crystal is named after it (as the save question then names it).
TWriteResult WriteXtalToFile(TBuilderState& state, TCrystalId id, bool p1);
// Save As CIF: proposes the file's name with ".cif"; the crystal's file is not changed.
TWriteResult WriteXtalToCIFFile(TBuilderState& state, TCrystalId id, bool p1);
// Save P1 CIF of the user cell ("untitled.cif").
TWriteResult WriteCIFFFile(TBuilderState& state);

// Where a save panel starts; empty for the folder a panel last used. A crystal's: the folder it
// came from (its file's, or that of the interface document it was read from). The interface's
// and the user cell's: in an interface view that of crystal A (of B when A has none), else that
// of the current crystal.
std::filesystem::path CrystalSaveFolder(const Xtal& crystal);
std::filesystem::path ViewSaveFolder(const TBuilderState& state);
// The save panel (the state's hook) proposing the name in the folder (none: the last one used).
std::optional<std::filesystem::path> ChooseSaveFileIn(const TBuilderState& state, std::string_view prompt,
                                                      std::string_view proposed, const std::filesystem::path& folder);

// Saves the bytes (SaveWholeFile); false after the state's message "The file … could not be
// written: <reason>".
bool SaveStructureText(const TBuilderState& state, const std::filesystem::path& file, std::string_view bytes);

}  // namespace qrvs::builder

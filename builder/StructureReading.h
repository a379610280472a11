#pragma once
// Reading a structure file into one of the crystals A to D: the program's own ".at" structure
// file, XYZ, EMS and cel cell files, and CIF. The reader is chosen by the extension exactly as
// written (".cel", ".CEL", ".ems", ".EMS", ".xyz", ".XYZ", ".cif", ".CIF"; every other name is read
// as ".at"). Whatever the format, the structure is read into a new record which replaces the
// crystal only when the whole read succeeded: the cell is expanded by the operators, angles
// become radians, the reciprocal lattice, the bonds and the type list are built, and the crystal
// takes the file as its own. A failed read leaves the crystal, its file, name and flags as they
// were.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "builder/TBuilderState.h"
#include "builder/Xtal.h"

namespace qrvs::builder {

enum class TBuilderFileFormat { kStructureFile, kXYZ, kEMS, kCel, kCIF };

TBuilderFileFormat BuilderFileFormatForName(const std::string& fileName);

// The name a crystal read from the file takes: up to the first '.' for ".at", EMS and cel files,
// the whole file name for XYZ and CIF.
std::string CrystalNameForFile(const std::filesystem::path& file, TBuilderFileFormat format);

// A finished crystal from the file's bytes (file names the source: format, name, messages).
// Nothing, after one message that names the file and says why, when the bytes make no crystal,
// hold as many atoms as the capacity or more, or an operator that does not read or is longer than
// 39 characters.
std::optional<Xtal> ReadCrystalBytes(const TBuilderState& state, std::string_view bytes,
                                     const std::filesystem::path& file);

// The file's crystal, as ReadCrystalBytes makes it; nothing after one message when the file cannot
// be read (naming what stands in its place: a folder, a named pipe, a link to a missing item…) or
// makes no crystal.
std::optional<Xtal> ReadCrystalFile(const TBuilderState& state, const std::filesystem::path& file);

// The question before unsaved changes of crystal `id` are replaced (Save, Don't Save, Cancel):
// false for Cancel or a save that did not happen. True at once when there is nothing to save.
bool SettleUnsavedCrystal(TBuilderState& state, TCrystalId id);

enum class TOpenResult { kOpened, kCancelled, kFailed };

// The open command for crystal `id` with the chosen file: unsaved changes of that crystal are
// asked about first (Save, Don't Save, Cancel; a failed save cancels); then the file is read and,
// on success, becomes the crystal (its cell matrices set, its name, no unsaved changes), and the
// interface, zone and orientation relation are recomputed when defined.
TOpenResult OpenStructFile(TBuilderState& state, TCrystalId id, const std::filesystem::path& file);

}  // namespace qrvs::builder

#pragma once
// The structure-file readers: the structure part of ".at" files, XYZ and EMS (".ems", ".cel")
// files. Each reads the file, builds a new crystal and finishes it (atom types, generated atoms,
// metric, a view of one cell along [0 0 1], the info text "Crystal <file name> Zone = [0,0,1]").
// On failure it says why with PutMessage and returns null; warnings (an XYZ file with fewer or
// more atoms than it announces) are shown and the reading goes on.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <string_view>

class TCrystal;
struct TStructureRecord;

enum class TStructureFormat { kStructureFile, kXYZ, kEMS };

std::unique_ptr<TCrystal> ReadFromStructFile(const std::filesystem::path& file);
std::unique_ptr<TCrystal> ReadFromXYZFile(const std::filesystem::path& file);
std::unique_ptr<TCrystal> ReadFromEMSFile(const std::filesystem::path& file);

// The same from the file's bytes; the title is the file's name.
std::unique_ptr<TCrystal> ReadStructureText(std::string_view text, TStructureFormat format,
                                            const std::string& title);

// A new crystal of a record read from a file, finished as the readers finish theirs: the
// record's cell, group, setting flags and operators, the title, and for `orthogonalBox` (XYZ)
// cosines 0 and sines 1 exactly. Null after a message when memory or the view's limits do not
// allow it. With siteFindings, what the site checks find goes there instead of to the user.
std::unique_ptr<TCrystal> FinishReadCrystal(const TStructureRecord& record,
                                            const std::string& title, bool orthogonalBox,
                                            std::vector<std::string>* siteFindings = nullptr);

// The most bytes a structure file of at most maxAtoms atoms can need: a line of at most 128
// bytes per atom, and 1 MiB for the rest (title, cell, settings, 192 operators). A CIF carries
// more per atom (further loops, text fields) and more besides: 512 bytes and 16 MiB.
std::uint64_t MaxStructureFileBytes(std::int64_t maxAtoms, bool cif = false);

// The bytes of the regular file at the path when it holds at most limitBytes. Otherwise nothing,
// and *tooLarge is true with *message "The file <name> is too large to be a structure file
// (<size> bytes)", said before anything is read; or false with *message the reason the file
// could not be read ("does not exist", "is a folder" …).
std::optional<std::string> ReadStructureFileBytes(const std::filesystem::path& file, std::uint64_t limitBytes,
                                                  std::string* message, bool* tooLarge);

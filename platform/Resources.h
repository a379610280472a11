#pragma once
// The bundle's tables, read by four-character type and numeric id, as the original read them
// from its resource fork. Each table is one file, resources/tables/<type>-<id>.dat, holding the
// resource's bytes exactly (text tables are plain text, binary ones keep their documented
// big-endian layout). Spaces in a type are written as '_' in the file name ("Mcrs" stays as it is).
// Qt-free: model code reads its tables through this.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The folder that holds nib/ and tables/: $QRVS_RESOURCE_DIR when set, else the folder installed
// beside the program, else the source tree's resources/ the build was configured from.
std::filesystem::path ResourceDirectory();

// The file that holds the resource; it need not exist.
std::filesystem::path ResourcePath(const std::string& type, int id);

// The resource's bytes, or nothing when the table is missing or unreadable.
std::optional<std::vector<std::uint8_t>> GetResource(const std::string& type, int id);

}  // namespace platform

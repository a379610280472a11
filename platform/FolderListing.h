#pragma once
// What a folder holds, by the names the system keeps: bytes, which need not be UTF-8 (a file
// made on another system, or copied from an old disk, keeps the bytes it was named with). The
// program's own open panel lists folders through this, so that every file there can be chosen
// and opened by its own name.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// What an entry is, as far as the user can reach it through its links.
enum class TFolderEntryKind {
  kFile,
  kFolder,
  kMissingLink,      // a link to nothing
  kUnreachableLink,  // a link into a folder the user may not look into, or round in a loop
  kNamedPipe,
  kDevice,
  kSocket,
};

struct TFolderEntry {
  std::string name;  // the bytes the system gives, never converted
  bool folder = false;  // a folder, or a link to one
  std::uint64_t size = 0;  // bytes, for a file
  std::int64_t modified = 0;  // seconds since 1970, UTC
  TFolderEntryKind kind = TFolderEntryKind::kFile;
};

// The entries of the folder, "." and ".." and names starting with a dot left out, folders first,
// each kind in the order of its names with letter case ignored. Nothing when the folder cannot
// be read.
std::optional<std::vector<TFolderEntry>> ListFolder(const std::filesystem::path& folder);

// What the entry is, as a list of files says it: "Folder"; a file by the letters after the last
// dot of its name, named for the kinds the programs know ("Structure file", "CIF file", "TIFF
// image"…), else by those letters in capitals ("DOC file"), "File" without any; or what else it
// is ("Named pipe", "Link to a missing item"...). Bytes of the name as they stand.
std::string KindText(const TFolderEntry& entry);

// What stands at the path where a regular file is wanted, as a message says it after the file's
// name: "does not exist", "is a folder", "is a named pipe", "is a device", "is a socket", "is a
// link to a missing item", "is a link that cannot be followed" or "cannot be reached"; empty for a
// regular file or a link to one.
std::string NotAFileReason(const std::filesystem::path& path);

// Whether the name matches one of the shell patterns ("*.at *.lay", separated by blanks; an empty
// list matches every name), compared byte for byte.
bool NameMatchesPatterns(std::string_view name, std::string_view patterns);

}  // namespace platform

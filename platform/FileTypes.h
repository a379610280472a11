#pragma once
// Files carry no type or creator on this system: the extension stands for them. One table maps
// an extension to the (type, creator) pair that the program's readers and writers speak of, and a
// pair back to the extension a new file gets. Nothing is stored in extended attributes. Qt-free.

#include "platform/Geometry.h"

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

struct FileKind {
  FourCharCode type = 0;
  FourCharCode creator = 0;
  friend bool operator==(const FileKind&, const FileKind&) = default;
};

// The kind that the file's extension stands for (compared without regard to case), or nothing
// for an unknown or missing extension.
std::optional<FileKind> FileKindForPath(const std::filesystem::path& file);

// The extension, with its dot, that a file of the kind is given: the entry of that type and
// creator, else the first entry of that type; nothing when the type is unknown.
std::optional<std::string> ExtensionForFileKind(FileKind kind);

}  // namespace platform

#pragma once
// Files carry no type or creator on this system: the extension stands for them. One table maps
// an extension to the (type, creator) pair that the program's readers and writers speak of (the
// save panels give a new file its extension, app/ui/FilePanels.h). Nothing is stored in extended
// attributes. Qt-free.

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

}  // namespace platform

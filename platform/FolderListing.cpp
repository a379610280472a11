/*
 * Reads folders and describes what stands at a path, for lists and messages. Both the listing and
 * the check of a single path first ask the system about an item with its links followed, and ask
 * about the link itself only when that fails; the two share one mapping from mode bits to kinds.
 * The wording for a list entry works from the stored kind and name, without going back to the
 * disk.
 */
#include "platform/FolderListing.h"

#include "platform/AsciiCase.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <sstream>
#include <utility>

namespace platform {

namespace {

// Lets the unique_ptr close the folder on every way out of the listing. The pointer does not call
// it for null, so a failed opendir closes nothing.
struct TFolderCloser {
  void operator()(DIR* folder) const { ::closedir(folder); }
};

// The kinds of file the programs read and write, by the extension that stands for them.
constexpr std::pair<const char*, const char*> kKindNames[] = {
    {"at", "Structure file"}, {"lay", "Layered structure file"},
    {"cif", "CIF file"},      {"xyz", "XYZ file"},
    {"ems", "EMS file"},      {"cel", "Cell file"},
    {"txt", "Text file"},     {"tif", "TIFF image"},
    {"tiff", "TIFF image"},   {"dm3", "DM3 image"},
    {"dm4", "DM4 image"},     {"ebn", "EBN image"},
    {"mrc", "MRC image"},     {"ser", "SER series"},
    {"svg", "SVG picture"},   {"pct", "PICT picture"},
    {"pict", "PICT picture"}, {"mov", "Movie"},
};

// Expects a mode read with links followed: a link's own mode would fall through to kFile, as does
// whatever the tests above it do not name.
TFolderEntryKind KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return TFolderEntryKind::kFolder;
  if (S_ISFIFO(mode)) return TFolderEntryKind::kNamedPipe;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return TFolderEntryKind::kDevice;
  if (S_ISSOCK(mode)) return TFolderEntryKind::kSocket;
  return TFolderEntryKind::kFile;
}

}  // namespace

std::optional<std::vector<TFolderEntry>> ListFolder(const std::filesystem::path& folder) {
  const std::unique_ptr<DIR, TFolderCloser> listing(::opendir(folder.c_str()));
  if (!listing) return std::nullopt;
  std::vector<TFolderEntry> entries;
  for (;;) {
    // readdir returns null both at the end and on an error, and only errno tells them apart. It is
    // cleared on each pass because a failed fstatat, as for a dangling link, would otherwise make
    // the normal end look like an error.
    errno = 0;
    const dirent* entry = ::readdir(listing.get());
    if (entry == nullptr) {
      if (errno != 0) return std::nullopt;
      break;
    }
    const std::string name = entry->d_name;
    if (name.empty() || name[0] == '.') continue;
    // Links are followed: a link to a folder is opened as one.
    struct stat info {};
    if (::fstatat(::dirfd(listing.get()), entry->d_name, &info, 0) == 0) {
      const TFolderEntryKind kind = KindOf(info.st_mode);
      entries.push_back({name, kind == TFolderEntryKind::kFolder,
                         kind == TFolderEntryKind::kFile ? static_cast<std::uint64_t>(info.st_size) : 0,
                         static_cast<std::int64_t>(info.st_mtime), kind});
      continue;
    }
    // Kept now because the next fstatat may overwrite errno, and the reason the link could not be
    // followed picks the kind below.
    const int error = errno;
    // A link that leads nowhere the user can go is listed as what it is; an entry gone since the
    // folder was read is left out.
    if (::fstatat(::dirfd(listing.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    entries.push_back({name, false, 0, static_cast<std::int64_t>(info.st_mtime),
                       error == ENOENT ? TFolderEntryKind::kMissingLink : TFolderEntryKind::kUnreachableLink});
  }
  // Folders first, then by the name with its letters in lower case (the order a person looks for
  // a name in), then by the name itself.
  std::vector<std::pair<std::string, std::size_t>> keys;
  keys.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) keys.emplace_back(AsciiLower(entries[i].name), i);
  // Names equal but for case still get a fixed order: "b.at", "B.at", "a.at" sort as "a.at",
  // "B.at", "b.at", since 'B' is the smaller byte. The comparison reads the entries through their
  // indexes, so they must stay in place until the sort is done.
  std::sort(keys.begin(), keys.end(), [&entries](const auto& a, const auto& b) {
    const TFolderEntry &x = entries[a.second], &y = entries[b.second];
    if (x.folder != y.folder) return x.folder;
    if (a.first != b.first) return a.first < b.first;
    return x.name < y.name;
  });
  std::vector<TFolderEntry> sorted;
  sorted.reserve(entries.size());
  for (const auto& key : keys) sorted.push_back(std::move(entries[key.second]));
  return sorted;
}

std::string KindText(const TFolderEntry& entry) {
  switch (entry.kind) {
    case TFolderEntryKind::kFolder: return "Folder";
    case TFolderEntryKind::kMissingLink: return "Link to a missing item";
    case TFolderEntryKind::kUnreachableLink: return "Link that cannot be followed";
    case TFolderEntryKind::kNamedPipe: return "Named pipe";
    case TFolderEntryKind::kDevice: return "Device";
    case TFolderEntryKind::kSocket: return "Socket";
    case TFolderEntryKind::kFile: break;
  }
  const auto dot = entry.name.rfind('.');
  // "notes", "notes." and ".notes" have no letters to go by; "a.tar.gz" goes by "gz" and ends as
  // "GZ file".
  if (dot == std::string::npos || dot == 0 || dot + 1 == entry.name.size()) return "File";
  const std::string extension = AsciiLower(entry.name.substr(dot + 1));
  for (const auto& [known, name] : kKindNames)
    if (extension == known) return name;
  return AsciiUpper(entry.name.substr(dot + 1)) + " file";
}

std::string NotAFileReason(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    // Saved before lstat can change it: ENOENT from stat means a missing target if the path proves
    // to be a link, and a missing item otherwise.
    const int error = errno;
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
      return error == ENOENT ? "is a link to a missing item" : "is a link that cannot be followed";
    return error == ENOENT || error == ENOTDIR ? "does not exist" : "cannot be reached";
  }
  switch (KindOf(info.st_mode)) {
    case TFolderEntryKind::kFolder: return "is a folder";
    case TFolderEntryKind::kNamedPipe: return "is a named pipe";
    case TFolderEntryKind::kDevice: return "is a device";
    case TFolderEntryKind::kSocket: return "is a socket";
    default: return {};
  }
}

bool NameMatchesPatterns(std::string_view name, std::string_view patterns) {
  const std::string text(name);
  std::istringstream words{std::string(patterns)};
  bool any = false;
  for (std::string pattern; words >> pattern;) {
    any = true;
    // With no flags, "*" also matches a leading dot, and case counts: "*.at" does not match
    // "X.AT".
    if (::fnmatch(pattern.c_str(), text.c_str(), 0) == 0) return true;
  }
  // Reached when no pattern matched; a list of blanks alone yields no words, so it accepts every
  // name as an empty one does.
  return !any;
}

}  // namespace platform

#include "platform/FolderListing.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <sstream>
#include <tuple>

namespace platform {

namespace {

struct TFolderCloser {
  void operator()(DIR* folder) const { ::closedir(folder); }
};

// The name with its ASCII letters in lower case: the order a person looks for a name in.
std::string ListingKey(const std::string& name) {
  std::string key = name;
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return key;
}

}  // namespace

std::optional<std::vector<TFolderEntry>> ListFolder(const std::filesystem::path& folder) {
  const std::unique_ptr<DIR, TFolderCloser> listing(::opendir(folder.c_str()));
  if (!listing) return std::nullopt;
  std::vector<TFolderEntry> entries;
  for (;;) {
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
    const bool known = ::fstatat(::dirfd(listing.get()), entry->d_name, &info, 0) == 0;
    const bool isFolder = known && S_ISDIR(info.st_mode);
    entries.push_back({name, isFolder, known && !isFolder ? static_cast<std::uint64_t>(info.st_size) : 0,
                       known ? static_cast<std::int64_t>(info.st_mtime) : 0});
  }
  std::sort(entries.begin(), entries.end(), [](const TFolderEntry& a, const TFolderEntry& b) {
    return std::make_tuple(!a.folder, ListingKey(a.name), a.name) < std::make_tuple(!b.folder, ListingKey(b.name), b.name);
  });
  return entries;
}

bool NameMatchesPatterns(std::string_view name, std::string_view patterns) {
  const std::string text(name);
  std::istringstream words{std::string(patterns)};
  bool any = false;
  for (std::string pattern; words >> pattern;) {
    any = true;
    if (::fnmatch(pattern.c_str(), text.c_str(), 0) == 0) return true;
  }
  return !any;
}

}  // namespace platform

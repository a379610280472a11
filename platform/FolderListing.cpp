#include "platform/FolderListing.h"

#include "platform/AsciiCase.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <sstream>
#include <utility>

namespace platform {

namespace {

struct TFolderCloser {
  void operator()(DIR* folder) const { ::closedir(folder); }
};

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
  // Folders first, then by the name with its letters in lower case (the order a person looks for
  // a name in), then by the name itself.
  std::vector<std::pair<std::string, std::size_t>> keys;
  keys.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) keys.emplace_back(AsciiLower(entries[i].name), i);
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

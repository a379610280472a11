/*
 * Translates system errors into file results and finds the program's own folder, the user's home,
 * and the preferences and cache folders. ResolvePath joins relative paths to the caller's folder
 * and moves paths from another user's home into HomeFolder, which is also the base for preferences
 * and cache when the environment names none.
 */
#include "platform/FilePaths.h"

#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace platform {

FileResult FileResultFromError(const std::error_code& error) {
  if (!error) return FileResult::kNoError;
  // Looks at the number alone, not the error's category, so the error must carry an errno value.
  switch (static_cast<std::errc>(error.value())) {
    case std::errc::no_such_file_or_directory:
    case std::errc::not_a_directory:
      return FileResult::kFileNotFound;
    case std::errc::device_or_resource_busy:
    case std::errc::text_file_busy:
      return FileResult::kFileBusy;
    case std::errc::filename_too_long:
    case std::errc::invalid_argument:
      return FileResult::kBadName;
    case std::errc::not_enough_memory:
      return FileResult::kOutOfMemory;
    default:
      return FileResult::kParamError;
  }
}

std::filesystem::path ApplicationDirectory() {
  // The link names the running executable on Linux; if it cannot be read, the answer is an empty
  // path.
  std::error_code error;
  auto program = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : program.parent_path();
}

std::filesystem::path HomeFolder() {
  // An empty HOME counts as unset, and the root folder is the last resort.
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return "/";
}

namespace {

bool StartsWithUsersFolder(std::string_view path) {
  constexpr std::string_view kUsers = "/users/";
  // The closing slash is part of the match, so "/Users" alone stays an ordinary path.
  if (path.size() < kUsers.size()) return false;
  for (std::size_t i = 0; i < kUsers.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(path[i])) != kUsers[i]) return false;
  return true;
}

}  // namespace

std::filesystem::path ResolvePath(std::string_view path, const std::filesystem::path& relativeTo) {
  if (path.empty() || path.front() != '/') return relativeTo / std::filesystem::path(path);
  if (StartsWithUsersFolder(path)) {
    // "/Users/<name>/rest": the name is the original system's user; the rest lies in our home.
    const std::size_t nameEnd = path.find('/', 7);
    // The search began at 7, just past "/Users/". In "/Users/abc/docs/a" it finds the slash at 10
    // and keeps "docs/a"; without a second slash the home folder itself is meant.
    if (nameEnd == std::string_view::npos) return HomeFolder();
    return HomeFolder() / std::filesystem::path(path.substr(nameEnd + 1));
  }
  return std::filesystem::path(path);
}

std::filesystem::path PreferencesFolder(const std::string& programName) {
  std::filesystem::path base;
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
    base = config;
  else
    base = HomeFolder() / ".config";
  auto folder = base / programName;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  return folder;
}

std::filesystem::path CacheFolder(const std::string& programName) {
  // A relative value is ignored, as it would depend on the working folder.
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache && cache[0] == '/')
    return std::filesystem::path(cache) / programName;
  return HomeFolder() / ".cache" / programName;
}

}  // namespace platform

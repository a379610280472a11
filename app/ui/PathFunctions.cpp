/*
 * Resolves path texts against the script's folder and checks them on disk, handing back links
 * already followed. The three functions build on each other: CreateSplitFSRefFromPath finds the
 * folder and name, CreateFSRefFromPath adds the demand that the item exists, and
 * CreateFSSpecFromPath adds a length limit and a special form for folders. File system queries use
 * error codes, so a failed query becomes a result instead of an exception. AdjustFileName works on
 * the name alone.
 */
#include "app/ui/PathFunctions.h"
#include "platform/AsciiCase.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <system_error>

#include "app/ui/StartupServices.h"
#include "platform/FilePaths.h"
#include "platform/Str255.h"

namespace fs = std::filesystem;
using platform::FileResult;
using platform::ToCode;

namespace {

fs::path WorkingFolder() {
  // Without a script file the process's current folder serves; if that cannot be read, the path is
  // empty.
  if (!gTheScriptFileSpec.empty()) return gTheScriptFileSpec.parent_path();
  std::error_code error;
  return fs::current_path(error);
}

bool IsFolder(const fs::path& item) {
  std::error_code error;
  return fs::is_directory(item, error);  // follows links
}

bool Exists(const fs::path& item) {
  std::error_code error;
  return fs::exists(item, error);  // a dangling link does not count
}

// The item with its links followed; the path itself when that fails.
fs::path Resolved(const fs::path& item) {
  std::error_code error;
  fs::path canonical = fs::canonical(item, error);
  return error ? item : canonical;
}

}  // namespace

short CreateSplitFSRefFromPath(const char* path, fs::path* folder, std::string* name) {
  if (path == nullptr || *path == '\0') return ToCode(FileResult::kBadName);
  const std::string text(path);
  const fs::path resolved = platform::ResolvePath(text, WorkingFolder());
  // A path ending in '/' names the folder itself.
  const bool namesFolder = text.back() == '/';
  const fs::path holder = namesFolder ? resolved : resolved.parent_path();
  // Only the holding folder must exist. A missing last component still succeeds, so the path can
  // name a file yet to be created.
  if (!IsFolder(holder)) return ToCode(FileResult::kFileNotFound);
  std::string last = namesFolder ? std::string() : resolved.filename().string();
  const fs::path item = last.empty() ? holder : holder / last;
  if (IsFolder(item)) {
    *folder = Resolved(item);
    name->clear();
  } else {
    *folder = Resolved(holder);
    *name = last;
  }
  return ToCode(FileResult::kNoError);
}

short CreateFSRefFromPath(const char* path, fs::path* ref) {
  fs::path folder;
  std::string name;
  if (const short result = CreateSplitFSRefFromPath(path, &folder, &name); result != 0) return result;
  const fs::path item = name.empty() ? folder : folder / name;
  // Needed because the split accepts a name that is not there.
  if (!Exists(item)) return ToCode(FileResult::kFileNotFound);
  *ref = Resolved(item);
  return ToCode(FileResult::kNoError);
}

short CreateFSSpecFromPath(const char* path, fs::path* spec) {
  if (path == nullptr || *path == '\0' || std::strlen(path) > platform::kStr255Length)
    return ToCode(FileResult::kBadName);
  fs::path item;
  if (const short result = CreateFSRefFromPath(path, &item); result != 0) return result;
  if (!IsFolder(item)) {
    *spec = item;
    return ToCode(FileResult::kNoError);
  }
  const std::string text(path);
  const std::size_t slash = text.rfind('/');
  *spec = item / (slash == std::string::npos ? std::string("Dummy") : text.substr(slash + 1));
  return ToCode(FileResult::kNoError);
}

void AdjustFileName(std::string& name, bool layered) {
  // The last '.' starts the extension, whatever follows it: unlayered "run.2" becomes "run.at".
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) {
    name += layered ? ".lay" : ".at";
  } else {
    const std::string extension = platform::AsciiLower(name.substr(dot));
    const bool atExtension = extension.compare(0, 3, ".at") == 0;
    if (layered && atExtension)
      name.replace(dot, std::string::npos, ".lay");
    else if (!layered && !atExtension)
      name.replace(dot, std::string::npos, ".at");
  }
  name = platform::CutToStr255(name);
}

#include "platform/FileReplace.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>
#include <vector>

#include <climits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

std::atomic<int> gInjectedError{0};

bool FailsAsTheDiskFills(int error) {
#ifdef EDQUOT
  if (error == EDQUOT) return true;
#endif
  return error == ENOSPC;
}

// Not a system error: a link whose target does not exist. Saving through it would make a file
// the user may not expect, somewhere they may not look, so it is refused.
constexpr int kDanglingLink = -1;
// Not a system error either: the file is there and may not be written, because its owner made it
// read-only or the user may not write it. The folder's permission alone would let a save put a
// new file in its place (and root may write any file): the lock is kept.
constexpr int kLockedFile = -2;

bool Fail(std::string* why, int error) {
  if (why) {
    if (error == kDanglingLink) *why = "the link leads to a file that does not exist";
    else if (error == kLockedFile) *why = kLockedFileReason;
    else *why = FileErrorReason(error != 0 ? error : EIO);
  }
  return false;
}

// The folder and name of the file a save replaces: a symbolic link is followed to its final
// target, so the link stays and the file it names gets the new contents. The folder is held
// open and every name is taken relative to it, so a path near the system's limit, too long
// once a temporary's suffix is added, still saves.
class TPlace {
public:
  TPlace() = default;
  TPlace(const TPlace&) = delete;
  TPlace& operator=(const TPlace&) = delete;
  TPlace(TPlace&& other) noexcept
      : mFolder(std::exchange(other.mFolder, -1)), mPath(std::move(other.mPath)), mName(std::move(other.mName)) {}
  ~TPlace() {
    if (mFolder >= 0) ::close(mFolder);
  }

  // 0, or the error that keeps `file` from being saved (a dangling link, a loop of links).
  int Find(const std::filesystem::path& file) {
    std::filesystem::path path = file;
    // The system's own bound on the links one lookup follows.
    constexpr int kMostLinks = 40;
    for (int links = 0;; ++links) {
      struct stat info {};
      if (::lstat(path.c_str(), &info) != 0) {
        if (errno != ENOENT) return errno;
        if (links > 0) return kDanglingLink;
        break;
      }
      if (!S_ISLNK(info.st_mode)) break;
      if (links == kMostLinks) return ELOOP;
      std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : PATH_MAX), '\0');
      const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
      if (length < 0) return errno;
      target.resize(static_cast<std::size_t>(length));
      path = std::filesystem::path(target).is_absolute() ? std::filesystem::path(target) : path.parent_path() / target;
    }
    mName = path.filename().string();
    if (mName.empty() || mName == "." || mName == "..") return EISDIR;
    const std::filesystem::path parent = path.parent_path().empty() ? "." : path.parent_path();
    mFolder = ::open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (mFolder < 0) return errno;
    mPath = std::move(path);
    return 0;
  }

  int Folder() const { return mFolder; }
  const std::string& Name() const { return mName; }
  std::string Temporary() const { return WithSuffix(".new-"); }
  // The second name of an old file while its replacement goes in.
  std::string Kept() const { return WithSuffix(".old-"); }
  std::filesystem::path PathOf(const std::string& name) const { return mPath.parent_path() / name; }

  // What stands in the target's place: nothing, a regular file (`exists`) that may be written,
  // or something no file may replace (a locked file among them).
  int Check(bool* exists) const {
    struct stat info {};
    *exists = false;
    if (::fstatat(mFolder, mName.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? 0 : errno;
    if (S_ISDIR(info.st_mode)) return EISDIR;
    if (!S_ISREG(info.st_mode)) return EINVAL;
    *exists = true;
    if (IsLocked(info.st_mode) ||
        (::faccessat(mFolder, mName.c_str(), W_OK, AT_EACCESS) != 0 && (errno == EACCES || errno == EPERM)))
      return kLockedFile;
    return 0;
  }

  // Opens the temporary in the fopen `mode`, with the old file's permissions (and owner and group
  // where the system allows) so a save does not open a private file to others.
  std::FILE* OpenTemporary(const char* mode, int* error) const {
    const bool reads = std::strchr(mode, '+') != nullptr;
    const int fd = ::openat(mFolder, Temporary().c_str(),
                            (reads ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      *error = errno;
      return nullptr;
    }
    struct stat old {};
    if (::fstatat(mFolder, mName.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode)) {
      // The owner first: a change of owner clears the set-id bits that the mode then restores.
      if (::fchown(fd, old.st_uid, old.st_gid) != 0) (void)!::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
      (void)!::fchmod(fd, old.st_mode & 07777);
    }
    std::FILE* stream = ::fdopen(fd, mode);
    if (stream == nullptr) {
      *error = errno != 0 ? errno : EIO;
      ::close(fd);
      ::unlinkat(mFolder, Temporary().c_str(), 0);
    }
    return stream;
  }

  void RemoveTemporary() const { ::unlinkat(mFolder, Temporary().c_str(), 0); }
  int Rename(const std::string& from, const std::string& to) const {
    return ::renameat(mFolder, from.c_str(), mFolder, to.c_str()) == 0 ? 0 : errno;
  }

private:
  // The name with the suffix and this process's id, the name cut where it would not fit.
  std::string WithSuffix(const char* suffix) const {
    const std::string tail = suffix + std::to_string(::getpid());
    return mName.substr(0, std::min(mName.size(), std::size_t{NAME_MAX} - tail.size())) + tail;
  }

  int mFolder = -1;
  std::filesystem::path mPath;
  std::string mName;
};

// Opens the temporary of `file`; null with the error's number when it cannot be made.
std::FILE* OpenTemporary(const std::filesystem::path& file, const char* mode, int* error) {
  if ((*error = InjectedOpenError()) != 0) return nullptr;
  TPlace place;
  if ((*error = place.Find(file)) != 0) return nullptr;
  // A locked file is refused before anything is written.
  bool exists = false;
  if (place.Check(&exists) == kLockedFile) {
    *error = kLockedFile;
    return nullptr;
  }
  errno = 0;
  return place.OpenTemporary(mode, error);
}

// Flushes and closes a stream written in full (or not: `written`); the first error's number, or
// 0 when all went to the disk.
int FinishStream(std::FILE* stream, bool written) {
  int error = written ? 0 : (errno != 0 ? errno : EIO);
  if (std::fflush(stream) != 0 && error == 0) error = errno;
  if (fsync(fileno(stream)) != 0 && error == 0) error = errno;
  if (std::fclose(stream) != 0 && error == 0) error = errno;
  if (const int injected = gInjectedError.load(); error == 0 && FailsAsTheDiskFills(injected)) error = injected;
  return error;
}

}  // namespace

bool IsLocked(unsigned mode) { return (mode & 0222) == 0; }

std::string FileErrorReason(int error) {
  switch (error) {
    case ENOSPC: return "the disk is full";
#ifdef EDQUOT
    case EDQUOT: return "the disk quota is used up";
#endif
    case EROFS: return "read-only file system";
    case EACCES:
    case EPERM: return "permission denied";
    case EISDIR: return "a folder is in the way";
    case ENOENT:
    case ENOTDIR: return "the folder does not exist";
    case EINVAL: return "is not a regular file";
    case ENAMETOOLONG: return "the name is too long";
    case ELOOP: return "the symbolic links form a loop";
    case EIO: return "input/output error";
    default: {
      std::string text = std::strerror(error);
      if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z' && (text.size() < 2 || text[1] < 'A' || text[1] > 'Z'))
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
      return text;
    }
  }
}

std::filesystem::path ReplacementFileFor(const std::filesystem::path& file) {
  // The process id keeps two programs that save one file at the same time (two sessions keeping
  // their plans or settings) out of each other's temporary: each replaces the file whole.
  TPlace place;
  if (place.Find(file) != 0) {
    std::filesystem::path temporary = file;
    return temporary += ".new-" + std::to_string(::getpid());
  }
  return place.PathOf(place.Temporary());
}

std::filesystem::path FinalTarget(const std::filesystem::path& file) {
  TPlace place;
  return place.Find(file) == 0 ? place.PathOf(place.Name()) : file;
}

std::FILE* OpenReplacementFile(const std::filesystem::path& file, const char* mode, std::string* why) {
  int error = 0;
  std::FILE* stream = OpenTemporary(file, mode, &error);
  if (stream == nullptr) Fail(why, error);
  return stream;
}

void InjectFileErrorForTests(int error) { gInjectedError.store(error); }

int InjectedOpenError() {
  const int error = gInjectedError.load();
  return FailsAsTheDiskFills(error) ? 0 : error;
}

int WriteInPlace(std::FILE* stream, std::string_view bytes) {
  if (const int injected = gInjectedError.load(); FailsAsTheDiskFills(injected)) return injected;
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size() || std::fflush(stream) != 0)
    return errno != 0 ? errno : EIO;
  return 0;
}

bool CommitReplacementFile(std::FILE* stream, bool written, const std::filesystem::path& file, std::string* why) {
  // Flushed to the disk before the rename, so a crash leaves the old file or the whole new one.
  int error = FinishStream(stream, written);
  TPlace place;
  if (const int found = place.Find(file); found != 0) {
    ::unlink(ReplacementFileFor(file).c_str());
    return Fail(why, error != 0 ? error : found);
  }
  if (error == 0) {
    bool exists = false;
    error = place.Check(&exists);
  }
  if (error == 0) error = place.Rename(place.Temporary(), place.Name());
  if (error != 0) {
    place.RemoveTemporary();
    return Fail(why, error);
  }
  return true;
}

bool ReplaceFileContents(const std::filesystem::path& file, std::string_view bytes, std::string* why) {
  std::FILE* stream = OpenReplacementFile(file, "wb", why);
  if (stream == nullptr) return false;
  errno = 0;
  const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
  return CommitReplacementFile(stream, written, file, why);
}

bool ReplaceFilesContents(std::span<const std::pair<std::filesystem::path, std::string_view>> files, std::string* why) {
  if (const int injected = InjectedOpenError(); injected != 0) return Fail(why, injected);
  std::vector<TPlace> places(files.size());
  for (std::size_t k = 0; k < files.size(); ++k) {
    bool exists = false;
    if (const int error = places[k].Find(files[k].first); error != 0) return Fail(why, error);
    if (places[k].Check(&exists) == kLockedFile) return Fail(why, kLockedFile);
  }
  auto removeTemporaries = [&] {
    for (const TPlace& place : places) place.RemoveTemporary();
  };
  for (std::size_t k = 0; k < files.size(); ++k) {
    int error = 0;
    errno = 0;
    std::FILE* stream = places[k].OpenTemporary("wb", &error);
    if (stream != nullptr) {
      const std::string_view bytes = files[k].second;
      errno = 0;
      const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
      error = FinishStream(stream, written);
    }
    if (error != 0) {
      removeTemporaries();
      return Fail(why, error);
    }
  }
  // Every target is checked before any is replaced: a folder in a file's place fails the whole.
  std::vector<bool> existed(files.size(), false);
  for (std::size_t k = 0; k < files.size(); ++k) {
    bool exists = false;
    if (const int error = places[k].Check(&exists); error != 0) {
      removeTemporaries();
      return Fail(why, error);
    }
    existed[k] = exists;
  }
  // The old files stay reachable under a second name until every new one is in place, so a
  // rename that still fails (the disk, a file put there meanwhile) can be undone.
  auto dropKept = [&](std::size_t count) {
    for (std::size_t k = 0; k < count; ++k)
      if (existed[k]) ::unlinkat(places[k].Folder(), places[k].Kept().c_str(), 0);
  };
  for (std::size_t k = 0; k < files.size(); ++k) {
    if (!existed[k]) continue;
    const TPlace& place = places[k];
    ::unlinkat(place.Folder(), place.Kept().c_str(), 0);
    if (::linkat(place.Folder(), place.Name().c_str(), place.Folder(), place.Kept().c_str(), 0) != 0) {
      std::error_code copyError;
      std::filesystem::copy_file(place.PathOf(place.Name()), place.PathOf(place.Kept()),
                                 std::filesystem::copy_options::overwrite_existing, copyError);
      if (copyError) {
        dropKept(k);
        removeTemporaries();
        return Fail(why, copyError.value());
      }
    }
  }
  for (std::size_t k = 0; k < files.size(); ++k) {
    const int error = places[k].Rename(places[k].Temporary(), places[k].Name());
    if (error == 0) continue;
    for (std::size_t j = 0; j < k; ++j) {
      if (existed[j])
        places[j].Rename(places[j].Kept(), places[j].Name());
      else
        ::unlinkat(places[j].Folder(), places[j].Name().c_str(), 0);
    }
    removeTemporaries();
    dropKept(files.size());
    return Fail(why, error);
  }
  dropKept(files.size());
  return true;
}

}  // namespace platform

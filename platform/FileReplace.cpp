#include "platform/FileReplace.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>
#include <vector>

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

// The injected error that refuses the opening of a temporary, or 0.
int InjectedOpenError() {
  const int error = gInjectedError.load();
  return FailsAsTheDiskFills(error) ? 0 : error;
}

// Opens the temporary of `file`; null with the error's number when it cannot be made.
std::FILE* OpenTemporary(const std::filesystem::path& file, const char* mode, int* error) {
  if ((*error = InjectedOpenError()) != 0) return nullptr;
  errno = 0;
  std::FILE* stream = std::fopen(ReplacementFileFor(file).c_str(), mode);
  if (stream == nullptr) *error = errno != 0 ? errno : EIO;
  return stream;
}

bool Fail(std::string* why, int error) {
  if (why) *why = FileErrorReason(error != 0 ? error : EIO);
  return false;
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

// What stands in a target's place: nothing, a regular file (kept aside until every target is
// replaced) or something no file may replace.
int CheckTarget(const std::filesystem::path& file, bool* exists) {
  struct stat info {};
  *exists = false;
  if (::lstat(file.c_str(), &info) != 0) return errno == ENOENT ? 0 : errno;
  if (S_ISDIR(info.st_mode)) return EISDIR;
  if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) return EINVAL;
  *exists = true;
  return 0;
}

// The second name of an old file while its replacement goes in; the process id keeps it apart
// from the user's own files.
std::filesystem::path KeptFileFor(const std::filesystem::path& file) {
  std::filesystem::path kept = file;
  kept += ".old-" + std::to_string(::getpid());
  return kept;
}

}  // namespace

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
  std::filesystem::path temporary = file;
  temporary += ".new-" + std::to_string(::getpid());
  return temporary;
}

std::FILE* OpenReplacementFile(const std::filesystem::path& file, const char* mode, std::string* why) {
  int error = 0;
  std::FILE* stream = OpenTemporary(file, mode, &error);
  if (stream == nullptr) Fail(why, error);
  return stream;
}

void InjectFileErrorForTests(int error) { gInjectedError.store(error); }

bool CommitReplacementFile(std::FILE* stream, bool written, const std::filesystem::path& file, std::string* why) {
  // Flushed to the disk before the rename, so a crash leaves the old file or the whole new one.
  int error = FinishStream(stream, written);
  const std::filesystem::path temporary = ReplacementFileFor(file);
  if (error == 0) {
    bool exists = false;
    error = CheckTarget(file, &exists);
  }
  if (error == 0 && ::rename(temporary.c_str(), file.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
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
  auto removeTemporaries = [&] {
    for (const auto& entry : files) ::unlink(ReplacementFileFor(entry.first).c_str());
  };
  for (const auto& [file, bytes] : files) {
    int error = 0;
    std::FILE* stream = OpenTemporary(file, "wb", &error);
    if (stream != nullptr) {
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
    if (const int error = CheckTarget(files[k].first, &exists); error != 0) {
      removeTemporaries();
      return Fail(why, error);
    }
    existed[k] = exists;
  }
  // The old files stay reachable under a second name until every new one is in place, so a
  // rename that still fails (the disk, a file put there meanwhile) can be undone.
  auto dropKept = [&] {
    for (std::size_t k = 0; k < files.size(); ++k)
      if (existed[k]) ::unlink(KeptFileFor(files[k].first).c_str());
  };
  for (std::size_t k = 0; k < files.size(); ++k) {
    if (!existed[k]) continue;
    const std::filesystem::path kept = KeptFileFor(files[k].first);
    ::unlink(kept.c_str());
    if (::link(files[k].first.c_str(), kept.c_str()) != 0) {
      std::error_code copyError;
      std::filesystem::copy_file(files[k].first, kept, std::filesystem::copy_options::overwrite_existing, copyError);
      if (copyError) {
        const int error = copyError.value();
        for (std::size_t j = 0; j < k; ++j)
          if (existed[j]) ::unlink(KeptFileFor(files[j].first).c_str());
        removeTemporaries();
        return Fail(why, error);
      }
    }
  }
  for (std::size_t k = 0; k < files.size(); ++k) {
    if (::rename(ReplacementFileFor(files[k].first).c_str(), files[k].first.c_str()) == 0) continue;
    const int error = errno;
    for (std::size_t j = 0; j < k; ++j) {
      if (existed[j])
        ::rename(KeptFileFor(files[j].first).c_str(), files[j].first.c_str());
      else
        ::unlink(files[j].first.c_str());
    }
    removeTemporaries();
    dropKept();
    return Fail(why, error);
  }
  dropKept();
  return true;
}

}  // namespace platform

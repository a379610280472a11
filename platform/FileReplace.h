#pragma once
// Writing a whole file so that a failure never leaves it half written: the bytes go to a
// temporary file beside it, which replaces the old file only once it is complete and on the
// disk. Qt-free.
//
// A symbolic link is followed to its final target: the link stays, the file it names gets the
// new contents with its old permissions, and a link that leads nowhere or round in a loop is
// refused.
//
// Each call that fails can give the system's reason in a few words for the user's message
// ("the disk is full", "read-only file system", "permission denied", "a folder is in the way",
// "the file is locked (read-only)").

#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

// False, with the old file (if any) untouched and no temporary left behind, when the bytes
// cannot be written or the file cannot be replaced.
bool ReplaceFileContents(const std::filesystem::path& file, std::string_view bytes, std::string* why = nullptr);

// Writes every file's bytes to its temporary first; only when all are complete and on the disk,
// and every target can take its file, do they replace their files. False, every old file
// untouched (a replacement made before a later one failed is undone) and no temporary left,
// when any cannot be written or replaced.
bool ReplaceFilesContents(std::span<const std::pair<std::filesystem::path, std::string_view>> files,
                          std::string* why = nullptr);

// The file a save of `file` replaces: `file` itself, or the end of the links it names.
std::filesystem::path FinalTarget(const std::filesystem::path& file);

// For writers that stream: the temporary file that stands for `file` until it is complete, a
// name of this process's own beside it.
std::filesystem::path ReplacementFileFor(const std::filesystem::path& file);
// Opens ReplacementFileFor(file) for writing in the fopen `mode`; null, with the reason, when it
// cannot be made.
std::FILE* OpenReplacementFile(const std::filesystem::path& file, const char* mode, std::string* why = nullptr);
// Closes the stream open on ReplacementFileFor(file) and, when `written` is true and the data
// reach the disk, puts it in the place of the file. False, the temporary gone and the old file
// untouched, otherwise.
bool CommitReplacementFile(std::FILE* stream, bool written, const std::filesystem::path& file,
                           std::string* why = nullptr);

// The reason for a system error number in the words of the messages above.
std::string FileErrorReason(int error);

// A file that exists and may not be written is not replaced: its owner locked it (no write
// permission for anyone, which holds for root as well), or the user may not write it.
inline constexpr const char* kLockedFileReason = "the file is locked (read-only)";
// True for a file's mode (st_mode) that lets nobody write it.
bool IsLocked(unsigned mode);

// For tests of failed saves: every later write through these functions fails with the system
// error `error` until called with 0. ENOSPC and EDQUOT fail as a disk that fills up (the
// temporary is opened and refused as it is finished); any other error refuses the opening.
void InjectFileErrorForTests(int error);
// The injected error that refuses the opening of a file for writing, or 0 (a disk that fills up
// lets files open and fails their writing).
int InjectedOpenError();

// For files written in place: writes the bytes at the stream's position and flushes them; 0, or
// the system error (an injected disk that fills up writes none of them).
int WriteInPlace(std::FILE* stream, std::string_view bytes);

}  // namespace platform

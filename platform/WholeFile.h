#pragma once
// Reads a whole file into memory: the one way the program takes in a file in one piece, so that
// a folder (or a device, a named pipe or a socket) where a file is expected, a file that vanishes
// or fails part-way, or one too large for memory, comes back as a refusal with its reason instead
// of an exception or a read that never ends. Qt-free.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The bytes of the regular file at the path; nothing when there is none, when the path names a
// folder or anything else that is not a regular file, when reading fails, or when the file holds
// more than the limit (by default what the machine can still give). why, when given, then
// receives the reason in a few words ("does not exist", "is a folder", "is not a regular file",
// "cannot be opened", "cannot be read", "does not fit in memory", or "is larger than <limit>
// bytes" for a file over the caller's limit).
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file, std::string* why = nullptr);
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file, std::uint64_t limitBytes, std::string* why);

// A kind of file that is read whole: its name as a message puts it ("a script", "a preferences
// file") and the most its largest legal content needs.
struct TFileKind {
  std::string_view name;
  std::uint64_t limitBytes;
};
// ReadWholeFile with the kind's limit, checked from the file's size (fstat) before a byte is read,
// and while reading against a file that grows. A larger file is refused with `tooLarge` set to
// "The file <name> is too large to be <kind> (<size> bytes)" and `why` to "is larger than <limit>
// bytes"; any other refusal leaves `tooLarge` empty.
std::optional<std::string> ReadWholeFileOfKind(const std::filesystem::path& file, const TFileKind& kind,
                                               std::string* why, std::string* tooLarge);

// The first `most` bytes of the regular file at the path (all of it when it is shorter), and no
// byte more: a file of any length costs what its first bytes cost. Nothing, with the reason as ReadWholeFile gives it, when it cannot be read.
std::optional<std::string> ReadFileStart(const std::filesystem::path& file, std::size_t most, std::string* why);

// A descriptor open for reading on the regular file at the path, or −1 with the reason as
// ReadWholeFile gives it. Opening never waits: a named pipe with no writer is refused at once,
// not waited on. The caller closes the descriptor.
int OpenRegularFile(const std::filesystem::path& file, std::string* why = nullptr);
// The same as a stream ("rb"), or null; the caller closes it with fclose.
std::FILE* OpenRegularFileStream(const std::filesystem::path& file, std::string* why = nullptr);
// A stream open for writing on the regular file at the path: made empty, or made when missing,
// with `create` ("wb"); else the file as it is, for reading and writing from its start ("r+b").
// Null, with the reason, when the path names anything but a regular file (a named pipe is
// refused at once, not waited on for a reader), when the system refuses it ("cannot be opened
// (permission denied)") or when nobody may write the file ("the file is locked (read-only)", for
// root as well); an error injected for tests of failed saves refuses every opening. The caller
// closes it with fclose.
std::FILE* OpenRegularFileForWriting(const std::filesystem::path& file, bool create, std::string* why = nullptr);

}  // namespace platform

/*
 * Wraps the platform's file replacement so that a failure reaches the user as the caller's phrase,
 * a colon and the reason. A stream from OpenSavedStream goes to FinishSavedStream with the same
 * file once writing is done.
 */
#include "app/FileSaving.h"

#include "app/UserMessages.h"
#include "app/UserWarnings.h"
#include "platform/FileReplace.h"

#include <string>

bool SaveWholeFile(const std::filesystem::path& file, std::string_view bytes, std::string_view failure,
                   const std::function<void(std::string_view)>& tell) {
  std::string why;
  if (platform::ReplaceFileContents(file, bytes, &why)) return true;
  const std::string text = std::string(failure) + ": " + why;
  if (tell)
    tell(text);
  else
    PutWarning(text);
  return false;
}

std::FILE* OpenSavedStream(const std::filesystem::path& file, const char* mode, std::string_view failure) {
  std::string why;
  std::FILE* stream = platform::OpenReplacementFile(file, mode, &why);
  if (stream == nullptr) PutWarning(std::string(failure) + ": " + why);
  return stream;
}

bool FinishSavedStream(std::FILE* stream, const std::filesystem::path& file, std::string_view failure) {
  std::string why;
  // The stream's error flag stays set after a failed write, so one test here covers the earlier
  // ones.
  if (platform::CommitReplacementFile(stream, std::ferror(stream) == 0, file, &why)) return true;
  PutWarning(std::string(failure) + ": " + why);
  return false;
}

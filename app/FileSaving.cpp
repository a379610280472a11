#include "app/FileSaving.h"

#include "app/UserMessages.h"
#include "platform/FileReplace.h"

#include <string>

bool SaveWholeFile(const std::filesystem::path& file, std::string_view bytes, std::string_view failure) {
  std::string why;
  if (platform::ReplaceFileContents(file, bytes, &why)) return true;
  PutMessage(std::string(failure) + ": " + why);
  return false;
}

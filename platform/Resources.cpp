/*
 * Finds a table's file from its type and id and reads it whole, with the folder looked up afresh
 * on each call.
 */
#include "platform/Resources.h"

#include "platform/FilePaths.h"
#include "platform/WholeFile.h"

#include <cstdlib>
#include <system_error>

namespace platform {

std::filesystem::path ResourceDirectory() {
  // An empty variable counts as unset; a set one is taken as it stands, with no test that the
  // folder exists.
  if (const char* env = std::getenv("QRVS_RESOURCE_DIR"); env && *env) return env;
  std::error_code ec;
  auto installed = ApplicationDirectory() / ".." / "share" / "quorvalisx" / "resources";
  if (std::filesystem::is_directory(installed, ec)) return installed;
  return QRVS_SOURCE_RESOURCE_DIR;
}

std::filesystem::path ResourcePath(const std::string& type, int id) {
  std::string name = type;
  for (char& c : name)
    if (c == ' ') c = '_';
  // Type "a b" with id 7 gives tables/a_b-7.dat.
  return ResourceDirectory() / "tables" / (name + "-" + std::to_string(id) + ".dat");
}

std::optional<std::vector<std::uint8_t>> GetResource(const std::string& type, int id) {
  const auto text = ReadWholeFile(ResourcePath(type, id));
  if (!text) return std::nullopt;
  return std::vector<std::uint8_t>(text->begin(), text->end());
}

}  // namespace platform

#include "platform/Resources.h"

#include "platform/FilePaths.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

namespace platform {

std::filesystem::path ResourceDirectory() {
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
  return ResourceDirectory() / "tables" / (name + "-" + std::to_string(id) + ".dat");
}

std::optional<std::vector<std::uint8_t>> GetResource(const std::string& type, int id) {
  std::ifstream in(ResourcePath(type, id), std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

std::optional<std::string> GetTextResource(const std::string& type, int id) {
  auto bytes = GetResource(type, id);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

}  // namespace platform

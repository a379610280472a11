/*
 * Reads a table from the builder's own folder and falls back to the shared lookup only when that
 * read yields no value; table sizes are left to callers.
 */
#include "builder/BuilderResources.h"

#include "platform/Resources.h"
#include "platform/WholeFile.h"

namespace qrvs::builder {

std::optional<std::vector<std::uint8_t>> GetBuilderResource(const std::string& type, int id) {
  const auto own = platform::ReadWholeFile(platform::ResourceDirectory() / "builder" / "tables" /
                                           (type + "-" + std::to_string(id) + ".dat"));
  if (own) return std::vector<std::uint8_t>(own->begin(), own->end());
  return platform::GetResource(type, id);
}

}  // namespace qrvs::builder

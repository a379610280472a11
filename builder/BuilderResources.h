#pragma once
// The builder's bundled tables: resources/builder/tables/<type>-<id>.dat, looked up before the
// tables it shares with QuorvalisX (resources/tables/), so that a table of the same type and id
// (the builder's 'pref' 128) stays apart.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qrvs::builder {

std::optional<std::vector<std::uint8_t>> GetBuilderResource(const std::string& type, int id);

}  // namespace qrvs::builder

/*
 * Fills the builder's per-element colours and bond radii from text: the path overloads find and
 * read the file, then hand its contents to the parsing loop, which overwrites only the entries it
 * meets.
 */
#include "builder/ElementTables.h"

#include "builder/TBuilderState.h"
#include "crystal/ElementData.h"
#include "platform/Resources.h"
#include "platform/WholeFile.h"

namespace qrvs::builder {

int LoadAtomData(TBuilderState& state, std::string_view text) {
  int named = 0;
  for (const AtomDataRec& rec : ParseAtomData(text)) {
    const int z = atomno(rec.symbol);
    // Symbols numbered outside the tables are passed over uncounted; z = 92 goes to index 91.
    if (z < 1 || z > kNumRadii) continue;
    const auto k = static_cast<std::size_t>(z - 1);
    state.elementColors[k] = rec.color;
    state.bondRadius[k] = rec.radius;
    ++named;
  }
  return named;
}

bool LoadAtomDataFile(TBuilderState& state) {
  return LoadAtomDataFile(state, platform::ResourceDirectory() / "CovalentRadii.txt");
}

bool LoadAtomDataFile(TBuilderState& state, const std::filesystem::path& path) {
  const auto text = platform::ReadWholeFile(path);
  if (!text) return false;
  LoadAtomData(state, *text);
  return true;
}

}  // namespace qrvs::builder

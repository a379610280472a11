/*
 * Numbers each atom by the place of its key in a growing list of the keys met so far, searched
 * from the front.
 */
#include "builder/AtomTypes.h"

#include <algorithm>
#include <utility>

namespace qrvs::builder {

std::int16_t types(std::vector<AtomRec>& atoms) {
  std::vector<std::pair<std::int32_t, float>> keys;
  for (AtomRec& atom : atoms) {
    const std::pair<std::int32_t, float> key{atom.atomicNumber, atom.thermal};
    auto found = std::find(keys.begin(), keys.end(), key);
    if (found == keys.end()) found = keys.insert(keys.end(), key);
    // One element with B 0.5, 0.7, 0.5 gives types 1, 2, 1.
    atom.type = static_cast<std::int16_t>(found - keys.begin() + 1);
  }
  return static_cast<std::int16_t>(std::max<std::size_t>(keys.size(), 1));
}

}  // namespace qrvs::builder

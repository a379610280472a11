/*
 * Groups the screen atoms into slabs stored as index ranges into that list, so the slabs go stale
 * once the atoms are reordered or replaced, and resets the layer bar along with them.
 */
#include "builder/Layers.h"

#include <cstdio>

#include "builder/TBuilderState.h"
#include "platform/NumberText.h"

namespace qrvs::builder {

void CreateLayers(TBuilderState& state) {
  DeleteLayers(state);
  auto& layers = state.layers.layers;
  const auto& atoms = state.screenAtoms;
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    const auto index = static_cast<std::int32_t>(i);
    // Depth is measured from the layer's first atom, not from the previous one: depths 0, 0.3 and
    // 0.6 give two layers, 0 to 0.3 and 0.6 alone.
    if (layers.empty() || atoms[i].rz - layers.back().from >= kLayerThickness) {
      layers.push_back(TLayer{index, index, atoms[i].rz, atoms[i].rz});
    } else {
      layers.back().lastAtom = index;
      layers.back().to = atoms[i].rz;
    }
  }
  state.layers.currentLayer = -1;
  // One position more than there are layers, the extra one standing for all of them.
  state.layers.barMaximum = static_cast<std::int32_t>(layers.size()) + 1;
  state.layers.barValue = 1;
}

void DeleteLayers(TBuilderState& state) {
  state.layers.layers.clear();
  state.layers.barMaximum = 1;
  state.layers.barValue = 1;
  state.layers.currentLayer = -1;
}

std::vector<std::string> LayerMenuItems(const TBuilderState& state) {
  std::vector<std::string> items{"All Layers"};
  for (const TLayer& layer : state.layers.layers) {
    char text[64];
    platform::FormatInto(text, sizeof text, "%.2f-%.2f", static_cast<double>(layer.from),
                         static_cast<double>(layer.to));
    items.emplace_back(text);
  }
  return items;
}

}  // namespace qrvs::builder

#pragma once
// The layers of a cross-section: the screen atoms, sorted by depth, split wherever an atom lies
// 0.5 Å or more beyond the first atom of the current layer. The layer bar and the layer pop-up
// (plain texts) follow the list.

#include <string>
#include <vector>

namespace qrvs::builder {

class TBuilderState;

inline constexpr float kLayerThickness = 0.5f;  // [Å]

// Rebuilds the layers from the screen atoms (sorted by rz); all layers shown. No screen atoms, no
// layer.
void CreateLayers(TBuilderState& state);
// No layers, all shown, the layer bar back to its one position.
void DeleteLayers(TBuilderState& state);
// The pop-up's items: "All Layers", then "from-to" of each layer [Å, two decimals].
std::vector<std::string> LayerMenuItems(const TBuilderState& state);

}  // namespace qrvs::builder

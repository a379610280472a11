#pragma once
// The screen-atom operations as the canvas runs them: each changes the atoms through the model
// and then asks for the picture again through ReDrawScreenAtoms, the one place these
// operations repaint. The keys typed on the canvas go to DoKeyDownInCanvas.

#include <cstdint>

namespace platform {
class TRegion;
struct TKeyEvent;
}  // namespace platform

namespace qrvs::builder {

class TBuilderState;
class TViewWindow;

// The arrow-key move of the selected atoms; with the bond strengths active they are evaluated
// again over the repainted atoms. Answers the number moved (no repaint when none).
std::int32_t ShiftAtomsInWindow(TBuilderState& state, TViewWindow& window, std::int32_t dx, std::int32_t dy);
// After element z's drawing radius changed in the atom window.
void UpdateAtomicRadiusInWindow(TBuilderState& state, TViewWindow& window, int z);

// A key typed on the canvas without Command, by the current tool: the lighting tool's arrows move
// the light, the rotate tool's turn the view (with Option they ask for the step), any other
// tool's move the selected atoms a pixel. False when the key means nothing here.
bool DoKeyDownInCanvas(TBuilderState& state, TViewWindow& window, const platform::TKeyEvent& key);

}  // namespace qrvs::builder

#pragma once
// Random displacement of the atoms of a section view: every chosen screen atom moves by a random
// vector of the settings' radius, retried from its unmoved place while it would come closer than
// the minimum separation to an atom before it in the list (at its new place), at most the attempt
// limit more times; an atom that still fails is placed all the same and counted. Depths wrap once
// into the slab of the atom's own crystal. The crystals are untouched: building the view again
// brings the undisturbed structure back.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "builder/SectionTypes.h"

namespace qrvs::builder {

class TBuilderState;
struct TCanvasRegion;
struct Xtal;

// (d1, d2, d3) of length r from the state's generator (seed 3 on every call, so a run's first
// call seeds it and the sequence is the same in every run): d1 uniform on [−r, r], d2 uniform on
// the chord d1 leaves, d3 completing the length with a random sign.
std::array<float, 3> CreateRandomDisplacement(TBuilderState& state, float r);

// The largest displacement radius [Å]: beyond the largest thermal and static displacements an
// atom leaves the section rather than its site. A minimum separation may be any distance within
// a view (one beyond the neighbours' only leaves the atoms unplaced).
inline constexpr float kLargestRandomDisplacement = 10.0f;
inline constexpr float kLargestRandomSeparation = 1000.0f;
// The message naming the first field out of range (a radius or separation below 0 or above its
// largest, a negative attempt limit, or one that is not a number), or nothing.
std::optional<std::string> RandomizeDataFault(const TRandomizeData& data);

// The slab depth an atom of `crystal` wraps in: its own crystal's in the interface view, the
// section's in the single-crystal view [Å].
float SlabDepthOf(const TBuilderState& state, const Xtal* crystal);

// A depth wrapped once into a slab: depth added when below 0, then subtracted when beyond it.
float WrapDepth(float z, float depth);

// The atom types the randomisation dialog shows, as atomic numbers: those of the current crystal
// (in the interface view A's), then in the interface view B's that A lacks.
std::vector<int> RandomizePaletteTypes(const TBuilderState& state);

struct TRandomizeOutcome {
  bool ran = false;      // false: refused with a message, nothing moved
  bool stopped = false;  // a stop came; the atoms moved so far keep their places
  std::int32_t failures = 0;
};

// Displaces the chosen atoms of the section view with state.randomizeData: with a region, those
// outside it (region mode 0) or inside it; without one, all. `tick(i)` is called before each try
// for atom i (to show progress and look for Ctrl+period); a stop asked through `stop` ends the
// work between two tries. `finished` is called once every chosen atom has been placed (not after a
// stop). At the end, stopped or not: the list sorted by depth, the layers (when resetLayers) and
// the user cell's atoms rebuilt, and the failures told.
TRandomizeOutcome RandomizeXSection(TBuilderState& state, const TCanvasRegion* region, const std::stop_token& stop = {},
                                    const std::function<void(std::int32_t)>& tick = {},
                                    const std::function<void()>& finished = {});

}  // namespace qrvs::builder

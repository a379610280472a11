/*
 * Writes atom records straight into the builder state's screen list, with no crystal or symmetry
 * set up, then has the builder's own routines recalculate and sort them. The timer runs a callable
 * once and returns the elapsed seconds.
 */
#pragma once
// The silicon cross-section the builder's canvas benchmarks run on: [0 0 1], a = 5.431 Å, one cell
// deep, cells × cells cells on a 1024 × 768 canvas, scaled as the view scales it and sorted far to
// near; and a timer.

#include <chrono>

#include "builder/CrystalView.h"
#include "builder/ScreenAtoms.h"
#include "builder/TBuilderState.h"

namespace qrvs::builder::bench {

// Replaces the state's screen atoms and overwrites its view mode, field of view and resolution;
// other settings stay as the caller left them.
inline void SiliconSection(TBuilderState& state, int cells) {
  constexpr float kA = 5.431f;
  static const float kSites[8][3] = {{0, 0, 0},
                                     {0, 0.5f, 0.5f},
                                     {0.5f, 0, 0.5f},
                                     {0.5f, 0.5f, 0},
                                     {0.25f, 0.25f, 0.25f},
                                     {0.25f, 0.75f, 0.75f},
                                     {0.75f, 0.25f, 0.75f},
                                     {0.75f, 0.75f, 0.25f}};
  const float width = kA * static_cast<float>(cells);
  state.view.currentView = TViewKind::kCrystal, state.view.xtalView = TXtalViewKind::kSection;
  state.view.fieldOfViewX = state.view.fieldOfViewY = width;
  state.view.fieldOfViewZ = kA;
  state.geometry.xRes = 1024, state.geometry.yRes = 768;
  state.screenAtoms.clear();
  // Widening the first factor makes the whole product std::size_t; 354 cells give 354 · 354 · 8 =
  // 1,002,528 atoms.
  state.screenAtoms.reserve(static_cast<std::size_t>(cells) * cells * 8);
  for (int i = 0; i < cells; ++i)
    for (int j = 0; j < cells; ++j)
      for (const auto& s : kSites) {
        ScreenAtomRec a;
        a.atomicNumber = 14;
        a.type = 1;
        a.rx = kA * (static_cast<float>(i) + s[0]);
        // Only ry is centred: for 112 cells width is 608.272, so ry starts at -304.136 while rx
        // starts at 0.
        a.ry = kA * (static_cast<float>(j) + s[1]) - width / 2;
        a.rz = kA * s[2];
        state.screenAtoms.push_back(a);
      }
  RecalculateScreenAtoms(state);
  SortScreenAtoms(state, static_cast<std::int32_t>(state.screenAtoms.size()));
}

template <class F>
double Seconds(F&& f) {
  // steady_clock is monotonic, so adjusting the system time cannot distort the interval.
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace qrvs::builder::bench

#pragma once
// The builder's program state for the fuzz targets: no message reaches a window, and the atom
// tables hold `capacity` atoms.

#include <cstdint>
#include <string_view>

#include "builder/TBuilderState.h"

inline qrvs::builder::TBuilderState SilentBuilderState(std::int32_t capacity) {
  qrvs::builder::TBuilderState state;
  state.maxAtoms = capacity;
  state.hooks.putMessage = [](std::string_view) {};
  state.hooks.tooManyAtoms = [](std::int32_t) {};
  state.hooks.alertMultipleSite = [](std::string_view) { return false; };
  return state;
}

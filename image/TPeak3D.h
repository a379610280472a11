#pragma once
// A peak found in a volume: its position in voxels of that volume, its value, the phase of a
// companion volume there, a flag the searches clear, and a spare word.

#include <cstdint>

struct TPeak3D {
  float x = 0;
  float y = 0;
  float z = 0;
  float value = 0;
  float phase = 0;
  bool flag = false;
  std::int32_t extra = 0;

  // Same position, value and phase (the flag and the spare word are not compared).
  bool operator==(const TPeak3D& other) const {
    return x == other.x && y == other.y && z == other.z && value == other.value && phase == other.phase;
  }
  // "x y z value phase" on one line.
};

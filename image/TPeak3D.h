#pragma once
// A peak found in a volume: its position in voxels of that volume and its value.

struct TPeak3D {
  float x = 0;
  float y = 0;
  float z = 0;
  float value = 0;
};

#pragma once

#include <cstdint>
// Random displacements drawn from the calling thread's generator.

// A displacement whose length is `width` times a normally distributed number (zero mean, unit
// variance) and whose direction is uniformly distributed; its x and y components.
void Create2DGaussianDisplacement(float width, float* x, float* y);

#include <memory>

class TArray;

// The displacement diagnostic: `draws` displacements of width 1 (halved) counted on a 512 × 512
// grid of 1/128 per pixel centred at (256, 256); the generator is seeded from `seed` (0: the
// clock). Draws outside the grid are not counted.
std::unique_ptr<TArray> DisplacementDistribution(long draws, std::int32_t seed);

// Uniform in [0, x).
float CreateRandomValue(float x);
// A displacement whose three components are independent normal deviates of width `sigma`, so
// its direction is uniform over the sphere.
void Create3DGaussianDisplacement(float sigma, float* x, float* y, float* z);

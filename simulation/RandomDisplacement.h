#pragma once
// Random displacements drawn from the calling thread's generator.

// A displacement whose length is `width` times a normally distributed number (zero mean, unit
// variance) and whose direction is uniformly distributed; its x and y components.
void Create2DGaussianDisplacement(float width, float* x, float* y);

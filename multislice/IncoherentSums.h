#pragma once
// Images formed as the mean of the intensities of coherent linear images over a disc of beam
// tilts (the illumination cone) and over sampled defoci (the focus spread), instead of through
// the envelopes of partial coherence.

#include <cstdint>
#include <utility>
#include <vector>

// The tilt samples (i, j) of n_t steps: −n_t ≤ i, j ≤ n_t with i² + j² ≤ n_t², i outer; a single
// (0, 0) for n_t ≤ 1. n_t = 2 gives 13 samples, n_t = 7 gives 149.
std::vector<std::pair<int, int>> IncoherentTiltSamples(long tiltSteps);

struct TIncoherentSettings {
  long tiltSteps = 7;     // n_t
  long focusSamples = 1;  // n_f
  std::uint32_t seed = 0; // focus samples' generator; 0: from the clock
  int maxThreads = 0;     // 0: one per core
};

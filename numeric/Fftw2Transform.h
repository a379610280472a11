#pragma once
// The transform for sizes that are not powers of two, through FFTW 2 in single precision: a
// one-dimensional plan for one row (height 1), otherwise a two-dimensional plan with rows slowest.
// Each plan is made with the estimating planner for in-place use, run once and destroyed, as
// FFTW 2 plans are cheap to make at these sizes. sign is −1 (forward, exp(−2πi ...)) or +1
// (backward); no scaling. False when FFTW cannot plan the size (reported; data unchanged).
// FFTW 2's header clashes with FFTW 3's, so it is included in the .cpp only.

bool Fftw2Transform(float* data, long width, long height, int sign);

// Tells the user that no transform of that size could be set up.
void ReportFailedFourierPlan(long width, long height);

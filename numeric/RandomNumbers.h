#pragma once
// Uniform and Gaussian random deviates: Park and Miller's minimal-standard generator
// (Comm. ACM 31, 1192 (1988)) with a Bays-Durham shuffle, and the polar Box-Muller method, as in
// Press et al., Numerical Recipes in C, 2nd ed., routines ran1 and gasdev. The state is
// process-wide and is used from the main thread only.

#include <cstdint>

// Generator state; a value <= 0 asks the next draw to restart the shuffle table from -gSeed.
// Starts at -100, so every run draws the same sequence until the generator is seeded from the
// clock.
extern int32_t gSeed;

// Seeds from the clock (minus half the seconds since 1904), so the next draw starts afresh.
void InitializeRandomNumberGenerator();
// Uniform deviate in (0, 1), never above 0.99999988.
float ran1();
// Gaussian deviate, zero mean, unit variance.
float gasdev();
// The same as gasdev(); the name the rest of the program calls (spelling kept).
float GuassianRandomNumber();

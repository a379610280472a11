#pragma once
// Uniform and Gaussian random deviates: Park and Miller's minimal-standard generator
// (Comm. ACM 31, 1192 (1988)) with a Bays-Durham shuffle, and the polar Box-Muller method, as in
// Press et al., Numerical Recipes in C, 2nd ed., routines ran1 and gasdev. Each thread has its
// own state, so workers of a parallel computation draw their own sequences.

#include <cstdint>

// Generator state; a value <= 0 asks the next draw to restart the shuffle table from -gSeed.
// Starts at -100, so every run draws the same sequence until the generator is seeded from the
// clock.
extern thread_local int32_t gSeed;

// Seeds from the clock (minus half the seconds since 1904), so the next draw starts afresh.
void InitializeRandomNumberGenerator();
// Restarts this thread's generator from `seed` (any value; 0 is taken as 1), with no spare
// Gaussian deviate left over, so the same seed always gives the same sequence.
void SeedRandomNumberGenerator(int32_t seed);
// Uniform deviate in (0, 1), never above 0.99999988.
float ran1();
// Gaussian deviate, zero mean, unit variance.
float gasdev();
// The same as gasdev(); the name the rest of the program calls (spelling kept).
float GuassianRandomNumber();

/*
 * Produces uniform deviates from a multiplicative congruential generator whose output is reordered
 * through a small table, and builds Gaussian deviates from pairs of them. Both seeding functions
 * just store a negative gSeed; ran1 does the real restart on its next call, refilling gTable
 * before it draws. gasdev makes two deviates at a time and keeps one in gSpareDeviate for the
 * following call.
 */
#include "numeric/RandomNumbers.h"

#include <cmath>
#include <ctime>

thread_local int32_t gSeed = -100;

namespace {

constexpr int32_t kMultiplier = 16807;
constexpr int32_t kModulus = 2147483647;
constexpr int32_t kQuotient = 127773;   // kModulus / kMultiplier
constexpr int32_t kRemainder = 2836;    // kModulus % kMultiplier
constexpr int kTableSize = 32;
// Equals 67108864, so outputs 1 … 2147483646 divided by it give table indices 0 … 31.
constexpr int32_t kDivisor = 1 + (kModulus - 1) / kTableSize;
constexpr double kScale = 1.0 / kModulus;
constexpr float kLargest = 0.99999988f;  // 1 − 1.2e-7: the endpoint 1 is never returned

thread_local int32_t gTable[kTableSize];
thread_local int32_t gLastOutput = 0;  // 0 until the table is filled
thread_local float gSpareDeviate = 0;
thread_local bool gHaveSpare = false;

// Schrage's method: 16807 · seed mod (2^31 − 1) without overflowing 32 bits.
void Step() {
  // Seed 127773 gives k = 1 and 16807 · 0 − 2836 = −2836; adding the modulus yields 2147480811.
  const int32_t k = gSeed / kQuotient;
  gSeed = kMultiplier * (gSeed - k * kQuotient) - kRemainder * k;
  if (gSeed < 0) gSeed += kModulus;
}

}  // namespace

void InitializeRandomNumberGenerator() {
  constexpr std::time_t kSecondsFrom1904To1970 = 2082844800;
  const auto seconds = static_cast<uint32_t>(std::time(nullptr) + kSecondsFrom1904To1970);
  // Halving keeps the value within int32_t before it is negated.
  gSeed = -static_cast<int32_t>(seconds / 2);
}

void SeedRandomNumberGenerator(int32_t seed) {
  const int64_t magnitude = seed < 0 ? -int64_t(seed) : int64_t(seed);
  // A multiple of the modulus would hold the generator at 0 for good, hence the 1.
  gSeed = -static_cast<int32_t>(magnitude % kModulus == 0 ? 1 : magnitude % kModulus);
  gLastOutput = 0;
  gHaveSpare = false;
}

float ran1() {
  if (gSeed <= 0 || gLastOutput == 0) {
    gSeed = -gSeed < 1 ? 1 : -gSeed;
    // The first eight outputs (j = 39 … 32) are discarded as warm-up.
    for (int j = kTableSize + 7; j >= 0; --j) {
      Step();
      if (j < kTableSize) gTable[j] = gSeed;
    }
    gLastOutput = gTable[0];
  }
  Step();
  // The previous output picks the slot, which breaks up correlation between successive steps.
  const int j = gLastOutput / kDivisor;
  gLastOutput = gTable[j];
  gTable[j] = gSeed;
  const auto value = static_cast<float>(kScale * gLastOutput);
  return value > kLargest ? kLargest : value;
}

float gasdev() {
  if (gHaveSpare) {
    gHaveSpare = false;
    return gSpareDeviate;
  }
  float a, b, r;
  do {
    a = 2.0f * ran1() - 1.0f;
    b = 2.0f * ran1() - 1.0f;
    // r = 0 is rejected because the logarithm and the division below need r > 0.
    r = a * a + b * b;
  } while (r >= 1.0f || r == 0.0f);
  const double f = std::sqrt(-2.0 * std::log(static_cast<double>(r)) / r);
  gSpareDeviate = static_cast<float>(a * f);
  gHaveSpare = true;
  return static_cast<float>(b * f);
}

float GuassianRandomNumber() { return gasdev(); }

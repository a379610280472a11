#pragma once
// The golden arrays of tools/make_propagation_fixtures.py: little-endian float32.

#include "numeric/TArray.h"

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

inline std::vector<float> ReadPropagationFixture(const std::string& name) {
  std::ifstream in(std::string(QRVS_TEST_DATA_DIR) + "/propagation/" + name, std::ios::binary);
  std::vector<float> v;
  float x;
  while (in.read(reinterpret_cast<char*>(&x), sizeof x)) v.push_back(x);
  return v;
}

// The two arrays hold the same bits (size and kind as well).
inline bool SameBits(const TArray& a, const TArray& b) {
  return a.mWidth == b.mWidth && a.mHeight == b.mHeight && a.mIsComplex == b.mIsComplex &&
         std::memcmp(a.mData, b.mData, static_cast<std::size_t>(a.FloatCount()) * sizeof(float)) == 0;
}

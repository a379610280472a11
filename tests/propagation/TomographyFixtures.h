/*
 * Builds paths in the tomography folder of the test data and reads a file there whole as floats;
 * one that cannot be opened gives an empty vector.
 */
#pragma once
// The files of tools/make_tomography_fixtures.py: paths and little-endian float32 arrays.

#include <fstream>
#include <string>
#include <vector>

inline std::string TomographyData(const std::string& name) {
  return std::string(QRVS_TEST_DATA_DIR) + "/tomography/" + name;
}

inline std::vector<float> ReadTomographyFloats(const std::string& name) {
  std::ifstream in(TomographyData(name), std::ios::binary);
  std::vector<float> v;
  float x;
  while (in.read(reinterpret_cast<char*>(&x), sizeof x)) v.push_back(x);
  return v;
}

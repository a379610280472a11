#pragma once
// Shared pieces of the diffraction tests: crystals built from the reference files of
// tools/make_diffraction_fixtures.py (tests/data/simulation/<name>_reflections.txt), the
// reference reflections, and captured user messages.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/UserMessages.h"
#include "tests/support/TestSupport.h"

class TCrystal;

struct TReferenceReflection {
  int h, k, l;
  double g, amplitude;
};

struct TDiffractionFixture {
  std::unique_ptr<TCrystal> crystal;
  std::vector<TReferenceReflection> reflections;
};

// The crystal of the reference file: its cell, every atom of the unit cell, types numbered by
// the crystal. Fails the test when the file cannot be read.
TDiffractionFixture LoadDiffractionFixture(const std::string& name);
// A crystal of the cell (Å, degrees) with the atoms {Z, x, y, z} (B 0.5, occupancy 1).
std::unique_ptr<TCrystal> MakeDiffractionCrystal(float a, float b, float c, float alpha,
                                                 float beta, float gamma,
                                                 const std::vector<std::vector<float>>& atoms);

// The user messages and status lines of a test.
using TDiffractionMessages = qrvs::test_support::CapturedMessages;

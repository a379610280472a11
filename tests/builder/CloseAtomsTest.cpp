// Hiding screen atoms that lie too close together: the grid search against the plain double loop
// over all pairs (an earlier shown atom hides every later shown one within the distance), on
// random atoms and on a chain where the order decides.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "builder/CloseAtoms.h"

namespace qrvs::builder {
namespace {

ScreenAtomRec At(float x, float y, float z, float occupancy = 1) {
  ScreenAtomRec a;
  a.rx = x, a.ry = y, a.rz = z;
  a.occupancy = occupancy;
  return a;
}

std::vector<std::int32_t> DoubleLoop(std::vector<ScreenAtomRec>& atoms, float distance) {
  std::vector<std::int32_t> hidden;
  for (std::size_t i = 0; i + 1 < atoms.size(); ++i) {
    if (!(atoms[i].occupancy > 0)) continue;
    for (std::size_t j = i + 1; j < atoms.size(); ++j) {
      if (!(atoms[j].occupancy > 0)) continue;
      const float dx = atoms[j].rx - atoms[i].rx, dy = atoms[j].ry - atoms[i].ry, dz = atoms[j].rz - atoms[i].rz;
      if (std::sqrt(dx * dx + dy * dy + dz * dz) < distance) {
        atoms[j].occupancy = 0;
        hidden.push_back(static_cast<std::int32_t>(j));
      }
    }
  }
  std::sort(hidden.begin(), hidden.end());
  return hidden;
}

TEST(CloseAtoms, GridHidesWhatTheDoubleLoopHides) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> position(-20, 20), chance(0, 1);
  for (const float distance : {0.5f, 1.7f, 3.0f, 12.0f}) {
    SCOPED_TRACE(distance);
    std::vector<ScreenAtomRec> atoms;
    for (int k = 0; k < 3000; ++k) {
      // Some atoms hidden or deleted already (occupancy 0 or negative): they neither hide nor go.
      const float r = chance(random);
      atoms.push_back(At(position(random), position(random), position(random) * 0.2f, r < 0.05f ? 0 : r < 0.1f ? -1 : 1));
    }
    auto expected = atoms;
    const auto wanted = DoubleLoop(expected, distance);
    ASSERT_FALSE(wanted.empty());
    EXPECT_EQ(RemoveCloseScreenAtoms(atoms, distance), wanted);
    for (std::size_t k = 0; k < atoms.size(); ++k) EXPECT_EQ(atoms[k].occupancy, expected[k].occupancy) << k;
  }
}

// Atoms on a grid of 0.1 Å steps lie at many pairs at exactly (in decimal) the distance, where
// single-precision rounding decides: the grid decides them as the scan does.
TEST(CloseAtoms, PairsAtTheDistanceAreDecidedAsTheScanDecides) {
  std::mt19937 random(11);
  std::uniform_int_distribution<int> step(0, 40);
  for (const float distance : {0.3f, 0.5f, 0.7f, 1.3f}) {
    SCOPED_TRACE(distance);
    std::vector<ScreenAtomRec> atoms;
    for (int k = 0; k < 4000; ++k)
      atoms.push_back(At(0.1f * static_cast<float>(step(random)), 0.1f * static_cast<float>(step(random)),
                         0.1f * static_cast<float>(step(random) % 8)));
    auto expected = atoms;
    const auto wanted = DoubleLoop(expected, distance);
    EXPECT_EQ(RemoveCloseScreenAtoms(atoms, distance), wanted);
  }
}

TEST(CloseAtoms, TheEarlierAtomSurvivesAndAHiddenOneHidesNothing) {
  // A chain 0.8 Å apart along x: 1 goes against 0, and then 2 survives, as 1 takes no more part.
  std::vector<ScreenAtomRec> chain{At(0, 0, 0), At(0.8f, 0, 0), At(1.6f, 0, 0)};
  EXPECT_EQ(RemoveCloseScreenAtoms(chain, 1.0f), (std::vector<std::int32_t>{1}));
  EXPECT_EQ(chain[0].occupancy, 1);
  EXPECT_EQ(chain[2].occupancy, 1);
  // Exactly the distance apart is not closer than it.
  std::vector<ScreenAtomRec> pair{At(0, 0, 0), At(0, 0, 2)};
  EXPECT_TRUE(RemoveCloseScreenAtoms(pair, 2.0f).empty());
  // No positive distance: nothing hidden.
  for (const float distance : {0.0f, -1.0f, NAN}) EXPECT_TRUE(RemoveCloseScreenAtoms(chain, distance).empty());
}

}  // namespace
}  // namespace qrvs::builder

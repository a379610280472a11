// The reflection bars: none when F(000) is 0, for there is nothing to scale them by.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "crystal/ElementData.h"
#include "crystal/TCrystal.h"
#include "crystal/ui/CrystalWindowServices.h"
#include "ctf/ReflectionBars.h"
#include "specimen/TSpecimen.h"
#include "tests/crystal/CrystalTestSupport.h"

namespace {

class ReflectionBars : public ::testing::Test {
protected:
  void SetUp() override {
    InstallCrystalWindowServices();
    LoadAtomDataFile();
    SetCell(crystal, 5.431f, 5.431f, 5.431f, 90, 90, 90);
    SetBasis(crystal, {MakeAtom(14, 0, 0, 0)});
    ASSERT_TRUE(crystal.SetSpacegroup(227, false));
    crystal.UpdateAtomStyles();
    specimen = std::make_unique<TSpecimen>(&crystal, TVector(0, 0, 1, 0));
  }
  TCrystal crystal;
  std::unique_ptr<TSpecimen> specimen;
};

TEST_F(ReflectionBars, NoneWithoutAtoms) {
  SetBasis(crystal, {});
  specimen = std::make_unique<TSpecimen>(&crystal, TVector(0, 0, 1, 0));
  specimen->LoadScatteringFactors();
  EXPECT_TRUE(ComputeReflectionBars(*specimen, 1.2f).empty());
}

}  // namespace

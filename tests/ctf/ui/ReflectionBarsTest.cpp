// The reflection bars: none when F(000) is 0, for there is nothing to scale them by; on silicon
// along [110], opened from its structure file as a document in front, the heights of the CTF
// window's bars are the diamond structure's F(g)/F(000).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "crystal/ElementData.h"
#include "crystal/TCrystal.h"
#include "crystal/ui/CrystalWindowHooks.h"
#include "app/ui/TDisplayWindow.h"
#include "ctf/ReflectionBars.h"
#include "ctf/ui/ContrastTransferCommands.h"
#include "ctf/ui/TCTFWindow.h"
#include "document/TCTFDataObject.h"
#include "document/TQuorvalisDataObject.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/SyntheticEvents.h"
#include "specimen/TMicroscope.h"
#include "specimen/TSpecimen.h"
#include "tests/crystal/CrystalTestSupport.h"

namespace {

class ReflectionBars : public ::testing::Test {
protected:
  void SetUp() override {
    InstallCrystalWindowHooks();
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

// Silicon (Fd-3m, a = 5.431 Å, B = 0.46 Å²) along [110]: F(000) = 8 f(0); F = 8 f(g) where
// h + k + l = 4n, 4√2 f(g) for odd indices and 0 for 4n + 2 (002, 222) or mixed parity, each f
// with exp(−B g²/4). The heights below use the electron scattering factors of International
// Tables C 4.3.2.2 as gemmi 0.5.7 gives them (Element('Si').c4322); other fits of f(g) agree to
// a few per cent.
TEST(ReflectionBarsOfADocument, SiliconAlong110) {
  InstallCrystalWindowHooks();
  LoadAtomDataFile();
  InstallContrastTransferCommands();
  const std::filesystem::path file =
      std::filesystem::path(QRVS_TEST_DATA_DIR) / ".." / ".." / "examples" / "Si110.at";
  TQuorvalisDataObject document(file, nullptr);
  ASSERT_TRUE(document.IsOpen());
  gDisplayWindow = new TDisplayWindow(platform::MakeRect(200, 120, 712, 632), nullptr);
  gDisplayWindow->SetDocument(&document);
  TMicroscope microscope;
  auto data = std::make_unique<TCTFDataObject>(microscope);
  ShowCTFWindow(data.get());
  ASSERT_NE(gCTFWindow, nullptr);
  TCTFWindow& window = *gCTFWindow;
  window.SetControlValue(25, 1);
  ASSERT_TRUE(window.HandleCommand(platform::FourChar("dg25")));
  EXPECT_EQ(window.GetControlValue(25), 1);
  const std::vector<TReflectionBar> bars = window.Bars();
  ASSERT_FALSE(bars.empty());

  struct Expected {
    double g, height;
  };
  const Expected expected[] = {{0.31892, 0.39078}, {0.52079, 0.31025}, {0.61068, 0.17383},
                               {0.73651, 0.18454}, {0.80260, 0.11413}, {0.90204, 0.13417}};
  for (const Expected& e : expected) {
    const auto bar = std::find_if(bars.begin(), bars.end(), [&](const TReflectionBar& b) { return std::fabs(b.g - e.g) < 1e-3; });
    ASSERT_NE(bar, bars.end()) << e.g;
    EXPECT_NEAR(bar->height, e.height, 0.03 * e.height) << e.g << " (" << bar->h << " " << bar->k << " " << bar->l << ")";
    // Along [110] every reflection has h = −k or is its equivalent of that length.
    EXPECT_NEAR(std::hypot(std::hypot(bar->h, bar->k), bar->l) / 5.431, e.g, 1e-3);
  }
  // Every other length up to 0.91 1/Å (002, 222 and the mixed-parity ones) has no structure factor.
  for (const TReflectionBar& b : bars) {
    if (b.g > 0.91f) continue;
    const bool listed = std::any_of(std::begin(expected), std::end(expected), [&](const Expected& e) { return std::fabs(b.g - e.g) < 1e-3; });
    if (!listed) {
      EXPECT_LT(b.height, 1e-3) << b.g << " (" << b.h << " " << b.k << " " << b.l << ")";
    }
  }
  data.reset();  // closes the window
  gDisplayWindow->SetDocument(nullptr);
  delete gDisplayWindow;
  gDisplayWindow = nullptr;
  platform::DeliverPostedEvents();
}

}  // namespace

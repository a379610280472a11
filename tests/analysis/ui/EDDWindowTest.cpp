// The diffraction-data analysis window offscreen: the controls a fresh window dims, three spots
// marked with the tools and the lattice defined from their typed indices, the spot search from
// its button, and the zoom factors of the magnifying glass.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "analysis/DiffractionSpotCriteria.h"
#include "analysis/ui/TEDDWindow.h"
#include "image/TImage.h"
#include "imagewindow/TImageWindow.h"
#include "platform/ui/PlatformWindow.h"
#include "tests/analysis/SyntheticSpotPatterns.h"
#include "tests/app/ui/AppTestSupport.h"

namespace {

using namespace spotfixture;
using platform::FourChar;

std::unique_ptr<TEDDWindow> OpenEDDWindow() {
  auto image = std::make_unique<TImage>(MotifSpotImage());
  image->SetName("pattern");
  return std::make_unique<TEDDWindow>(std::move(image));
}

bool EDDControlEnabled(TEDDWindow& w, int id) { return w.PlatformWindow()->IsControlEnabled(platform::QrvsId(id)); }

void ClickImagePoint(TEDDWindow& w, float x, float y, platform::TModifiers modifiers = {}) {
  float h = 0, v = 0;
  w.ImagePtToPortPt(x, y, h, v);
  platform::TMouseEvent e;
  e.where.h = std::int32_t(std::lround(h));
  e.where.v = std::int32_t(std::lround(v));
  e.modifiers = modifiers;
  w.DoMouseDownInContent(e);
}

TEST(EDDWindow, MarkDefineAndFindThroughTheControls) {
  std::unique_ptr<TEDDWindow> w = OpenEDDWindow();
  for (int id : {22, 34, 44, 45, 54, 57, 66, 67}) EXPECT_FALSE(EDDControlEnabled(*w, id)) << id;
  const int marks[3][2] = {{2, 1}, {-1, 3}, {3, -2}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(static_cast<int>(w->CurrentTool()), i);  // each mark passes to the next spot
    w->SetDialogItemText(11 + 2 * i, std::to_string(marks[i][0]));
    w->SetDialogItemText(12 + 2 * i, std::to_string(marks[i][1]));
    ClickImagePoint(*w, kMotifOrigin[0] + marks[i][0] * kMotifU[0] + marks[i][1] * kMotifV[0],
                    kMotifOrigin[1] + marks[i][0] * kMotifU[1] + marks[i][1] * kMotifV[1]);
  }
  EXPECT_TRUE(EDDControlEnabled(*w, 22));
  ASSERT_TRUE(w->HandleCommand(FourChar("dg22")));
  ASSERT_TRUE(w->Analysis().Lattice());
  // |a*| 22 pixels and γ* 90° shown to two decimals; the fit to spots at whole pixels keeps
  // them within a few hundredths.
  EXPECT_NEAR(std::atof(w->GetDialogItemText(17).value_or("").c_str()), 22, 0.03);
  EXPECT_NEAR(std::atof(w->GetDialogItemText(21).value_or("").c_str()), 90, 0.1);
  EXPECT_EQ(w->GetDialogItemText(17).value_or("").find('.'), 2u);
  EXPECT_TRUE(EDDControlEnabled(*w, 34));

  ASSERT_TRUE(w->HandleCommand(FourChar("dg34")));
  ASSERT_TRUE(w->Analysis().Peaks());
  EXPECT_GT(w->Analysis().Peaks()->Count(), 60);
  EXPECT_FALSE(EDDControlEnabled(*w, 22));
  for (int id : {45, 52, 54, 56, 57}) EXPECT_TRUE(EDDControlEnabled(*w, id)) << id;
  ASSERT_TRUE(w->HandleCommand(FourChar("dg57")));
  EXPECT_FALSE(w->Analysis().Peaks());
  EXPECT_TRUE(EDDControlEnabled(*w, 34));
  SetGlobalDiffractionPeakCriteria(TPeakMotifOptions{});
  gDiffractionAperture = 0;
  gMotifSum = 1;
}

TEST(EDDWindow, MagnifyingGlassFactors) {
  struct Case {
    bool option, shift;
    float zoom;
  };
  for (const Case c : {Case{false, false, 1.1f}, Case{false, true, 2.0f}, Case{true, false, 1 / 1.1f},
                       Case{true, true, 0.5f}}) {
    std::unique_ptr<TEDDWindow> w = OpenEDDWindow();
    ASSERT_TRUE(w->HandleCommand(FourChar("d405")));
    platform::TModifiers m;
    m.option = c.option, m.shift = c.shift;
    ClickImagePoint(*w, 100, 60, m);
    EXPECT_NEAR(w->ZoomFactor(), c.zoom, 1e-5) << c.option << c.shift;
  }
}

}  // namespace

namespace {

TEST(EDDWindow, ImageWindowOpensTheAnalysisOnACopy) {
  InstallEDDWindowCommand();
  auto* image = new TImage(MotifSpotImage());
  image->SetName("recorded");
  auto imageWindow = std::make_unique<TImageWindow>(image);
  ASSERT_TRUE(imageWindow->HandleCommand(FourChar("dpqn")));
  std::unique_ptr<TEDDWindow> analysis(dynamic_cast<TEDDWindow*>(TWindow::FrontWindow()));
  ASSERT_TRUE(analysis);
  EXPECT_EQ(analysis->Analysis().Name(), "recorded");
  EXPECT_EQ(analysis->Analysis().Image().mWidth, 256);
  EXPECT_NE(&analysis->Analysis().Image(), image->mData.get());  // a copy: the image window keeps its own
}

}  // namespace

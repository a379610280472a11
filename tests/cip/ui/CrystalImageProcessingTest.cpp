// The crystallographic image-processing route offscreen: a crystal of a p4m motif opened with the
// image window's 'xprc', two spots marked and indexed, the aperture set, the lattice defined, and
// the motif window with its plane-group residuals, origin picks, images and experimental image.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <string>

#include "app/UserMessages.h"
#include "tests/support/TestSupport.h"
#include "cip/TDiffractionPeaks.h"
#include "cip/ui/TCrystalImageProcessingWindow.h"
#include "cip/ui/TCrystalDiffractionDataTable.h"
#include "cip/ui/TMotifWindow.h"
#include "image/ImageServices.h"
#include "image/TImage.h"
#include "imagewindow/TAnnotation.h"
#include "imagewindow/TImageWindow.h"
#include "peaks/LatticePeaks.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "platform/ui/SyntheticEvents.h"
#include "platform/ui/SystemBeep.h"
#include "tests/app/ui/AppTestSupport.h"
#include "tests/cip/SymmetricMotifs.h"

namespace {

using platform::FourChar;

constexpr long kSide = 256;  // eight cells of 32 pixels each way
constexpr long kCentreX = 5, kCentreY = 9;  // the motif's fourfold axis in each cell

// A crystal of 8 × 8 cells of a random p4m motif whose fourfold axis lies at (5, 9).
TImage* P4mCrystal() {
  TArray cell = symmetric_motifs::Motif(11, kCentreX, kCentreY, 7);
  cell.IFFT(false, true);
  auto* image = new TImage(kSide, kSide);
  for (long y = 0; y < kSide; ++y)
    for (long x = 0; x < kSide; ++x)
      image->mData->mData[y * kSide + x] = 10 + cell.mData[(y % 32) * 32 + x % 32];
  image->SetName("crystal");
  return image;
}

void ClickTransformPixel(TCrystalImageProcessingWindow& w, float x, float y) {
  float h = 0, v = 0;
  w.ImagePtToPortPt(x, y, h, v);
  platform::TMouseEvent e;
  e.where = {std::int32_t(std::lround(h)), std::int32_t(std::lround(v))};
  w.DoMouseDownInContent(e);
}

// The messages put while it lives.
class TMessageRecorder {
public:
  std::string Last() const { return mCaptured.messages.empty() ? std::string() : mCaptured.messages.back(); }

private:
  qrvs::test_support::CapturedMessages mCaptured;
};

bool Enabled(TWindow& w, int id) { return w.PlatformWindow()->IsControlEnabled(platform::QrvsId(id)); }

std::string Text(TWindow& w, int id) { return w.GetDialogItemText(id).value_or(""); }

struct TProcessing {
  std::unique_ptr<TImageWindow> imageWindow;
  std::unique_ptr<TCrystalImageProcessingWindow> window;
};

// The processing window opened from the image window, with both spots marked and indexed (1, 0),
// (0, 1) and the aperture at 40 pixels.
TProcessing OpenMarkedWindow() {
  InstallCrystalImageProcessingCommands();
  TProcessing p;
  p.imageWindow = std::make_unique<TImageWindow>(P4mCrystal());
  EXPECT_TRUE(p.imageWindow->HandleCommand(FourChar("xprc")));
  p.window.reset(dynamic_cast<TCrystalImageProcessingWindow*>(TWindow::FrontWindow()));
  if (!p.window) return p;
  TCrystalImageProcessingWindow& w = *p.window;
  ClickTransformPixel(w, 128 + 8, 128);
  ClickTransformPixel(w, 128, 128 + 8);
  ClickTransformPixel(w, 128 + 40, 128);
  w.SetDialogItemText(11, "1"), w.SetDialogItemText(12, "0");
  w.SetDialogItemText(13, "0"), w.SetDialogItemText(14, "1");
  return p;
}

TEST(CrystalImageProcessing, TwoSpotsMakeTheLatticeAndTheCell) {
  TProcessing p = OpenMarkedWindow();
  ASSERT_TRUE(p.window);
  TCrystalImageProcessingWindow& w = *p.window;
  EXPECT_EQ(w.Transform().mData->mWidth, kSide);
  const TImageWindow& source = *p.imageWindow;
  EXPECT_NEAR(w.MeanOfZizerImage(), source.Image()->mData->Mean(), 1e-4);
  for (int id : {1, 22, 66, 67}) EXPECT_TRUE(id == 22 || !Enabled(w, id)) << id;
  ASSERT_TRUE(w.Marks());
  EXPECT_NEAR(w.Marks()->spot1X, 136, 0.01);
  EXPECT_NEAR(w.Marks()->spot2Y, 136, 0.01);
  // The marks are annotations over the transform: red "1", blue "2" eight pixels about the spots,
  // the green aperture circle about the centre, drawn into the window scaled with the transform.
  const TCrystalImageProcessingWindow::TMarks& m = *w.Marks();
  ASSERT_TRUE(m.spot1Marker && m.spot2Marker && m.apertureCircle);
  EXPECT_EQ(w.Objects().Count(), 3);
  EXPECT_EQ(m.spot1Marker->label, "1");
  EXPECT_EQ(m.spot1Marker->GetObjectRect(), (platform::Rect{124, 132, 132, 140}));
  EXPECT_EQ(m.spot2Marker->color, (platform::RGBColor{0, 0, 65535}));
  EXPECT_EQ(m.apertureCircle->radius, 40);
  EXPECT_EQ(m.apertureCircle->centerX, 128);
  w.Draw();
  const auto portPixel = [&w](float x, float y) {
    float h = 0, v = 0;
    w.ImagePtToPortPt(x, y, h, v);
    return w.PlatformWindow()->Port().GetPixel({std::int32_t(h), std::int32_t(v)});
  };
  // The left edge of marker 1, halfway down, and the circle's rightmost point.
  EXPECT_EQ(portPixel(132.2f, 128.2f).red >> 8, 0xff);
  EXPECT_EQ(portPixel(132.2f, 128.2f).green >> 8, 0);
  EXPECT_EQ(portPixel(167.2f, 128.2f).green >> 8, 0xff);
  EXPECT_EQ(portPixel(167.2f, 128.2f).red >> 8, 0);
  EXPECT_EQ(Text(w, 15), "40");
  EXPECT_EQ(w.CurrentTool(), TCrystalImageProcessingWindow::Tool::kNone);
  EXPECT_TRUE(Enabled(w, 22));

  ASSERT_TRUE(w.HandleCommand(FourChar("dg22")));
  ASSERT_TRUE(w.Lattice());
  EXPECT_EQ(gDiffractionAperture, 40);
  // Eight cells across 256 pixels: |a*| = |b*| = 8 transform pixels, γ* = 90°, a = b = 32 pixels.
  EXPECT_EQ(Text(w, 17), "8.00");
  EXPECT_EQ(Text(w, 18), "8.00");
  EXPECT_EQ(Text(w, 21), "90.00");
  EXPECT_EQ(Text(w, 27), "90.00");
  EXPECT_EQ(Text(w, 23), "32.00");
  EXPECT_EQ(Text(w, 24), "32.00");
  for (int id : {1, 66, 67}) EXPECT_TRUE(Enabled(w, id)) << id;

  // Removing the lattice dims its controls and clears the figures; a second time does nothing.
  ASSERT_TRUE(w.HandleCommand(FourChar("dg67")));
  EXPECT_FALSE(w.Lattice());
  EXPECT_EQ(Text(w, 17), " -");
  EXPECT_FALSE(Enabled(w, 1));
  ASSERT_TRUE(w.HandleCommand(FourChar("dg67")));
}

TEST(CrystalImageProcessing, IndexErrorsAndABlankClick) {
  TProcessing p = OpenMarkedWindow();
  ASSERT_TRUE(p.window);
  TCrystalImageProcessingWindow& w = *p.window;
  struct Case {
    const char *h2, *k2, *message;
  };
  for (const Case c : {Case{"2", "0", "Invalid Indicies for g1 and g2"},
                       Case{"-1", "0", "Indices indicate co-linear vectors. Check the indices!"}}) {
    TMessageRecorder messages;
    w.SetDialogItemText(13, c.h2), w.SetDialogItemText(14, c.k2);
    ASSERT_TRUE(w.HandleCommand(FourChar("dg22")));
    EXPECT_EQ(messages.Last(), c.message);
    EXPECT_FALSE(w.Lattice());
  }
  // A click where the transform holds no peak beeps and leaves spot 1 unmarked.
  const auto beeps = platform::BeepCount();
  ASSERT_TRUE(w.HandleCommand(FourChar("dg08")));
  ClickTransformPixel(w, 128 + 20, 128 + 28);
  EXPECT_EQ(platform::BeepCount(), beeps + 1);
  EXPECT_FALSE(w.Marks()->spot1Marked);
  EXPECT_FALSE(w.Marks()->spot1Marker);
  EXPECT_EQ(w.Objects().Count(), 2);
}

TEST(CrystalImageProcessing, ReadOutShowsTheNinePixelsAboutTheMouse) {
  TProcessing p = OpenMarkedWindow();
  ASSERT_TRUE(p.window);
  TCrystalImageProcessingWindow& w = *p.window;
  w.DrawCursorInfo(136, 128);
  const TArray& t = *w.Transform().mData;
  // Centre box: the spot (1, 0) itself.
  const float* c = t.GetRealHK(8, 0);
  const double amplitude = std::hypot(double(c[0]), double(c[1])) * 1000 / (kSide * kSide);
  const double phase = std::atan2(double(c[1]), double(c[0])) * 180 / std::numbers::pi;
  EXPECT_EQ(std::atof(Text(w, 32).c_str()), std::round(amplitude));
  EXPECT_EQ(std::atof(Text(w, 41).c_str()), std::round(phase));
  EXPECT_GT(amplitude, 1);
  // The outer row shows nothing new.
  w.SetDialogItemText(32, "x");
  w.DrawCursorInfo(0, 128);
  EXPECT_EQ(Text(w, 32), "x");
}

// The boxes follow the mouse as it moves over the pane, also while another window is in front.
TEST(CrystalImageProcessing, ReadOutFollowsTheMovingMouse) {
  TProcessing p = OpenMarkedWindow();
  ASSERT_TRUE(p.window);
  TCrystalImageProcessingWindow& w = *p.window;
  const TArray& t = *w.Transform().mData;
  struct TCase {
    float x, y;
    long h, k;
    bool imageInFront;
  };
  for (const TCase c : {TCase{136, 128, 8, 0, false}, TCase{128, 136, 0, 8, true}}) {
    SCOPED_TRACE(c.imageInFront ? "image window in front" : "processing window in front");
    if (c.imageInFront) p.imageWindow->Select();
    float h = 0, v = 0;
    w.ImagePtToPortPt(c.x, c.y, h, v);
    platform::PostMouseMove(*w.PlatformWindow(), {std::int32_t(std::lround(h)), std::int32_t(std::lround(v))});
    platform::DeliverPostedEvents();
    const float* centre = t.GetRealHK(c.h, c.k);
    EXPECT_EQ(std::atof(Text(w, 32).c_str()), std::round(std::hypot(double(centre[0]), double(centre[1])) * 1000 / (kSide * kSide)));
    EXPECT_EQ(std::atof(Text(w, 41).c_str()), std::round(std::atan2(double(centre[1]), double(centre[0])) * 180 / std::numbers::pi));
  }
}

TEST(CrystalImageProcessing, FindMotifOpensTheMotifWindowWithItsResiduals) {
  TProcessing p = OpenMarkedWindow();
  ASSERT_TRUE(p.window);
  TCrystalImageProcessingWindow& w = *p.window;
  ASSERT_TRUE(w.HandleCommand(FourChar("dg22")));
  EXPECT_FALSE(w.HandleCommand(FourChar("dg01")));
  EXPECT_FALSE(w.Marks());
  EXPECT_EQ(w.Objects().Count(), 0);
  EXPECT_FALSE(Enabled(w, 22));
  std::unique_ptr<TMotifWindow> motif(dynamic_cast<TMotifWindow*>(TWindow::FrontWindow()));
  ASSERT_TRUE(motif);
  // Only reflections inside the 40-pixel aperture: |h|, |k| ≤ 4 at 8 pixels a step.
  const TDiffractionPeaks& list = motif->Peaks();
  EXPECT_GT(list.Amplitude(3, 2), 0);
  EXPECT_EQ(list.Amplitude(5, 0), 0);
  EXPECT_EQ(list.Amplitude(4, 4), 0);
  EXPECT_EQ(motif->ResidualText(1), "0.00");
  for (int g = 2; g <= 17; ++g) EXPECT_EQ(motif->ResidualText(g), " - ") << g;
  EXPECT_FALSE(motif->ChooseGroup(11));
  EXPECT_FALSE(Enabled(*motif, 13));

  ASSERT_TRUE(motif->HandleCommand(FourChar("dg07")));
  EXPECT_FALSE(Enabled(*motif, 7));
  // The true group fits within a degree at the fourfold axis (mod the half cell, the other
  // fourfold axis of p4m); a group of another lattice does not apply.
  EXPECT_LT(motif->PhaseResidual(11), 1.0f);
  EXPECT_LT(motif->PhaseResidual(10), 1.0f);
  EXPECT_LT(motif->PhaseResidual(2), 1.0f);
  EXPECT_EQ(motif->ResidualText(13), " - ");
  const auto [sx, sy] = motif->Origin(11);
  // The map spans one 32-pixel cell in 256 steps.
  EXPECT_EQ(sx % 128, (8 * kCentreX) % 128);
  EXPECT_EQ(sy % 128, (8 * kCentreY) % 128);

  // A click on the p4m row chooses it; a second click on it does nothing.
  const platform::Rect list1 = motif->PlatformWindow()->ControlBounds(platform::QrvsId(1));
  platform::TMouseEvent row;
  row.where = {list1.left + 20, list1.top + 16 * 10 + 8};
  EXPECT_TRUE(motif->DoMouseDownInContent(row));
  EXPECT_EQ(motif->CurrentGroup(), 11);
  EXPECT_TRUE(Enabled(*motif, 13));
  EXPECT_TRUE(Enabled(*motif, 14));
  EXPECT_FALSE(motif->ChooseGroup(11));

  // With origin picking on, a click three pixels off the minimum snaps back onto it.
  motif->SetControlValue(13, 1);
  ASSERT_TRUE(motif->HandleCommand(FourChar("dg13")));
  const platform::Rect r = motif->ResidualImageRect();
  ASSERT_GT(r.right, 0);
  platform::TMouseEvent pick;
  pick.where = {std::int32_t(r.left + (double(sx) + 3.5) / kSide * r.Width()),
                std::int32_t(r.top + (double(sy) - 2 + 0.5) / kSide * r.Height())};
  motif->SetOrigin(11, 0, 0);
  EXPECT_TRUE(motif->DoMouseDownInContent(pick));
  EXPECT_EQ(motif->Origin(11), std::make_pair(sx, sy));

  // 'dg14' hands the origin to p1.
  ASSERT_TRUE(motif->HandleCommand(FourChar("dg14")));
  EXPECT_EQ(motif->Origin(1), std::make_pair(sx, sy));

  // The symmetrised cell at the fourfold axis keeps the fourfold: a quarter turn about the
  // cell's origin maps it onto itself.
  float residual = 0;
  std::unique_ptr<TArray> cell = motif->Symmetrize(11, sx, sy, residual);
  EXPECT_NEAR(residual, motif->PhaseResidual(11), 1e-3);
  const long n = cell->mWidth;
  double worst = 0, spread = 0;
  for (long y = 0; y < n; ++y)
    for (long x = 0; x < n; ++x) {
      const float a = cell->mData[y * n + x], b = cell->mData[((n - x) % n) * n + y];
      worst = std::max(worst, double(std::fabs(a - b)));
      spread = std::max(spread, double(std::fabs(a - w.MeanOfZizerImage())));
    }
  EXPECT_GT(spread, 0.1);
  EXPECT_LT(worst, 1e-3 * spread);

  // Fitted to the source: the source's size.
  std::unique_ptr<TImage> fitted(motif->CreateImageFittedToSource());
  ASSERT_TRUE(fitted);
  EXPECT_EQ(fitted->mData->mWidth, kSide);
  EXPECT_EQ(fitted->mData->mHeight, kSide);
  EXPECT_EQ(fitted->mName, "p4m Fit to Original");

  std::unique_ptr<TImage> repeated(motif->CreateRepeatedImage(3, 2));
  ASSERT_TRUE(repeated);
  EXPECT_EQ(repeated->mName, "p4m");

  // The [h,k] table of the reflections symmetrised in p4m at the chosen origin: a row of each
  // per reflection of the half plane inside the aperture, (1, 2) grouped with its mirror image
  // (−1, 2); a click on the amplitude label sorts on it.
  ASSERT_TRUE(motif->HandleCommand(FourChar("dg09")));
  std::unique_ptr<TCrystalDiffractionDataTable> table(
      dynamic_cast<TCrystalDiffractionDataTable*>(TWindow::FrontWindow()));
  ASSERT_TRUE(table);
  EXPECT_EQ(table->GetTableTitle(), "Image Fourier components [p4m]");
  const auto& rows = table->Rows().mRows;
  ASSERT_FALSE(rows.empty());
  long inGroup = 0;
  std::int32_t group12 = 0;
  for (const auto& r : rows) {
    EXPECT_TRUE(r.k > 0 || (r.k == 0 && r.h > 0)) << r.h << "," << r.k;
    EXPECT_LE(r.h * r.h + r.k * r.k, 25) << r.h << "," << r.k;
    if (r.h == 1 && r.k == 2) group12 = r.group;
  }
  for (const auto& r : rows)
    if (r.group == group12) {
      ++inGroup;
      EXPECT_EQ(r.k, 2);
      EXPECT_EQ(r.h * r.h, 1);
    }
  EXPECT_EQ(inGroup, 2);
  // The first row is (1, 0) or (0, 1): d* is the edge of the square reciprocal cell.
  char edge[32];
  std::snprintf(edge, sizeof edge, "%.3f", double(list.mAStar + list.mBStar) / 2);
  EXPECT_EQ(table->CellText({1, 2}), edge);
  table->ClickInColLabel(3);
  for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_GE(rows[i - 1].amplitude, rows[i].amplitude);

  // A second experimental image replaces the first (which is left as it was).
  std::unique_ptr<TImage> first(motif->LoadAsExperimentalImage());
  std::unique_ptr<TImage> second(motif->LoadAsExperimentalImage());
  EXPECT_EQ(gExperimentalImage, second.get());
  EXPECT_EQ(second->mName, "Experiment-p4m-");
  EXPECT_EQ(first->mName, "Experiment-p4m-");
  EXPECT_NEAR(gMeanOfExperiment, second->mData->Mean(), 1e-4);
  gExperimentalImage = nullptr;
  gDiffractionAperture = 0;
}

}  // namespace

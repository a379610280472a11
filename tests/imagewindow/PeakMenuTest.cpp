// The image menu's commands on a window's peaks and lattice and on a template, run from the menu
// with their dialogs answered: displacement arrows and table of a known displacement field, the
// motif averaged over the window's peaks, and template matching of a selected region.

#include "tests/imagewindow/ImageMenuTestSupport.h"

#include "peaks/DisplacementAnalysis.h"
#include "peaks/TLattice.h"
#include "peaks/TPeakList.h"
#include "app/TDisplayObjectList.h"
#include "imagewindow/TArrow.h"
#include "imagewindow/TLineArray.h"
#include "numeric/TArray.h"
#include "numeric/TVector.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace imagewindow_test {
namespace {

// Lattice o (20, 16), u (24, 2), v (−3, 22); peak (n, m) displaced by (0.1 n, 0.3 − 0.1 m).
constexpr float kOx = 20, kOy = 16, kUx = 24, kUy = 2, kVx = -3, kVy = 22;
float PeakX(int n, int m) { return kOx + n * kUx + m * kVx + 0.1f * n; }
float PeakY(int n, int m) { return kOy + n * kUy + m * kVy + 0.3f - 0.1f * m; }

class PeakMenu : public ImageMenu {
protected:
  void SetUp() override {
    ImageMenu::SetUp();
    // Every image window that shows itself is noted, so that a command's windows can be found.
    mSinksBefore = InstallImageHooks({});
    TImageHooks noting = mSinksBefore;
    noting.drawDisplaySettings = [this, inner = mSinksBefore.drawDisplaySettings](TImage* image, bool redraw) {
      if (image != nullptr)
        if (auto* w = dynamic_cast<TImageWindow*>(image->mWindow); w != nullptr && std::ranges::find(mShown, w) == mShown.end())
          mShown.push_back(w);
      if (inner) inner(image, redraw);
    };
    InstallImageHooks(noting);
    mSettings = RememberedDisplacementSettings();
  }
  void TearDown() override {
    InstallImageHooks(mSinksBefore);
    ImageMenu::TearDown();
    RememberedDisplacementSettings() = mSettings;
  }

  // The image windows opened since the last call, in order, kept for deletion.
  std::vector<TImageWindow*> OpenedWindows() {
    std::vector<TImageWindow*> opened;
    for (TImageWindow* w : mShown)
      if (std::ranges::find(mWindows, w) == mWindows.end()) opened.push_back(Keep(w));
    mShown.clear();
    return opened;
  }
  // The lattice and the peaks of n = 0 … 4, m = 0 … 4 on a 128 × 128 window.
  TImageWindow* LatticeImage() {
    TImageWindow* w = Open(128, 128, [](long x, long y) { return static_cast<float>((x * 7 + y * 3) % 11); }, "cells");
    TPeakList peaks;
    for (int n = 0; n <= 4; ++n)
      for (int m = 0; m <= 4; ++m) {
        TPeak p;
        p.x = PeakX(n, m);
        p.y = PeakY(n, m);
        p.value = 1;
        peaks.AppendPeak(p);
      }
    w->AddDisplayObject(new TPeakList(std::move(peaks.peaks)));
    w->AddDisplayObject(new TLattice(TLattice(TVector(kOx, kOy, 0, 0), TVector(kUx, kUy, 0, 0), TVector(kVx, kVy, 0, 0))));
    for (int i = 0; i < w->DisplayObjects().Count(); ++i) w->DisplayObjects().GetObject(i)->Select(false);
    return w;
  }
  // The arrows an analysis window shows, or none.
  static std::vector<const TLine*> ArrowsOn(const TImageWindow& w) {
    std::vector<const TLine*> out;
    for (int i = 0; i < w.DisplayObjects().Count(); ++i)
      if (const auto* array = dynamic_cast<const TLineArray*>(w.DisplayObjects().GetObject(i)))
        for (int k = 0; k < array->lines->Count(); ++k)
          out.push_back(dynamic_cast<const TLine*>(array->lines->GetObject(k)));
    return out;
  }
  // The displacement dialog's answers: tolerance 0.3, scale 10, limits 0 … 10, and the rest.
  void DisplacementAnswers(bool average, int plotType, bool save, bool blank) {
    mFields = {{18, "0.3"}, {42, "10"}, {44, "0"}, {45, "10"}};
    mControls = {{20, average}, {21, 1}, {22, 1}, {23, 1}, {24, 0}, {30, 0}, {39, 1}, {101, blank},
                 {48, save}, {54, 1}, {55, plotType == 0}, {56, plotType == 1}, {57, plotType == 2}};
  }

  TRememberedDisplacementSettings mSettings;
  TImageHooks mSinksBefore;
  std::vector<TImageWindow*> mShown;
};

TEST_F(PeakMenu, PeakAndLatticeItemsFollowTheWindowsObjects) {
  TImageWindow& w = *Open(64, 64, [](long x, long y) { return static_cast<float>(x + y); });
  struct Case {
    const char* id;
    bool plain, peaks, both;
  };
  const Case cases[] = {{"xmtf", false, true, true}, {"adsp", false, false, true}, {"tmpl", true, true, true},
                        {"AdLt", false, false, false}};
  for (const Case& c : cases) EXPECT_EQ(Enabled(w, c.id), c.plain) << c.id;
  w.AddDisplayObject(new TPeakList);
  for (const Case& c : cases) EXPECT_EQ(Enabled(w, c.id), c.peaks) << c.id;
  w.AddDisplayObject(new TLattice);
  for (const Case& c : cases) EXPECT_EQ(Enabled(w, c.id), c.both) << c.id;
  // A transform offers no template matching.
  TImage source = image_test::ImageOf(32, 32, [](long x, long y) { return static_cast<float>(x * y % 5); });
  TImageWindow& spectrum = *Keep(new TImageWindow(source.FourierTransform().release()));
  EXPECT_FALSE(Enabled(spectrum, "tmpl"));
}

TEST_F(PeakMenu, DisplacementArrowsAndTableOfAKnownField) {
  TImageWindow& w = *LatticeImage();
  const std::string title = w.PlatformWindow()->Title();
  DisplacementAnswers(false, 0, true, true);
  mFile = mDir / "displacements.txt";
  ASSERT_TRUE(Enabled(w, "adsp"));
  ASSERT_TRUE(Run(w, "adsp"));
  EXPECT_EQ(mAsked.front(), "AnalyseDisplacements");
  // The arrows over the picture, then the displacement and principal-strain maps.
  std::vector<TImageWindow*> opened = OpenedWindows();
  ASSERT_EQ(opened.size(), 4u);
  TImageWindow* shown = opened[0];
  EXPECT_EQ(opened[1]->Image()->mName, "Displacement Vectors");
  EXPECT_EQ(ArrowsOn(*opened[1]).size(), 25u);
  EXPECT_EQ(opened[2]->Image()->mName, "Principal Strain e1");
  EXPECT_EQ(opened[3]->Image()->mName, "Principal Strain e2");
  // The field (0.1 n, 0.3 − 0.1 m) stretches along u and compresses along v: e1 > 0 > e2 where
  // a cell has neighbours, and no strain in the last row.
  const auto at = [](const TImageWindow* map, int n, int m) {
    return map->Image()->Pixels()[static_cast<long>(PeakX(n, m)) + 128 * static_cast<long>(PeakY(n, m))];
  };
  EXPECT_GT(at(opened[2], 1, 1), 0.0f);
  EXPECT_LT(at(opened[3], 1, 1), 0.0f);
  EXPECT_EQ(at(opened[2], 1, 4), 0.0f);
  EXPECT_EQ(shown->Image()->mName, "Displacement Vectors for " + title);
  for (long k = 0; k < 128 * 128; ++k) ASSERT_EQ(shown->Image()->Pixels()[k], 0.0f);
  const std::vector<const TLine*> arrows = ArrowsOn(*shown);
  ASSERT_EQ(arrows.size(), 25u);
  // Sorted by m, then n: arrow k belongs to (n, m) = (k mod 5, k / 5), from the rounded lattice
  // point to it plus ten times the displacement, rounded.
  for (int k = 0; k < 25; ++k) {
    const int n = k % 5, m = k / 5;
    SCOPED_TRACE(k);
    ASSERT_NE(arrows[static_cast<std::size_t>(k)], nullptr);
    const TLine& a = *arrows[static_cast<std::size_t>(k)];
    EXPECT_EQ(a.GetObjectType(), TLine::kArrowType);
    const float lx = kOx + n * kUx + m * kVx, ly = kOy + n * kUy + m * kVy;
    EXPECT_EQ(a.x1, lx);
    EXPECT_EQ(a.y1, ly);
    EXPECT_EQ(a.x2, std::round(lx + 10 * 0.1f * n));
    EXPECT_EQ(a.y2, std::round(ly + 10 * (0.3f - 0.1f * m)));
  }
  std::ifstream table(mDir / "displacements.txt");
  std::string line;
  int lines = 0;
  while (std::getline(table, line)) ++lines;
  EXPECT_EQ(lines, 26);

  // Cancelled: nothing opens and nothing is written.
  std::filesystem::remove(mDir / "displacements.txt");
  mCancel = true;
  ASSERT_TRUE(Run(w, "adsp"));
  EXPECT_TRUE(OpenedWindows().empty());
  EXPECT_FALSE(std::filesystem::exists(mDir / "displacements.txt"));
}

TEST_F(PeakMenu, SelectionLimitsThePeaksAndRowArrowsNeedRowMeans) {
  TImageWindow& w = *LatticeImage();
  // The rectangle holds rows m = 0 and 1 of columns n = 1 … 3.
  w.SetSelection(std::make_unique<TSelection>(MakeRect(40, 10, 100, 60), &w));
  DisplacementAnswers(true, 1, false, false);
  ASSERT_TRUE(Run(w, "adsp"));
  EXPECT_EQ(w.Selection(), nullptr);
  std::vector<TImageWindow*> opened = OpenedWindows();
  ASSERT_FALSE(opened.empty());
  TImageWindow* shown = opened.front();
  const std::vector<const TLine*> arrows = ArrowsOn(*shown);
  ASSERT_EQ(arrows.size(), 6u);
  // Row means of m = 0: (0.2, 0.3) and m = 1: (0.2, 0.2), ten times, from each lattice point.
  for (const TLine* a : arrows) {
    EXPECT_EQ(a->x2 - a->x1, 2.0f);
    EXPECT_EQ(a->y2 - a->y1, a->y1 < 30 ? 3.0f : 2.0f);
  }
  // Row arrows without row means: the window shows the picture alone.
  DisplacementAnswers(false, 2, false, false);
  ASSERT_TRUE(Run(w, "adsp"));
  opened = OpenedWindows();
  ASSERT_FALSE(opened.empty());
  TImageWindow* bare = opened.front();
  EXPECT_TRUE(ArrowsOn(*bare).empty());
  EXPECT_EQ(bare->Image()->Pixels()[5], w.Image()->Pixels()[5]);
}

TEST_F(PeakMenu, MotifOfTheWindowsPeaksInEitherMode) {
  // A motif repeating every 24 × 22 pixels on a rectangular lattice.
  TImageWindow& w = *Open(128, 128, [](long x, long y) { return static_cast<float>((x % 24) * 3 + (y % 22)); }, "motif");
  TPeakList peaks;
  for (int n = 0; n < 5; ++n)
    for (int m = 0; m < 6; ++m) {
      TPeak p;
      p.x = 24.0f * n + 12;
      p.y = 22.0f * m + 11;
      peaks.AppendPeak(p);
    }
  w.AddDisplayObject(new TPeakList(std::move(peaks.peaks)));
  w.AddDisplayObject(new TLattice(TLattice(TVector(12, 11, 0, 0), TVector(24, 0, 0, 0), TVector(0, 22, 0, 0))));
  // As proposed: one cell resampled to the lattice's lengths.
  ASSERT_TRUE(Run(w, "xmtf"));
  EXPECT_EQ(mAsked.back(), "MotifAverage");
  std::vector<TImageWindow*> opened = OpenedWindows();
  ASSERT_EQ(opened.size(), 1u);
  TImageWindow* cell = opened[0];
  EXPECT_EQ(cell->Image()->mName, "Resampled Average Unit Cell");
  ASSERT_EQ(cell->Image()->mData->mWidth, 24);
  ASSERT_EQ(cell->Image()->mData->mHeight, 22);
  // The cell starts half a cell before each peak, at (0, 0) of a repeat.
  for (long j = 0; j < 22; ++j)
    for (long i = 0; i < 24; ++i) ASSERT_NEAR(cell->Image()->Pixels()[i + 24 * j], 3.0f * i + j, 1e-4f);

  // Template mode, 8 × 6 of its own size, with the standard deviation: 0 everywhere.
  mControls = {{3, 1}, {4, 0}, {6, 1}, {7, 1}, {8, 1}, {9, 1}};
  mFields = {{10, "8"}, {11, "6"}};
  ASSERT_TRUE(Run(w, "xmtf"));
  opened = OpenedWindows();
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0]->Image()->mName, "Average Template");
  TImageWindow* sigma = opened[1];
  EXPECT_EQ(sigma->Image()->mName, "Standard Deviation of Template");
  ASSERT_EQ(sigma->Image()->mData->mWidth, 8);
  ASSERT_EQ(sigma->Image()->mData->mHeight, 6);
  for (long k = 0; k < 48; ++k) EXPECT_NEAR(sigma->Image()->Pixels()[k], 0.0f, 1e-4f);
}

TEST_F(PeakMenu, MotifDialogOpensInTheModeTheWindowAllows) {
  // Peaks without a lattice: template mode, the cell controls dimmed, the image's size proposed.
  TImageWindow& w = *Open(96, 80, [](long x, long y) { return static_cast<float>(x % 7 + y % 5); });
  w.AddDisplayObject(new TPeakList);
  struct Seen {
    int templateMode = -1, cellMode = -1;
    bool cellModeEnabled = true, resampleEnabled = true;
    std::string width, height;
  } seen;
  const platform::ModalResponder previous = platform::InstallModalResponder([&seen](const platform::TModalQuestion& q) {
    using platform::QrvsId;
    seen = {q.window->GetControlValue(QrvsId(3)), q.window->GetControlValue(QrvsId(4)),
            q.window->IsControlEnabled(QrvsId(4)), q.window->IsControlEnabled(QrvsId(15)),
            q.window->GetControlText(QrvsId(10)), q.window->GetControlText(QrvsId(11))};
    return platform::TModalAnswer{1, FourChar("not!"), {}, 0};
  });
  ASSERT_TRUE(Run(w, "xmtf"));
  platform::InstallModalResponder(previous);
  EXPECT_EQ(seen.templateMode, 1);
  EXPECT_EQ(seen.cellMode, 0);
  EXPECT_FALSE(seen.cellModeEnabled);
  EXPECT_FALSE(seen.resampleEnabled);
  EXPECT_EQ(seen.width, "96");
  EXPECT_EQ(seen.height, "80");
  EXPECT_TRUE(OpenedWindows().empty());  // cancelled
}

TEST_F(PeakMenu, SelectedRegionIsFoundWhereItWasCut) {
  TImageWindow& w = *Open(40, 32, [](long x, long y) {
    return static_cast<float>(std::sin(0.41 * x + 0.07 * y * y) + 0.6 * std::cos(0.19 * x * y));
  });
  w.SetSelection(std::make_unique<TSelection>(MakeRect(15, 9, 24, 16), &w));  // 9 × 7 at (15, 9)
  mControls = {{7, 1}};
  const bool taken = Run(w, "tmpl");
  const std::vector<TImageWindow*> opened = OpenedWindows();
  ASSERT_TRUE(taken);
  EXPECT_EQ(mAsked.front(), "ChooseTemplate");
  // The template opens first, then the correlation.
  ASSERT_EQ(opened.size(), 2u);
  ASSERT_TRUE(opened[0] && opened[1]);
  EXPECT_EQ(opened[0]->Image()->mName, "template");
  EXPECT_EQ(opened[0]->Image()->mData->mWidth, 9);
  EXPECT_EQ(opened[0]->Image()->mData->mHeight, 7);
  EXPECT_EQ(opened[1]->Image()->mName, "Cross Correlation Image");
  const float* c = opened[1]->Image()->Pixels();
  long best = 0;
  for (long k = 0; k < 40 * 32; ++k)
    if (c[k] > c[best]) best = k;
  EXPECT_EQ(best, (15 + 4) + (9 + 3) * 40);
  EXPECT_NEAR(c[best], 1.0f, 1e-5f);
}

}  // namespace
}  // namespace imagewindow_test

// The lattice-image analysis window offscreen, opened from the image menu: peaks found from its
// button, three clicks with the grid tool, the grid search, the tool buttons' Option rule, the
// minimum size, the magnifying glass, two windows side by side and the About window.

#include "tests/imagewindow/ImageMenuTestSupport.h"

#include "latticeimage/NVBlob.h"
#include "latticeimage/NVGrid.h"
#include "latticeimage/NVVector.h"
#include "latticeimage/ui/TNuvarWindow.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace imagewindow_test {
namespace {

// Gaussian peaks on a square lattice of 24 px from (30.4, 28.7).
float LatticeValue(long x, long y) {
  float v = 10;
  for (int a = 0; a < 8; ++a)
    for (int b = 0; b < 8; ++b) {
      const float dx = float(x) - (30.4f + 24 * a), dy = float(y) - (28.7f + 24 * b);
      v += 200 * std::exp(-(dx * dx + dy * dy) / 6.25f);
    }
  return v;
}

class NuvarWindows : public ImageMenu {
protected:
  void SetUp() override {
    ImageMenu::SetUp();
    InstallNuvarWindowCommands();
  }
  void TearDown() override {
    for (TNuvarWindow* w : mNuvar) DeleteWindow(w);
    if (TWindow* about = AboutNuvarWindow()) DeleteWindow(about);
    ImageMenu::TearDown();
  }
  // The analysis window that 'nuvP' opens on a lattice image saved in the test folder.
  TNuvarWindow* OpenAnalysis(const std::string& name = "lattice") {
    TImageWindow& image = *Open(240, 230, LatticeValue, name);
    image.Image()->mFileSpec = mDir / (name + ".tif");
    EXPECT_TRUE(Run(image, "nuvP"));
    auto* w = dynamic_cast<TNuvarWindow*>(TWindow::FrontDocumentWindow());
    EXPECT_NE(w, nullptr);
    if (w) mNuvar.push_back(w);
    return w;
  }
  static bool ControlEnabled(TNuvarWindow& w, int id) { return w.PlatformWindow()->IsControlEnabled(platform::QrvsId(id)); }
  static void ClickImage(TNuvarWindow& w, double x, double y) {
    platform::TMouseEvent e;
    e.where = w.ImageToWindow(x + 0.5, y + 0.5);
    w.DoMouseDownInContent(e);
  }
  std::vector<TNuvarWindow*> mNuvar;
};

TEST_F(NuvarWindows, PeaksGridToolAndThreeClicks) {
  TNuvarWindow* w = OpenAnalysis();
  ASSERT_NE(w, nullptr);
  for (int id : {10, 11, 110, 120, 201, 210, 211, 212, 220, 231}) EXPECT_FALSE(ControlEnabled(*w, id)) << id;
  EXPECT_EQ(w->StatusText(), "Mouse Mode: NONE");
  w->SetControlValue(100, 2);  // the Gaussian model
  w->HandleCommand(FourChar("D200"));
  ASSERT_TRUE(w->Session().Blob().IsValid());
  EXPECT_EQ(w->Session().Blob().Count(), 64);
  EXPECT_EQ(mCaptured.reported.find("GAUSSJ"), std::string::npos) << mCaptured.reported;
  EXPECT_TRUE(ControlEnabled(*w, 10));
  EXPECT_TRUE(ControlEnabled(*w, 201));
  // The files go beside the image's file.
  EXPECT_TRUE(std::filesystem::exists(mDir / "lattice_PeakParameters.dat"));

  long widthBefore = 0, heightBefore = 0;
  w->GetWindowSize(&widthBefore, &heightBefore);
  w->HandleCommand(FourChar("grid"));
  platform::DeliverPostedEvents();
  // The long mouse-mode text wraps within the window: the window keeps its width and shows the
  // read-out whole inside it.
  long widthAfter = 0, heightAfter = 0;
  w->GetWindowSize(&widthAfter, &heightAfter);
  EXPECT_EQ(widthAfter, widthBefore) << w->StatusText();
  const platform::Rect readOut = w->PlatformWindow()->ControlBounds(platform::QrvsId(500));
  EXPECT_LE(readOut.right, widthAfter);
  EXPECT_EQ(w->ActiveTool(), 10);
  EXPECT_EQ(w->MouseMode(), 2);
  EXPECT_EQ(w->GetControlValue(10), 1);
  // A click far from every peak is dropped.
  ClickImage(*w, 230, 225);
  EXPECT_EQ(w->ClickCount(), 0);
  ClickImage(*w, 30 + 24 * 2, 29 + 24 * 2);
  EXPECT_EQ(w->StatusText(), "Mouse Mode: First Point Defined, Select Second Point");
  ClickImage(*w, 31 + 24 * 3, 28 + 24 * 2);
  ClickImage(*w, 30 + 24 * 2, 28 + 24 * 3);
  EXPECT_EQ(w->ClickCount(), 3);
  EXPECT_EQ(w->MouseMode(), 1);
  EXPECT_EQ(w->ActiveTool(), TNuvarWindow::kNoTool);
  EXPECT_EQ(w->GetControlValue(10), 0);
  EXPECT_TRUE(ControlEnabled(*w, 110));
  EXPECT_TRUE(ControlEnabled(*w, 210));
  EXPECT_EQ(w->ClickPoints()[0][0], 78);
  EXPECT_EQ(w->ClickPoints()[0][1], 76);

  w->SetControlValue(110, 1);
  EXPECT_TRUE(w->HandleCommand(FourChar("D210")));
  ASSERT_TRUE(w->Session().Grid().IsValid());
  EXPECT_EQ(w->Session().Grid().NodeCount(), 64);
  EXPECT_NEAR(w->Session().Grid().GetDataX(75, 75), 30.4 + 48, 0.05);
  EXPECT_NEAR(w->Session().Grid().GetDataX(76, 77), 30.4 + 72, 0.05);
  EXPECT_NEAR(w->Session().Grid().GetDataY(76, 77), 28.7 + 96, 0.05);
  for (int id : {11, 120, 212, 220}) EXPECT_TRUE(ControlEnabled(*w, id)) << id;
  EXPECT_FALSE(ControlEnabled(*w, 10));

  // The strain map of the square lattice: every spacing 24 px. Its cells are drawn in colour over
  // the grey image, and the log and the status line say what was written where.
  mCaptured.statuses.clear();
  mCaptured.reported.clear();
  const platform::Point cellCentre = w->ImageToWindow(30.4 + 60, 28.7 + 60);
  const platform::RGBColor before = w->PlatformWindow()->Port().GetPixel(cellCentre);
  ASSERT_TRUE(before.red == before.green && before.green == before.blue);
  w->SetControlValue(120, 1);
  EXPECT_TRUE(w->HandleCommand(FourChar("D220")));
  const std::string status = mCaptured.LastStatus(), log = mCaptured.reported;
  const std::filesystem::path strain = mDir / "lattice_strain_cn.dat";
  ASSERT_TRUE(std::filesystem::exists(strain));
  // Every spacing is the median one: the cells are green, the middle of the strain scale, and
  // the key to the colours stands in the pane's lower left corner, red at its left end.
  const platform::RGBColor after = w->PlatformWindow()->Port().GetPixel(cellCentre);
  EXPECT_GT(after.green, 3 * std::max(after.red, after.blue)) << after.red << " " << after.green << " " << after.blue;
  const platform::Rect pane = w->PlatformWindow()->ControlBounds(platform::QrvsId(1));
  int keyRed = 0, keyBlue = 0;
  for (int y = pane.bottom - 80; y < pane.bottom; ++y)
    for (int x = pane.left; x < pane.left + 220; ++x) {
      const platform::RGBColor c = w->PlatformWindow()->Port().GetPixel({x, y});
      keyRed += c.red > 60000 && c.green < 5000 && c.blue < 5000;
      keyBlue += c.blue > 60000 && c.green < 5000 && c.red < 5000;
    }
  EXPECT_GT(keyRed, 0);
  EXPECT_GT(keyBlue, 0);
  EXPECT_EQ(status, "Strain map written to " + mDir.string() +
                        ": lattice_strain_c.map, lattice_strain_c.dat, lattice_strain_cn.dat, lattice_avg_c.dat, lattice_var_c.dat");
  EXPECT_NE(log.find(" columns\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Strain map written to " + mDir.string()), std::string::npos) << log;

  // A filter discards peaks and grid; revert dims its control again.
  w->SetControlValue(130, 6);
  EXPECT_TRUE(w->HandleCommand(FourChar("D230")));
  EXPECT_FALSE(w->Session().Grid().IsValid());
  EXPECT_FALSE(w->Session().Blob().IsValid());
  EXPECT_TRUE(ControlEnabled(*w, 231));
  EXPECT_TRUE(w->HandleCommand(FourChar("D231")));
  EXPECT_FALSE(ControlEnabled(*w, 231));
}

// Columns of height 1 (Gaussian, σ 2 px) on a rectangular lattice of 14 × 20 px over 512 × 512
// pixels, with noise of 0.05 (seeded) and without: Find Peaks with the window's default model, the
// cone fit, and with the Gaussian finds every column whose sample window lies in the image (12 px
// about a maximum that may lie up to 3 px from the centre fitted), and marks nothing farther than
// 2 px from a column: no maximum of the noise between the columns, and no fit left at its start.
// A maximum whose fit cannot be solved is passed over: the log has no line of the solver's.
TEST_F(NuvarWindows, FindPeaksMarksEveryColumnOfARectangularLattice) {
  struct TCase {
    const char* name;
    int model;    // the peak-model pop-up's item: 1 the cone fit, 2 the Gaussian
    float noise;  // its standard deviation, the columns' height being 1
  };
  const TCase cases[] = {
      {"cone fit, noisy", 1, 0.05f},
      {"Gaussian fit, noisy", 2, 0.05f},
      {"cone fit, clean", 1, 0},
      {"Gaussian fit, clean", 2, 0},
  };
  std::vector<std::pair<double, double>> columns;
  for (double y = 9.6; y < 512; y += 20)
    for (double x = 6.3; x < 512; x += 14) columns.emplace_back(x, y);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::uint32_t state = 20261219;
    const auto noise = [&state] {
      // The sum of four uniform numbers, scaled to a standard deviation of 1.
      float sum = 0;
      for (int i = 0; i < 4; ++i) {
        state = state * 1664525u + 1013904223u;
        sum += float(state >> 8) / float(1 << 24) - 0.5f;
      }
      return sum * std::sqrt(3.0f);
    };
    std::vector<float> values(512 * 512);
    for (long y = 0; y < 512; ++y)
      for (long x = 0; x < 512; ++x) {
        const double dx = std::remainder(double(x) - 6.3, 14.0), dy = std::remainder(double(y) - 9.6, 20.0);
        values[std::size_t(x + 512 * y)] = float(std::exp(-(dx * dx + dy * dy) / 8.0)) + c.noise * noise();
      }
    TImageWindow& image = *Open(512, 512, [&](long x, long y) { return values[std::size_t(x + 512 * y)]; });
    image.Image()->mFileSpec = mDir / "columns.tif";
    ASSERT_TRUE(Run(image, "nuvP"));
    auto* w = dynamic_cast<TNuvarWindow*>(TWindow::FrontDocumentWindow());
    ASSERT_NE(w, nullptr);
    mNuvar.push_back(w);
    w->SetControlValue(100, c.model);
    mCaptured.reported.clear();
    w->HandleCommand(FourChar("D200"));
    EXPECT_EQ(mCaptured.reported.find("GAUSSJ"), std::string::npos) << mCaptured.reported;
    EXPECT_EQ(mCaptured.reported.find("Singular"), std::string::npos) << mCaptured.reported;
    const NVBlob& blob = w->Session().Blob();
    ASSERT_TRUE(blob.IsValid());
    const auto nearest = [](double x, double y, const std::vector<std::pair<double, double>>& points) {
      double best = 1e9;
      for (const auto& [px, py] : points) best = std::min(best, std::hypot(px - x, py - y));
      return best;
    };
    std::vector<std::pair<double, double>> marks;
    int stray = 0;
    for (int n = 1; n <= blob.Count(); ++n) {
      marks.emplace_back(blob.GetCoorX(n), blob.GetCoorY(n));
      stray += nearest(blob.GetCoorX(n), blob.GetCoorY(n), columns) > 2;
    }
    int inside = 0, missed = 0;
    for (const auto& [x, y] : columns) {
      if (x < 16 || y < 16 || x > 511 - 16 || y > 511 - 16) continue;
      ++inside;
      missed += nearest(x, y, marks) > 2;
    }
    std::printf("%s: %d marks, %d columns inside, %d missed, %d farther than 2 px from a column\n", c.name,
                blob.Count(), inside, missed, stray);
    EXPECT_EQ(missed, 0);
    EXPECT_EQ(stray, 0);
  }
}

TEST_F(NuvarWindows, ToolButtonsSwitchOnlyWithOption) {
  TNuvarWindow* w = OpenAnalysis();
  ASSERT_NE(w, nullptr);
  w->HandleCommand(FourChar("grid"));
  ASSERT_EQ(w->ActiveTool(), 10);
  w->HandleCommand(FourChar("Dcrp"));
  EXPECT_EQ(w->ActiveTool(), 10);
  EXPECT_EQ(w->GetControlValue(11), 0);
  platform::TModifiers alt;
  alt.option = true;
  platform::PostModifierKeys(*w->PlatformWindow(), alt, true);
  platform::DeliverPostedEvents();
  w->HandleCommand(FourChar("Dcrp"));
  EXPECT_EQ(w->ActiveTool(), 11);
  EXPECT_EQ(w->GetControlValue(10), 0);
  EXPECT_EQ(w->GetControlValue(11), 1);
  w->HandleCommand(FourChar("Dcrp"));
  EXPECT_EQ(w->ActiveTool(), TNuvarWindow::kNoTool);
  EXPECT_EQ(w->GetControlValue(11), 0);
  platform::PostModifierKeys(*w->PlatformWindow(), alt, false);
  platform::DeliverPostedEvents();
}

TEST_F(NuvarWindows, MinimumSizeAndMagnifyingGlass) {
  TNuvarWindow* w = OpenAnalysis();
  ASSERT_NE(w, nullptr);
  w->DoSizeWindow(300, 200);
  platform::DeliverPostedEvents();
  long width = 0, height = 0;
  w->GetWindowSize(&width, &height);
  // Refused: as large as the room beside the palettes allows (or its controls need), never more
  // than its full size.
  EXPECT_GE(width, TNuvarWindow::LeastSize().h);
  EXPECT_GE(height, TNuvarWindow::LeastSize().v);
  EXPECT_LE(width, TNuvarWindow::kMinWidth);
  EXPECT_LE(height, TNuvarWindow::kMinHeight);
  // The whole image fits the pane, limited by the tighter direction.
  const platform::Rect pane = w->PaneRect();
  const double fit = std::min(pane.Height() / 230.0, pane.Width() / 240.0);
  EXPECT_NEAR(w->Zoom(), fit, 1e-5);
  // A drag of 8 image pixels is a click (zoom × 1.1 about the point), one of 9 zooms to it.
  const platform::Point centre = w->ImageToWindow(120, 115);
  const platform::Rect eight{100, 100, 108, 108}, nine{100, 100, 109, 109};
  w->MagnifyingGlass(centre, &eight, {}, false);
  EXPECT_NEAR(w->Zoom(), fit * 1.100000023841858, 1e-5);
  w->MagnifyingGlass(centre, &nine, {}, false);
  EXPECT_NEAR(w->Zoom(), std::min(pane.Width(), pane.Height()) / 9.0, 1e-9);
  platform::TModifiers shiftOption;
  shiftOption.shift = shiftOption.option = true;
  const double before = w->Zoom();
  w->MagnifyingGlass(centre, nullptr, shiftOption, false);
  EXPECT_NEAR(w->Zoom(), before * 0.5, 1e-9);
  w->MagnifyingGlass(centre, nullptr, {}, true);
  EXPECT_NEAR(w->Zoom(), fit, 1e-5);
}

TEST_F(NuvarWindows, TwoWindowsEachKeepTheirAnalysis) {
  TNuvarWindow* older = OpenAnalysis("first");
  TNuvarWindow* newer = OpenAnalysis("second");
  ASSERT_NE(older, nullptr);
  ASSERT_NE(newer, nullptr);
  ASSERT_NE(older, newer);
  DeleteWindow(newer);
  mNuvar.pop_back();
  older->SetControlValue(100, 2);
  older->HandleCommand(FourChar("D200"));
  EXPECT_EQ(older->Session().Blob().Count(), 64);
  EXPECT_TRUE(std::filesystem::exists(mDir / "first_PeakParameters.dat"));
  EXPECT_FALSE(std::filesystem::exists(mDir / "second_PeakParameters.dat"));
  // The crop of the work image (command 41 and two clicks) clears the peaks.
  older->HandleCommand(41);
  EXPECT_EQ(older->MouseMode(), 6);
  older->Mouse(10, 20);
  older->Mouse(130, 120);
  EXPECT_EQ(older->Session().WorkImage().GetSizeX(), 120);
  EXPECT_EQ(older->Session().WorkImage().GetSizeY(), 100);
  EXPECT_FALSE(older->Session().Blob().IsValid());
  EXPECT_EQ(older->MouseMode(), 1);
}

// The Lattice Image menu: the sampling mode and symmetrisation carry check marks, the angle table
// waits for a pattern size and three base regions, and the wedge analysis says what it lacks.
TEST_F(NuvarWindows, LatticeImageMenuState) {
  TNuvarWindow* w = OpenAnalysis();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->HandleCommand(FourChar("DVm3")));
  for (const char* id : {"DVm1", "DVm3", "Dsym", "Dell"}) ASSERT_TRUE(w->UpdateCommandStatus(FourChar(id))) << id;
  w->UpdateCommandStatus(FourChar("DVm1"));
  EXPECT_FALSE(platform::IsMenuCommandChecked(FourChar("DVm1")));
  w->UpdateCommandStatus(FourChar("DVm3"));
  EXPECT_TRUE(platform::IsMenuCommandChecked(FourChar("DVm3")));
  w->UpdateCommandStatus(FourChar("Dell"));
  EXPECT_FALSE(platform::IsMenuCommandEnabled(FourChar("Dell")));
  mCaptured.reported.clear();
  EXPECT_TRUE(w->HandleCommand(FourChar("Dsym")));
  w->UpdateCommandStatus(FourChar("Dsym"));
  EXPECT_TRUE(platform::IsMenuCommandChecked(FourChar("Dsym")));
  w->HandleCommand(FourChar("Dsrp"));
  EXPECT_EQ(w->MouseMode(), 5);
  EXPECT_TRUE(w->HandleCommand(FourChar("DclW")));
  EXPECT_NE(mCaptured.reported.find("Vector Sym is on.\n"), std::string::npos);
  EXPECT_NE(mCaptured.reported.find("No angle table\n"), std::string::npos);
}

// Every command of the buttons and the Lattice Image menu on a window of its own, after the steps
// it needs: what HandleCommand answers, what the command leaves behind where it shows (the tools
// their button and mouse mode, the searches their peaks or grid, the reports their text), and a
// window otherwise than it was, unless nothing of the command shows.
TEST_F(NuvarWindows, EveryCommandDoesItsOwnThing) {
  struct TCase {
    const char* id;
    bool handled;
    std::function<void(TNuvarWindow&)> before;
    std::function<bool(TNuvarWindow&)> check;  // null: only that the window changed
  };
  const auto findPeaks = [](TNuvarWindow& w) {
    w.SetControlValue(100, 2);
    w.HandleCommand(FourChar("D200"));
  };
  // Peaks, and the three points of the grid at peaks of the lattice.
  const auto gridPoints = [findPeaks](TNuvarWindow& w) {
    findPeaks(w);
    w.HandleCommand(FourChar("grid"));
    ClickImage(w, 30 + 24 * 2, 29 + 24 * 2);
    ClickImage(w, 31 + 24 * 3, 28 + 24 * 2);
    ClickImage(w, 30 + 24 * 2, 28 + 24 * 3);
    w.SetControlValue(110, 1);
  };
  const auto gridded = [gridPoints](TNuvarWindow& w) {
    gridPoints(w);
    w.HandleCommand(FourChar("D210"));
  };
  const auto tool = [](int button, int mode) {
    return [button, mode](TNuvarWindow& w) { return w.ActiveTool() == button && w.MouseMode() == mode; };
  };
  const auto vectorMode = [](int mode) { return [mode](TNuvarWindow& w) { return w.Session().Vector().Mode() == mode; }; };
  const auto ellipseButton = [](int button) {
    return [button](TNuvarWindow& w) { return w.ActiveTool() == button && w.GetControlValue(button) == 1; };
  };
  const auto reported = [this](const char* text) {
    return [this, text](TNuvarWindow&) { return mCaptured.reported.find(text) != std::string::npos; };
  };
  const std::vector<TCase> kCases = {
      {"D200", false, [](TNuvarWindow& w) { w.SetControlValue(100, 2); },
       [](TNuvarWindow& w) { return w.Session().Blob().Count() == 64 && ControlEnabled(w, 201); }},
      {"D201", true, findPeaks, [](TNuvarWindow& w) { return !w.Session().Blob().IsValid() && !ControlEnabled(w, 10); }},
      {"DEXB", false, nullptr, nullptr},
      {"grid", false, nullptr, tool(10, 2)},
      {"D210", true, gridPoints, [](TNuvarWindow& w) { return w.Session().Grid().NodeCount() == 64; }},
      {"D212", true, gridded, [](TNuvarWindow& w) { return !w.Session().Grid().IsValid(); }},
      {"Dcrp", false, nullptr, tool(11, 7)},
      {"D230", true, [](TNuvarWindow& w) { w.SetControlValue(130, 1); }, [](TNuvarWindow& w) { return ControlEnabled(w, 231); }},
      {"D231", true,
       [](TNuvarWindow& w) {
         w.SetControlValue(130, 1);
         w.HandleCommand(FourChar("D230"));
       },
       [](TNuvarWindow& w) { return !ControlEnabled(w, 231); }},
      {"D220", true, [gridded](TNuvarWindow& w) {
         gridded(w);
         w.SetControlValue(120, 1);
       },
       reported("Strain map written to")},
      {"DVm1", true, [](TNuvarWindow& w) { w.HandleCommand(FourChar("DVm3")); }, vectorMode(0)},
      {"DVm2", true, nullptr, vectorMode(1)},
      {"DVm3", true, nullptr, vectorMode(2)},
      {"Dsym", true, nullptr, [](TNuvarWindow& w) { return w.Session().Vector().Symmetrize(); }},
      {"Dvsz", false, nullptr, tool(12, 4)},
      {"Dvbs", false, nullptr, tool(13, 3)},
      {"Dsrp", false, nullptr, [](TNuvarWindow& w) { return w.ActiveTool() == 17 && w.MouseMode() == 5 && w.Session().Wedge(); }},
      {"DclW", true, nullptr, reported("No stripes")},
      {"Dell", false, nullptr, [](TNuvarWindow& w) { return w.Session().Ellfit() != nullptr; }},
      {"ELsz", false, nullptr, ellipseButton(14)},
      {"ELps", false, nullptr, ellipseButton(15)},
      {"ELan", false, nullptr, ellipseButton(16)},
      {"Dabt", true, nullptr, [](TNuvarWindow&) { return AboutNuvarWindow() != nullptr; }},
  };
  // Taken, with nothing that shows here: the peaks copied, the holes of a full grid filled, the
  // parabola fits, the vector commands without their regions, a redraw.
  const std::vector<std::pair<const char*, bool>> kUnseen = {
      {"Dcpy", true}, {"D211", true}, {"Dpb1", true}, {"Dpb2", true}, {"DclB", true},
      {"DfnV", true}, {"DwrV", true}, {"DrmV", true}};
  // What a window shows of its analysis and controls, with what was reported.
  const auto state = [this](TNuvarWindow& w) {
    NVSession& s = w.Session();
    std::string text = std::to_string(w.ActiveTool()) + " " + std::to_string(w.MouseMode()) + " " + w.StatusText() + " " +
                       std::to_string(s.Blob().IsValid()) + std::to_string(s.Blob().Count()) + " " +
                       std::to_string(s.Grid().IsValid()) + " " + std::to_string(s.Vector().Mode()) +
                       std::to_string(s.Vector().Symmetrize()) + " " + std::to_string(s.Wedge() != nullptr) +
                       std::to_string(s.Ellfit() != nullptr) + std::to_string(AboutNuvarWindow() != nullptr) + " ";
    for (const int id : {10, 11, 12, 13, 14, 15, 16, 17, 201, 210, 212, 220, 231})
      text += std::to_string(ControlEnabled(w, id)) + std::to_string(w.GetControlValue(id));
    return text + "\n" + mCaptured.reported;
  };
  const auto run = [&](const char* id, bool handled, const std::function<void(TNuvarWindow&)>& before,
                       const std::function<bool(TNuvarWindow&)>& check, bool seen) {
    SCOPED_TRACE(id);
    TNuvarWindow* w = OpenAnalysis();
    ASSERT_NE(w, nullptr);
    if (before) before(*w);
    mCaptured.reported.clear();
    const std::string was = state(*w);
    EXPECT_EQ(w->HandleCommand(FourChar(id)), handled);
    if (check) {
      EXPECT_TRUE(check(*w));
    }
    if (seen) {
      EXPECT_NE(state(*w), was);
    }
    if (TWindow* about = AboutNuvarWindow()) DeleteWindow(about);
    DeleteWindow(w);
    mNuvar.pop_back();
  };
  for (const TCase& c : kCases) run(c.id, c.handled, c.before, c.check, true);
  for (const auto& [id, handled] : kUnseen) run(id, handled, gridded, nullptr, false);
  // Close closes the window at once (outside an event).
  TNuvarWindow* w = OpenAnalysis();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->HandleCommand(FourChar("clos")));
  mNuvar.pop_back();  // the window is gone
  EXPECT_NE(TWindow::FrontDocumentWindow(), w);
}

TEST_F(NuvarWindows, AboutOpensOnceAndClosesOnAClick) {
  TImageWindow& image = *Open(16, 16, [](long, long) { return 1.0f; });
  EXPECT_TRUE(Run(image, "Dabt"));
  TWindow* about = AboutNuvarWindow();
  ASSERT_NE(about, nullptr);
  ShowAboutNuvarDialog();
  EXPECT_EQ(AboutNuvarWindow(), about);
  about->Select();
  platform::TMouseEvent e;
  e.where = {5, 5};
  about->DoMouseDownInContent(e);
  platform::DeliverPostedEvents();
  EXPECT_EQ(AboutNuvarWindow(), nullptr);
}

}  // namespace
}  // namespace imagewindow_test

// The diffraction-data analysis window offscreen: the controls a fresh window dims, three spots
// marked with the tools and the lattice defined from their typed indices, the spot search from
// its button, and the zoom factors of the magnifying glass.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "peaks/DiffractionSpotCriteria.h"
#include "cip/ui/TAmplitudeResidualTable.h"
#include "cip/ui/TDiffractionDataTable.h"
#include "app/ToolTypes.h"
#include "app/ui/TNibToolWindow.h"
#include "diffraction/ui/TEDDWindow.h"
#include "peaks/ui/TSelectLatticeDialog.h"
#include "image/ImageServices.h"
#include "image/TImage.h"
#include "imagewindow/TImageWindow.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/SyntheticEvents.h"
#include "platform/TickClock.h"
#include "tests/peaks/SyntheticSpotPatterns.h"
#include "tests/app/ui/AppTestSupport.h"
#include "tests/image/ImageTestSupport.h"
#include "tests/support/TestSupport.h"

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
  EXPECT_EQ(w->CurrentTool(), TEDDWindow::Tool::kNone);  // the program's palette decides now
  EXPECT_TRUE(EDDControlEnabled(*w, 22));
  ASSERT_TRUE(w->HandleCommand(FourChar("dg22")));
  ASSERT_TRUE(w->Analysis().Lattice());
  // |a*| 22 pixels and γ* 90° shown to two decimals; the fit to spots at whole pixels keeps
  // them within a few hundredths.
  EXPECT_NEAR(std::atof(w->GetDialogItemText(17).value_or("").c_str()), 22, 0.03);
  EXPECT_NEAR(std::atof(w->GetDialogItemText(21).value_or("").c_str()), 90, 0.1);
  EXPECT_EQ(w->GetDialogItemText(17).value_or("").find('.'), 2u);
  EXPECT_TRUE(EDDControlEnabled(*w, 34));
  // A square cell offers the oblique, rectangular and square plane groups, not the hexagonal ones.
  for (int item : {1, 2, 9, 15, 17}) EXPECT_TRUE(w->PlatformWindow()->IsPopupItemEnabled(platform::QrvsId(52), item)) << item;
  for (int item : {18, 22}) EXPECT_FALSE(w->PlatformWindow()->IsPopupItemEnabled(platform::QrvsId(52), item)) << item;

  ASSERT_TRUE(w->HandleCommand(FourChar("dg34")));
  ASSERT_TRUE(w->Analysis().Peaks());
  EXPECT_GT(w->Analysis().Peaks()->Count(), 60);
  EXPECT_FALSE(EDDControlEnabled(*w, 22));
  for (int id : {44, 45, 52, 54, 56, 57}) EXPECT_TRUE(EDDControlEnabled(*w, id)) << id;

  // Symmetrize in p4mm opens the editable table of the symmetrised reflections: every row of a
  // group carries the group's mean amplitude.
  w->SetControlValue(52, 15);
  ASSERT_TRUE(w->HandleCommand(FourChar("dg52")));
  ASSERT_TRUE(w->HandleCommand(FourChar("dg44")));
  {
    std::unique_ptr<TDiffractionDataTable> table(dynamic_cast<TDiffractionDataTable*>(TWindow::FrontWindow()));
    ASSERT_TRUE(table);
    EXPECT_EQ(table->GetTableTitle(), "Symmetrized reflections [p4mm] for pattern");
    const auto& rows = table->Rows().mRows;
    ASSERT_GT(rows.size(), 20u);
    for (std::size_t i = 1; i < rows.size(); ++i)
      if (rows[i].group == rows[i - 1].group) {
        EXPECT_FLOAT_EQ(rows[i].amplitude, rows[i - 1].amplitude) << i;
      }
  }
  // The residual table has the phase residuals beside the amplitude ones.
  ASSERT_TRUE(w->HandleCommand(FourChar("dg45")));
  {
    std::unique_ptr<TAmplitudeResidualTable> table(dynamic_cast<TAmplitudeResidualTable*>(TWindow::FrontWindow()));
    ASSERT_TRUE(table);
    EXPECT_EQ(table->Columns(), 2);
    EXPECT_EQ(table->CellText({15, 2}), "0.000000");  // p4mm: every phase 0 fits at the origin
    EXPECT_EQ(table->CellText({22, 2}), "-");
  }
  ASSERT_TRUE(w->HandleCommand(FourChar("dg57")));
  EXPECT_FALSE(w->Analysis().Peaks());
  EXPECT_TRUE(EDDControlEnabled(*w, 34));
  SetGlobalDiffractionPeakCriteria(TPeakMotifOptions{});
  gDiffractionAperture = 0;
  RememberedSpotCriteria().motifSum = 1;
}

// The criteria button runs the criteria dialog on the analysis' own record: Cancel keeps it,
// OK takes what was typed for the next search.
TEST(EDDWindow, TheCriteriaButtonTakesTheDialogsValuesOnOk) {
  std::unique_ptr<TEDDWindow> w = OpenEDDWindow();
  const float before = w->Analysis().mOptions.mBtune;
  for (const char* command : {"not!", "ok  "}) {
    auto previous = platform::InstallModalResponder([command](const platform::TModalQuestion& q) {
      platform::TModalAnswer answer;
      if (q.kind == platform::QuestionKind::Dialog && q.window) {
        q.window->SetControlText(platform::QrvsId(6), "5.5");  // the biweight's tuning constant
        answer.command = FourChar(command);
      }
      return answer;
    });
    w->HandleCommand(FourChar("dg73"));
    platform::InstallModalResponder(std::move(previous));
    EXPECT_FLOAT_EQ(w->Analysis().mOptions.mBtune, command[0] == 'o' ? 5.5f : before) << command;
  }
}

TEST(EDDWindow, CursorFollowsTheToolOverTheImage) {
  std::unique_ptr<TEDDWindow> w = OpenEDDWindow();
  platform::TPlatformWindow& pw = *w->PlatformWindow();
  const platform::Rect area = pw.ControlBounds(platform::QrvsId(2));
  const platform::Point inside{(area.left + area.right) / 2, (area.top + area.bottom) / 2};
  const platform::Point outside{2, 2};  // the tool buttons' corner
  struct Case {
    const char* command;
    bool option;
    platform::Point where;
    platform::CursorShape shape;
  };
  const Case cases[] = {{"d402", false, inside, platform::CursorShape::MarkSpot},
                        {"d405", false, inside, platform::CursorShape::ZoomIn},
                        {"d405", true, inside, platform::CursorShape::ZoomOut},
                        {"d406", false, inside, platform::CursorShape::OpenHand},
                        {"d404", false, inside, platform::CursorShape::Arrow},
                        {"d401", false, outside, platform::CursorShape::Arrow}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    platform::TModifiers modifiers;
    modifiers.option = c.option;
    platform::PostMouseMove(pw, c.where, modifiers);
    platform::DeliverPostedEvents();
    ASSERT_TRUE(w->HandleCommand(FourChar(c.command)));
    w->SelectCursor();
    EXPECT_EQ(pw.Cursor(), c.shape);
  }
}

TEST(EDDWindow, EquivalentCellChoiceTakesTheClickedRow) {
  TLattice oblique;
  oblique.u.x = 10, oblique.v.x = -5, oblique.v.y = 8.66f;
  const std::vector<TLattice> choices = EquivalentUnitCellChoices(oblique);
  ASSERT_EQ(choices.size(), 3u);
  struct Case {
    const char* command;
    int clickedRow;
    int result;
  };
  for (const Case c : {Case{"ok  ", 1, 1}, Case{"ok  ", -1, 0}, Case{"not!", 2, -1}}) {
    SCOPED_TRACE(c.clickedRow);
    std::vector<std::string> firstRow;
    TQuestionRecorder recorder([&](const platform::TModalQuestion& q) {
      platform::TModalAnswer a;
      if (q.kind == platform::QuestionKind::Dialog && q.window) {
        if (c.clickedRow >= 0) {
          const platform::Rect list = q.window->ControlBounds(platform::QrvsId(1));
          platform::PostMouseDown(*q.window, {list.left + 20, list.top + 14 * c.clickedRow + 7});
          platform::PostMouseUp(*q.window, {list.left + 20, list.top + 14 * c.clickedRow + 7});
          platform::DeliverPostedEvents();
        }
        a.command = FourChar(c.command);
      }
      return a;
    });
    EXPECT_EQ(RunSelectLatticeDialog(choices), c.result);
  }
  // A row's texts: u, v, their lengths and the angle, whole numbers.
  EXPECT_EQ(LatticeChoiceTexts(choices[1]), (std::vector<std::string>{"5,9", "-5,9", "10", "10", "60"}));
}

TEST(EDDWindow, TheImageControlWindowShowsTheAnalysedImage) {
  std::vector<const TImage*> shown;
  TImageHooks sinks;
  sinks.drawDisplaySettings = [&shown](TImage* image, bool) { shown.push_back(image); };
  const TImageHooks previous = InstallImageHooks(sinks);
  {
    std::unique_ptr<TEDDWindow> w = OpenEDDWindow();
    shown.clear();
    w->Select();
    ASSERT_FALSE(shown.empty());
    ASSERT_NE(shown.back(), nullptr);
    EXPECT_EQ(shown.back()->mName, "pattern");
    shown.clear();
    ClickImagePoint(*w, 10, 10);
    EXPECT_FALSE(shown.empty());
  }
  InstallImageHooks(previous);
}

// Zoomed with the window's magnifying glass and panned with its hand, the window is reset by a
// double-click on the program palette's magnifying glass: the image fitted and centred again.
TEST(EDDWindow, DoubleClickOnThePaletteMagnifierResetsItsZoomAndCentre) {
  auto* palette = new TNibToolWindow;
  gToolWindow = palette;
  std::unique_ptr<TEDDWindow> w = OpenEDDWindow();
  const platform::Rect fitted = w->GetImageWindowRect();
  ASSERT_TRUE(w->HandleCommand(FourChar("d405")));
  ClickImagePoint(*w, 100, 60);
  ASSERT_TRUE(w->HandleCommand(FourChar("d406")));
  const platform::Point from{(fitted.left + fitted.right) / 2, (fitted.top + fitted.bottom) / 2};
  platform::PostMouseDown(*w->PlatformWindow(), from);
  platform::PostMouseMove(*w->PlatformWindow(), {from.h + 30, from.v - 20});
  platform::PostMouseUp(*w->PlatformWindow(), {from.h + 30, from.v - 20});
  platform::DeliverPostedEvents();
  w->SetZoomAndPan(1.1, 4, -2);
  ASSERT_NE(w->GetImageWindowRect(), fitted);
  ASSERT_NE(w->ZoomFactor(), 1.0f);

  const platform::Rect r = palette->ToolRect(kMagnifyingGlassTool);
  const platform::Point on{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  platform::AdvanceTicks(platform::DoubleClickTicks() + 1);
  for (int click = 0; click < 2; ++click) {
    platform::PostMouseDown(*palette->PlatformWindow(), on);
    platform::PostMouseUp(*palette->PlatformWindow(), on);
    platform::DeliverPostedEvents();
  }
  EXPECT_EQ(w->ZoomFactor(), 1.0f);
  EXPECT_EQ(w->GetImageWindowRect(), fitted);
  EXPECT_EQ(w->Zoom(), 1.0);
  EXPECT_EQ(w->PanX(), 0.0);
  EXPECT_EQ(w->PanY(), 0.0);
  w.reset();
  gToolWindow = nullptr;
  DeleteWindow(palette);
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

// The power spectrum of a 512 × 512 image of Gaussian columns on a 14 × 20 pixel lattice has its
// spots at 512/14 = 36.571 and 512/20 = 25.6 pixels from the centre, between pixels: marked at
// (1, 0), (0, 1) and (1, 1), the lattice is defined and Find Peaks refines it to the spots'
// measured positions, not to the whole pixels of their brightest samples.
TEST(EDDWindow, FindPeaksRefinesTheLatticeToTheSpotsOfAPowerSpectrum) {
  const TImage lattice = image_test::ImageOf(512, 512, [](long x, long y) {
    const double dx = std::remainder(double(x) - 3, 14.0), dy = std::remainder(double(y) - 5, 20.0);
    return float(std::exp(-(dx * dx + dy * dy) / (2 * 2.0 * 2.0)));
  });
  std::unique_ptr<TImage> spectrum = lattice.PowerSpectrum();
  ASSERT_TRUE(spectrum);
  spectrum->SetName("spectrum");
  qrvs::test_support::CapturedMessages captured;
  auto w = std::make_unique<TEDDWindow>(std::move(spectrum));
  const float a = 512.0f / 14, b = 512.0f / 20;
  const int marks[3][2] = {{1, 0}, {0, 1}, {1, 1}};
  for (int i = 0; i < 3; ++i) {
    w->SetDialogItemText(11 + 2 * i, std::to_string(marks[i][0]));
    w->SetDialogItemText(12 + 2 * i, std::to_string(marks[i][1]));
    ClickImagePoint(*w, 256 + float(marks[i][0]) * a, 256 + float(marks[i][1]) * b);
  }
  ASSERT_TRUE(w->HandleCommand(FourChar("dg22")));
  ASSERT_TRUE(w->Analysis().Lattice());
  ASSERT_TRUE(w->HandleCommand(FourChar("dg34")));
  ASSERT_TRUE(w->Analysis().Peaks());
  const float uLength = float(std::atof(w->GetDialogItemText(17).value_or("").c_str()));
  const float vLength = float(std::atof(w->GetDialogItemText(18).value_or("").c_str()));
  std::printf("|a*| %.3f |b*| %.3f pixels (%ld spots)\n", double(uLength), double(vLength),
              w->Analysis().Peaks()->Count());
  EXPECT_NEAR(uLength, a, 0.1);
  EXPECT_NEAR(vLength, b, 0.1);
  // A clean lattice has spots whose background fit is degenerate: they are passed over without
  // an alert or a line of the solver's in the log.
  EXPECT_TRUE(captured.messages.empty()) << captured.AllMessages();
  EXPECT_EQ(captured.reported.find("Determinant"), std::string::npos) << captured.reported;
  SetGlobalDiffractionPeakCriteria(TPeakMotifOptions{});
  gDiffractionAperture = 0;
  RememberedSpotCriteria().motifSum = 1;
}

}  // namespace

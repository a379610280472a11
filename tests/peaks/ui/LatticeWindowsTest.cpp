// Lattices on real windows, through the menus, the tools and the dialogs: Add Lattice and the
// rotate tool, the parameter dialog with its refusals, refinement against the peaks, the
// lattice-point filters, the displacement dialog's enabling, and the one-dimensional lattice
// of graph windows.

#include "tests/imagewindow/ImageMenuTestSupport.h"

#include "app/TDisplayObjectList.h"
#include "app/ui/ToolPalette.h"
#include "graph/GraphImageCommands.h"
#include "graph/TGraphPane.h"
#include "graph/TGraphWindow.h"
#include "imagewindow/TLineArray.h"
#include "image/ui/DialogFields.h"
#include "image/ui/PeakMenuCommands.h"
#include "image/ui/TAnalyseDisplacementsDialog.h"
#include "peaks/DisplacementAnalysis.h"
#include "peaks/PeakWindowHooks.h"
#include "peaks/TLattice.h"
#include "peaks/TPeakArray.h"
#include "peaks/TPeakList.h"
#include "peaks/ui/LatticeCommands.h"
#include "peaks/ui/PeakCommands.h"
#include "platform/FormatText.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace lattice_windows_test {
namespace {

using imagewindow_test::ImageMenu;
using platform::FourChar;
using platform::Point;

// Gaussian spots on the lattice o (30, 20), u (20, 1), v (−1, 18) of a 160 × 128 image.
constexpr float kOx = 30, kOy = 20, kUx = 20, kUy = 1, kVx = -1, kVy = 18;
// The value is 1 plus 81 Gaussians of height 50. At pixel (30, 20) the spot n = m = 0 gives 50 and
// its nearest neighbour, 18 pixels off, next to nothing (exp(−81)), so the maximum there is 51.
// The indices start at −1 because the spots at (10, 19) and (31, 2) still lie inside the image. On
// a larger image the spots fill just the corner up to about (163, 153).
float Spots(long x, long y) {
  float v = 1;
  for (int n = -1; n <= 7; ++n)
    for (int m = -1; m <= 7; ++m) {
      const float dx = float(x) - (kOx + n * kUx + m * kVx), dy = float(y) - (kOy + n * kUy + m * kVy);
      v += 50 * std::exp(-(dx * dx + dy * dy) / 4);
    }
  return v;
}

// Each test runs with the peak commands installed in the shared window hooks, and the hooks found
// at the start are put back at the end. Opening windows, running menu commands, the prepared
// dialog answers and the recorded messages come from ImageMenu.
class LatticeWindows : public ImageMenu {
protected:
  void SetUp() override {
    ImageMenu::SetUp();
    // Copied before InstallPeakCommands runs; a copy taken after it would hold the very hooks that
    // TearDown is there to undo.
    mPeakSinks = PeakWindowHooks();
    InstallPeakCommands();
  }
  void TearDown() override {
    InstallPeakWindowHooks(mPeakSinks);
    ImageMenu::TearDown();
  }
  static TLattice* LatticeOf(TImageWindow& w) { return AsLattice(w.GetLattice()); }
  // The peaks at the spots n = 0 … 5, m = 0 … 5, placed on the window.
  static TPeakList* AddPeaks(TImageWindow& w) {
    // The list is handed to the window and not deleted here; the returned pointer lets a test add
    // and count peaks later. The 36 peaks sit exactly on the lattice points, computed and not
    // searched for, so a fit to them has an exact answer.
    auto* list = new TPeakList;
    for (int n = 0; n <= 5; ++n)
      for (int m = 0; m <= 5; ++m) list->AddPeak(TPeak(kOx + n * kUx + m * kVx, kOy + n * kUy + m * kVy, 50));
    w.AddDisplayObject(list);
    list->Select(false);
    return list;
  }

  TPeakWindowHooks mPeakSinks;
};

// The menu command and the rotate tool both have to leave one lattice on the window, the first at
// a place derived from the image size, the second where the click falls.
TEST_F(LatticeWindows, AddLatticeAndTheRotateToolPlaceAGrid) {
  TImageWindow& w = *Open(512, 512, Spots);
  ASSERT_TRUE(Enabled(w, "AdLt"));
  EXPECT_FALSE(Enabled(w, "edla"));
  ASSERT_TRUE(Run(w, "AdLt"));
  TLattice* l = LatticeOf(w);
  ASSERT_NE(l, nullptr);
  // For 512 × 512 pixels the origin is (224, 256), u is 288 / 8 = 36 along x and v is −256 / 8 =
  // −32, so v points towards smaller y.
  EXPECT_EQ(l->origin.x, 224);
  EXPECT_EQ(l->origin.y, 256);
  EXPECT_EQ(l->u.x, (512 - 224) / 8);
  EXPECT_EQ(l->v.y, -256 / 8);
  EXPECT_EQ(l->image, w.Image());
  EXPECT_EQ(w.CurrentObject(), l);
  // The two commands swap their state once the lattice is there: a window that has one offers to
  // edit it and no longer to add another.
  EXPECT_FALSE(Enabled(w, "AdLt"));
  EXPECT_TRUE(Enabled(w, "edla"));
  EXPECT_FALSE(Enabled(w, "ftla"));  // no peaks yet
  w.DoUpdate();                       // draws through the sinks

  // The rotate tool places another where it clicks.
  TImageWindow& other = *Open(256, 256, Spots);
  SetCurrentTool(kRotateTool);
  // The point starts in image pixels, h as x and v as y, and ImageToWindowPoint rewrites it in
  // place as the window position that the click needs.
  Point at{.h = 10, .v = 20};
  other.ImageToWindowPoint(at);
  Click(other, at);
  // The current tool is shared by all windows. It is set back before the assertion below, because
  // a failing ASSERT leaves the test at once and the rotate tool would stay current.
  SetCurrentTool(kPointerTool);
  TLattice* placed = LatticeOf(other);
  ASSERT_NE(placed, nullptr);
  // The expected steps are the whole parts of an eighth of the way from the click to the far
  // edges: (256 − 10) / 8 = 30.75 gives 30 and (256 − 20) / 8 = 29.5 gives 29.
  EXPECT_EQ(placed->u.x, 30);
  EXPECT_EQ(placed->v.y, 29);
}

// One command keeps asking until the input is acceptable: four sets of bad values are each refused
// with a message, and the fifth is taken.
TEST_F(LatticeWindows, EditDialogRefusesEmptyLatticesAndKeepsUntouchedValues) {
  TImageWindow& w = *Open(160, 128, Spots);
  ASSERT_TRUE(Run(w, "AdLt"));
  TLattice& l = *LatticeOf(w);
  l.origin.x = 12, l.origin.y = 30, l.u.x = 15, l.u.y = 0, l.uSteps = 2;
  l.v.x = 0, l.v.y = 20, l.vSteps = 1;
  // The handles lie at the steps times the vectors, here 2 · 15 = 30 along x, and the dialog shows
  // them, so they have to be brought up to date after the vectors are set by hand.
  l.HandlesFromVectors();
  std::vector<std::map<int, std::string>> answers = {
      {{21, "0"}, {22, "0"}},                                      // both counts 0
      {{3, "0"}, {4, "0"}, {5, "0"}, {6, "0"}, {21, "1"}, {22, "1"}},  // both vectors 0
      {{21, "-1"}},                                                 // a negative count
      {{21, "40000"}},                                              // more than 16 bits hold
      {{3, "40"}, {4, "0.00"}, {5, "0.00"}, {6, "20.00"}, {7, "12.01"}, {21, "2"}, {22, "1"}}};
  std::vector<std::string> shown;
  int asked = 0;
  // Both the dialog and the alerts that refuse its input arrive here. An alert is dismissed with
  // its first button and not counted, so that asked numbers the dialog rounds alone and picks the
  // right answers.
  platform::InstallModalResponder([&](const platform::TModalQuestion& q) {
    if (q.kind != platform::QuestionKind::Dialog) return platform::TModalAnswer{1, 0, {}, 0};
    // The proposed texts are read in the first round, before the loop below overwrites them.
    if (asked == 0)
      for (int item : {3, 4, 7, 9, 21}) shown.push_back(q.window->GetControlText(platform::QrvsId(item)));
    // The index stops at the last set, so an unexpected sixth round would repeat the good values
    // and show up in the count of asked instead of reading past the end.
    for (const auto& [id, text] : answers[std::size_t(std::min(asked, 4))]) q.window->SetControlText(platform::QrvsId(id), text);
    ++asked;
    return platform::TModalAnswer{1, FourChar("ok  "), {}, 0};
  });
  ASSERT_TRUE(Run(w, "edla"));
  // 30.00 is the handle of two steps and 15.00 the single step, next to the origin 12.00 and the
  // count 2.
  EXPECT_EQ(shown, (std::vector<std::string>{"30.00", "0.00", "12.00", "15.00", "2"}));
  EXPECT_EQ(asked, 5);
  ASSERT_GE(mMessages.size(), 4u);
  EXPECT_EQ(mMessages[0], "Both Lattice Parameters can't be of zero length");
  EXPECT_EQ(mMessages[1], "Both Lattice Parameters can't be of zero length");
  EXPECT_EQ(mMessages[3], "The number of lattice steps can't be more than 32767");
  // The handle typed as 40 with two steps gives the vector 40 / 2 = 20.
  EXPECT_EQ(l.uHandle.x, 40);
  EXPECT_EQ(l.u.x, 20);
  // The field showed 12.00 and 12.01 was typed. So small a change counts as untouched, and the
  // origin keeps its exact value instead of the rounded text.
  EXPECT_EQ(l.origin.x, 12);  // changed by 0.01 only
  EXPECT_EQ(l.handleOrigin.x, 12);
  EXPECT_EQ(l.uSteps, 2);
}

// The fit has to find the lattice from a start slightly off, and the two filters then split the
// same peaks into those on lattice points and the rest.
TEST_F(LatticeWindows, RefineLandsOnThePeaksAndFiltersKeepThePointsPeaks) {
  TImageWindow& w = *Open(160, 128, Spots);
  ASSERT_TRUE(Run(w, "AdLt"));
  TPeakList* list = AddPeaks(w);
  // At (80, 65) the peak has the lattice indices of about (2.62, 2.35), more than 0.3 from whole
  // numbers in both directions. Drawn into the fit it would pull the origin away from the spots.
  list->AddPeak(TPeak(kOx + 2.5f * kUx, kOy + 2.5f * kVy, 30));  // between the points
  ASSERT_TRUE(Enabled(w, "ftla"));
  // The start typed in the refinement dialog: one pixel off the spots' lattice.
  mFields = {{4, "20"}, {5, "1"}, {6, "-1"}, {7, "18"}, {8, "31"}, {9, "19.5"}, {18, "0.2"}};
  // The answers are set before the command runs, since the dialog opens and closes within this
  // call.
  ASSERT_TRUE(Run(w, "ftla"));
  EXPECT_EQ(mAsked.back(), "RefineLattice");
  TLattice& l = *LatticeOf(w);
  EXPECT_NEAR(l.origin.x, kOx, 1e-3);
  EXPECT_NEAR(l.origin.y, kOy, 1e-3);
  EXPECT_NEAR(l.v.x, kVx, 1e-3);
  EXPECT_NEAR(l.handleOrigin.x, kOx, 1e-3);
  EXPECT_NEAR(l.uHandle.x, kUx, 1e-3);  // the handles follow

  mFields = {{3, "0.1"}};
  ASSERT_TRUE(Run(w, "kPkL"));
  EXPECT_EQ(mAsked.back(), "LatticePeak");
  // Of the 37 peaks the 6 × 6 on lattice points stay.
  EXPECT_EQ(list->Count(), 36);
  // The stray peak is put back so that the opposite filter has one peak to leave: 37 − 36 = 1.
  list->AddPeak(TPeak(kOx + 2.5f * kUx, kOy + 2.5f * kVy, 30));
  ASSERT_TRUE(Run(w, "rPkL"));
  EXPECT_EQ(list->Count(), 1);
  // Cancelled: the list stays.
  mCancel = true;
  // Run is true for a cancelled dialog too, so the count below is what shows that nothing was
  // filtered.
  ASSERT_TRUE(Run(w, "rPkL"));
  EXPECT_EQ(list->Count(), 1);
}

TEST_F(LatticeWindows, DisplacementDialogEnablesAveragingAndTableOptions) {
  // The settings are one record shared by all displacement dialogs. The copy is put back at the
  // end so that later tests start from what they expect.
  const TRememberedDisplacementSettings kept = RememberedDisplacementSettings();
  // This is a reference into the record, so the values must be written before the dialog is built
  // from them.
  TDisplacementOptions& options = RememberedDisplacementSettings().options;
  options.doAveragePlanes = false, options.saveDisplacements = false, options.displacementPlotType = 2;
  Lattice2D lattice{10, 0, 0, 20, 5, 5};
  {
    // The block ends the dialog before the record is restored.
    TAnalyseDisplacementsDialog dialog(&lattice);
    const auto& p = *dialog.PlatformWindow();
    EXPECT_FALSE(p.IsControlEnabled(platform::QrvsId(56)));
    EXPECT_FALSE(p.IsControlEnabled(platform::QrvsId(19)));
    EXPECT_FALSE(p.IsControlEnabled(platform::QrvsId(30)));
    dialog.SetControlValue(48, 1);
    // Setting the control and then sending its command together stand for a click on the item; the
    // enabling is checked after the command.
    dialog.DoDialogCommand(FourChar("dg48"));
    EXPECT_TRUE(p.IsControlEnabled(platform::QrvsId(19)));
    EXPECT_FALSE(p.IsControlEnabled(platform::QrvsId(30)));  // only with averaging
    // With item 48 still on, switching on 20 meets both conditions of item 30, which therefore
    // appears in the list below.
    dialog.SetControlValue(20, 1);
    dialog.DoDialogCommand(FourChar("dg20"));
    for (int item : {56, 57, 21, 22, 23, 24, 30}) EXPECT_TRUE(p.IsControlEnabled(platform::QrvsId(item))) << item;
    dialog.SetControlValue(20, 0);
    dialog.DoDialogCommand(FourChar("dg20"));
    // The plot type began as 2. Without averaging the choice falls back to item 55, so that the
    // disabled item 57 is not left as the chosen one.
    EXPECT_EQ(dialog.GetControlValue(55), 1);
    EXPECT_EQ(dialog.GetControlValue(57), 0);
    EXPECT_FALSE(p.IsControlEnabled(platform::QrvsId(57)));
  }
  RememberedDisplacementSettings() = kept;
}

// The row has eight peaks at 12 + 23·i, from 12 to 173, and the lattice on it has steps along x
// alone.
TEST_F(LatticeWindows, GraphWindowsPlaceEditAndRefineALine) {
  auto* image = new TImage(image_test::ImageOf(200, 1, [](long x, long) {
    float v = 1;
    for (int i = 0; i < 8; ++i) {
      const float d = float(x) - (12.0f + 23.0f * float(i));
      v += 40 * std::exp(-d * d / 8);
    }
    return v;
  }));
  image->mDisplayType = ImageDisplayMode::kLineGraphDisplay;
  auto* graph = new TGraphWindow(image);
  const TGraphPeakCommands& commands = GraphPeakCommands();
  // The click is passed straight to the installed command instead of through the mouse, so the
  // entry has to be filled before it is called.
  ASSERT_TRUE(commands.rotateToolClick);
  std::int16_t h = 0, v = 0;
  // The graph position becomes whole window pixels here, which is why the origin is compared to
  // within 1 below and not exactly.
  graph->GetWindowPositionFromGraphXY(14, 0, h, v);
  commands.rotateToolClick(*graph, Point{.h = h, .v = v});
  TLattice* l = AsLattice(graph->GetLattice());
  ASSERT_NE(l, nullptr);
  EXPECT_NEAR(l->origin.x, 14, 1.0);
  // No steps along v is what makes the lattice one-dimensional.
  EXPECT_EQ(l->vSteps, 0);
  EXPECT_TRUE(graph->UpdateCommandStatus(FourChar("edla")));
  EXPECT_TRUE(platform::IsMenuCommandEnabled(FourChar("edla")));
  graph->DoUpdate(false);  // the vertical lines draw

  // The peaks of the graph, a start two pixels off, and the refinement along x.
  auto* list = new TPeakList;
  for (int i = 0; i < 8; ++i) list->AddPeak(TPeak(12.0f + 23.0f * float(i), 0, 41));
  graph->DisplayObjects().AddObject(list);
  list->SetWindow(graph);
  // The start 13 + 22·i is 1 pixel too far at the first peak and 6 short at the last (167 against
  // 173), so both origin and spacing have to be corrected.
  mFields = {{4, "22"}, {8, "13"}, {18, "0.2"}};
  EXPECT_TRUE(graph->UpdateCommandStatus(FourChar("ftla")));
  EXPECT_TRUE(platform::IsMenuCommandEnabled(FourChar("ftla")));
  EXPECT_TRUE(graph->HandleCommand(FourChar("ftla")));
  EXPECT_NEAR(l->origin.x, 12, 1e-3);
  EXPECT_NEAR(l->u.x, 23, 1e-3);
  EXPECT_NEAR(l->uHandle.x, 23, 1e-3);
  DeleteWindow(graph);
}

// A plain window that shows one graph pane.
class TPaneHost : public TWindow {
public:
  TPaneHost() : TWindow(platform::TWindowSpec{platform::WindowLayer::Document, "host", platform::MakeRect(40, 40, 440, 340)}) {}
  // Every call is counted, also without a pane, while drawing needs both the pane and the platform
  // window.
  void DoUpdate() override {
    ++updates;
    if (pane != nullptr && PlatformWindow() != nullptr) pane->Draw();
  }
  void Draw() override { DoUpdate(); }
  // Borrowed from the test, which clears it before the pane is destroyed.
  TGraphPane* pane = nullptr;
  int updates = 0;
};

// The graph pane's lattice works in the pane's coordinates within its host: the rotate tool
// places it, 'edla' and 'ftla' are enabled as on graph windows, and the refinement lands on the
// peaks. A value copy of the lattice carries its geometry, not the pane, window or list.
TEST_F(LatticeWindows, GraphPanesPlaceEditAndRefineALine) {
  auto* host = new TPaneHost;
  TArray row(200, 1);
  for (long x = 0; x < 200; ++x) {
    float value = 1;
    for (int i = 0; i < 8; ++i) value += 40 * std::exp(-std::pow(float(x) - (12.0f + 23.0f * float(i)), 2.0f) / 8);
    row.mData[x] = value;
  }
  // The pane gets the address of row, which is declared earlier and so outlives it.
  auto pane = std::make_unique<TGraphPane>(platform::MakeRect(20, 30, 380, 260), &row, host);
  host->pane = pane.get();
  // The return value says that the pane knows the command; whether it can be chosen is the
  // separate menu state, still off without a lattice.
  EXPECT_TRUE(pane->UpdateCommandStatus(FourChar("edla")));
  EXPECT_FALSE(platform::IsMenuCommandEnabled(FourChar("edla")));

  std::int16_t h = 0, v = 0;
  pane->GetPanePositionFromGraphXY(14, 0, h, v);
  SetCurrentTool(kRotateTool);
  pane->DoMouseDownInContent(Point{.h = h, .v = v}, {}, false);
  // The pane itself goes back to the pointer after placing one lattice.
  EXPECT_EQ(GetCurrentTool(), kPointerTool);
  TLattice* l = AsLattice(pane->DisplayObjects().GetObject(TLattice::kLatticeType));
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->graphPane, pane.get());
  EXPECT_EQ(l->image, pane->Image());
  EXPECT_TRUE(l->OnGraph());
  EXPECT_NEAR(l->origin.x, 14, 1.0);
  EXPECT_EQ(l->vSteps, 0);
  // The line through the origin is hit at its pane position, not far beside it.
  pane->GetPanePositionFromGraphXY(l->origin.x, 0, h, v);
  EXPECT_TRUE(l->InLattice(Point{.h = h, .v = v}));
  // The pane is 360 pixels wide, so 1000 further right is beyond all its lines.
  EXPECT_FALSE(l->InLattice(Point{.h = static_cast<std::int16_t>(h + 1000), .v = v}));
  EXPECT_TRUE(pane->UpdateCommandStatus(FourChar("edla")));
  EXPECT_TRUE(platform::IsMenuCommandEnabled(FourChar("edla")));
  EXPECT_TRUE(pane->UpdateCommandStatus(FourChar("ftla")));
  EXPECT_FALSE(platform::IsMenuCommandEnabled(FourChar("ftla")));  // no peaks yet
  const int updates = host->updates;
  host->DoUpdate();  // the pane draws the lines in the host
  EXPECT_GT(host->updates, updates);

  auto* list = new TPeakList;
  for (int i = 0; i < 8; ++i) list->AddPeak(TPeak(12.0f + 23.0f * float(i), 0, 41));
  pane->DisplayObjects().AddObject(list);
  mFields = {{4, "22"}, {8, "13"}, {18, "0.2"}};
  EXPECT_TRUE(pane->UpdateCommandStatus(FourChar("ftla")));
  EXPECT_TRUE(platform::IsMenuCommandEnabled(FourChar("ftla")));
  EXPECT_TRUE(pane->HandleCommand(FourChar("ftla")));
  EXPECT_NEAR(l->origin.x, 12, 1e-3);
  EXPECT_NEAR(l->u.x, 23, 1e-3);
  EXPECT_NEAR(l->uHandle.x, 23, 1e-3);

  const TLattice copy = *l;
  EXPECT_EQ(copy.u, l->u);
  EXPECT_EQ(copy.uSteps, 1);
  EXPECT_EQ(copy.vSteps, 0);
  EXPECT_EQ(copy.graphPane, nullptr);
  EXPECT_EQ(copy.mObjectList, nullptr);
  EXPECT_FALSE(copy.IsSelected());
  TLattice assigned;
  // Selected beforehand, so that the check after the assignment can tell a kept state from a
  // copied one.
  assigned.Select(true);
  assigned = *l;
  EXPECT_EQ(assigned.origin, l->origin);
  EXPECT_TRUE(assigned.IsSelected());  // its own object state stays

  // The host lets go of the pane first, as an update would otherwise draw through a dangling
  // pointer. The pane then goes before the host it was built with.
  host->pane = nullptr;
  pane.reset();
  DeleteWindow(host);
}

// The options dialog keeps one remembered record: what was confirmed is what it shows next time
// and what the next analysis takes; a cancelled dialog leaves the record alone.
TEST_F(LatticeWindows, DisplacementDialogRemembersTheConfirmedOptions) {
  const TRememberedDisplacementSettings kept = RememberedDisplacementSettings();
  Lattice2D lattice{10, 0, 0, 20, 5, 5};
  {
    TAnalyseDisplacementsDialog dialog(&lattice);
    dialog.SetDialogItemText(18, platform::FormatText("%.2f", 0.45));
    dialog.SetDialogItemText(42, platform::FormatText("%.1f", 25.0));
    // This call stores the fields in the record, as confirming the dialog does; typing alone
    // changes nothing there.
    dialog.CollectDialogInput();
  }
  EXPECT_FLOAT_EQ(RememberedDisplacementSettings().options.toleranse, 0.45f);
  EXPECT_FLOAT_EQ(RememberedDisplacementSettings().options.displacementScale, 25.0f);
  {
    TAnalyseDisplacementsDialog again(&lattice);
    // As a float 0.45 is off by about 1.2e−8, more than the 1e−9 allowed, so the comparison relies
    // on the number being read from the field's text.
    EXPECT_NEAR(FieldNumber(again, 18), 0.45, 1e-9);
    EXPECT_NEAR(FieldNumber(again, 42), 25.0, 1e-9);
    again.SetDialogItemText(18, platform::FormatText("%.2f", 0.1));  // typed, then cancelled: nothing collected
  }
  EXPECT_FLOAT_EQ(RememberedDisplacementSettings().options.toleranse, 0.45f);
  RememberedDisplacementSettings() = kept;
}

TEST_F(LatticeWindows, ListedDisplacementsOfAnArrayGoOnItsWindow) {
  const TRememberedDisplacementSettings kept = RememberedDisplacementSettings();
  TImageWindow& w = *Open(160, 128, Spots);
  auto* array = new TPeakArray;
  // All twelve peaks lie 0.5 pixels to the right of their lattice points, so each has a
  // displacement to draw.
  for (int n = 0; n <= 3; ++n)
    for (int m = 0; m <= 2; ++m) array->Add(kOx + n * kUx + m * kVx + 0.5f, kOy + n * kUy + m * kVy);
  w.AddDisplayObject(array);
  TLattice lattice;
  lattice.origin.x = kOx, lattice.origin.y = kOy, lattice.u.x = kUx, lattice.u.y = kUy, lattice.v.x = kVx, lattice.v.y = kVy;
  // Counts the line overlays with exactly 12 lines, one per peak. It looks through the window's
  // objects afresh at each call.
  const auto overlays = [&w] {
    int count = 0;
    for (int i = 0; i < w.DisplayObjects().Count(); ++i)
      if (const auto* lines = dynamic_cast<const TLineArray*>(w.DisplayObjects().GetObject(i)))
        count += lines->lines->Count() == 12;
    return count;
  };
  const int before = overlays();
  mFields = {{18, "0.3"}, {42, "10"}, {44, "0"}, {45, "10"}};
  mControls = {{20, 0}, {39, 1}, {48, 0}, {54, 1}, {55, 1}, {56, 0}, {57, 0}};
  // The same answers serve both calls and only the cancelling differs, so the one new overlay is
  // due to the confirmed dialog.
  mCancel = true;
  DoListDisplacements(*array, lattice);
  EXPECT_EQ(overlays(), before);
  mCancel = false;
  DoListDisplacements(*array, lattice);
  EXPECT_EQ(overlays(), before + 1);
  RememberedDisplacementSettings() = kept;
}

TEST_F(LatticeWindows, NegativeWithOptionShowsTheAngularProjection) {
  TImageWindow& w = *Open(64, 64, [](long x, long y) { return static_cast<float>(std::cos(0.9 * double(y - x))); });
  TGraphWindow* before = gCurrentFrontGraphWindow;
  Point at{.h = 3, .v = 3};
  // The key state travels with a mouse event, which must be delivered before the command runs to
  // have it see Option held down.
  platform::PostMouseMove(*w.PlatformWindow(), at, imagewindow_test::Keys(false, true));
  platform::DeliverPostedEvents();
  ASSERT_TRUE(Run(w, "nvrt"));
  // Option is released the same way, or the second run below would show the projection again.
  platform::PostMouseMove(*w.PlatformWindow(), at, imagewindow_test::Keys(false));
  platform::DeliverPostedEvents();
  TGraphWindow* sums = gCurrentFrontGraphWindow;
  ASSERT_NE(sums, before);
  ASSERT_NE(sums, nullptr);
  EXPECT_EQ(sums->Graph().Width(), 181);
  DeleteWindow(sums);
  // Without Option the image is inverted as before.
  const float first = w.Image()->Pixels()[5];
  ASSERT_TRUE(Run(w, "nvrt"));
  TImageWindow* inverted = Opened(&w);
  ASSERT_NE(inverted, nullptr);
  // Pixel 5 of the first row is cos(4.5) ≈ −0.21, away from the middle of the wave's range, so
  // inverting has to change it.
  EXPECT_NE(inverted->Image()->Pixels()[5], first);
}

}  // namespace
}  // namespace lattice_windows_test

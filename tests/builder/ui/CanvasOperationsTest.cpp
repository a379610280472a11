// The canvas as a person uses it: a silicon cross-section saved as an interface document (the
// ".at" file and its "._" companion, written by the builder's own writer) is opened through
// File ▸ Open Interface, the open panel answered by the modal responder. Its atoms are scaled to
// the canvas and drawn; keys posted to the canvas window then act by the current tool: an up
// arrow moves the selected atom one pixel and says so, the lighting tool's arrows move the
// light, the rotate tool's leave a section alone.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "builder/InterfaceDocument.h"
#include "builder/ScreenAtomOperations.h"
#include "builder/ScreenAtoms.h"
#include "builder/StructureReading.h"
#include "builder/StructureWriting.h"
#include "builder/TBuilderState.h"
#include "builder/ui/CanvasOperations.h"
#include "builder/ui/ScreenRedraw.h"
#include "builder/ui/TBuilderCanvas.h"
#include "builder/ui/TPrismolithApp.h"
#include "builder/ui/ViewWindow.h"
#include "numeric/Rounding.h"
#include "platform/ui/Commands.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Region.h"
#include "platform/ui/Port.h"
#include "platform/ui/SyntheticEvents.h"
#include "tests/builder/ui/MenuChoice.h"
#include "tests/app/ui/AppTestSupport.h"

namespace qrvs::builder {
namespace {

namespace fs = std::filesystem;

const fs::path kSilicon = fs::path(QRVS_TEST_DATA_DIR) / ".." / ".." / "examples" / "Si110.at";
constexpr float kA = 5.431f;
constexpr int kCells = 4;

std::int32_t Near(float v) { return static_cast<std::int32_t>(numeric::near(v)); }

// Silicon read from its structure file, cut along [0 0 1] as 4 × 4 cells one cell deep, with the
// drawn cell one unit cell: saved through Save Interface.
std::size_t SaveSiliconSection(const fs::path& file) {
  TBuilderState state;
  std::vector<std::string> messages;
  state.hooks.putMessage = [&](std::string_view text) { messages.emplace_back(text); };
  EXPECT_EQ(OpenStructFile(state, TCrystalId::A, kSilicon), TOpenResult::kOpened);
  const Xtal& si = state.Slot(TCrystalId::A).xtal;
  EXPECT_EQ(si.numAtoms(), 8);
  TViewState& v = state.view;
  v.currentView = TViewKind::kCrystal, v.xtalView = TXtalViewKind::kSection;
  v.viewZoneAxis = {0, 0, 1};
  v.fieldOfViewX = v.fieldOfViewY = kCells * kA;
  v.fieldOfViewZ = kA;
  for (int i = 0; i < kCells; ++i)
    for (int j = 0; j < kCells; ++j)
      for (const AtomRec& atom : si.atoms) {
        ScreenAtomRec a;
        a.type = atom.type;
        a.atomicNumber = atom.atomicNumber;
        a.rx = kA * (static_cast<float>(i) + atom.x);
        a.ry = kA * (static_cast<float>(j) + atom.y) - v.fieldOfViewY / 2;
        a.rz = kA * atom.z;
        state.screenAtoms.push_back(a);
      }
  UCellRec& cell = state.uCell;
  cell.origin = {0, -v.fieldOfViewY / 2}, cell.aEnd = {kA, -v.fieldOfViewY / 2},
  cell.bEnd = {0, kA - v.fieldOfViewY / 2};
  cell.aLength = cell.bLength = cell.cLength = kA;
  SetUCellAtoms(state);
  EXPECT_EQ(cell.atoms.size(), 8u);
  v.ucellDefined = true;
  state.hooks.chooseSaveFile = [&](std::string_view, std::string_view) { return std::optional<fs::path>(file); };
  EXPECT_EQ(WriteFile(state), TWriteResult::kSaved);
  EXPECT_TRUE(messages.empty());
  return state.screenAtoms.size();
}

class CanvasRoad : public ::testing::Test {
protected:
  CanvasRoad() : mHome("canvas-road") {}

  TScratchHome mHome;
};

TEST_F(CanvasRoad, ASavedSectionOpensDrawnAndItsSelectedAtomFollowsTheArrowKeys) {
  const fs::path file = mHome.Folder() / "SiSection.at";
  const std::size_t saved = SaveSiliconSection(file);
  ASSERT_TRUE(fs::exists(file));
  ASSERT_TRUE(fs::exists(file.parent_path() / ("._" + file.filename().string())));

  auto app = std::make_unique<TPrismolithApp>();
  TBuilderState& state = app->State();
  std::vector<std::string> messages, status;
  state.hooks.putMessage = [&](std::string_view text) { messages.emplace_back(text); };
  state.hooks.status = [&](std::string_view text) { status.emplace_back(text); };
  int panels = 0;
  TQuestionRecorder answers([&](const platform::TModalQuestion& q) {
    platform::TModalAnswer answer;
    if (q.kind == platform::QuestionKind::OpenPanel) {
      ++panels;
      answer.file = file;
    }
    return answer;
  });
  ASSERT_TRUE(test::ChooseFromMenu(platform::FourChar("Boif")));
  EXPECT_EQ(panels, 1);
  EXPECT_TRUE(messages.empty()) << messages.front();
  ASSERT_EQ(state.view.currentView, TViewKind::kCrystal);
  ASSERT_EQ(state.view.xtalView, TXtalViewKind::kSection);
  ASSERT_EQ(state.screenAtoms.size(), saved);

  // Scaled to the canvas as it is: 0.9 of its shorter side for the 21.7 Å box.
  TViewWindow& view = app->Canvas()->View();
  const platform::Rect area = view.DrawingArea();
  const std::int32_t rows = area.Height();
  const float s = std::min(0.9f * static_cast<float>(rows), 0.9f * static_cast<float>(area.Width())) / (kCells * kA);
  EXPECT_NEAR(1 / state.xSection.angstromPerPixel, s, 1e-3);
  const platform::TPort& window = app->Canvas()->PlatformWindow()->Port();
  const platform::RGBColor background = platform::kWhite;
  for (const ScreenAtomRec& a : state.screenAtoms) {
    EXPECT_EQ(a.sx, Near(s * a.rx + static_cast<float>(state.xSection.leftColumn)));
    EXPECT_EQ(a.sy, Near(s * a.ry + static_cast<float>(rows / 2)));
    EXPECT_EQ(a.radius, Near(state.covRad[13] * 0.5f * s));
    EXPECT_NE(window.GetPixel({a.sx, rows - a.sy}), background) << a.sx << ", " << a.sy;
  }
  ASSERT_GE(state.screenAtoms.front().radius, 4);

  // The arrow tool: select one atom, post an up arrow to the canvas. One pixel up (the
  // window's row one less), 1/s Å, said on the status line.
  state.view.currentTool = TCanvasTool::kArrow;
  ScreenAtomRec& atom = state.screenAtoms[5];
  atom.state = 1;
  const ScreenAtomRec before = atom;
  // The top row of its ball, and the row above it, free before the move.
  const platform::Point oldTop{atom.sx, rows - atom.sy - atom.radius};
  ASSERT_NE(window.GetPixel(oldTop), background);
  ASSERT_EQ(window.GetPixel({oldTop.h, oldTop.v - 1}), background);
  platform::PostKey(*app->Canvas()->PlatformWindow(), 30);
  platform::DeliverPostedEvents();
  EXPECT_EQ(atom.sx, before.sx);
  EXPECT_EQ(atom.sy, before.sy + 1);
  EXPECT_NEAR(atom.ry, before.ry + 1 / s, 1e-4);
  ASSERT_FALSE(status.empty());
  EXPECT_EQ(status.back().rfind("x,y: ", 0), 0u) << status.back();
  EXPECT_NE(status.back().find("\u2206x,\u2206y: 0px,-1px"), std::string::npos) << status.back();
  EXPECT_NE(window.GetPixel({oldTop.h, oldTop.v - 1}), background);  // the ball's new top row
  for (const ScreenAtomRec& a : state.screenAtoms)
    if (&a != &atom) {
      EXPECT_EQ(a.sy, Near(s * a.ry + static_cast<float>(rows / 2)));
    }
  // The hit test finds it at its new place.
  EXPECT_EQ(HitScreenAtoms(state, {atom.sx, rows - atom.sy - 1}).index, 5);

  // A rubber band over the atom's column: the atoms whose centre lies in it are selected, the
  // others cleared.
  const platform::TRegion band = platform::TRegion::FromRect(platform::MakeRect(atom.sx - 2, 0, atom.sx + 3, rows));
  SelectAtomsInRegion(
      state, [&band](platform::Point p) { return band.Contains(p); }, false);
  ReDrawScreenAtoms(state, view);
  int inBand = 0;
  for (const ScreenAtomRec& a : state.screenAtoms) {
    EXPECT_EQ(a.state, std::abs(a.sx - atom.sx) <= 2 ? 1 : 0);
    inBand += a.state;
  }
  EXPECT_EQ(inBand, 2 * kCells);  // the two atoms of each cell at x = a/4, four cells high
  // The atom window gives silicon twice its drawing radius: the balls grow with it.
  state.covRad[13] *= 2;
  UpdateAtomicRadiusInWindow(state, view, 14);
  EXPECT_EQ(atom.radius, Near(state.covRad[13] * 0.5f * s));
  EXPECT_NE(window.GetPixel({atom.sx, rows - atom.sy - atom.radius}), background);

  // The lighting tool: the arrows move the light, not the atoms.
  state.view.currentTool = TCanvasTool::kLighting;
  platform::PostKey(*app->Canvas()->PlatformWindow(), 28);
  platform::DeliverPostedEvents();
  EXPECT_FLOAT_EQ(state.view.lightX, 0.95f);
  EXPECT_EQ(atom.sx, before.sx);
  // The rotate tool turns only the block of cells: a section stays as it is.
  state.view.currentTool = TCanvasTool::kRotate;
  platform::PostKey(*app->Canvas()->PlatformWindow(), 29);
  platform::DeliverPostedEvents();
  EXPECT_EQ(atom.sx, before.sx);
  EXPECT_EQ(atom.sy, before.sy + 1);
  EXPECT_TRUE(messages.empty());
}

}  // namespace
}  // namespace qrvs::builder

// The cell, boundary and grain tools used as a person uses them: PrismolithX started, the
// structure files opened and the views drawn from the menus, then clicks and drags posted to the
// canvas. Results are read from the model, the info window, the messages and the pixels.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "builder/CellTool.h"
#include "builder/OrientationEntry.h"
#include "builder/StructureReading.h"
#include "builder/TBuilderState.h"
#include "builder/CanvasTool.h"
#include "builder/ui/BuilderWindows.h"
#include "builder/ui/TBuilderCanvas.h"
#include "builder/ui/TPrismolithApp.h"
#include "builder/ui/ViewWindow.h"
#include "platform/TickClock.h"
#include "platform/ui/Commands.h"
#include "platform/ui/Events.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "platform/ui/SyntheticEvents.h"
#include "platform/ui/SystemBeep.h"
#include "tests/builder/ui/MenuChoice.h"
#include "tests/builder/ui/CanvasTestSupport.h"

namespace qrvs::builder::test {
namespace {

namespace fs = std::filesystem;

constexpr double kSi = 5.4309, kNaCl = 5.6402;  // [Å], the fixtures' cells

platform::FourCharCode Command(const char* id) {
  return static_cast<platform::FourCharCode>(id[0]) << 24 | static_cast<platform::FourCharCode>(id[1]) << 16 |
         static_cast<platform::FourCharCode>(id[2]) << 8 | static_cast<platform::FourCharCode>(id[3]);
}

// The canvas as started, with the views drawn from the menus: File ▸ Open into A and B through
// the open panel, Draw ▸ Crystal A as a cross-section, Draw ▸ Interface Cross-Section.
class CellTools : public TCanvasFixture {
protected:
  // Answers the open panel with the file and the dialog with `fill` (then OK), while it runs.
  void Answered(const std::vector<fs::path>& files, std::function<void(const std::string&, platform::TPlatformWindow&)> fill,
                const std::function<void()>& run) {
    std::size_t next = 0;
    answer = [&](const platform::TModalQuestion& q) {
      platform::TModalAnswer a;
      if (q.kind == platform::QuestionKind::OpenPanel) {
        if (next < files.size()) a.file = files[next++];
      } else if (q.window != nullptr) {
        asked.push_back(q.layout);
        if (fill) fill(q.layout, *q.window);
        q.window->ClickControl(platform::ItemId(1));
      }
      return a;
    };
    run();
    answer = nullptr;
    platform::DeliverPostedEvents();
  }
  void Open(const std::vector<std::string>& names) {
    const char* commands[] = {"BopA", "BopB"};
    for (std::size_t k = 0; k < names.size(); ++k)
      Answered({fs::path(QRVS_TEST_DATA_DIR) / "builder" / "files" / names[k]}, nullptr,
               [&] { ASSERT_TRUE(test::ChooseFromMenu(Command(commands[k]))); });
  }
  // Draw ▸ Crystal A as a cross-section down the zone, width × height [Å] (dialog 143).
  void DrawSection(const char* u, const char* v, const char* w, const char* width, const char* height) {
    Answered(
        {},
        [&](const std::string& layout, platform::TPlatformWindow& d) {
          if (layout != "143") return;
          d.ClickControl(platform::ItemId(4));
          d.SetControlText(platform::ItemId(5), u);
          d.SetControlText(platform::ItemId(6), v);
          d.SetControlText(platform::ItemId(7), w);
          d.SetControlText(platform::ItemId(9), width);
          d.SetControlText(platform::ItemId(10), height);
        },
        [] { ASSERT_TRUE(test::ChooseFromMenu(Command("BdwA"))); });
    ASSERT_EQ(state().view.currentView, TViewKind::kCrystal);
    ASSERT_EQ(state().view.xtalView, TXtalViewKind::kSection);
  }
  // Si (A) above NaCl (B): (1 1 1) ∥ (1 1 1), [1 −1 0] ∥ [1 −1 0], the interface (0 0 1) seen
  // along [1 0 0]; Draw ▸ Interface Cross-Section 30 × 24 Å with a plane boundary (dialog 130).
  void DrawInterface() {
    Open({"Si.at", "NaCl.at"});
    ASSERT_EQ(VerifyOrientationRelation(state(), SiNaClRelation()).item, 0);
    Answered(
        {},
        [](const std::string& layout, platform::TPlatformWindow& d) {
          if (layout != "130") return;
          d.SetControlText(platform::ItemId(4), "30");
          d.SetControlText(platform::ItemId(5), "24");
        },
        [] { ASSERT_TRUE(test::ChooseFromMenu(Command("Bxsc"))); });
    ASSERT_EQ(state().view.currentView, TViewKind::kInterface) << (messages.empty() ? "" : messages.front());
  }

  platform::Point AtomPoint(const ScreenAtomRec& a) { return WindowPoint({a.sx, a.sy}); }
  // The screen atom at `at` + (dx, dy) [Å] in the view plane, or null.
  const ScreenAtomRec* AtomAt(const ScreenAtomRec& at, double dx, double dy) {
    for (const ScreenAtomRec& a : state().screenAtoms)
      if (std::fabs(a.rx - at.rx - dx) < 0.01 && std::fabs(a.ry - at.ry - dy) < 0.01) return &a;
    return nullptr;
  }
  // The atom nearest the view point (x, y) [Å] for which `keep` holds.
  const ScreenAtomRec* Nearest(float x, float y, const std::function<bool(const ScreenAtomRec&)>& keep = {}) {
    const ScreenAtomRec* best = nullptr;
    for (const ScreenAtomRec& a : state().screenAtoms)
      if ((!keep || keep(a)) && (best == nullptr || std::hypot(a.rx - x, a.ry - y) < std::hypot(best->rx - x, best->ry - y)))
        best = &a;
    return best;
  }
  std::string Info() { return app->Info()->InfoString(); }
};

// Silicon down [1 1 0]: origin, end of a (½[1 −1 0]) and end of b ([0 0 1]) clicked on atoms. A
// click on no atom beeps, a third corner on the line of a is refused and the step stays.
TEST_F(CellTools, SiliconCellFromThreeClicks) {
  Open({"Si.at"});
  DrawSection("1", "1", "0", "30", "20");
  UseTool(TCanvasTool::kCell);
  const ScreenAtomRec origin = *Nearest(15, 0);
  const double la = kSi / std::sqrt(2.0);
  const ScreenAtomRec* aEnd = AtomAt(origin, la, 0) ? AtomAt(origin, la, 0) : AtomAt(origin, 0, la);
  ASSERT_NE(aEnd, nullptr);
  const bool aAlongX = std::fabs(aEnd->ry - origin.ry) < 0.01;
  const ScreenAtomRec* bEnd = aAlongX ? AtomAt(origin, 0, kSi) : AtomAt(origin, kSi, 0);
  const ScreenAtomRec* beyondA = AtomAt(origin, 2 * (aEnd->rx - origin.rx), 2 * (aEnd->ry - origin.ry));
  ASSERT_TRUE(bEnd != nullptr && beyondA != nullptr);
  const platform::Point pOrigin = AtomPoint(origin), pA = AtomPoint(*aEnd), pB = AtomPoint(*bEnd),
                        pBeyond = AtomPoint(*beyondA);

  // Left of the section's box no atom lies.
  const std::uint64_t beeps = platform::BeepCount();
  Click(WindowPoint({state().xSection.left - 10, state().xSection.centreRow}));
  EXPECT_EQ(platform::BeepCount(), beeps + 1);
  EXPECT_EQ(state().cellTool.whatDefined, 0);

  Click(pOrigin);
  EXPECT_EQ(state().cellTool.whatDefined, 1);
  Click(pA);
  EXPECT_EQ(state().cellTool.whatDefined, 2);
  EXPECT_NE(Info().find("Distance:\n3.84\u00c5"), std::string::npos) << Info();
  Click(pBeyond);
  EXPECT_EQ(messages, std::vector<std::string>{kCellOnOneLine});
  EXPECT_EQ(state().cellTool.whatDefined, 2);
  EXPECT_FALSE(state().view.ucellDefined);
  Click(pB);
  EXPECT_EQ(state().cellTool.whatDefined, 0);
  EXPECT_NE(Info().find("Distance:\n5.43\u00c5"), std::string::npos) << Info();

  ASSERT_TRUE(state().view.ucellDefined);
  const UCellRec& cell = state().uCell;
  EXPECT_NEAR(cell.aLength, 3.840, 1e-3);
  EXPECT_NEAR(cell.bLength, 5.431, 1e-3);
  EXPECT_NEAR(cell.gamma, 90, 0.01);
  EXPECT_NEAR(cell.cLength, 7.681, 1e-3);
  EXPECT_EQ(cell.atoms.size(), 8u);  // a³ of the diamond structure
  EXPECT_TRUE(std::none_of(asked.begin(), asked.end(), [](const std::string& l) { return l == "153"; }));

  // The parallelogram's far corner edges are drawn, in the window as in the picture.
  const platform::Point far{pA.h + pB.h - pOrigin.h, pA.v + pB.v - pOrigin.v};
  for (const platform::Point m : {platform::Point{(pA.h + far.h) / 2, (pA.v + far.v) / 2},
                                  platform::Point{(pB.h + far.h) / 2, (pB.v + far.v) / 2}}) {
    EXPECT_EQ(window().Port().GetPixel(m), platform::kBlack) << m.h << "," << m.v;
    EXPECT_EQ(view().OffscreenPort().GetPixel(m), platform::kBlack) << m.h << "," << m.v;
  }
}

// In the interface of silicon and rock salt the cell takes the deeper slab (NaCl's [1 0 0]) and
// the different depths are pointed out (dialog 153).
TEST_F(CellTools, InterfaceCellWarnsOfDifferentDepths) {
  DrawInterface();
  EXPECT_NEAR(state().view.interfaceCA, kSi, 1e-3);
  EXPECT_NEAR(state().view.interfaceCB, kNaCl, 1e-3);
  UseTool(TCanvasTool::kCell);
  const ScreenAtomRec origin = *Nearest(10, 5, [](const ScreenAtomRec& a) { return a.atomicNumber == 14; });
  const ScreenAtomRec* aEnd = nullptr;
  const ScreenAtomRec* bEnd = nullptr;
  for (const ScreenAtomRec& a : state().screenAtoms) {
    if (a.atomicNumber != 14 || a.ry < 0) continue;
    const float dx = a.rx - origin.rx, dy = a.ry - origin.ry;
    if (std::fabs(dy) < 0.01 && dx > 3 && (aEnd == nullptr || dx < aEnd->rx - origin.rx)) aEnd = &a;
    // Silicon repeats by a along the interface's normal: the column half of it away lies half of
    // a deeper, and an edge to it would be refused as no repeat.
    if (std::fabs(dx) < 0.01 && dy > 3 && (bEnd == nullptr || dy < bEnd->ry - origin.ry)) bEnd = &a;
  }
  ASSERT_TRUE(aEnd != nullptr && bEnd != nullptr);
  asked.clear();
  answer = [&](const platform::TModalQuestion& q) {
    if (q.window != nullptr) {
      asked.push_back(q.layout);
      q.window->ClickControl(platform::ItemId(1));
    }
    return platform::TModalAnswer{};
  };
  for (const ScreenAtomRec* a : {&origin, aEnd, bEnd}) Click(AtomPoint(*a));
  answer = nullptr;
  EXPECT_TRUE(state().view.ucellDefined);
  EXPECT_EQ(asked, std::vector<std::string>{"153"});
  EXPECT_NEAR(state().uCell.cLength, kNaCl, 1e-3);
  EXPECT_NEAR(state().uCell.gamma, 90, 0.01);
}

// A cell picked in the interface ends with the next view: after Draw Crystal A… (a section), Draw
// ▸ Matrix/Precipitate Diffraction… or another Interface Cross-Section, Save Cell As P1 CIF…,
// Sub-Slice Cell… and Save Interface… are dimmed and write nothing. A cell whose atoms were cut
// is refused by each, with one message and no panel or dialog.
TEST_F(CellTools, ANewViewEndsThePickedCellAndACellWithoutAtomsIsRefused) {
  const char* commands[] = {"Bp1c", "Bssl", "Bsif"};
  int savePanels = 0;
  const auto countingPanels = [&](const platform::TModalQuestion& q) {
    platform::TModalAnswer a;
    if (q.kind == platform::QuestionKind::SavePanel) {
      ++savePanels;
      a.file = home.Folder() / "cell.cif";
    } else if (q.window != nullptr) {
      asked.push_back(q.layout);
      q.window->ClickControl(platform::ItemId(1));
    }
    return a;
  };
  const auto pickCell = [&] {
    UseTool(TCanvasTool::kCell);
    const ScreenAtomRec origin = *Nearest(10, 5, [](const ScreenAtomRec& a) { return a.atomicNumber == 14; });
    const ScreenAtomRec* aEnd = nullptr;
    const ScreenAtomRec* bEnd = nullptr;
    for (const ScreenAtomRec& a : state().screenAtoms) {
      if (a.atomicNumber != 14 || a.ry < 0) continue;
      const float dx = a.rx - origin.rx, dy = a.ry - origin.ry;
      if (std::fabs(dy) < 0.01 && dx > 3 && (aEnd == nullptr || dx < aEnd->rx - origin.rx)) aEnd = &a;
      // Silicon repeats by a along the interface's normal: the column half of it away lies half of
      // a deeper, and an edge to it would be refused as no repeat.
      if (std::fabs(dx) < 0.01 && dy > 3 && (bEnd == nullptr || dy < bEnd->ry - origin.ry)) bEnd = &a;
    }
    ASSERT_TRUE(aEnd != nullptr && bEnd != nullptr);
    answer = countingPanels;
    for (const ScreenAtomRec* a : {&origin, aEnd, bEnd}) Click(AtomPoint(*a));
    answer = nullptr;
    ASSERT_TRUE(state().view.ucellDefined);
    ASSERT_FALSE(state().uCell.atoms.empty());
    for (const char* c : commands) {
      platform::SendCommand(Command(c), platform::CommandKind::UpdateStatus);
      EXPECT_TRUE(platform::IsMenuCommandEnabled(Command(c))) << c;
    }
  };
  enum class Then { kSection, kMatrixPattern, kInterface };
  for (const Then then : {Then::kSection, Then::kMatrixPattern, Then::kInterface}) {
    SCOPED_TRACE(static_cast<int>(then));
    DrawInterface();
    pickCell();
    switch (then) {
      case Then::kSection: DrawSection("1", "1", "0", "20", "20"); break;
      case Then::kMatrixPattern:
        Answered(
            {},
            [](const std::string& layout, platform::TPlatformWindow& d) {
              if (layout != "144") return;
              const char* fields[][2] = {{"75", "1"}, {"76", "1"}, {"77", "0"}, {"81", "0"}, {"82", "0"}, {"83", "1"}};
              for (const auto& [item, text] : fields) d.SetControlText(platform::ItemId(std::stoi(item)), text);
            },
            [] { ASSERT_TRUE(test::ChooseFromMenu(Command("Bmpd"))); });
        ASSERT_EQ(state().view.currentView, TViewKind::kMatrixPrecipitate);
        break;
      case Then::kInterface: DrawInterface(); break;
    }
    asked.clear();
    answer = countingPanels;
    for (const char* c : commands) EXPECT_FALSE(test::ChooseFromMenu(Command(c))) << c;
    answer = nullptr;
    EXPECT_EQ(savePanels, 0);
    EXPECT_TRUE(asked.empty());
  }
  // The cell's atoms cut (Edit ▸ Select All, Cut Atoms): nothing of it is written.
  pickCell();
  ASSERT_TRUE(test::ChooseFromMenu(Command("Bsel")));
  ASSERT_TRUE(test::ChooseFromMenu(Command("Bcut")));
  platform::DeliverPostedEvents();
  ASSERT_TRUE(state().view.ucellDefined);
  ASSERT_TRUE(state().uCell.atoms.empty());
  answer = countingPanels;
  for (const char* c : commands) {
    SCOPED_TRACE(c);
    messages.clear();
    asked.clear();
    EXPECT_TRUE(test::ChooseFromMenu(Command(c)));
    platform::DeliverPostedEvents();
    EXPECT_EQ(messages, std::vector<std::string>{kCellWithoutAtoms});
    EXPECT_TRUE(asked.empty());
  }
  answer = nullptr;
  EXPECT_EQ(savePanels, 0);
  EXPECT_FALSE(fs::exists(home.Folder() / "cell.cif"));
}

// Save Crystal A As CIF… and Save Cell As P1 CIF… with a name typed into the panel: ".cif" is
// added where the name lacks it, and the file opens again as crystal A; a file there under the
// name with ".cif" is replaced only when the user says so. A name typed into
// Crystal A ▸ Open… that says no kind the program reads is refused with one message naming it,
// crystal A unchanged.
TEST_F(CellTools, ACifSavedUnderATypedNameEndsInCifAndANameOfNoKindIsRefused) {
  Open({"Si.at"});
  DrawSection("1", "1", "0", "30", "20");
  UseTool(TCanvasTool::kCell);
  const ScreenAtomRec origin = *Nearest(15, 0);
  const double la = kSi / std::sqrt(2.0);
  const ScreenAtomRec* aEnd = AtomAt(origin, la, 0) ? AtomAt(origin, la, 0) : AtomAt(origin, 0, la);
  ASSERT_NE(aEnd, nullptr);
  const ScreenAtomRec* bEnd = std::fabs(aEnd->ry - origin.ry) < 0.01 ? AtomAt(origin, 0, kSi) : AtomAt(origin, kSi, 0);
  ASSERT_NE(bEnd, nullptr);
  for (const ScreenAtomRec* a : {&origin, aEnd, bEnd}) Click(AtomPoint(*a));
  ASSERT_TRUE(state().view.ucellDefined);
  const auto typed = [](const fs::path& name) {
    std::vector<std::uint32_t> keys;
    for (const char c : name.string()) keys.push_back(static_cast<unsigned char>(c));
    keys.push_back(13);
    return keys;
  };
  const struct {
    const char* command;
    const char* typed;
    const char* written;
  } rows[]{
      {"BcfA", "rut2", "rut2.cif"},
      {"BcfA", "si.CIF", "si.CIF"},
      {"Bp1c", "cell", "cell.cif"},
      {"Bp1c", "cell.at", "cell.at.cif"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.command) + " " + row.typed);
    platform::TypeIntoNextFilePanel(typed(home.Folder() / row.typed));
    ASSERT_TRUE(test::ChooseFromMenu(Command(row.command)));
    platform::DeliverPostedEvents();
    EXPECT_TRUE(fs::exists(home.Folder() / row.written));
    if (std::string(row.typed) != row.written) {
      EXPECT_FALSE(fs::exists(home.Folder() / row.typed));
    }
    TBuilderState reader;
    const std::optional<Xtal> read = ReadCrystalFile(reader, home.Folder() / row.written);
    ASSERT_TRUE(read.has_value());
    ASSERT_FALSE(read->atoms.empty());
    EXPECT_EQ(read->atoms.front().atomicNumber, 14);
  }
  EXPECT_TRUE(messages.empty()) << messages.front();

  // "rut2" typed again names rut2.cif, which is there: the program asks first. Cancel keeps the
  // file, Replace writes it.
  for (const int button : {2, 1}) {
    SCOPED_TRACE(button);
    std::ofstream(home.Folder() / "rut2.cif") << "kept\n";
    std::vector<std::string> replaceAsked;
    answer = [&](const platform::TModalQuestion& q) {
      platform::TModalAnswer a;
      if (q.kind == platform::QuestionKind::Alert) {
        replaceAsked.push_back(q.text);
        a.button = button;
      }
      return a;
    };
    platform::TypeIntoNextFilePanel(typed(home.Folder() / "rut2"));
    ASSERT_TRUE(test::ChooseFromMenu(Command("BcfA")));
    platform::DeliverPostedEvents();
    answer = nullptr;
    EXPECT_EQ(replaceAsked, std::vector<std::string>{"\"rut2.cif\" already exists. Replace it?"});
    std::ifstream in(home.Folder() / "rut2.cif");
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first == "kept", button == 2) << first;
  }

  // A file of no kind's name (a CIF under the name "rut3"): Crystal A ▸ Open… says so, once.
  fs::copy_file(home.Folder() / "rut2.cif", home.Folder() / "rut3");
  const std::string before = state().Slot(TCrystalId::A).name;
  platform::TypeIntoNextFilePanel(typed(home.Folder() / "rut3"));
  ASSERT_TRUE(test::ChooseFromMenu(Command("BopA")));
  platform::DeliverPostedEvents();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages.front().find("\"rut3\""), std::string::npos) << messages.front();
  EXPECT_EQ(state().Slot(TCrystalId::A).name, before);
  EXPECT_TRUE(state().view.ShowsCrystal(TXtalViewKind::kSection));
}

// The boundary drawn across the interface: a first click inside the box and a click back to the
// left are refused, two clicks in one column make a vertical segment, and the click past the
// right edge builds the segmented interface: silicon above the segments, rock salt below.
TEST_F(CellTools, BoundaryClickedAcrossTheInterface) {
  DrawInterface();
  UseTool(TCanvasTool::kBoundary);
  const TXSection frame = state().xSection;
  const std::int32_t left = frame.left, right = frame.right, centre = frame.centreRow;
  const float perPixel = frame.angstromPerPixel;
  const auto before = state().screenAtoms.size();

  Click(WindowPoint({left + 20, centre}));
  EXPECT_EQ(messages, std::vector<std::string>{kFirstPointLeft});
  EXPECT_EQ(state().cellTool.inputStep, 0);
  Click(WindowPoint({left - 5, centre + 10}));
  EXPECT_EQ(state().cellTool.inputStep, 1);
  const std::int32_t middle = (left + right) / 2;
  Click(WindowPoint({middle, centre + 30}));
  Click(WindowPoint({middle - 10, centre}));
  EXPECT_EQ(messages.back(), kCannotBacktrack);
  Click(WindowPoint({middle, centre - 30}));
  EXPECT_EQ(state().ifBoundary.kind, 0);  // not yet built
  Click(WindowPoint({right + 3, centre - 30}));

  ASSERT_EQ(state().ifBoundary.kind, 1);
  const std::vector<TBoundarySegment>& segments = state().ifBoundary.segments;
  ASSERT_EQ(segments.size(), 3u);
  EXPECT_FLOAT_EQ(segments[0].x0, -5 * perPixel);
  EXPECT_FLOAT_EQ(segments[1].x0, segments[0].x1);
  EXPECT_NEAR(segments[1].x1 - segments[1].x0, 0.1, 1e-4);  // the vertical one
  EXPECT_GE(segments[2].x1, state().interfaceSettings.width);
  EXPECT_EQ(state().cellTool.inputStep, 0);
  EXPECT_EQ(state().view.currentView, TViewKind::kInterface);
  EXPECT_NE(state().screenAtoms.size(), before);
  // Each atom lies on its grain's side of a segment over it (the vertical one and the next share
  // a tenth of an Ångström).
  std::size_t si = 0, nacl = 0;
  for (const ScreenAtomRec& a : state().screenAtoms) {
    const bool upper = a.atomicNumber == 14;
    (upper ? si : nacl) += 1;
    EXPECT_TRUE(std::any_of(segments.begin(), segments.end(), [&](const TBoundarySegment& g) {
      const float d = a.ry - (g.slope * a.rx + g.intercept);
      return g.x0 <= a.rx && a.rx < g.x1 && (upper ? d >= 0 : d <= 0);
    })) << a.atomicNumber << " at " << a.rx << "," << a.ry;
  }
  EXPECT_GT(si, 0u);
  EXPECT_GT(nacl, 0u);
}

// A silicon atom of the upper grain dragged once round the pivot (the window's left edge at half
// its height): A's angle comes back modulo 360°, B's never moves; a quarter turn turns A by 90°.
TEST_F(CellTools, GrainDraggedRoundThePivot) {
  DrawInterface();
  UseTool(TCanvasTool::kRotate);
  const platform::Rect bounds = window().Port().Bounds();
  const platform::Point pivot{0, (bounds.top + bounds.bottom) / 2};
  const ScreenAtomRec* atom = Nearest(15, 6, [](const ScreenAtomRec& a) { return a.atomicNumber == 14; });
  ASSERT_NE(atom, nullptr);
  const platform::Point start = AtomPoint(*atom);
  const double r = std::hypot(start.h - pivot.h, start.v - pivot.v);
  const double a0 = std::atan2(-(start.v - pivot.v), start.h - pivot.h);
  auto circle = [&](int steps, double degrees) {
    std::vector<platform::Point> path;
    for (int k = 1; k <= steps; ++k) {
      const double t = a0 + degrees * std::numbers::pi / 180 * k / steps;
      path.push_back({pivot.h + static_cast<std::int32_t>(std::lround(r * std::cos(t))),
                      pivot.v - static_cast<std::int32_t>(std::lround(r * std::sin(t)))});
    }
    return path;
  };
  const float startA = state().interfaceSettings.rotationA, startB = state().interfaceSettings.rotationB;
  auto path = circle(72, 360);
  path.back() = start;
  Drag(start, path);
  EXPECT_NEAR(std::remainder(state().interfaceSettings.rotationA - startA, 360.0), 0, 1e-3);
  EXPECT_EQ(state().interfaceSettings.rotationB, startB);

  // A quarter turn counter-clockwise on the screen: +90°, and the upper grain's atoms moved.
  auto places = [&](int z) {
    std::vector<std::array<float, 2>> out;
    for (const ScreenAtomRec& a : state().screenAtoms)
      if (a.atomicNumber == z) out.push_back({a.rx, a.ry});
    std::sort(out.begin(), out.end());
    return out;
  };
  const auto siBefore = places(14), naBefore = places(11);
  auto quarter = circle(18, 90);
  const double expected = std::atan2(-(quarter.back().v - pivot.v), quarter.back().h - pivot.h) - a0;
  const float angleBefore = state().interfaceSettings.rotationA;
  Drag(start, quarter);
  EXPECT_NEAR(state().interfaceSettings.rotationA - angleBefore, expected * 180 / std::numbers::pi, 1e-2);
  EXPECT_EQ(state().interfaceSettings.rotationB, startB);
  EXPECT_EQ(state().view.currentView, TViewKind::kInterface);
  EXPECT_NE(places(14), siBefore);
  EXPECT_EQ(places(11), naBefore);

  // With the atom tables too small for the turned view, the drag stops at its first step, says
  // so once, and the angle stays that of the view shown.
  const auto shown = places(14);
  const float angleShown = state().interfaceSettings.rotationA;
  state().maxAtoms = static_cast<std::int32_t>(state().screenAtoms.size() / 4);
  messages.clear();
  Drag(start, circle(18, -90));
  EXPECT_EQ(messages, std::vector<std::string>{"too many atoms"});
  EXPECT_EQ(state().interfaceSettings.rotationA, angleShown);
  EXPECT_EQ(places(14), shown);
  state().maxAtoms = 10000;

  // A press on no atom turns nothing and does not beep.
  const std::uint64_t beeps = platform::BeepCount();
  const float angle = state().interfaceSettings.rotationA;
  Drag(WindowPoint({state().xSection.left - 10, state().xSection.centreRow}), circle(4, 40));
  EXPECT_EQ(state().interfaceSettings.rotationA, angle);
  EXPECT_EQ(platform::BeepCount(), beeps);
}

}  // namespace
}  // namespace qrvs::builder::test

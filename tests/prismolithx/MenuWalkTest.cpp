// PrismolithX's whole menu bar walked as a user would, in the states a user meets: no crystal,
// silicon as crystal A in its unit-cell view, a cross-section of it, and the interface of silicon
// on rock salt; each with the real lattice drawn and with only the reciprocal one. Every enabled
// item is chosen; every dialog it opens is cancelled, every question answered Cancel (or its only
// button), every file panel cancelled. No command may throw, and each must change something a
// user can see (the canvas, a window, a menu item, the program state) or ask or say something.
// A command that changed the state the walk is in (a lattice kind, a copied crystal) is followed
// by the state made afresh.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/ui/EventDispatch.h"
#include "builder/OrientationEntry.h"
#include "builder/TBuilderState.h"
#include "builder/ui/BuilderWindows.h"
#include "builder/ui/ClipboardCommands.h"
#include "builder/ui/PrismolithCommands.h"
#include "builder/ui/TBuilderCanvas.h"
#include "builder/ui/TPrismolithApp.h"
#include "builder/ui/ViewWindow.h"
#include "platform/ui/Commands.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "platform/ui/SyntheticEvents.h"
#include "tests/app/ui/AppTestSupport.h"
#include "tests/support/TestSupport.h"

namespace qrvs::builder::menuwalk {
namespace {

namespace fs = std::filesystem;
using platform::FourChar;
using platform::FourCharCode;
using platform::ItemId;

const fs::path kFiles = fs::path(QRVS_TEST_DATA_DIR) / "builder" / "files";
const fs::path kExamples = fs::path(QRVS_TEST_DATA_DIR) / ".." / ".." / "examples";

// Commands the walk does not choose, each with why.
const std::map<FourCharCode, const char*> kNotChosen = {
    {FourChar("quit"), "ends the program; its questions are tested with the quit"},
};
// Commands that may leave everything as it was, each with why. (An item of the lattice submenu
// that is checked already chooses what is drawn already.)
const std::map<FourCharCode, const char*> kMayChangeNothing = {
    {FourChar("Brdw"), "draws the same picture again"},
    {FourChar("Bxsc"), "with only the reciprocal lattices of the interface shown, draws them again"},
};

struct TMenuCommand {
  FourCharCode id = 0;
  std::string path;  // "Draw > Redraw"
};

void CollectCommands(const platform::TMenu& menu, const std::string& path, std::vector<TMenuCommand>& out) {
  for (int item = 1; item <= menu.ItemCount(); ++item) {
    const std::string where = path + " > " + menu.ItemText(item);
    if (const platform::TMenu submenu = menu.ItemSubmenu(item); submenu.IsValid()) {
      if (const FourCharCode id = menu.ItemCommand(item); id != 0) out.push_back({id, where});
      CollectCommands(submenu, where, out);
      continue;
    }
    if (const FourCharCode id = menu.ItemCommand(item); id != 0) out.push_back({id, where});
  }
}

// Every item of the menu bar that carries a command, in menu order, each id once.
std::vector<TMenuCommand> MenuBarCommands() {
  std::vector<TMenuCommand> all, once;
  for (const platform::TMenu& menu : platform::MenuBarMenus()) CollectCommands(menu, menu.Title(), all);
  std::set<FourCharCode> seen;
  for (TMenuCommand& c : all)
    if (seen.insert(c.id).second) once.push_back(std::move(c));
  return once;
}

std::uint64_t PortHash(const platform::TPort& port) {
  const platform::Rect r = port.Bounds();
  const auto* base = port.BaseAddress();
  const std::size_t row = static_cast<std::size_t>(port.RowBytes());
  return std::hash<std::string_view>{}(
      std::string_view(reinterpret_cast<const char*>(base), row * static_cast<std::size_t>(r.Height())));
}

// The walk's states.
enum class TPlace { kNothing, kSilicon, kSection, kInterface };
struct TWalkState {
  const char* name;
  TPlace place;
  bool reciprocalOnly;
};

class PrismolithXMenuWalk : public ::testing::Test {
protected:
  PrismolithXMenuWalk()
      : mHome("prismolithx-menu-walk"), mRecorder([this](const platform::TModalQuestion& q) { return Answer(q); }) {
    // The walk saves the crystals into their files: copies of them.
    fs::create_directories(mHome.Folder() / "files");
    for (const fs::path& file : {kExamples / "Si110.at", kFiles / "Si.at", kFiles / "NaCl.at"})
      fs::copy_file(file, mHome.Folder() / "files" / file.filename());
  }
  ~PrismolithXMenuWalk() override { mApp.reset(); }

  platform::TModalAnswer Answer(const platform::TModalQuestion& q) {
    ++mQuestions;
    platform::TModalAnswer a;
    switch (q.kind) {
      case platform::QuestionKind::Alert: a.button = CancelOrFirstButton(q); break;
      case platform::QuestionKind::Dialog:
        if (q.window == nullptr) break;
        if (!mSteps.empty() && mSteps.front().first == q.layout) {
          auto step = std::move(mSteps.front().second);
          mSteps.erase(mSteps.begin());
          step(*q.window);
        } else {
          // Cancel; a dialog still open after it (one with no Cancel) is closed with its first
          // button.
          q.window->ClickControl(ItemId(++mAsksOfOneDialog[q.window] > 1 ? 1 : 2));
        }
        break;
      case platform::QuestionKind::OpenPanel:
        if (!mOpenFiles.empty()) {
          a.file = mOpenFiles.front();
          mOpenFiles.erase(mOpenFiles.begin());
        }
        break;
      case platform::QuestionKind::PageSetup: a.button = 2; break;
      case platform::QuestionKind::PopUpMenu: a.button = 0; break;
      default: break;
    }
    return a;
  }

  // Chooses the command as the walk does; false when it is not enabled.
  bool Choose(FourCharCode id) {
    platform::SendCommand(id, platform::CommandKind::UpdateStatus);
    if (!platform::IsMenuCommandEnabled(id)) return false;
    TEventScope scope;
    platform::SendCommand(id);
    return true;
  }

  void Start(const TWalkState& s) {
    mApp.reset();
    mApp = std::make_unique<TPrismolithApp>();
    TBuilderState& state = mApp->State();
    state.hooks.putMessage = [this](std::string_view text) { mMessages.emplace_back(text); };
    if (s.place == TPlace::kSilicon || s.place == TPlace::kSection)
      mApp->OpenFiles({mHome.Folder() / "files" / "Si110.at"});
    if (s.place == TPlace::kSection) {
      // Draw ▸ Draw Crystal A as a cross-section 30 × 20 Å down [1 1 0].
      mSteps.push_back({"143", [](platform::TPlatformWindow& w) {
                          w.ClickControl(ItemId(4));
                          w.SetControlText(ItemId(5), "1");
                          w.SetControlText(ItemId(6), "1");
                          w.SetControlText(ItemId(7), "0");
                          w.SetControlText(ItemId(9), "30");
                          w.SetControlText(ItemId(10), "20");
                          w.ClickControl(ItemId(1));
                        }});
      ASSERT_TRUE(Choose(FourChar("BdwA")));
      ASSERT_EQ(state.view.currentView, TViewKind::kCrystal);
      ASSERT_EQ(state.view.xtalView, TXtalViewKind::kSection);
    }
    if (s.place == TPlace::kInterface) {
      mOpenFiles = {mHome.Folder() / "files" / "Si.at", mHome.Folder() / "files" / "NaCl.at"};
      ASSERT_TRUE(Choose(FourChar("BopA")));
      ASSERT_TRUE(Choose(FourChar("BopB")));
      // (1 1 1) ∥ (1 1 1), [1 −1 0] ∥ [1 −1 0], the interface (0 0 1) seen along [1 0 0].
      TOrientationEntry e;
      e.planesAndDirections = {"1", "1", "1", "1", "1", "1", "1", "-1", "0", "1", "-1", "0"};
      e.normal = {"0", "0", "1"};
      e.zone = {"1", "0", "0"};
      ASSERT_EQ(VerifyOrientationRelation(state, e).item, 0);
      mSteps.push_back({"130", [](platform::TPlatformWindow& w) {
                          w.SetControlText(ItemId(4), "30");
                          w.SetControlText(ItemId(5), "24");
                          w.ClickControl(ItemId(1));
                        }});
      ASSERT_TRUE(Choose(FourChar("Bxsc")));
      ASSERT_EQ(state.view.currentView, TViewKind::kInterface);
    }
    if (s.reciprocalOnly) {
      ASSERT_TRUE(Choose(FourChar("Blt2")));
    }
    ASSERT_TRUE(mSteps.empty());
    mSignature = Signature();
  }

  // What the walk's state is made of: a change of it is followed by the state made afresh.
  std::string Signature() const {
    const TBuilderState& s = mApp->State();
    const TOrientation& o = s.orientation;
    return std::to_string(static_cast<int>(s.view.currentView)) + " " +
           std::to_string(static_cast<int>(s.view.xtalView)) + " " + std::to_string(s.view.drawRealLattice) +
           std::to_string(s.view.drawRecLattice) + " " + std::to_string(s.Slot(TCrystalId::A).xtal.defined) +
           std::to_string(s.Slot(TCrystalId::B).xtal.defined) + " " + s.Slot(TCrystalId::A).name + "/" +
           s.Slot(TCrystalId::B).name + " " + std::to_string(o.orDefined) + std::to_string(o.zoneDefined) +
           std::to_string(o.ifDefined);
  }

  // What a user can see, and what the program keeps that a command may change.
  std::string Seen() const {
    const TBuilderState& s = mApp->State();
    TBuilderCanvas& canvas = *mApp->Canvas();
    std::string seen = Signature();
    seen += " q" + std::to_string(mQuestions) + " m" + std::to_string(mMessages.size());
    seen += " " + std::to_string(PortHash(canvas.PlatformWindow()->Port()));
    seen += " " + std::to_string(PortHash(canvas.View().OffscreenPort()));
    seen += " [" + canvas.PlatformWindow()->Title() + "] [" + canvas.StatusText() + "] [" + mApp->Info()->InfoString() +
            "]";
    for (const TPrismolithCommand& c : PrismolithCommands())
      seen += " " + std::to_string(platform::IsMenuCommandChecked(c.id)) + platform::MenuCommandText(c.id);
    seen += " " + std::to_string(mApp->About() != nullptr);
    seen += " " + std::to_string(mApp->ClipboardWindow() != nullptr && mApp->ClipboardWindow()->IsVisible());
    seen += " " + std::to_string(s.current == TCrystalId::A) + std::to_string(s.screenAtoms.size()) + " " +
            std::to_string(s.selection.roiSet) + std::to_string(s.guideRuler.visible) +
            std::to_string(s.Slot(TCrystalId::A).xtal.drawBonds) + std::to_string(s.Slot(TCrystalId::B).xtal.drawBonds);
    // The files the commands write.
    for (const auto& entry : fs::recursive_directory_iterator(mHome.Folder()))
      if (entry.is_regular_file())
        seen += " " + entry.path().filename().string() + ":" + std::to_string(entry.file_size()) + ":" +
                std::to_string(entry.last_write_time().time_since_epoch().count());
    return seen;
  }

  // Chooses every enabled item of the menu bar once in the state. Adds the commands that threw
  // and those that changed nothing, each as "state: menu path".
  void Walk(const TWalkState& s, std::set<std::string>& threw, std::set<std::string>& silent) {
    Start(s);
    if (HasFatalFailure()) return;
    for (const TMenuCommand& command : MenuBarCommands()) {
      if (kNotChosen.count(command.id) != 0) continue;
      const TPrismolithCommand* row = FindPrismolithCommand(command.id);
      if (row != nullptr && row->opensSubmenu) continue;
      const std::string before = Seen();
      const bool mayChangeNothing =
          kMayChangeNothing.count(command.id) != 0 || platform::IsMenuCommandChecked(command.id);
      try {
        if (!Choose(command.id)) continue;
      } catch (const std::exception& e) {
        threw.insert(std::string(s.name) + ": " + command.path + ": " + e.what());
      }
      ++mChosen;
      if (!mayChangeNothing && Seen() == before) silent.insert(std::string(s.name) + ": " + command.path);
      if (Signature() != mSignature) {
        Start(s);
        if (HasFatalFailure()) return;
      }
    }
  }

  TScratchHome mHome;
  TQuestionRecorder mRecorder;
  std::unique_ptr<TPrismolithApp> mApp;
  std::vector<std::pair<std::string, std::function<void(platform::TPlatformWindow&)>>> mSteps;
  std::vector<fs::path> mOpenFiles;
  std::map<platform::TPlatformWindow*, int> mAsksOfOneDialog;
  std::vector<std::string> mMessages;
  std::size_t mQuestions = 0;
  std::string mSignature;
  int mChosen = 0;
};

TEST_F(PrismolithXMenuWalk, TheTableAndTheMenuBarCarryTheSameCommands) {
  mApp = std::make_unique<TPrismolithApp>();
  std::set<FourCharCode> bar, table;
  for (const TMenuCommand& c : MenuBarCommands()) bar.insert(c.id);
  for (const TPrismolithCommand& c : PrismolithCommands()) table.insert(c.id);
  EXPECT_EQ(bar, table);
  // Each id has one row.
  EXPECT_EQ(table.size(), PrismolithCommands().size());
}

TEST_F(PrismolithXMenuWalk, EveryEnabledCommandDoesSomethingInEveryState) {
  const TWalkState states[] = {
      {"no crystal", TPlace::kNothing, false},
      {"silicon", TPlace::kSilicon, false},
      {"silicon, reciprocal lattice", TPlace::kSilicon, true},
      {"section", TPlace::kSection, false},
      {"section, reciprocal lattice", TPlace::kSection, true},
      {"interface", TPlace::kInterface, false},
      {"interface, reciprocal lattice", TPlace::kInterface, true},
  };
  std::set<std::string> threw, silent;
  for (const TWalkState& s : states) {
    SCOPED_TRACE(s.name);
    const int chosenBefore = mChosen;
    Walk(s, threw, silent);
    if (HasFatalFailure()) return;
    EXPECT_GT(mChosen - chosenBefore, 15);
  }
  EXPECT_EQ(threw, std::set<std::string>{}) << "commands that threw";
  EXPECT_EQ(silent, std::set<std::string>{}) << "commands that did nothing and said nothing";
}

}  // namespace
}  // namespace qrvs::builder::menuwalk

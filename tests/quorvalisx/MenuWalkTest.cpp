// The whole menu bar of the program, walked as a user would: with no document, then with
// examples/Si110.at opened through File > Open. Every enabled item is chosen; every dialog it
// opens is cancelled, every question answered Cancel (or its only button), every file panel
// cancelled, and a computation is asked to stop at its first look for events, as Ctrl+period
// would. Each command must be taken by someone on the command road, and must leave the program
// usable for the next one.

#include "quorvalisx/QuorvalisSubsystems.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/Progress.h"
#include "app/UserMessages.h"
#include "app/ui/DocumentHooks.h"
#include "app/ui/EventDispatch.h"
#include "app/ui/TQuorvalisApp.h"
#include "app/ui/TWindow.h"
#include "app/ui/TWindowList.h"
#include "crystal/CrystalUserHooks.h"
#include "diffraction/RecipLatticeUserHooks.h"
#include "image/ImageDisplayHooks.h"
#include "image/ImageServices.h"
#include "multislice/CBEDCommand.h"
#include "multislice/CalculationCommands.h"
#include "multislice/STEMCommand.h"
#include "multislice/SimulationDisplayHooks.h"
#include "multislice/TDiffractionPattern.h"
#include "multislice/TSImage.h"
#include "multislice/TSimulation.h"
#include "peaks/PeakWindowHooks.h"
#include "platform/ui/Commands.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ModalQuestions.h"
#include "reconstruction/ReconstructionHooks.h"
#include "script/ScriptRun.h"
#include "specimen/SpecimenUserHooks.h"
#include "tests/app/ui/AppTestSupport.h"
#include "tests/quorvalisx/HookTableFields.h"
#include "tests/quorvalisx/MenuBarCommands.h"

namespace {

namespace fs = std::filesystem;
using platform::FourChar;
using platform::FourCharCode;
using qrvs::test_quorvalisx::ApplicationWindows;
using qrvs::test_quorvalisx::CloseWindowsBut;
using qrvs::test_quorvalisx::CommandName;
using qrvs::test_quorvalisx::EmptyMembers;
using qrvs::test_quorvalisx::MenuBarCommands;
using qrvs::test_quorvalisx::TMenuCommand;

// Commands the walk does not choose, each with why.
const std::map<FourCharCode, const char*> kNotChosen = {
    {FourChar("quit"), "ends the program; its questions and saves are tested in AppCommands"},
};

// The names of every hook table's empty members: "TReconstructionHooks 3" for the fourth.
std::string EmptyHooks() {
  std::string empty;
  auto note = [&](const char* table, const std::vector<std::size_t>& members) {
    for (std::size_t m : members) empty += std::string(" ") + table + " " + std::to_string(m);
  };
  // Tables read through their installer, which hands back what it replaces.
  auto through = [&](const char* table, auto install) {
    auto hooks = install({});
    note(table, EmptyMembers(hooks));
    install(std::move(hooks));
  };
  note("TReconstructionHooks", EmptyMembers(ReconstructionHooks()));
  note("TPeakWindowHooks", EmptyMembers(PeakWindowHooks()));
  note("TImageDisplayHooks", EmptyMembers(ImageDisplayHooks()));
  note("TDocumentHooks", EmptyMembers(DocumentHooks()));
  note("TScriptHooks", EmptyMembers(qrvs::script::ScriptHooks()));
  note("TSImageHooks", EmptyMembers(SImageHooks()));
  note("TCalculationCommandHooks", EmptyMembers(CalculationCommandHooks()));
  note("TSimulationUserHooks", EmptyMembers(SimulationUserHooks()));
  note("TSTEMCommandHooks", EmptyMembers(STEMCommandHooks()));
  note("TCBEDCommandHooks", EmptyMembers(CBEDCommandHooks()));
  note("TDiffractionPatternHooks", EmptyMembers(DiffractionPatternHooks()));
  note("TSimulationDisplayHooks", EmptyMembers(SimulationDisplayHooks()));
  note("TRecipLatticeUserHooks", EmptyMembers(RecipLatticeUserHooks()));
  through("TImageHooks", [](TImageHooks h) { return InstallImageHooks(std::move(h)); });
  through("TSpecimenUserHooks", [](TSpecimenUserHooks h) { return InstallSpecimenUserHooks(std::move(h)); });
  through("TCrystalUserHooks", [](TCrystalUserHooks h) { return InstallCrystalUserHooks(std::move(h)); });
  through("TMessageSinks", [](TMessageSinks h) { return InstallMessageSinks(std::move(h)); });
  through("TProgressSinks", [](TProgressSinks h) { return InstallProgressSinks(std::move(h)); });
  return empty;
}

class MenuWalk : public ::testing::Test {
protected:
  void SetUp() override {
    fs::copy_file(fs::path(QRVS_TEST_DATA_DIR) / ".." / ".." / "examples" / "Si110.at", mHome.Folder() / "Si110.at");
    // As the program starts: the subsystems first, then the application.
    InstallQuorvalisSubsystems();
    mApplication = std::make_unique<TQuorvalisApp>();
    gTheApp = mApplication.get();
    mPreviousResponder =
        platform::InstallModalResponder([this](const platform::TModalQuestion& q) { return Answer(q); });
    // Messages are kept for the report; every look for events asks the current run to stop.
    mAppSinks = InstallMessageSinks({});
    InstallMessageSinks({[this](std::string_view text) { mMessages.emplace_back(text); }, mAppSinks.writeStatus,
                         mAppSinks.report,
                         [this] {
                           if (mAppSinks.processEvents) mAppSinks.processEvents();
                           gAbort = true;
                         }});
  }
  void TearDown() override {
    CloseWindowsBut(*mApplication, {});
    InstallMessageSinks(mAppSinks);
    platform::InstallModalResponder(mPreviousResponder);
    gTheApp = nullptr;
    mApplication.reset();
  }

  platform::TModalAnswer Answer(const platform::TModalQuestion& q) {
    platform::TModalAnswer a;
    switch (q.kind) {
      case platform::QuestionKind::Alert: a.button = CancelOrFirstButton(q); break;
      case platform::QuestionKind::Dialog: a.command = FourChar("not!"); break;
      case platform::QuestionKind::OpenPanel: a.file = mOpenFile; break;
      case platform::QuestionKind::PageSetup: a.button = 2; break;
      case platform::QuestionKind::PopUpMenu: a.button = 0; break;
      default: break;
    }
    return a;
  }

  // The structure through File > Open, the panel answered with it.
  void OpenThroughTheMenu(const fs::path& file) {
    mOpenFile = file;
    {
      TEventScope scope;
      platform::SendCommand(FourChar("open"));
    }
    mOpenFile.reset();
  }
  bool SiliconOpen() const {
    return mApplication->Document() != nullptr && gCurrentSimulation != nullptr &&
           mApplication->FileSpec().filename() == "Si110.at";
  }

  std::vector<TWindow*> Windows() const { return ApplicationWindows(*mApplication); }

  // Chooses every enabled item of the menu bar once; the commands nobody took, named with
  // their menu paths.
  std::string WalkMenuBar(bool keepSiliconOpen) {
    std::string unhandled;
    std::vector<TWindow*> kept = Windows();
    for (const TMenuCommand& command : MenuBarCommands()) {
      if (kNotChosen.count(command.id) != 0) continue;
      if (!platform::HasMenuCommand(command.id)) continue;  // an item of a list that has changed
      platform::SendCommand(command.id, platform::CommandKind::UpdateStatus);
      if (!platform::IsMenuCommandEnabled(command.id)) continue;
      mMessages.clear();
      bool handled = false;
      {
        TEventScope scope;
        handled = platform::SendCommand(command.id);
      }
      if (!handled) unhandled += " '" + CommandName(command.id) + "' (" + command.path + ")";
      ++mChosen;
      CloseWindowsBut(*mApplication, kept);
      if (keepSiliconOpen && !SiliconOpen()) {
        OpenThroughTheMenu(mHome.Folder() / "Si110.at");
        kept = Windows();
      }
    }
    return unhandled;
  }

  TScratchHome mHome{"MenuWalk"};
  std::unique_ptr<TQuorvalisApp> mApplication;
  platform::ModalResponder mPreviousResponder;
  TMessageSinks mAppSinks;
  std::vector<std::string> mMessages;
  std::optional<fs::path> mOpenFile;
  int mChosen = 0;
};

TEST_F(MenuWalk, EveryHookTableIsFilledOnceTheProgramIsWired) { EXPECT_EQ(EmptyHooks(), "") << "empty hooks"; }

TEST_F(MenuWalk, EveryEnabledCommandIsTakenWithoutAndWithADocument) {
  EXPECT_EQ(WalkMenuBar(false), "") << "commands nobody took with no document open";
  const int withoutDocument = mChosen;
  EXPECT_GT(withoutDocument, 20);

  OpenThroughTheMenu(mHome.Folder() / "Si110.at");
  ASSERT_TRUE(SiliconOpen());
  EXPECT_EQ(WalkMenuBar(true), "") << "commands nobody took with Si110.at open";
  // The document opens the simulation menus: more of the bar is enabled with it.
  EXPECT_GT(mChosen - withoutDocument, withoutDocument);
  EXPECT_TRUE(SiliconOpen());
  EXPECT_EQ(EmptyHooks(), "") << "empty hooks after the walk";
}

}  // namespace

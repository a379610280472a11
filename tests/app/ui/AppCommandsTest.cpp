/*
 * Drives a TQuorvalisApp through its menu commands and checks the menu state, dialogs, files and
 * preferences that result. The fixture builds the application inside a scratch home folder and
 * publishes it in gTheApp. Recorders on a test's stack answer the modal questions a command asks,
 * so the command runs to its end and its questions can be checked afterwards. Element tables, user
 * microscopes and LAYERED are globals that outlive the application, so the tests that check them
 * set them first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "app/TStructureDocument.h"
#include "app/ui/ApplicationFunctions.h"
#include "app/ui/CPreferences.h"
#include "app/ui/TLogWindow.h"
#include "app/ui/TQuorvalisApp.h"
#include "app/TStructureDocument.h"
#include "crystal/ElementData.h"
#include "platform/FileReplace.h"
#include "platform/ui/Menus.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/Resources.h"

namespace {

namespace fs = std::filesystem;
using platform::FourChar;

// A document whose save works or fails as the test says, and counts the saves.
class TTestDocument : public TStructureDocument {
public:
  // The count goes through a pointer to the fixture because the application owns the document; it
  // can be read whatever happens to the document.
  TTestDocument(bool saves, int* saveCount) : mSaves(saves), mSaveCount(saveCount) {}
  bool IsOpen() const override { return true; }
  bool IsDirty() const override { return mDirty; }
  void SetDirty(bool dirty) override { mDirty = dirty; }
  const fs::path& FileSpec() const override { return mFile; }
  bool Save() override {
    // Counts attempts, not successes: the quit case whose save fails still expects one call.
    ++*mSaveCount;
    if (mSaves) mDirty = false;
    return mSaves;
  }
  bool SaveAs(const fs::path&) override { return false; }

private:
  bool mSaves;
  int* mSaveCount;
  bool mDirty = true;
  fs::path mFile = "Si.at";
};

class AppCommands : public ::testing::Test {
protected:
  void SetUp() override {
    mApplication = std::make_unique<TQuorvalisApp>();
    gTheApp = mApplication.get();
  }
  void TearDown() override {
    // Cleared before the application is destroyed, so code run by its destructor finds null
    // instead of an object being taken apart.
    gTheApp = nullptr;
    mApplication.reset();
  }
  // Answers the save question (and any other dialog) with the command.
  static platform::ModalResponder Press(const char* command) {
    // The lambda keeps the pointer, not the text, so the command must outlive the responder;
    // string literals do.
    return [command](const platform::TModalQuestion& question) {
      platform::TModalAnswer answer;
      if (question.kind == platform::QuestionKind::Dialog) answer.command = FourChar(command);
      return answer;
    };
  }
  void OpenDirtyDocument(bool saves) {
    mApplication->SetFileSpec("Si.at");
    mApplication->SetDocument(std::make_unique<TTestDocument>(saves, &mSaves));
  }
  bool Enabled(const char* command) {
    // Refreshes the item before it is read, since the menu holds the state of the last update.
    mApplication->UpdateCommandStatus(FourChar(command));
    return platform::IsMenuCommandEnabled(FourChar(command));
  }

  // Declared before mApplication, so the folder and environment are in place before SetUp builds
  // the application and are put back only after it is gone. The test's name keeps the folders of
  // different tests apart.
  TScratchHome mHome{::testing::UnitTest::GetInstance()->current_test_info()->name()};
  std::unique_ptr<TQuorvalisApp> mApplication;
  int mSaves = 0;
};

TEST_F(AppCommands, MenuEnablingFollowsTheDocument) {
  struct TCase {
    const char* command;
    bool withoutDocument, withDirtyDocument;
  };
  for (const TCase c : {TCase{"open", true, true}, TCase{"new ", true, true}, TCase{"newl", true, true},
                        TCase{"pref", true, true}, TCase{"olgw", true, true}, TCase{"quit", true, true},
                        TCase{"abou", true, true}, TCase{"save", false, true}, TCase{"svas", false, true},
                        TCase{"prnt", false, true}, TCase{"dsT2", false, false}, TCase{"alST", false, false},
                        TCase{"sST4", false, false}}) {
    EXPECT_EQ(Enabled(c.command), c.withoutDocument) << c.command;
  }
  OpenDirtyDocument(true);
  for (const char* command : {"save", "svas", "prnt", "open"}) EXPECT_TRUE(Enabled(command)) << command;
  EXPECT_EQ(platform::MenuCommandText(FourChar("save")), "Save Structure");
  EXPECT_EQ(platform::MenuCommandText(FourChar("svas")), "Save Structure As...");
  // Saved: nothing left to save, but Save As stays.
  EXPECT_TRUE(mApplication->HandleCommand(FourChar("save")));
  EXPECT_EQ(mSaves, 1);
  EXPECT_FALSE(Enabled("save"));
  EXPECT_TRUE(Enabled("svas"));
  EXPECT_FALSE(mApplication->UpdateCommandStatus(FourChar("zzzz")));
}

TEST_F(AppCommands, QuitAsksAboutUnsavedChangesAndStopsOnCancelOrAFailedSave) {
  struct TCase {
    const char* answer;
    bool saves;
    bool quits;
    int saveCalls;
  };
  for (const TCase c : {TCase{"not!", true, false, 0}, TCase{"save", false, false, 1},
                        TCase{"save", true, true, 1}, TCase{"dg03", false, true, 0}}) {
    SCOPED_TRACE(std::string(c.answer) + (c.saves ? " saving works" : " saving fails"));
    // Each case gets a new application, so neither a quit request nor a document left by the case
    // before can decide its result.
    TearDown();
    SetUp();
    mSaves = 0;
    OpenDirtyDocument(c.saves);
    std::vector<std::string> asked;
    TQuestionRecorder questions([&](const platform::TModalQuestion& question) {
      // The text is copied while the dialog is up, as its window need not exist after the answer.
      // Comparing the whole list with one name also proves that the question was asked just once.
      asked.push_back(question.window->GetControlText(platform::QrvsId(5)));
      return Press(c.answer)(question);
    });
    EXPECT_TRUE(mApplication->HandleCommand(FourChar("quit")));
    EXPECT_EQ(asked, std::vector<std::string>{"Si.at"});
    EXPECT_EQ(mApplication->QuitRequested(), c.quits);
    EXPECT_EQ(mSaves, c.saveCalls);
    EXPECT_NE(mApplication->Document(), nullptr);  // the document is never dropped here
  }
}

TEST_F(AppCommands, ReplacingTheDocumentAsksFirst) {
  OpenDirtyDocument(true);
  TQuestionRecorder questions(Press("not!"));
  mApplication->OpenFinderFile(mHome.Folder() / "other.at");
  EXPECT_EQ(mApplication->Document()->FileSpec(), "Si.at");
  EXPECT_TRUE(IsFileDirty());
}

TEST_F(AppCommands, StructureFileNamesByExtension) {
  struct TCase {
    const char* name;
    bool others;
    std::optional<int> kind;
  };
  // Kind 0 is an atom file and 1 a layered one. Si.atom counts as .at because only the start of
  // the extension is compared; .cif gives no kind until the flag admits other formats, and then
  // gives 0.
  for (const TCase c : {TCase{"Si.at", false, 0}, TCase{"Si.AT", false, 0}, TCase{"Si.atom", false, 0},
                        TCase{"GaAs.Lay", false, 1}, TCase{"quartz.cif", false, std::nullopt},
                        TCase{"quartz.cif", true, 0}, TCase{"water.XYZ", true, 0},
                        TCase{"Si", true, std::nullopt}, TCase{"image.tif", true, std::nullopt}}) {
    EXPECT_EQ(StructureKindOfName(c.name, c.others), c.kind) << c.name;
  }
}

TEST_F(AppCommands, LogWindowCommandOpensOneLogThatShowsReports) {
  EXPECT_TRUE(mApplication->HandleCommand(FourChar("olgw")));
  TLogWindow* log = gLogWindow;
  ASSERT_NE(log, nullptr);
  EXPECT_TRUE(mApplication->HandleCommand(FourChar("olgw")));
  EXPECT_EQ(gLogWindow, log);
  Report("Potential done\n");
  EXPECT_EQ(log->Text(), "Potential done\n");
}

TEST_F(AppCommands, PreferencesDialogRestoresDefaultsAndCancelPutsThemBack) {
  Preference* preferences = GetPreferences();
  ASSERT_NE(preferences, nullptr);
  const auto defaultRadii = platform::GetResource("tRad", 1001);
  ASSERT_TRUE(defaultRadii);
  // The tables count elements from zero, so silicon, atomic number 14, is at 13. The record and
  // the live table are both changed, because the dialog must restore both or leave both alone.
  SetElementRadius(*preferences, 13, 9.5f);  // silicon
  gCovRad[13] = 9.5f;
  std::memset(preferences->mXRayFits, 0, sizeof preferences->mXRayFits);

  // Cancel has to come first: it leaves the altered values in place, which the accepting round
  // then needs to show a change.
  for (const char* closing : {"not!", "ok  "}) {
    SCOPED_TRACE(closing);
    int round = 0;
    TQuestionRecorder questions([&](const platform::TModalQuestion&) {
      // The dialog asks again after each button. Rounds 0 and 1 press the two default buttons, and
      // from round 2 on std::min holds the index at the closing command.
      const char* commands[] = {"dg03", "dg01", closing};
      return platform::TModalAnswer{1, FourChar(commands[std::min(round++, 2)]), {}, 0};
    });
    EXPECT_TRUE(mApplication->HandleCommand(FourChar("pref")));
    const bool accepted = std::string(closing) == "ok  ";
    EXPECT_EQ(ElementRadius(*preferences, 13) != 9.5f, accepted);
    EXPECT_EQ(gCovRad[13] != 9.5f, accepted);
    EXPECT_EQ(preferences->mXRayFits[0] != 0, accepted);
  }
  // Holds because the last round accepted: the stored radii now equal the resource element by
  // element.
  EXPECT_TRUE(std::equal(defaultRadii->begin(), defaultRadii->end(), preferences->mElementRadii));
}

TEST_F(AppCommands, PreferencesSurviveAQuitAndARestart) {
  std::strcpy(gUserMicroscope[0].mName, "RESTART 200");
  gUserMicroscope[0].mCsMm = 0.5f;
  TUserMicroscope::mNumUserMicroscopes = 1;
  gCovRad[25] = 1.33f;  // iron
  mApplication->PrepareToQuit();
  TearDown();
  // These globals survive TearDown, so they are spoiled here; otherwise the checks below would
  // pass without the preferences file being read. The scratch folder lasts for the whole test, so
  // the second application finds what the first one wrote.
  TUserMicroscope::mNumUserMicroscopes = 0;
  gCovRad[25] = 0;
  SetUp();
  EXPECT_EQ(TUserMicroscope::mNumUserMicroscopes, 1);
  EXPECT_STREQ(gUserMicroscope[0].mName, "RESTART 200");
  EXPECT_FLOAT_EQ(gUserMicroscope[0].mCsMm, 0.5f);
  EXPECT_FLOAT_EQ(ElementRadius(*GetPreferences(), 25), 1.33f);
}

TEST_F(AppCommands, NewStructureFileGetsItsExtensionAndReplacesAnOldOne) {
  struct TCase {
    const char* command;
    const char* prompt;
    const char* defaultName;
    const char* created;
  };
  for (const TCase c : {TCase{"new ", "New structure name:", "untitled.at", "Cubic.at"},
                        TCase{"newl", "New Layered structure name:", "untitled.lay", "Cubic.lay"}}) {
    SCOPED_TRACE(c.command);
    const fs::path created = mHome.Folder() / c.created;
    // The temporary stream closes at the end of the statement, so the old text is on disk before
    // the command runs. The size of 0 checked below then proves that the file was replaced.
    std::ofstream(created) << "old structure";
    std::vector<platform::TModalQuestion> panels;
    TQuestionRecorder questions([&](const platform::TModalQuestion& question) {
      platform::TModalAnswer answer;
      if (question.kind == platform::QuestionKind::SavePanel) {
        panels.push_back(question);
        // Named without an extension, so the command has to add .at or .lay itself.
        answer.file = mHome.Folder() / "Cubic";
      }
      return answer;
    });
    LAYERED = 0;
    EXPECT_TRUE(mApplication->HandleCommand(FourChar(c.command)));
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(panels[0].text, c.prompt);
    EXPECT_EQ(panels[0].defaultName, c.defaultName);
    ASSERT_TRUE(fs::exists(created));
    EXPECT_EQ(fs::file_size(created), 0u);
    // Structure files cannot be made yet: no document, and the kind is as it was.
    EXPECT_EQ(mApplication->Document(), nullptr);
    EXPECT_EQ(LAYERED, 0);
  }
  // Cancel in the panel makes nothing.
  TQuestionRecorder cancel;
  // A recorder without an answer function gives a default answer, whose empty file counts as
  // Cancel.
  mApplication->HandleCommand(FourChar("new "));
  EXPECT_FALSE(fs::exists(mHome.Folder() / "untitled.at"));
}

// A new structure file that cannot be made says why, once, and the old file stays.
TEST_F(AppCommands, ANewStructureThatCannotBeMadeSaysWhy) {
  const fs::path created = mHome.Folder() / "Cubic.at";
  struct TFault {
    int error;
    const char* alert;
  };
  for (const TFault fault :
       {TFault{ENOSPC, "Could not save the file \"Cubic.at\" (the disk is full); the old file was kept"},
        TFault{EROFS, "Failed to create the file Cubic.at: read-only file system"}}) {
    SCOPED_TRACE(fault.alert);
    std::ofstream(created) << "old structure";
    TQuestionRecorder questions([&](const platform::TModalQuestion& question) {
      platform::TModalAnswer answer;
      if (question.kind == platform::QuestionKind::SavePanel) answer.file = mHome.Folder() / "Cubic";
      return answer;
    });
    platform::InjectFileErrorForTests(fault.error);
    EXPECT_TRUE(mApplication->HandleCommand(FourChar("new ")));
    // Turned off before the checks, so the injected error is confined to the command.
    platform::InjectFileErrorForTests(0);
    EXPECT_EQ(questions.AlertTexts(), std::vector<std::string>{fault.alert});
    std::ifstream in(created);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "old structure");
    // The replacement file used while saving must not be left beside the old one.
    EXPECT_FALSE(fs::exists(platform::ReplacementFileFor(created)));
  }
}

TEST_F(AppCommands, OpenTakesOnlyStructureFiles) {
  struct TCase {
    const char* name;
    const char* alert;
  };
  // None of these files exists in the fresh folder, so the alert shows how far a name got:
  // image.tif is refused by its extension, while the other two pass that check and fail only on
  // opening.
  for (const TCase c : {TCase{"image.tif", "QuorvalisX only opens structure files with extension '.at' and '.lay'"},
                        TCase{"Si.AT", "Failed to properly open the file: Si.AT"},
                        TCase{"quartz.cif", "Failed to properly open the file: quartz.cif"}}) {
    TQuestionRecorder questions([&](const platform::TModalQuestion& question) {
      platform::TModalAnswer answer;
      if (question.kind == platform::QuestionKind::OpenPanel) answer.file = mHome.Folder() / c.name;
      return answer;
    });
    EXPECT_TRUE(mApplication->HandleCommand(FourChar("open")));
    EXPECT_EQ(questions.AlertTexts(), std::vector<std::string>{c.alert});
  }
}

}  // namespace

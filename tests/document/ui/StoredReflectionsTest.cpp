// The stored-reflection dialog: reflections in and out of the zone, deleting, clearing and adding
// through the small index window, and what the document's specimen keeps after OK and Cancel.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/UserMessages.h"
#include "specimen/TSpecimen.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"
#include "document/TQuorvalisDataObject.h"
#include "multislice/TSimulation.h"
#include "multislice/ui/THKLDialog.h"
#include "tests/app/ui/AppTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using platform::FourChar;

// Answers the index window with the indices given and OK, the list with the commands in turn.
platform::ModalResponder Answers(std::vector<const char*> listCommands, std::vector<std::string> indices = {}) {
  // The count sits behind a shared pointer because the lambda's own captures are const and copies
  // of the responder must go on counting together.
  auto round = std::make_shared<std::size_t>(0);
  return [listCommands, indices, round](const platform::TModalQuestion& q) {
    platform::TModalAnswer a;
    if (q.kind != platform::QuestionKind::Dialog) return a;
    // The index window takes its answer here without advancing the round, so {"dg06", "ok  "}
    // gives the list dg06, then fills the indices, then gives the list OK.
    if (q.layout == "SetHKL") {
      for (int i = 0; i < 3 && i < static_cast<int>(indices.size()); ++i)
        q.window->SetControlText(platform::QrvsId(i + 1), indices[static_cast<std::size_t>(i)]);
      a.command = FourChar("ok  ");
      return a;
    }
    // Once the commands run out the last one repeats, so a list that keeps asking still gets an
    // answer. At least one command is needed: for an empty vector, size() - 1 wraps round.
    a.command = FourChar(listCommands[std::min(*round, listCommands.size() - 1)]);
    ++*round;
    return a;
  };
}

// The indices are cut to whole numbers, so a fractional part would not show in the comparison.
std::vector<std::string> Rows(const THKLDialog& d) {
  std::vector<std::string> rows;
  for (const TVector& r : d.Reflections())
    rows.push_back(std::to_string(int(r.x)) + " " + std::to_string(int(r.y)) + " " + std::to_string(int(r.z)));
  return rows;
}

TEST(StoredReflections, OnlyReflectionsOfTheZonePass) {
  qrvs::test_support::CapturedMessages captured;
  THKLDialog inZone(TVector(0, 0, 1, 0), {TVector(2, 0, 0, 0), TVector(1, 1, 0, 0)});
  EXPECT_EQ(inZone.VerifyInput(), 0);
  // A reflection lies in the zone when hu + kv + lw = 0: [1,1,0] gives 0 with [0,0,1], but [1,1,1]
  // gives 1.
  THKLDialog outside(TVector(0, 0, 1, 0), {TVector(2, 0, 0, 0), TVector(1, 1, 1, 0)});
  EXPECT_EQ(outside.VerifyInput(), 1);
  EXPECT_EQ(captured.messages, std::vector<std::string>{"Reflection [1,1,1] is not in the zone [0,0,1]"});
}

TEST(StoredReflections, DeleteClearAndAdd) {
  THKLDialog dialog(TVector(0, 0, 1, 0),
                    {TVector(1, 0, 0, 0), TVector(0, 1, 0, 0), TVector(1, 1, 0, 0), TVector(2, 0, 0, 0)});
  // Rows count from 0, so row 1 is 0 1 0, the one missing after dg05.
  dialog.SelectRow(1);
  EXPECT_TRUE(dialog.PlatformWindow()->IsControlEnabled(platform::QrvsId(5)));
  dialog.DoDialogCommand(FourChar("dg05"));
  EXPECT_EQ(Rows(dialog), (std::vector<std::string>{"1 0 0", "1 1 0", "2 0 0"}));
  dialog.DoDialogCommand(FourChar("clr "));
  EXPECT_TRUE(dialog.Reflections().empty());
  EXPECT_FALSE(dialog.PlatformWindow()->IsControlEnabled(platform::QrvsId(5)));
  // The responder must be in place before dg04, which asks for the new indices in a window of its
  // own.
  auto previous = platform::InstallModalResponder(Answers({"not!"}, {"3", "-1", "0"}));
  dialog.DoDialogCommand(FourChar("dg04"));
  platform::InstallModalResponder(std::move(previous));
  EXPECT_EQ(Rows(dialog), std::vector<std::string>{"3 -1 0"});
}

// The runs share one document, so each starts from what the last OK stored and their order
// matters.
TEST(StoredReflections, TheSpecimenKeepsWhatOkGives) {
  TScratchHome home("StoredReflections");
  const fs::path file = home.Folder() / "r.at";
  std::ofstream(file) << "T\n1\n4 4 4 90 90 90\n2.0\n0 0 1\n1 1\n1 1\n1 Cu 0 0 0\nLAB6 1.2 60 0.5\n300\n0 0\n100\n"
                         "YES\n2\n1 0 0\n0 1 0\n-600\n1.5\n 0 0 0 0\nx,y,z\n";
  TQuorvalisDataObject document(file, nullptr);
  ASSERT_TRUE(document.IsOpen());
  TSpecimen& s = *document.GetSpecimen();
  const TVector zone(0, 0, 1, 0);
  auto run = [&](platform::ModalResponder answers) {
    auto previous = platform::InstallModalResponder(std::move(answers));
    const bool changed = DisplayStoredAmplitudeHKL(document, zone);
    platform::InstallModalResponder(std::move(previous));
    return changed;
  };
  EXPECT_FALSE(run(Answers({"ok  "})));  // unchanged
  // Clearing empties only the dialog's list; after Cancel the specimen still holds both
  // reflections read from the file.
  EXPECT_FALSE(run(Answers({"clr ", "not!"})));  // cancelled
  EXPECT_EQ(s.mStoredH.size(), 2u);
  EXPECT_TRUE(run(Answers({"dg06", "ok  "}, {"2", "0", "0"})));  // the first row edited
  EXPECT_EQ(s.mStoredH[0], 2);
  EXPECT_EQ(s.mStoredH.size(), 2u);
  // OK on an empty list turns storing off in the specimen and in the simulation alike.
  EXPECT_TRUE(run(Answers({"clr ", "ok  "})));
  EXPECT_FALSE(s.mStoredAmplitudes);
  EXPECT_FALSE(document.GetSimulation()->mStoreAmplitudes);
  EXPECT_FALSE(run(Answers({"clr ", "ok  "})));  // already clear
}

}  // namespace

// PrismolithX in a desktop language that writes a decimal comma (the ctest entries
// DecimalCommaDesktopPrismolithX*, on an X server): a structure file opens with its numbers as
// written and is saved with the same bytes as in the C locale.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "builder/TBuilderState.h"
#include "builder/ui/TPrismolithApp.h"
#include "platform/WholeFile.h"
#include "platform/ui/ModalQuestions.h"
#include "tests/app/ui/AppTestSupport.h"
#include "tests/builder/ui/MenuChoice.h"
#include "tests/support/DecimalCommaDesktop.h"

namespace qrvs::builder {
namespace {

namespace fs = std::filesystem;
using platform::FourChar;

const fs::path kExampleSilicon = fs::path(QRVS_TEST_DATA_DIR) / ".." / ".." / "examples" / "Si110.at";

std::string SavedBytes(const fs::path& file) { return platform::ReadWholeFile(file).value_or("(no file)"); }

using qrvs::test_support::InTheCLocale;

class DecimalCommaDesktop : public ::testing::Test {
protected:
  void SetUp() override {
    QRVS_REQUIRE_DECIMAL_COMMA_DESKTOP();
    fs::copy_file(kExampleSilicon, mHome.Folder() / "Si110.at");
    mApp = std::make_unique<TPrismolithApp>();
    mApp->State().hooks.putMessage = [this](std::string_view text) { mMessages.emplace_back(text); };
  }
  // As from the command line.
  void OpenTheExample() { mApp->OpenFiles({mHome.Folder() / "Si110.at"}); }

  TScratchHome mHome{"DecimalCommaDesktop"};
  std::vector<std::string> mMessages;
  std::optional<fs::path> mSaveAs;
  TQuestionRecorder mAnswers{[this](const platform::TModalQuestion& q) {
    platform::TModalAnswer a;
    if (q.kind == platform::QuestionKind::Alert) mMessages.push_back(q.text);
    if (q.kind == platform::QuestionKind::SavePanel) a.file = mSaveAs;
    return a;
  }};
  std::unique_ptr<TPrismolithApp> mApp;
};

TEST_F(DecimalCommaDesktop, PrismolithXOpensTheExampleAsCrystalA) {
  OpenTheExample();
  EXPECT_EQ(mMessages, std::vector<std::string>{});
  const Xtal& a = mApp->State().Slot(TCrystalId::A).xtal;
  ASSERT_TRUE(a.defined);
  EXPECT_FLOAT_EQ(a.a, 5.431f);  // silicon's cubic cell edge [Å] as the file has it
  EXPECT_FLOAT_EQ(a.c, 5.431f);
}

// Crystal A (opened in the C locale, so that this checks the writing alone) saved in the session
// and in the C locale.
TEST_F(DecimalCommaDesktop, PrismolithXSavesCrystalAAsInTheCLocale) {
  InTheCLocale([this] {
    OpenTheExample();
    return true;
  });
  ASSERT_TRUE(mApp->State().Slot(TCrystalId::A).xtal.defined);
  mSaveAs = mHome.Folder() / "session.at";
  ASSERT_TRUE(test::ChooseFromMenu(FourChar("BsaA")));
  mSaveAs = mHome.Folder() / "c-locale.at";
  ASSERT_TRUE(InTheCLocale([] { return test::ChooseFromMenu(FourChar("BsaA")); }));
  EXPECT_EQ(mMessages, std::vector<std::string>{});
  const std::string written = SavedBytes(mHome.Folder() / "session.at");
  EXPECT_NE(written.find("5.431"), std::string::npos) << written.substr(0, 200);
  EXPECT_EQ(qrvs::test_support::FirstDifferingLine(written, SavedBytes(mHome.Folder() / "c-locale.at")), "");
}

}  // namespace
}  // namespace qrvs::builder

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "app/ui/TPrinter.h"
#include "app/ui/TWindow.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/Port.h"

namespace {

// Remembers the page it was asked to draw.
class TPrintedWindow : public TWindow {
public:
  TPrintedWindow() : TWindow(platform::TWindowSpec{}) {}
  void Print(const platform::Rect& page, platform::TPort& pagePort) override {
    pages.push_back(page);
    pagePort.ForeColor({65535, 0, 0});
    pagePort.PaintRect(platform::MakeRect(10, 10, 100, 60));
  }
  std::vector<platform::Rect> pages;
};

class Printing : public ::testing::Test {
protected:
  void SetUp() override { gHasPageSetup = false; }
  void TearDown() override { gHasPageSetup = false; }

  // Answers the page setup with `setupButton` and the print dialog with the PDF file.
  platform::ModalResponder Answers(int setupButton, const std::optional<std::filesystem::path>& pdf) {
    return [=](const platform::TModalQuestion& question) {
      platform::TModalAnswer answer;
      if (question.kind == platform::QuestionKind::PageSetup) answer.button = setupButton;
      if (question.kind == platform::QuestionKind::PrintDialog) answer.file = pdf;
      return answer;
    };
  }
  static std::vector<platform::QuestionKind> Kinds(const TQuestionRecorder& recorder) {
    std::vector<platform::QuestionKind> kinds;
    for (const auto& question : recorder.mQuestions) kinds.push_back(question.kind);
    return kinds;
  }
};

TEST_F(Printing, FirstPrintSetsUpThePageAndWritesThePdf) {
  TScratchHome home("printing");
  const std::filesystem::path pdf = home.Folder() / "window.pdf";
  TQuestionRecorder questions(Answers(1, pdf));
  TPrintedWindow window;
  TPrinter printer;
  ASSERT_TRUE(printer.Print(&window));
  using K = platform::QuestionKind;
  EXPECT_EQ(Kinds(questions), (std::vector<K>{K::PageSetup, K::PrintDialog}));
  ASSERT_EQ(window.pages.size(), 1u);
  // A4 (595 x 842 points) less half-inch margins.
  EXPECT_EQ(window.pages[0], platform::MakeRect(0, 0, 523, 770));
  std::ifstream in(pdf, std::ios::binary);
  std::string head(5, '\0');
  in.read(head.data(), 5);
  EXPECT_EQ(head, "%PDF-");

  // Later prints go straight to the print dialog.
  ASSERT_TRUE(TPrinter().Print(&window));
  EXPECT_EQ(Kinds(questions), (std::vector<K>{K::PageSetup, K::PrintDialog, K::PrintDialog}));
}

TEST_F(Printing, CancelledFirstSetupCancelsThatPrintOnly) {
  TScratchHome home("printing-cancel");
  const std::filesystem::path pdf = home.Folder() / "window.pdf";
  TQuestionRecorder questions(Answers(2, pdf));
  TPrintedWindow window;
  EXPECT_FALSE(TPrinter().Print(&window));
  EXPECT_TRUE(window.pages.empty());
  EXPECT_FALSE(std::filesystem::exists(pdf));
  EXPECT_TRUE(TPrinter().Print(&window));
  EXPECT_EQ(window.pages.size(), 1u);
}

TEST_F(Printing, CancelledPrintDialogPrintsNothing) {
  TQuestionRecorder questions(Answers(1, std::nullopt));
  TPrintedWindow window;
  EXPECT_FALSE(TPrinter().Print(&window));
  EXPECT_TRUE(window.pages.empty());
}

}  // namespace

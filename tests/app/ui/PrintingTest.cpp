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
#include "tests/support/TestSupport.h"

namespace {

// Remembers the page it was asked to draw.
class TPrintedWindow : public TWindow {
public:
  explicit TPrintedWindow(const std::string& title = {}) : TWindow(platform::TWindowSpec{.title = title}) {}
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
  // The page as a reader shows it at 72 dots per inch (a point a pixel): the red rectangle inside
  // the half-inch margins, (10, 10)-(100, 60) of the printable area, and nothing else. The page's
  // picture is an image that the reader smooths: its edge pixels may blend.
  const qrvs::test_support::TRenderedPage rendered = qrvs::test_support::RenderPdfPage(pdf, 72);
  ASSERT_FALSE(rendered.empty()) << "pdftoppm (poppler-utils) could not render " << pdf;
  ASSERT_EQ(rendered.width, 595);
  ASSERT_EQ(rendered.height, 842);
  int misplaced = 0;
  for (int y = 0; y < rendered.height; ++y)
    for (int x = 0; x < rendered.width; ++x) {
      const auto& p = rendered.At(x, y);
      const bool red = p[0] > 200 && p[1] < 60 && p[2]<60, white = p[0]> 200 && p[1] > 200 && p[2] > 200;
      const bool inside = x >= 47 && x < 135 && y >= 47 && y < 95;
      const bool outside = x < 45 || x >= 137 || y < 45 || y >= 97;
      misplaced += inside ? !red : outside ? !white : 0;
    }
  EXPECT_EQ(misplaced, 0);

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

// The print dialog proposes the window's title as the name of a file printed to; a "/" in it would
// name a folder that is not there, so the proposal keeps the title but not its separators, and the
// page still prints where the dialog says.
TEST_F(Printing, ProposedFileNameHoldsNoPathSeparator) {
  TScratchHome home("printing-names");
  const std::filesystem::path pdf = home.Folder() / "window.pdf";
  struct Case {
    std::string title, proposed;
  };
  const Case cases[] = {{"Interface Cross-Section:  Si/rutile", "Interface Cross-Section:  Si-rutile"},
                        {"/tmp/../x", "-tmp-..-x"},
                        {"Si110", "Si110"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    std::filesystem::remove(pdf);
    TQuestionRecorder questions(Answers(1, pdf));
    TPrintedWindow window(c.title);
    ASSERT_TRUE(TPrinter().Print(&window));
    ASSERT_FALSE(questions.mQuestions.empty());
    EXPECT_EQ(questions.mQuestions.back().kind, platform::QuestionKind::PrintDialog);
    EXPECT_EQ(questions.mQuestions.back().defaultName, c.proposed);
    EXPECT_TRUE(std::filesystem::exists(pdf));
  }
}

}  // namespace

// The built-ins that need windows, offscreen: showing, finding and closing images, graphs and
// histograms, and dialogs answered by the test.
#include "app/UserMessages.h"
#include "app/ui/TQuorvalisApp.h"
#include "graph/TGraphWindow.h"
#include "image/TImage.h"
#include "image/ui/ImageWindowServices.h"
#include "imagewindow/ImageLookups.h"
#include "imagewindow/TImageWindow.h"
#include "platform/ui/ModalQuestions.h"
#include "script/ScriptRun.h"
#include "script/ui/WindowBuiltins.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class WindowBuiltins : public ::testing::Test {
protected:
  void SetUp() override {
    mApplication = std::make_unique<TQuorvalisApp>();
    gTheApp = mApplication.get();
    InstallImageWindowServices();
    qrvs::script_ui::InstallWindowBuiltins();
    mPrevious = InstallMessageSinks({[this](std::string_view t) { mMessages += std::string(t) + "|"; }, {},
                                     [this](std::string_view t) { mLog += t; }, [] {}});
  }
  void TearDown() override {
    platform::InstallModalResponder({});
    InstallMessageSinks(mPrevious);
    gTheApp = nullptr;
    mApplication.reset();
  }
  int Run(const std::string& script) {
    mLog.clear();
    mMessages.clear();
    return qrvs::script::ExecuteScript(script);
  }
  std::unique_ptr<TQuorvalisApp> mApplication;
  TMessageSinks mPrevious;
  std::string mMessages;
  std::string mLog;
};

TEST_F(WindowBuiltins, ShownImagesAreFoundBoundAndClosed) {
  Run("image a = exprsize(8, 4, icol)\nsetname(a, \"ramp\")\nshow(a)\nsetpixel(a, 1, 0, 7)\n"
      "image f := getfrontimage()\nprint(getpixel(f, 1, 0))\n"
      "image n\nprint(getnamedimage(n, \"ramp\"))\nsetpixel(n, 2, 0, 9)\nprint(getpixel(a, 2, 0))\n"
      "print(doesimageexist(\"ramp\"))\nprint(doesimageexist(\"none\"))");
  EXPECT_EQ(mMessages, "");
  // The bound names reach the window's own image: a change through one is seen through another.
  EXPECT_EQ(mLog, "7\n1\n9\n1\n0\n");
  TImage* shown = FindImageWithWindowName("ramp");
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->mData->mWidth, 8);
  Run("image a := getnamedimage(\"ramp\")\ndeleteimage(a)\nprint(doesimageexist(\"ramp\"))");
  EXPECT_EQ(mLog, "0\n");
  EXPECT_EQ(FindImageWithWindowName("ramp"), nullptr);
}

TEST_F(WindowBuiltins, MissingImagesAndTagsAreNamed) {
  Run("getnamedimage(\"nothing here\")");
  EXPECT_NE(mMessages.find("The image 'nothing here' does not exist"), std::string::npos) << mMessages;
  Run("getnumberedimage(499)");
  EXPECT_NE(mMessages.find("The image 'A499' does not exist"), std::string::npos) << mMessages;
}

TEST_F(WindowBuiltins, GraphsAndHistogramsOpenWindows) {
  Run("image x = exprsize(16, 1, icol)\nimage y = x*x\ngraphxy(x, y, \"s\", \"m\", \"parabola\")");
  EXPECT_EQ(mMessages, "");
  EXPECT_NE(FindImageWithWindowName("parabola"), nullptr);
  Run("image a = exprsize(5, 2, icol + 5*irow)\nhistogram(a, 10)");
  EXPECT_EQ(mMessages, "");
  const TImage* counts = FindImageWithWindowName("Histogram of a");
  ASSERT_NE(counts, nullptr);
  // A constant image has no range of values: refused before any window opens.
  Run("image c = exprsize(4, 4, 2)\nhistogram(c, 10)");
  EXPECT_NE(mMessages.find("A histogram needs a range of values"), std::string::npos) << mMessages;
  EXPECT_EQ(FindImageWithWindowName("Histogram of c"), nullptr);
}

TEST_F(WindowBuiltins, DialogsTakeTheAnswersGiven) {
  int button = 1;
  platform::InstallModalResponder([&](const platform::TModalQuestion&) {
    platform::TModalAnswer answer;
    answer.button = button;
    answer.command = button == 1 ? platform::FourChar("ok  ") : platform::FourChar("not!");
    return answer;
  });
  Run("print(okcanceldialog(\"go on?\"))");
  EXPECT_EQ(mLog, "1\n");
  button = 0;
  Run("print(okcanceldialog(\"go on?\"))\nnumber v = 2.5\nprint(getnumber(\"value\", v))\nprint(v)");
  EXPECT_EQ(mLog, "0\n0\n2.5000\n");
  Run("errordialog(70000)");
  EXPECT_EQ(mMessages, "Error: 4464|");
}

}  // namespace

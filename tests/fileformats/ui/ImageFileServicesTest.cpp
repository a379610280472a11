// File ▸ Open Image offscreen: the command is the application's, the open panel's file is read
// and shown in a window of its own, and Cancel opens nothing.

#include "app/UserMessages.h"
#include "app/ui/ApplicationCommands.h"
#include "fileformats/ui/ImageFileServices.h"
#include "image/TImage.h"
#include "image/TImage3D.h"
#include "image/TImageStack.h"
#include "image/TSectionImage.h"
#include "image/TStackImage.h"
#include "image/ui/ImageWindowServices.h"
#include "imagewindow/TImageWindow.h"
#include "platform/Geometry.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace {

const std::filesystem::path kTiffFixtures = std::filesystem::path(QRVS_TEST_DATA_DIR) / "fileformats" / "tiff";

class OpenImageCommand : public ::testing::Test {
protected:
  void SetUp() override {
    mMessages = InstallMessageSinks({[this](std::string_view t) { mShown += t; }, {}, {}, {}});
    InstallImageWindowServices();
    InstallImageFileServices();
    mResponder = platform::InstallModalResponder([this](const platform::TModalQuestion& q) {
      platform::TModalAnswer answer;
      if (q.kind == platform::QuestionKind::OpenPanel) answer.file = mChosen;
      if (q.kind == platform::QuestionKind::Dialog && q.layout == "ImportMRCOption") {
        mDialogs += q.layout;
        if (q.window != nullptr) q.window->SetControlValue(platform::QrvsId(1), mLayout);
        answer.command = platform::FourChar(mLayout == 0 ? "not!" : "ok  ");
      }
      return answer;
    });
  }
  void TearDown() override {
    platform::InstallModalResponder(mResponder);
    InstallMessageSinks(mMessages);
  }
  TMessageSinks mMessages;
  platform::ModalResponder mResponder;
  std::optional<std::filesystem::path> mChosen;
  std::string mShown;
  std::string mDialogs;
  int mLayout = 1;
};

TEST_F(OpenImageCommand, OpensTheChosenFileInItsOwnWindowAndNothingOnCancel) {
  EXPECT_TRUE(IsInstalledApplicationCommand(platform::FourChar("opim")));

  mChosen = kTiffFixtures / "u8_II.tif";
  TImage* image = OpenImage();
  ASSERT_NE(image, nullptr) << mShown;
  auto* window = dynamic_cast<TImageWindow*>(image->GetWindow());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->Image(), image);
  EXPECT_GT(image->mWidth, 0);
  window->Close();

  mChosen.reset();
  EXPECT_EQ(OpenImage(), nullptr);
}

// An MRC file of several sections asks its layout: as a stack it opens in a stack window whose
// arrow keys step through the images, as a volume in a window of its sections; Cancel shows
// nothing.
TEST_F(OpenImageCommand, MRCSectionsOpenByTheLayoutDialog) {
  mChosen = std::filesystem::path(QRVS_TEST_DATA_DIR) / "image" / "mrc" / "mode2_le.mrc";
  for (int layout : {1, 2}) {
    mLayout = layout;
    TImage* image = OpenImage();
    ASSERT_NE(image, nullptr) << mShown;
    if (auto* section = dynamic_cast<TSectionImage*>(image)) {
      EXPECT_EQ(section->Volume()->mDepth, 2);
    } else {
      auto* view = dynamic_cast<TStackImage*>(image);
      ASSERT_NE(view, nullptr) << "layout " << layout;
      EXPECT_EQ(view->Stack()->ImageCount(), 2);
    }
    EXPECT_FLOAT_EQ(image->Pixels()[0], -10.0f);
    auto* window = dynamic_cast<TImageWindow*>(image->GetWindow());
    ASSERT_NE(window, nullptr);
    window->Close();
  }
  EXPECT_EQ(mDialogs, "ImportMRCOptionImportMRCOption");
  mLayout = 0;
  mShown.clear();
  EXPECT_EQ(OpenImage(), nullptr);
  EXPECT_EQ(mShown, "Opening Image Canceled or Failed for some unknown reason");
}

}  // namespace

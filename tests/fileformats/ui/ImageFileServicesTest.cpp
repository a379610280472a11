// File ▸ Open Image offscreen: the command is the application's, the open panel's file is read
// and shown in a window of its own, and Cancel opens nothing.

#include "app/UserMessages.h"
#include "app/ui/ApplicationCommands.h"
#include "fileformats/ui/ImageFileServices.h"
#include "image/TImage.h"
#include "image/ui/ImageWindowServices.h"
#include "imagewindow/TImageWindow.h"
#include "platform/Geometry.h"
#include "platform/ui/ModalQuestions.h"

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

}  // namespace

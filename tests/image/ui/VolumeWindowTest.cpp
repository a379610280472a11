// A volume shown in a real image window, offscreen: the window holds the section view, the view
// owns the volume, keys step through the sections, the "Image3D" menu of the program's resources
// offers its peak items only with peaks, and closing the window frees the volume.

#include "tests/image/ImageTestSupport.h"

#include "image/ImageDisplayHooks.h"
#include "image/TImage3D.h"
#include "image/TSectionImage.h"
#include "image/ui/ImageWindowHooks.h"
#include "imagewindow/TImageWindow.h"
#include "platform/EventRecords.h"
#include "platform/ui/ModalQuestions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class VolumeWindow : public ::testing::Test {
protected:
  void SetUp() override {
    mDisplay = InstallImageDisplayHooks({});
    InstallImageWindowHooks();
    mResponder = platform::InstallModalResponder([this](const platform::TModalQuestion& q) {
      mAsked.push_back(q);
      return platform::TModalAnswer{mAnswer, 0, mFile, 0};
    });
  }
  void TearDown() override {
    platform::InstallModalResponder(mResponder);
    InstallImageDisplayHooks(mDisplay);
  }
  TImageDisplayHooks mDisplay;
  platform::ModalResponder mResponder;
  std::vector<platform::TModalQuestion> mAsked;
  int mAnswer = 0;
  std::optional<std::filesystem::path> mFile;
};

platform::TKeyEvent ArrowKey(std::uint32_t code) {
  platform::TKeyEvent key;
  key.charCode = code;
  return key;
}

TEST_F(VolumeWindow, ShowsTheSectionStepsAndOffersPeakItemsOnlyWithPeaks) {
  auto volume = std::make_unique<TImage3D>(16, 12, 5);
  for (long z = 0; z < 5; ++z) volume->mData->Section(z)[0] = static_cast<float>(z + 1);
  volume->mName = "stack";
  TImage3D* v = volume.get();
  ASSERT_TRUE(TImage3D::Display(volume, nullptr));
  auto* window = dynamic_cast<TImageWindow*>(v->GetWindow());
  ASSERT_NE(window, nullptr);
  TSectionImage* section = v->Section();
  ASSERT_EQ(window->Image(), section);

  // Writing the shown pixels writes the volume; the arrows wrap at both ends.
  section->Pixels()[3] = 42;
  EXPECT_EQ(v->mData->mData[3], 42);
  EXPECT_TRUE(section->DoKeyDown(ArrowKey(28)));
  EXPECT_EQ(v->mCurrentSection, 4);
  EXPECT_EQ(section->Pixels()[0], 5);
  EXPECT_TRUE(section->DoKeyDown(ArrowKey(29)));
  EXPECT_EQ(v->mCurrentSection, 0);
  // The same keys typed into the window reach the view when nothing on it is selected.
  window->DoKeyDown(ArrowKey(28));
  EXPECT_EQ(v->mCurrentSection, 4);
  window->DoKeyDown(ArrowKey(29));
  EXPECT_EQ(v->mCurrentSection, 0);

  // Without peaks the peak items cannot be chosen.
  mAnswer = 3;
  section->DoMouseRightClick({5, 5}, kPointerTool);
  ASSERT_EQ(mAsked.size(), 1u);
  EXPECT_EQ(mAsked[0].kind, platform::QuestionKind::PopUpMenu);
  EXPECT_EQ(mAsked[0].layout, "Image3D");
  EXPECT_EQ(mAsked[0].buttons.size(), 8u);
  EXPECT_FALSE(v->mShowPeaks);

  auto peaks = std::make_unique<TListArray<TPeak3D>>();
  peaks->AddEntry(new TPeak3D{2, 3, 0, 1});
  v->SetPeakList(std::move(peaks));
  section->DoMouseRightClick({5, 5}, kPointerTool);
  EXPECT_FALSE(v->mShowPeaks);
  mAnswer = 8;
  section->DoMouseRightClick({5, 5}, kPointerTool);
  EXPECT_EQ(v->mPeaks, nullptr);

  // Item 1 asks for a file in the save panel and writes the volume there as MRC.
  mAsked.clear();
  mFile = std::filesystem::temp_directory_path() /
          ("qrvs_volume_window_" + std::to_string(::getpid()) + ".mrc");
  mAnswer = 1;
  section->DoMouseRightClick({5, 5}, kPointerTool);
  ASSERT_EQ(mAsked.size(), 2u);
  EXPECT_EQ(mAsked[1].kind, platform::QuestionKind::SavePanel);
  const std::unique_ptr<TImage3D> saved = TImage3D::ReadMRC(*mFile);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->mData->mData[3], 42);
  EXPECT_EQ(saved->mData->Section(4)[0], 5);
  std::filesystem::remove(*mFile);
  mFile.reset();

  // A new size reaches the same view in the same window.
  ASSERT_TRUE(v->RotateAboutZ(90));
  EXPECT_EQ(window->Image(), section);
  EXPECT_EQ(section->mWidth, 12);
  EXPECT_EQ(section->Pixels(), v->mData->mData);
  window->Close();  // frees the view and the volume with it
}

}  // namespace

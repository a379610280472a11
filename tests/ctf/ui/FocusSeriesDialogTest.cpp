// The focus-series dialog on a folder of numbered TIFF files: the first file gives the base name
// and numbering, the check finds missing files, the image steps load the series' files.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/UserMessages.h"
#include "ctf/FocusSeries.h"
#include "ctf/FocusSettings.h"
#include "ctf/ui/TFocusImageSeriesDialog.h"
#include "fileformats/TiffReader.h"
#include "fileformats/TiffWriter.h"
#include "image/TImage.h"
#include "platform/ui/ModalQuestions.h"
#include "tests/support/TestSupport.h"

namespace {

// Writes a small numbered TIFF series to a temporary folder and drives the focus-series dialog
// over it through its item numbers, as a user would. The fixture swaps in a canned modal responder
// and captures messages, so refusals can be read back as text. The dialog fills in the caller's
// record, which is why the tests inspect the record after calling the dialog. Choosing the first
// file must come before the check and the image steps, since it supplies the name and the starting
// number.
class FocusSeriesDialog : public ::testing::Test {
protected:
  void SetUp() override {
    ResetFocusSettings();
    mFolder = std::filesystem::temp_directory_path() / "qrvs_focus_series_dialog";
    std::filesystem::remove_all(mFolder);
    std::filesystem::create_directories(mFolder);
    std::unique_ptr<TImage> image(ImportTiffFile(std::string(QRVS_TEST_DATA_DIR) + "/ctf/amorphous_1200.tif"));
    ASSERT_TRUE(image);
    // The numbers go up by 2, so a step of 2 finds all three files, while a step of 1 runs into a
    // gap at 008.
    for (const char* name : {"focus_007.tif", "focus_009.tif", "focus_011.tif"})
      ASSERT_TRUE(WriteTiffFile(mFolder / name, TiffImageType::kFloat32, image->mWidth, image->mHeight,
                                image->mData->mData));
    // The responder that was installed before is kept here so that TearDown can put it back for
    // later tests.
    mResponder = platform::InstallModalResponder(
        [](const platform::TModalQuestion&) { return platform::TModalAnswer{1, platform::FourChar("not!"), {}, 0}; });
  }
  void TearDown() override {
    platform::InstallModalResponder(mResponder);
    std::filesystem::remove_all(mFolder);
    ResetFocusSettings();
  }
  qrvs::test_support::CapturedMessages mCaptured;
  std::filesystem::path mFolder;
  // Bound to a member of mCaptured, so mCaptured has to stay declared above it.
  std::vector<std::string>& mShown = mCaptured.messages;
  platform::ModalResponder mResponder;
};

TEST_F(FocusSeriesDialog, FirstFileNumberingAndCheck) {
  TFocusImageSeriesRecord record = DefaultFocusImageSeriesRecord();
  TFocusImageSeriesDialog dialog(record);
  ASSERT_TRUE(dialog.ChooseFirstFile(mFolder / "focus_007.tif"));
  EXPECT_EQ(dialog.GetDialogItemText(4).value_or(""), "focus_");
  EXPECT_EQ(dialog.GetDialogItemText(3).value_or(""), "focus_007.tif");
  EXPECT_EQ(record.fileType, 1);
  dialog.SetDialogItemText(5, "3");
  dialog.SetDialogItemText(6, "2");
  // Three files in steps of 2 end at 7 + 2 × 2 = 11, which exists, so the check returns 0.
  EXPECT_EQ(dialog.VerifyInput(), 0);
  EXPECT_EQ(record.firstNumber, 7);
  EXPECT_EQ(record.numberFormat, 2);
  EXPECT_EQ(record.suffix, ".tif");
  dialog.SetDialogItemText(5, "4");
  // A fourth file would be 7 + 3 × 2 = 13. The result 5 is the item holding the number of images.
  EXPECT_EQ(dialog.VerifyInput(), 5);
  ASSERT_EQ(mShown.size(), 1u);
  EXPECT_EQ(mShown[0], "The last file focus_013.tif does not exist! Error in the number (4) of images?");
  dialog.SetDialogItemText(5, "3");
  dialog.SetDialogItemText(6, "1");
  // With step 1 the last file, 7 + 2 = 9, exists, so only the look at the next file, 008, can
  // catch the wrong step.
  EXPECT_EQ(dialog.VerifyInput(), 4);
  EXPECT_EQ(mShown.back(), "The next file focus_008.tif does not exist! Error in the base name?");
  // The next-image step loads the file of the next number.
  dialog.SetDialogItemText(6, "2");
  ASSERT_TRUE(dialog.HandleCommand(platform::FourChar("dg71")));
  EXPECT_EQ(dialog.ImageIndex(), 1);
  EXPECT_EQ(dialog.GetDialogItemText(3).value_or(""), "focus_009.tif");
  ASSERT_NE(dialog.SeriesImage(), nullptr);
}

TEST_F(FocusSeriesDialog, NameWithoutNumberIsRefused) {
  std::unique_ptr<TImage> image(ImportTiffFile(mFolder / "focus_007.tif"));
  ASSERT_TRUE(image);
  // A readable image under a name without digits, so that the name alone is the cause of the
  // refusal.
  ASSERT_TRUE(WriteTiffFile(mFolder / "plain.tif", TiffImageType::kFloat32, image->mWidth, image->mHeight,
                            image->mData->mData));
  TFocusImageSeriesRecord record = DefaultFocusImageSeriesRecord();
  TFocusImageSeriesDialog dialog(record);
  EXPECT_FALSE(dialog.ChooseFirstFile(mFolder / "plain.tif"));
  ASSERT_EQ(mShown.size(), 1u);
  EXPECT_EQ(mShown[0], "File name does not contain a sequence number");
  EXPECT_FALSE(record.fileChosen);
}

}  // namespace

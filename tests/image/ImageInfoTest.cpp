// The info records of images: their texts and what showing them does.

#include "ImageTestSupport.h"

#include "image/TDiffractoGramInfo.h"
#include "image/TExitWaveInfo.h"
#include "image/TImageInfo.h"
#include "image/TPotentialInfo.h"

using namespace image_test;

TEST(ImageInfo, Texts) {
  // The constructor takes the thickness before the defocus, but the text prints them the other way
  // round.
  EXPECT_EQ(TImageInfo(3, 250, -440).mInfoText, "Image # 3 F = -440A T = 250A");
  // The thickness is shown without decimals, so 12.4 reads as 12.
  EXPECT_EQ(TExitWaveInfo(1, 12.4f).mInfoText, "ExitWave # 1 T = 12A");
  EXPECT_EQ(TPotentialInfo(7, 30).mInfoText, "Projected Potential");
  // This record carries its text in mText, not in mInfoText as the others do.
  const TDiffractoGramInfo pattern(100);
  EXPECT_EQ(pattern.mText, "Diffraction Pattern T = 100A");
  EXPECT_EQ(pattern.mInfoText, "");
  EXPECT_EQ(TImageInfo(3, 250, -440).mInfoKind, 6);
  EXPECT_EQ(TExitWaveInfo(1, 12.4f).mInfoKind, 5);
  EXPECT_EQ(TPotentialInfo(7, 30).mInfoKind, 4);
  EXPECT_EQ(pattern.mInfoKind, 3);
}

TEST(ImageInfo, ShowWritesTheStatusLineAndRedrawsTheDisplaySettings) {
  MessageCapture capture;
  std::vector<TImage*> redrawn;
  // The hook holds a reference to the local vector, so the previous hooks must be put back before
  // the test ends. The EXPECT checks do not return early, so a failed one still reaches that call.
  const TImageHooks previous =
      InstallImageHooks({{}, [&](TImage* image, bool) { redrawn.push_back(image); }, {}, {}, {}, {}});
  TImage wave(4, 4);
  wave.SetInfo(std::make_unique<TExitWaveInfo>(2, 80));
  wave.ShowInfo();
  TImage pattern(4, 4);
  pattern.SetInfo(std::make_unique<TDiffractoGramInfo>(100));
  pattern.ShowInfo();
  EXPECT_EQ(capture.Status(),
            (std::vector<std::string>{"ExitWave # 2 T = 80A", "Diffraction Pattern T = 100A"}));
  // Only the image records reach the image-control window.
  EXPECT_EQ(redrawn, (std::vector<TImage*>{&wave}));
  InstallImageHooks(previous);
}

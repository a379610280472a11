// The image object: sheared extents, constructors, copy and assignment rules, naming, the window
// link and destruction.

#include "ImageTestSupport.h"

#include "image/TDiffractoGramInfo.h"
#include "image/TExitWaveInfo.h"
#include "image/TImageInfo.h"
#include "app/TObjectWindow.h"

#include <array>
#include <cmath>

using namespace image_test;

namespace {

// Records what an image asks of the window it lies in.
class RecordingWindow : public TObjectWindow {
public:
  platform::Rect PortBounds() const override { return platform::MakeRect(0, 0, 640, 480); }
  void ObjectRenamed(TObject&, std::string_view name) override { mTitles.emplace_back(name); }
  void DetachAndClose(TObject& object) override { mClosedFor = &object; }
  void ObjectDestroyed(TObject& object) override { mDestroyed = &object; }

  // Titles are appended in call order, so a test can check how many renames were reported as well
  // as their sequence.
  std::vector<std::string> mTitles;
  TObject* mClosedFor = nullptr;
  // Set while the image is being destroyed, so later the address may be compared but not followed.
  TObject* mDestroyed = nullptr;
};

}  // namespace

TEST(ImageObject, ShearedExtentFollowsTheCellAngle) {
  struct Case {
    float gamma;
    int right, bottom;
  };
  // 256 + 256 cos 60° = 384 and 256 sin 60° = 221.7; 120° mirrors 60°; within 0.01° of 90 the
  // cell counts as rectangular.
  const std::array<Case, 4> cases{{{60, 384, 222}, {90, 256, 256}, {90.005f, 256, 256},
                                   {120, 384, 222}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gamma);
    // At 120° the cosine is −0.5: the width must use its size without the sign, or 256 − 128 = 128
    // would come out instead of 384. The height 221.7 must round to 222, not be cut to 221.
    const TImage image(256, 256, nullptr, c.gamma);
    EXPECT_EQ(image.mObjectRect, platform::MakeRect(0, 0, c.right, c.bottom));
    EXPECT_EQ(image.GetObjectType(), platform::FourChar("imag"));
  }
}

TEST(ImageObject, MainConstructorDefaults) {
  const TImage image(8, 4);
  EXPECT_EQ(image.PhysicalWidth(), 8);
  EXPECT_EQ(image.PhysicalHeight(), 4);
  // The default scale is one unit per pixel, which is why the physical size above equals the 8 by
  // 4 pixel count.
  EXPECT_EQ(image.mXUnit, "Pixels");
  EXPECT_TRUE(image.mModified);
  EXPECT_TRUE(image.mIsRealSpace);
  EXPECT_EQ(image.mWindowTag, -1);
  EXPECT_EQ(image.mDisplayType, ImageDisplayMode::kImageDisplay);
  ASSERT_NE(image.mInfo, nullptr);
  EXPECT_EQ(image.mInfo->mInfoKind, TObjectInfo::kImageInfo);
  EXPECT_EQ(image.mInfo->mInfoText, "Image");
  // The info record points back at its image. Whatever copies or replaces a record has to set this
  // link to the new holder, or it would refer to another image.
  EXPECT_EQ(image.mInfo->mObject, &image);
  // Without data nothing is surveyed.
  EXPECT_EQ(image.mMinimum, 0);
  EXPECT_EQ(image.mMaximum, 0);
  EXPECT_EQ(image.mMean, 0);
  for (float v : Floats(image)) EXPECT_EQ(v, 0);
}

TEST(ImageObject, MainConstructorWithDataComputesStatistics) {
  const TImage image = RealImage(2, 2, {1, 2, 3, 4});
  EXPECT_EQ(image.mMinimum, 1);
  EXPECT_EQ(image.mMaximum, 4);
  EXPECT_DOUBLE_EQ(image.mMean, 2.5);
}

TEST(ImageObject, DisplayTypeOfSingleRows) {
  // A height of 1 selects a graph, and the data type selects which graph. Two rows are already
  // shown as a picture.
  EXPECT_EQ(TImage(16, 1).mDisplayType, ImageDisplayMode::kLineGraphDisplay);
  EXPECT_EQ(TImage(16, 1, nullptr, 90, ImageDataType::kComplex32).mDisplayType,
            ImageDisplayMode::kComplexGraphDisplay);
  EXPECT_EQ(TImage(16, 2).mDisplayType, ImageDisplayMode::kImageDisplay);
}

TEST(ImageObject, RectangleCopyClampsTheCallersRectangle) {
  const TImage source = ImageOf(16, 16, [](long x, long y) { return float(x + 100 * y); });
  // The order is top, left, bottom, right. The constructor writes the clamped edges back through
  // the pointer, so a caller's rectangle can differ after the call.
  numeric::Rect r{-5, -5, 30, 30};
  const TImage copy(&source, &r);
  EXPECT_EQ(copy.mWidth, 16);
  EXPECT_EQ(copy.mHeight, 16);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.bottom, 16);
  EXPECT_EQ(r.right, 16);
  EXPECT_EQ(Floats(copy), Floats(source));

  // Wholly outside: an empty image rather than an inverted rectangle.
  numeric::Rect outside{20, 20, 30, 30};
  // Clamping only the far edges to 16 would leave 16 − 20 = −4 rows and columns, so the near edges
  // must be held as well to reach a size of 0.
  const TImage empty(&source, &outside);
  EXPECT_EQ(empty.mWidth, 0);
  EXPECT_EQ(empty.mHeight, 0);
}

TEST(ImageObject, RectangleCopyTakesThePixelsAndScalesThePhysicalSize) {
  TImage source = ImageOf(8, 6, [](long x, long y) { return float(x + 10 * y); });
  source.mGamma = 75;
  source.mXOffset = 3;
  source.SetExtent(16, 3);      // 2 by 0.5 per pixel
  numeric::Rect r{2, 1, 5, 4};  // rows 2..4, columns 1..3
  // The cut-out keeps the size per pixel, not the total size: 3 columns of 2 give a width of 6 and
  // 3 rows of 0.5 give a height of 1.5.
  const TImage copy(&source, &r);
  ASSERT_EQ(copy.mWidth, 3);
  ASSERT_EQ(copy.mHeight, 3);
  for (long y = 0; y < 3; ++y)
    for (long x = 0; x < 3; ++x) EXPECT_EQ(At(copy, x, y), float((x + 1) + 10 * (y + 2)));
  // Cutting out a rectangle resets the cell angle from 75 to 90 and the offset from 3 to 0, so the
  // extent checked below is the plain 3 by 3 without shear.
  EXPECT_EQ(copy.mGamma, 90);
  EXPECT_EQ(copy.mXOffset, 0);
  EXPECT_FLOAT_EQ(copy.PhysicalWidth(), 6);
  EXPECT_FLOAT_EQ(copy.PhysicalHeight(), 1.5f);
  EXPECT_EQ(copy.mObjectRect, platform::MakeRect(0, 0, 3, 3));

  // A null rectangle means the whole image, and then the angle and the offset are carried over.
  const TImage whole(&source, nullptr);
  EXPECT_EQ(whole.mGamma, 75);
  EXPECT_EQ(whole.mXOffset, 3);
}

TEST(ImageObject, CopiesStartWithoutNameFileOrWindow) {
  RecordingWindow window;
  TImage source(4, 4);
  source.SetFilePath("/data/images/scan.tif");
  // These fields are moved away from the values a fresh image has, so that a copy which took them
  // over would be noticed.
  source.mHasFile = true;
  source.mModified = false;
  source.mWindowTag = 3;
  source.mSizeChanged = true;
  source.SetWindow(&window);
  // The pointer form and the reference form go through the same checks.
  for (const TImage& copy : {TImage(&source, nullptr), TImage(source)}) {
    EXPECT_TRUE(copy.mName.empty());
    EXPECT_TRUE(copy.mFilePath.empty());
    EXPECT_FALSE(copy.mHasFile);
    EXPECT_TRUE(copy.mModified);
    EXPECT_EQ(copy.mWindowTag, -1);
    EXPECT_FALSE(copy.mSizeChanged);
    EXPECT_EQ(copy.GetWindow(), nullptr);
  }
  // The window is declared first and so outlives the image; the link is cut before either goes out
  // of scope.
  source.SetWindow(nullptr);
}

TEST(ImageObject, RectangleCopyOfATransform) {
  // A 4 × 4 transform in Fourier order whose element at signed frequency (h, k) holds 10h + k.
  TImage transform(4, 4);
  // An axis of 4 holds the signed frequencies −2 to 1, with the negative ones stored after the
  // positive ones: −1 lies at index 3.
  for (long k = -2; k < 2; ++k)
    for (long h = -2; h < 2; ++h) *transform.mData->GetRealHK(h, k) = float(10 * h + k);
  // Two separate marks make this a transform, one on the array and one on the image. They have to
  // agree, so both are set.
  transform.mData->mStorageMode = kReciprocalSpaceStorage;
  transform.mIsRealSpace = false;

  // The centred 2 × 2 rectangle: frequencies h, k = −1 and 0.
  numeric::Rect r{1, 1, 3, 3};
  // Rectangles count in displayed order, where frequency 0 lies at index 2 of 4; rows and columns
  // 1 and 2 are therefore −1 and 0. The pointer form leaves them in that order and calls the
  // result real space.
  const TImage natural(&transform, &r);
  EXPECT_TRUE(natural.mIsRealSpace);
  EXPECT_EQ(natural.mData->mStorageMode, kRealSpaceStorage);
  // Row k = −1 comes first: −10 − 1 = −11, then 0 − 1 = −1. Row k = 0 follows with −10 and 0.
  EXPECT_EQ(Floats(natural), (std::vector<float>{-11, -1, -10, 0}));

  numeric::Rect r2{1, 1, 3, 3};
  // The reference form takes the same four frequencies but stays a transform, so its elements must
  // go back into Fourier order.
  const TImage kept(transform, &r2);
  EXPECT_FALSE(kept.mIsRealSpace);
  EXPECT_EQ(kept.mData->mStorageMode, kReciprocalSpaceStorage);
  // Each frequency at its own place: (0, 0) first, −1 wrapped to the end.
  EXPECT_EQ(*kept.mData->GetRealHK(0, 0), 0);
  EXPECT_EQ(*kept.mData->GetRealHK(-1, 0), -10);
  EXPECT_EQ(*kept.mData->GetRealHK(0, -1), -1);
  EXPECT_EQ(*kept.mData->GetRealHK(-1, -1), -11);

  // Off the origin the frequencies wrap inside the new array instead of running past it.
  numeric::Rect corner{0, 0, 2, 2};
  // This corner covers the frequencies −2 and −1, while an array of 2 has places for −1 and 0
  // only. Using −2 directly as an offset would leave the array.
  const TImage offOrigin(transform, &corner);
  EXPECT_EQ(offOrigin.mWidth, 2);
}

TEST(ImageObject, CopiesRecreateTheInfoRecordByKind) {
  TImage wave(4, 4);
  wave.SetInfo(std::make_unique<TExitWaveInfo>(2, 50.0f));
  const TImage waveCopy(&wave, nullptr);
  // The type is checked and not just the text: the copy must hold a record of the same class,
  // linked to itself and not to the source.
  ASSERT_NE(dynamic_cast<TExitWaveInfo*>(waveCopy.mInfo.get()), nullptr);
  EXPECT_EQ(waveCopy.mInfo->mInfoText, "ExitWave # 2 T = 50A");
  EXPECT_EQ(waveCopy.mInfo->mObject, &waveCopy);

  TImage simulated(4, 4);
  // The arguments come in the order 3, 250, −440, but the text names F before T, so the last two
  // appear swapped.
  simulated.SetInfo(std::make_unique<TImageInfo>(3, 250.0f, -440.0f));
  EXPECT_EQ(TImage(&simulated, nullptr).mInfo->mInfoText, "Image # 3 F = -440A T = 250A");

  // A diffraction pattern's text lies in its own field: copies carry "Image" (pointer form) or
  // the empty inherited text (reference form), both as plain image records.
  TImage pattern(4, 4);
  pattern.SetInfo(std::make_unique<TDiffractoGramInfo>(100.0f));
  const TImage byPointer(&pattern, nullptr);
  const TImage byReference(pattern);
  EXPECT_EQ(byPointer.mInfo->mInfoKind, TObjectInfo::kImageInfo);
  EXPECT_EQ(byPointer.mInfo->mInfoText, "Image");
  EXPECT_EQ(byReference.mInfo->mInfoKind, TObjectInfo::kImageInfo);
  EXPECT_EQ(byReference.mInfo->mInfoText, "");
  // A rectangle copy always starts with a plain "Image".
  numeric::Rect r{0, 0, 2, 2};
  // The source still carries its exit wave record here, so the plain text shows that a rectangle
  // drops the kind too.
  EXPECT_EQ(TImage(&wave, &r).mInfo->mInfoText, "Image");
}

TEST(ImageObject, ReferenceCopyWithoutRectangleOpensAsImage) {
  const TImage row(8, 1);
  // The pointer form chooses the display again from the single row; the reference form gives an
  // image display for the same data.
  EXPECT_EQ(TImage(&row, nullptr).mDisplayType, ImageDisplayMode::kLineGraphDisplay);
  EXPECT_EQ(TImage(row).mDisplayType, ImageDisplayMode::kImageDisplay);
}

TEST(ImageObject, ComplexConstructorCombinesTwoImages) {
  TImage re = RealImage(2, 1, {1, 2});
  re.mXScale = 0.5f;
  re.mCalibrationUnit = CalibrationUnit::kNanometre;
  // The unit text is held apart from the unit itself and is brought up to date by this call; the
  // combined image is expected to show it as "nm".
  re.UpdateCalibrationUnitString();
  const TImage im = RealImage(2, 1, {3, 4});
  const TImage z(re, im);
  EXPECT_TRUE(z.mIsComplex);
  // Real and imaginary parts alternate in memory: (1, 3) and then (2, 4).
  EXPECT_EQ(Floats(z), (std::vector<float>{1, 3, 2, 4}));
  EXPECT_EQ(z.mXScale, 0.5f);
  EXPECT_EQ(z.mXUnit, "nm");
  // Combining two images surveys nothing, so the mean holds the marker for a missing value and
  // must not be read as a number.
  EXPECT_EQ(z.mMean, TArray::kNotComputed);
  EXPECT_EQ(z.mDisplayType, ImageDisplayMode::kImageDisplay);

  // An imaginary part too small for the real part: reported, and the image has no pixels.
  MessageCapture capture;
  const TImage broken(re, RealImage(1, 1, {3}));
  EXPECT_EQ(capture.Messages().size(), 1u);
  // Width times height must equal the element count even after a failure, or a loop over the
  // pixels would run past the data.
  EXPECT_EQ(broken.mWidth * broken.mHeight, broken.mData->mCount);
}

TEST(ImageObject, ArrayConstructors) {
  const TArray array(4, 3, kComplexArray);
  const TImage a(&array, 60.0f);
  EXPECT_TRUE(a.mIsComplex);
  EXPECT_EQ(a.mGamma, 60.0f);
  EXPECT_EQ(a.mObjectRect, a.ShearedExtent());

  numeric::Rect r{1, 1, 9, 9};
  // The array is 4 wide and 3 high. From row 1 and column 1 the clamped rectangle leaves columns 1
  // to 3 and rows 1 to 2.
  const TImage b(array, &r);
  EXPECT_EQ(b.mWidth, 3);
  EXPECT_EQ(b.mHeight, 2);
  EXPECT_EQ(r.right, 4);

  RecordingWindow window;
  TArray values(2, 1, kRealArray);
  values.mData[0] = 1;
  values.mData[1] = 3;
  {
    // The inner block ends the image's life while the window still exists, so the notice sent on
    // destruction can be seen after it.
    const TImage onWindow(&window, &values, 90.0f);
    EXPECT_EQ(onWindow.GetWindow(), &window);
    EXPECT_DOUBLE_EQ(onWindow.mMean, 2.0);
  }
  EXPECT_NE(window.mDestroyed, nullptr);
}

TEST(ImageObject, AssignmentTakesShapeAndValuesButKeepsIdentity) {
  // Both images hold 32 elements, 4 × 8 and 8 × 4. A comparison of counts alone would miss the
  // change of shape.
  TImage target = ImageOf(4, 8, [](long x, long y) { return float(x * y); });
  target.SetName("kept");
  TImage source = ImageOf(8, 4, [](long x, long y) { return float(x + 10 * y); });
  source.mXScale = 0.25f;
  source.mIsRealSpace = false;
  source.SetInfo(std::make_unique<TExitWaveInfo>(1, 12.4f));
  target = source;
  // The same element count in another shape: the array follows the image's new shape.
  EXPECT_EQ(target.mWidth, 8);
  EXPECT_EQ(target.mData->mWidth, 8);
  EXPECT_EQ(Floats(target), Floats(source));
  EXPECT_EQ(target.mName, "kept");
  EXPECT_EQ(target.mXScale, 0.25f);
  EXPECT_FALSE(target.mIsRealSpace);
  // The record is taken over with its kind, and 12.4 is written without decimals. Its link must
  // name the target, as the next check shows.
  EXPECT_EQ(target.mInfo->mInfoText, "ExitWave # 1 T = 12A");
  EXPECT_EQ(target.mInfo->mObject, &target);

  // Another element count as well.
  TImage small(2, 2);
  small = source;
  EXPECT_EQ(small.mData->mCount, 32);
}

TEST(ImageObject, NamesAndPathsAreKeptWhole) {
  RecordingWindow window;
  TImage image(4, 4);
  image.SetWindow(&window);
  // Setting a path also sets the name: the last path component without its ending.
  image.SetFilePath("/data/images/scan.tif");
  EXPECT_EQ(image.mName, "scan");
  EXPECT_EQ(image.mFilePath, "/data/images/scan.tif");
  const std::string longName(600, 'n');
  image.SetName(longName);
  EXPECT_EQ(image.mName, longName);
  // Both ways of changing the name are reported, the path first. Linking the window adds no title
  // of its own.
  EXPECT_EQ(window.mTitles, (std::vector<std::string>{"scan", longName}));
  // A dot in a folder name does not cut the name.
  image.SetFilePath("/data/run.2/scan");
  EXPECT_EQ(image.mName, "scan");
  image.SetWindow(nullptr);
}

TEST(ImageObject, InfoText) {
  TImage image(512, 256);
  image.SetName("A");
  EXPECT_EQ(image.GetObjectInfoText(), "Image: \nA\nWidth=512\nHeight=256");
}

TEST(ImageObject, CloseWindowDetachesTheImage) {
  RecordingWindow window;
  TImage image(4, 4);
  image.CloseWindow();  // no window: nothing happens
  image.SetWindow(&window);
  image.CloseWindow();
  EXPECT_EQ(window.mClosedFor, &image);
  // The recording window only notes the call and leaves the image alone, so it is the image that
  // clears its link.
  EXPECT_EQ(image.GetWindow(), nullptr);
}

TEST(ImageObject, DestructionClearsGlobalsAndNotifiesOnce) {
  int removed = 0;
  TImage* last = nullptr;
  // The first hook runs when an image is removed. It refers to local variables, so the previous
  // hooks must be put back before this test returns.
  const TImageHooks previous =
      InstallImageHooks({[&](TImage* i) { ++removed; last = i; }, {}, {}, {}, {}, {}});
  auto* image = new TImage(4, 4);
  auto* other = new TImage(4, 4);
  gExperimentalImage = image;
  gStandardDeviationImage = other;
  delete image;
  EXPECT_EQ(gExperimentalImage, nullptr);
  // Only a global that points at the deleted image is cleared; one that names another image keeps
  // its value.
  EXPECT_EQ(gStandardDeviationImage, other);
  EXPECT_EQ(removed, 1);
  EXPECT_EQ(last, image);
  delete other;
  EXPECT_EQ(gStandardDeviationImage, nullptr);
  EXPECT_EQ(removed, 2);
  InstallImageHooks(previous);
}

TEST(ImageObject, EditRunsTheInstalledEditor) {
  TImage* edited = nullptr;
  const TImageHooks previous = InstallImageHooks({{}, {}, [&](TImage* i) { edited = i; }, {}, {}, {}});
  TImage image(4, 4);
  EXPECT_TRUE(image.IsEditable());
  image.Edit();
  EXPECT_EQ(edited, &image);
  // The image is destroyed after this line, when the previous hooks are already back in place.
  InstallImageHooks(previous);
}

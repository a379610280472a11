// Calibration units, the calibration of transforms, and the OK steps of the calibration and
// image properties dialogs.

#include "ImageTestSupport.h"

#include "image/ImageProperties.h"

#include <array>
#include <cmath>

using namespace image_test;

// Pixel, length and reciprocal units share one text for both axes. A spectrum is the exception,
// with energy along x and counts along y.
TEST(ImageCalibration, UnitTexts) {
  struct Case {
    CalibrationUnit unit;
    const char* x;
    const char* y;
  };
  const std::array<Case, 7> cases{{{CalibrationUnit::kPixels, "Pixels", "Pixels"},
                                   {CalibrationUnit::kAngstrom, "Å", "Å"},
                                   {CalibrationUnit::kNanometre, "nm", "nm"},
                                   {CalibrationUnit::kReciprocalPixels, "1/Pixels", "1/Pixels"},
                                   {CalibrationUnit::kReciprocalAngstrom, "1/Å", "1/Å"},
                                   {CalibrationUnit::kReciprocalNanometre, "1/nm", "1/nm"},
                                   {CalibrationUnit::kSpectrum, "eV", "Counts"}}};
  TImage image(2, 2);
  for (const Case& c : cases) {
    image.mCalibrationUnit = c.unit;
    image.UpdateCalibrationUnitString();
    EXPECT_EQ(image.mXUnit, c.x);
    EXPECT_EQ(image.mYUnit, c.y);
  }
  // A raw number takes the place of a named unit here, and the text expected for it is the one of
  // a spectrum.
  image.mCalibrationUnit = static_cast<CalibrationUnit>(9);
  image.UpdateCalibrationUnitString();
  EXPECT_EQ(image.mXUnit, "eV");
}

// The same function serves both directions, since taking 1 / (size · scale) twice gives back the
// first scale. The unit has to switch along with it, from a real unit to its reciprocal partner
// and back.
TEST(ImageCalibration, TransformRoundTripsBetweenRealAndReciprocalUnits) {
  struct Case {
    CalibrationUnit real, reciprocal;
  };
  const std::array<Case, 3> cases{{{CalibrationUnit::kPixels, CalibrationUnit::kReciprocalPixels},
                                   {CalibrationUnit::kAngstrom, CalibrationUnit::kReciprocalAngstrom},
                                   {CalibrationUnit::kNanometre,
                                    CalibrationUnit::kReciprocalNanometre}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.real));
    TImage image(512, 256);
    image.mCalibrationUnit = c.real;
    // The scales differ so that mixed-up axes show in the physical sizes. Both extents are 10.24,
    // which makes the new samplings equal, but the transform then spans 1/0.02 = 50 by 1/0.04 =
    // 25.
    image.mXScale = 0.02f;
    image.mYScale = 0.04f;
    image.UpdateTransformedCalibration();
    EXPECT_EQ(image.mCalibrationUnit, c.reciprocal);
    // Sampling of the transform = 1 / extent of the image: 1/(512·0.02) and 1/(256·0.04).
    EXPECT_NEAR(image.mXScale, 0.09765625, 1e-7);
    EXPECT_NEAR(image.mYScale, 0.09765625, 1e-7);
    EXPECT_NEAR(image.PhysicalWidth(), 50, 1e-4);
    EXPECT_NEAR(image.PhysicalHeight(), 25, 1e-4);
    // The second call starts from the sampling of the transform: 1/(512 · 0.09765625) = 1/50 =
    // 0.02 in x, and likewise 1/25 = 0.04 in y.
    image.UpdateTransformedCalibration();
    EXPECT_EQ(image.mCalibrationUnit, c.real);
    EXPECT_NEAR(image.mXScale, 0.02, 1e-8);
    EXPECT_NEAR(image.mYScale, 0.04, 1e-8);
  }
}

TEST(ImageCalibration, SpectrumKeepsItsCalibration) {
  TImage image(100, 1);
  image.mCalibrationUnit = CalibrationUnit::kSpectrum;
  image.mXScale = 0.5f;
  // A spectrum has no reciprocal unit to switch to, so unit and scale both stay, and the width
  // remains 100 · 0.5 = 50.
  image.UpdateTransformedCalibration();
  EXPECT_EQ(image.mCalibrationUnit, CalibrationUnit::kSpectrum);
  EXPECT_EQ(image.mXScale, 0.5f);
  EXPECT_EQ(image.PhysicalWidth(), 50);
}

TEST(ImageCalibration, CalibrationFromAMeasuredLength) {
  CalibrationRecord record{200, 1, 200, CalibrationUnit::kPixels};
  // The scale is the true length over the measured one, 5/200 = 0.025. Length and unit are updated
  // with it, so the record stays consistent.
  ASSERT_TRUE(CompleteCalibration(record, 5, CalibrationUnit::kNanometre));
  EXPECT_FLOAT_EQ(record.scale, 0.025f);
  EXPECT_EQ(record.length, 5);
  EXPECT_EQ(record.unit, CalibrationUnit::kNanometre);

  CalibrationRecord zero{0, 1, 0, CalibrationUnit::kPixels};
  // A measured length of 0 would mean dividing by zero. The call returns false and keeps the old
  // scale, so the caller must check the result before using the record.
  EXPECT_FALSE(CompleteCalibration(zero, 5, CalibrationUnit::kNanometre));
  EXPECT_EQ(zero.scale, 1);
}

TEST(ImageCalibration, PropertiesShowTheStatistics) {
  TImage image = RealImage(2, 2, {1, 2, 3, 4});
  // Zeroed so that the values read afterwards must come from a new computation. Reading the
  // properties therefore changes the image: the statistics are also stored in it, as the last two
  // checks show.
  image.mMean = image.mStandardDeviation = 0;
  const ImagePropertiesRecord properties = GetImageProperties(image);
  EXPECT_EQ(properties.minimum, 1);
  EXPECT_EQ(properties.maximum, 4);
  EXPECT_DOUBLE_EQ(properties.mean, 2.5);
  // The squared deviations add up to 5 and are divided by the pixel count 4, not by 3, which gives
  // a variance of 1.25.
  EXPECT_NEAR(properties.standardDeviation, std::sqrt(1.25), 1e-6);
  EXPECT_DOUBLE_EQ(image.mMean, 2.5);
  EXPECT_NEAR(image.mStandardDeviation, std::sqrt(1.25), 1e-6);
}

TEST(ImageCalibration, PropertiesSetNameScalesAndUnit) {
  TImage image(10, 20);
  ImagePropertiesRecord properties = GetImageProperties(image);
  EXPECT_TRUE(properties.sameScale);
  properties.name = "calibrated";
  properties.xScale = 0.5f;
  properties.yScale = 7;  // ignored: same scale in x and y
  properties.unit = CalibrationUnit::kAngstrom;
  // The return value tells whether pixels were moved. New names, scales and units only relabel the
  // image, so it is false. The x scale is used for both axes, giving 10 · 0.5 = 5 and 20 · 0.5 =
  // 10.
  EXPECT_FALSE(ApplyImageProperties(image, properties));
  EXPECT_EQ(image.mName, "calibrated");
  EXPECT_EQ(image.mYScale, 0.5f);
  EXPECT_EQ(image.PhysicalWidth(), 5);
  EXPECT_EQ(image.PhysicalHeight(), 10);
  EXPECT_EQ(image.mXUnit, "Å");
}

TEST(ImageCalibration, DeclaringAnotherSpaceMovesNoPixel) {
  TImage image = ImageOf(4, 4, [](long x, long y) { return float(x + 4 * y); });
  const std::vector<float> before = Floats(image);
  ImagePropertiesRecord properties = GetImageProperties(image);
  // When the space itself changes, the storage mode follows the new space and the order chosen in
  // the record is not used. That is why the mode ends up as reciprocal although fourierOrder is
  // false.
  properties.realSpace = false;
  properties.fourierOrder = false;  // whichever storage button: only the label changes
  EXPECT_FALSE(ApplyImageProperties(image, properties));
  EXPECT_FALSE(image.mIsRealSpace);
  EXPECT_EQ(image.mData->mStorageMode, kReciprocalSpaceStorage);
  EXPECT_EQ(Floats(image), before);
}

TEST(ImageCalibration, ChoosingCentredOrderMovesATransform) {
  // Every pixel has a different value from 0 to 15, and only element 0 holds 0, so finding 0
  // elsewhere proves that it moved.
  TImage image = ImageOf(4, 4, [](long x, long y) { return float(x + 4 * y); });
  image.mIsRealSpace = false;
  image.mData->mStorageMode = kReciprocalSpaceStorage;
  ImagePropertiesRecord properties = GetImageProperties(image);
  EXPECT_TRUE(properties.fourierOrder);
  // The space stays the same this time, so the changed order counts as a request to rearrange the
  // pixels. The call returns true, and the storage mode changes along with the data.
  properties.fourierOrder = false;
  EXPECT_TRUE(ApplyImageProperties(image, properties));
  EXPECT_EQ(image.mData->mStorageMode, kRealSpaceStorage);
  // Zero frequency (old element 0) now at the centre (2, 2).
  EXPECT_EQ(At(image, 2, 2), 0);
}

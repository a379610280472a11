// The reconstruction record: its defaults, the per-image entries, copies and the names of a
// numbered series.

#include "reconstruction/TIERecord.h"

#include "image/TImageStack.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Pins the defaults as literal values, so changing one in the record has to be done here as well.
TEST(TIERecord, FreshRecordHoldsItsDefaults) {
  const TIERecord r;
  EXPECT_EQ(r.imageWidth, 256);
  EXPECT_EQ(r.imageHeight, 256);
  EXPECT_EQ(r.numberOfImages, 10);
  EXPECT_EQ(r.firstNumber, 0);
  EXPECT_EQ(r.numberIncrement, 1);
  EXPECT_EQ(r.numberDigits, 0);
  EXPECT_EQ(r.alignmentMethod, AlignmentMethod::kPhaseCorrelation);
  EXPECT_FLOAT_EQ(r.maxAlignmentFrequency, 2.0f / 3.0f);
  EXPECT_EQ(r.alignmentRect, (FRect{0.25f, 0.25f, 0.75f, 0.75f}));
  EXPECT_FLOAT_EQ(r.sampling, 0.2f);
  EXPECT_FLOAT_EQ(r.microscope.mVoltage, 300.0f);
  EXPECT_FLOAT_EQ(r.microscope.mCsA, 0.6e7f);  // 0.6 mm in Å
  EXPECT_FLOAT_EQ(r.microscope.mConvergenceRad, 0.2e-3f);
  EXPECT_FLOAT_EQ(r.microscope.mFocus, -2400.0f);
  EXPECT_FLOAT_EQ(r.microscope.mFocusStep, 20.0f);
  EXPECT_EQ(r.baseName, " -");
  EXPECT_FALSE(r.arraysAllocated());
  EXPECT_EQ(r.imageStack, nullptr);
}

TEST(TIERecord, AllocateArraysCountsTheStepPerFileNumber) {
  TIERecord r;
  r.numberIncrement = 2;
  r.allocateArrays(4);
  ASSERT_EQ(r.perImage.size(), 4u);
  EXPECT_EQ(r.numberOfImages, 4);
  // The focus advances by step times number increment, 20 · 2 = 40 Å per image, so image 3 is at
  // −2400 + 3 · 40 = −2280 Å.
  const float expected[] = {-2400, -2360, -2320, -2280};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(r.perImage[i].startingFocus, expected[i]);
    // The found focus begins equal to the starting focus.
    EXPECT_FLOAT_EQ(r.perImage[i].foundFocus, expected[i]);
    EXPECT_FALSE(r.perImage[i].focusLocked);
    EXPECT_EQ(r.perImage[i].shift.dx, 0.0f);
  }
  r.clearArrays();
  EXPECT_FALSE(r.arraysAllocated());
}

TEST(TIERecord, SeriesFileNames) {
  struct Case {
    int first, increment, digits, k;
    const char* name;
  };
  // The number is first + k · increment, padded with zeros to at least digits + 1 places: 3 + 2 ·
  // 5 = 13 becomes 013 for digits = 2 and 13 for digits = 1. Longer numbers are not cut, as 100
  // shows.
  const Case cases[] = {
      {3, 5, 2, 2, "img_013.tif"}, {3, 5, 1, 2, "img_13.tif"}, {100, 1, 1, 0, "img_100.tif"},
      {7, 1, 3, 1, "img_0008.tif"}, {1, 1, 0, 9, "img_10.tif"},
  };
  TIERecord r;
  r.baseName = "img_";
  r.extension = ".tif";
  r.folderPath = "/data/series";
  for (const Case& c : cases) {
    // Names the failing case in the test output.
    SCOPED_TRACE(c.name);
    r.firstNumber = static_cast<std::int16_t>(c.first);
    r.numberIncrement = static_cast<std::int16_t>(c.increment);
    r.numberDigits = c.digits;
    EXPECT_EQ(r.SeriesFileName(c.k), c.name);
    EXPECT_EQ(r.SeriesFilePath(c.k), std::filesystem::path("/data/series") / c.name);
  }
}

TEST(TIERecord, CopyTakesAllButTheStack) {
  TIERecord source;
  source.byteSwap = true;
  source.microscope.mCs5A = 1.0e7f;
  source.microscope.mAstigmatism2 = 12.0f;
  source.microscope.mPhasePlate = std::make_unique<TPhasePlate>(0.5f, 0.01f, 0.1f, short{2}, 0.02f);
  source.imageStack = std::make_unique<TImageStack>();
  source.numberIncrement = 2;
  TIERecord copy;
  // Exercises the assignment operator; the copy constructor is tested further down.
  copy = source;
  EXPECT_TRUE(copy.byteSwap);
  EXPECT_FLOAT_EQ(copy.microscope.mCs5A, 1.0e7f);
  EXPECT_FLOAT_EQ(copy.microscope.mAstigmatism2, 12.0f);
  ASSERT_NE(copy.microscope.mPhasePlate, nullptr);
  // The phase plate is owned by its microscope, so the copy must have its own and not share the
  // pointer.
  EXPECT_NE(copy.microscope.mPhasePlate.get(), source.microscope.mPhasePlate.get());
  EXPECT_EQ(copy.imageStack, nullptr);
  // The source has no per-image entries: the copy gets the default focus values, start included.
  ASSERT_EQ(copy.perImage.size(), 10u);
  EXPECT_FLOAT_EQ(copy.perImage[0].startingFocus, -2400.0f);
  // Image 3 is at −2400 + 3 · 2 · 20 = −2280 Å, so the copied number increment enters the focus
  // values.
  EXPECT_FLOAT_EQ(copy.perImage[3].foundFocus, -2400.0f + 3 * 2 * 20.0f);
  // Per-image entries travel as they are.
  source.allocateArrays(3);
  source.perImage[1].foundFocus = 55.0f;
  source.perImage[1].focusLocked = true;
  const TIERecord second(source);
  ASSERT_EQ(second.perImage.size(), 3u);
  EXPECT_FLOAT_EQ(second.perImage[1].foundFocus, 55.0f);
  EXPECT_TRUE(second.perImage[1].focusLocked);
}

}  // namespace

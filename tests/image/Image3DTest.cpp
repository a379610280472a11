// Volumes: construction, calibration, sections, tiling and flipping, element operations,
// arithmetic, Fourier transforms and filters, resampling and rotation, filling from projections,
// and the section view with its keys and context menu.

#include "ImageTestSupport.h"
#include "app/StopRequests.h"
#include "image/ImageDisplayHooks.h"
#include "image/TImage3D.h"
#include "image/TSectionImage.h"
#include "numeric/ParallelBlocks.h"
#include "app/TObjectWindow.h"
#include "platform/EventRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <numbers>
#include <span>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using image_test::MessageCapture;

// Voxels lie with x running fastest, then y, then z; in a 4 x 3 x 2 volume (3, 2, 1) is element 3
// + 4 * (2 + 3 * 1) = 23. The step by ValuesPerElement makes the reference land on the real part
// when the data are complex pairs. The indices are not range checked, and writing through the
// reference changes the volume.
float& V(TImage3D& v, long x, long y, long z) {
  return v.mData->mData[(x + v.mWidth * (y + v.mHeight * z)) * v.mData->ValuesPerElement()];
}
// The volume's own mIsComplex decides how the floats are read, not the flag in mData, so a test
// that changes one by hand must change the other too. A real voxel comes back with imaginary part
// 0.
std::complex<float> C(const TImage3D& v, long x, long y, long z) {
  const long i = x + v.mWidth * (y + v.mHeight * z);
  return v.mIsComplex ? std::complex<float>(v.mData->mData[2 * i], v.mData->mData[2 * i + 1])
                      : std::complex<float>(v.mData->mData[i], 0);
}

// A real volume with v(x, y, z) = f(x, y, z).
template <typename F>
std::unique_ptr<TImage3D> VolumeOf(long w, long h, long d, F f) {
  // The caller owns the result. Values computed in double are narrowed to float here, so exact
  // comparisons need values a float can hold, such as small whole numbers.
  auto v = std::make_unique<TImage3D>(w, h, d);
  for (long z = 0; z < d; ++z)
    for (long y = 0; y < h; ++y)
      for (long x = 0; x < w; ++x) V(*v, x, y, z) = static_cast<float>(f(x, y, z));
  return v;
}

// Each axis has its own frequency and z is coupled with x, so swapped, mirrored or shifted axes
// change the values. The size stays within 1 + 0.5 + 0.3 = 1.8, which puts the absolute tolerances
// of the tests in proportion.
float Wavy(long x, long y, long z) {
  return static_cast<float>(std::sin(0.7 * x + 0.2) + std::cos(0.45 * y) * 0.5 + 0.3 * std::sin(1.1 * z + 0.4 * x));
}

// The blocks of tests/data/image/volume_fixtures.txt by name: sizes and values (NaN: skip).
struct Fixture {
  // The product of the three sizes must equal the number of values, because the readers below
  // index the values by voxel number.
  long nx = 0, ny = 0, nz = 0;
  std::vector<double> values;
};

const std::map<std::string, Fixture>& Fixtures() {
  // The file is read once, on the first call; later calls share the same map, so the references
  // handed out stay valid for the whole run.
  static const std::map<std::string, Fixture> fixtures = [] {
    std::map<std::string, Fixture> result;
    // If the file cannot be opened the loop does not run and the map stays empty; the lookups with
    // at() then throw in the test that asked for a block.
    std::ifstream in(std::string(QRVS_TEST_DATA_DIR) + "/image/volume_fixtures.txt");
    std::string line;
    while (std::getline(in, line)) {
      // Blank and # lines are skipped just where a header is expected. The line directly after a
      // header is taken as its values, whatever it holds.
      if (line.empty() || line[0] == '#') continue;
      std::istringstream header(line);
      std::string name;
      Fixture f;
      header >> name >> f.nx >> f.ny >> f.nz;
      std::getline(in, line);
      std::istringstream values(line);
      std::string token;
      // The token nan is handled by name and becomes a quiet NaN, the mark for a voxel that is not
      // compared.
      while (values >> token)
        f.values.push_back(token == "nan" ? std::numeric_limits<double>::quiet_NaN() : std::stod(token));
      // A later block of the same name replaces an earlier one.
      result[name] = f;
    }
    return result;
  }();
  return fixtures;
}

std::unique_ptr<TImage3D> FixtureVolume(const std::string& name) {
  // at() throws on an unknown name instead of adding an empty fixture, so a misspelt name fails
  // the test.
  const Fixture& f = Fixtures().at(name);
  auto v = std::make_unique<TImage3D>(f.nx, f.ny, f.nz);
  // The file's values are in the voxel order of the volume, so they are copied straight through by
  // element number.
  for (long i = 0; i < v->mData->mCount; ++i) v->mData->mData[i] = static_cast<float>(f.values[i]);
  return v;
}

// The ASSERT lines leave this helper, not the calling test. They come first because the loop below
// indexes the fixture by the volume's element count, which fits once the three sizes agree.
void ExpectMatchesFixture(const TImage3D& v, const std::string& name, double tolerance) {
  const Fixture& f = Fixtures().at(name);
  ASSERT_EQ(v.mWidth, f.nx);
  ASSERT_EQ(v.mHeight, f.ny);
  ASSERT_EQ(v.mDepth, f.nz);
  long compared = 0;
  for (long i = 0; i < v.mData->mCount; ++i) {
    if (std::isnan(f.values[i])) continue;
    EXPECT_NEAR(v.mData->mData[i], f.values[i], tolerance) << name << " voxel " << i;
    ++compared;
  }
  // Without this a fixture made of NaN alone would pass with nothing compared.
  EXPECT_GT(compared, 0);
}

// ---- Construction, calibration, sections ------------------------------------------------------------

TEST(Volume, ConstructionFromRawValues) {
  // The two ends of the unsigned 16-bit range; read as signed, 65535 would come out as -1.
  const std::uint16_t shorts[] = {0, 65535};
  TImage3D a(2, 1, 1, shorts, ImageDataType::kUnsigned16, 90);
  EXPECT_EQ(V(a, 0, 0, 0), 0.0f);
  EXPECT_EQ(V(a, 1, 0, 0), 65535.0f);
  const std::uint32_t big[] = {4294967295u};
  TImage3D b(1, 1, 1, big, ImageDataType::kUnsigned32, 90);
  // A float keeps 24 significant bits, so 4294967295 (32 one bits) rounds up to 2^32 = 4294967296.
  // Reading it as signed would give -1.
  EXPECT_EQ(V(b, 0, 0, 0), 4294967296.0f);
  // The input pairs are doubles although the voxels are floats; 1.5 and -2.5 are exact in both, so
  // the comparison can be for equality.
  const std::complex<double> pair[] = {{1.5, -2.5}};
  TImage3D c(1, 1, 1, pair, ImageDataType::kComplex64, 90);
  EXPECT_TRUE(c.mIsComplex);
  EXPECT_EQ(C(c, 0, 0, 0), std::complex<float>(1.5f, -2.5f));

  // With no data pointer the volume starts without a section view and without a name. Setting a
  // position then creates the view, which gets the name "untitled" while the volume's own name
  // stays empty.
  TImage3D empty(4, 4, 2, nullptr, ImageDataType::kFloat32, 90);
  EXPECT_EQ(empty.Section(), nullptr);
  EXPECT_TRUE(empty.mName.empty());
  ASSERT_TRUE(empty.SetCurrentPosition(1));
  ASSERT_NE(empty.Section(), nullptr);
  EXPECT_EQ(empty.Section()->mName, "untitled");
  EXPECT_TRUE(empty.mName.empty());

  // Built from sizes alone, the volume has its name and its view at once. The view's pixels are
  // the volume's first section itself, at the same address and marked as borrowed, not a second
  // block.
  TImage3D sized(8, 4, 3, kComplexArray);
  EXPECT_EQ(sized.mName, "untitled");
  EXPECT_EQ(sized.GetObjectType(), TImage3D::kImage3DType);
  ASSERT_NE(sized.Section(), nullptr);
  EXPECT_EQ(sized.Section()->Pixels(), sized.mData->mData);
  EXPECT_TRUE(sized.Section()->mData->mBorrowed);
  EXPECT_TRUE(sized.Section()->mIsComplex);
}

TEST(Volume, BoxCopiesAreClampedInTheCallersRecord) {
  // Each coordinate has its own decimal digit, so a value tells where it came from: 222 is voxel
  // (2, 2, 2).
  auto source = VolumeOf(6, 5, 4, [](long x, long y, long z) { return x + 10 * y + 100 * z; });
  source->mXScale = 0.5f;
  source->mName = "source";
  // The fields are the three lower bounds, then the three upper ones, which are exclusive. Along
  // x, -2 to 9 is cut to 0 to 6; along z, 1 to 9 becomes 1 to 4 and gives 3 sections.
  Volume box{-2, 1, 1, 9, 4, 9};
  TImage3D copy(*source, &box);
  EXPECT_EQ(box.x0, 0);
  EXPECT_EQ(box.x1, 6);
  EXPECT_EQ(box.z1, 4);
  ASSERT_EQ(copy.mWidth, 6);
  ASSERT_EQ(copy.mHeight, 3);
  ASSERT_EQ(copy.mDepth, 3);
  // The box starts at (0, 1, 1), so voxel (2, 1, 1) of the copy is (2, 2, 2) of the source.
  EXPECT_EQ(V(copy, 2, 1, 1), 2 + 20 + 200);
  EXPECT_EQ(copy.mName, "untitled");
  // Six voxels at the source's scale of 0.5: the copy takes the calibration over but, as the line
  // above shows, not the name.
  EXPECT_FLOAT_EQ(copy.PhysicalWidth(), 3.0f);
}

TEST(Volume, SectionsInAndOut) {
  TImage3D v(4, 3, 2);
  v.mXScale = 0.25f;
  v.mCalibrationUnit = CalibrationUnit::kNanometre;
  v.UpdateCalibrationUnitString();
  TImage narrow = image_test::ImageOf(3, 3, [](long x, long y) { return float(x + y); });
  // A plane 3 wide does not fit sections 4 wide; the call answers 1 and 0 stands for success.
  EXPECT_EQ(v.SetImage(narrow, 0), 1);
  TImage plane = image_test::ImageOf(4, 3, [](long x, long y) { return float(x + 4 * y + 1); });
  // The capture starts after the first refusal, so the single message counted below belongs to the
  // section number 2, one past the end.
  MessageCapture messages;
  EXPECT_EQ(v.SetImage(plane, 2), 1);
  EXPECT_EQ(messages.Messages().size(), 1u);
  ASSERT_EQ(v.SetImage(plane, 1), 0);
  // The last pixel of the plane is 3 + 4 * 2 + 1 = 12. Section 0 is still 0, which shows that the
  // refused calls wrote nothing there.
  EXPECT_EQ(V(v, 3, 2, 1), 12);
  EXPECT_EQ(V(v, 3, 2, 0), 0);
  // A complex image goes into a real volume as its real parts.
  TImage complexPlane = image_test::ComplexImage(4, 3, std::vector<std::complex<float>>(12, {5, 7}));
  ASSERT_EQ(v.SetImage(complexPlane, 0), 0);
  EXPECT_EQ(V(v, 1, 1, 0), 5);

  auto image = v.GetImage(1);
  ASSERT_NE(image, nullptr);
  // Pixel 11 is (3, 2) in a row length of 4, the voxel checked above; the image also carries the
  // volume's scale and unit.
  EXPECT_EQ(image->Pixels()[11], 12);
  EXPECT_FLOAT_EQ(image->mXScale, 0.25f);
  EXPECT_EQ(image->mXUnit, "nm");
  EXPECT_EQ(v.GetImage(2), nullptr);
}

TEST(Volume, TransformedCalibrationIsItsOwnInverse) {
  TImage3D v(64, 64, 32);
  v.mXScale = v.mYScale = v.mZScale = 0.5f;
  v.mCalibrationUnit = CalibrationUnit::kAngstrom;
  v.UpdateTransformedCalibration();
  EXPECT_EQ(v.mCalibrationUnit, CalibrationUnit::kReciprocalAngstrom);
  EXPECT_EQ(v.mXUnit, "1/Å");
  // The new step is 1 / (size * old step): 1 / (64 * 0.5) = 1/32 along x and 1 / (32 * 0.5) = 1/16
  // along z. Applied again, 1 / (64 / 32) gives 0.5 back, so the same call serves both directions.
  EXPECT_FLOAT_EQ(v.mXScale, 1.0f / 32);
  EXPECT_FLOAT_EQ(v.mZScale, 1.0f / 16);
  EXPECT_EQ(v.Section()->mXUnit, "1/Å");
  v.UpdateTransformedCalibration();
  EXPECT_FLOAT_EQ(v.mXScale, 0.5f);
  EXPECT_FLOAT_EQ(v.mZScale, 0.5f);
  EXPECT_EQ(v.mXUnit, "Å");
}

TEST(Volume, RepeatTilesVoxelsAndPeaks) {
  auto v = VolumeOf(3, 2, 2, [](long x, long y, long z) { return x + 3 * y + 6 * z; });
  auto peaks = std::make_unique<TListArray<TPeak3D>>();
  peaks->AddEntry(new TPeak3D{1, 1, 0, 9});
  v->SetPeakList(std::move(peaks));
  TSectionImage* section = v->Section();
  // Repeating once along each axis succeeds and must keep the same view object, as a window may
  // hold its address.
  ASSERT_TRUE(v->Repeat(1, 1, 1));
  EXPECT_EQ(v->Section(), section);
  ASSERT_TRUE(v->Repeat(2, 1, 3));
  EXPECT_EQ(v->mWidth, 6);
  EXPECT_EQ(v->mDepth, 6);
  EXPECT_FLOAT_EQ(v->PhysicalDepth(), 6);
  // Coordinates wrap by the old sizes: 4 mod 3 = 1 and 5 mod 2 = 1.
  EXPECT_EQ(V(*v, 4, 1, 5), V(*v, 1, 1, 1));
  EXPECT_EQ(v->Section()->mWidth, 6);
  EXPECT_EQ(v->Section()->Pixels(), v->mData->mData);
  // One peak in 2 * 1 * 3 tiles gives 6. The copies run along x first: entry 1 is shifted by one
  // old width, 1 + 3 = 4, and entry 5 is the last tile along z, 0 + 2 * 2 = 4.
  ASSERT_EQ(v->mPeaks->GetCount(), 6);
  EXPECT_EQ(v->mPeaks->GetEntry(1)->x, 4);
  EXPECT_EQ(v->mPeaks->GetEntry(5)->z, 4);
  MessageCapture messages;
  EXPECT_FALSE(v->Repeat(0, 1, 1));
  // The product of the factors, 2^80, does not fit a 64-bit integer. The request must be turned
  // down before sizes or voxels change, which the width of 6 below confirms.
  EXPECT_FALSE(v->Repeat(1L << 40, 1L << 40, 1));
  EXPECT_EQ(v->mWidth, 6);
  EXPECT_EQ(messages.Messages().size(), 2u);
}

TEST(Volume, FlipVerticalKeepsTheMiddleRowAndTurnsTheCellAngle) {
  auto v = VolumeOf(2, 5, 2, [](long x, long y, long z) { return x + 2 * y + 10 * z; });
  v->mGamma = 60;
  auto peaks = std::make_unique<TListArray<TPeak3D>>();
  peaks->AddEntry(new TPeak3D{1, 1, 1, 0});
  v->SetPeakList(std::move(peaks));
  v->FlipVertical();
  // Row y goes to row 4 - y, so with five rows the middle row 2 stays in place while row 0 takes
  // the old row 4, 8 + 10 = 18 in section 1.
  EXPECT_EQ(V(*v, 1, 2, 1), 1 + 4 + 10);
  EXPECT_EQ(V(*v, 0, 0, 1), 8 + 10);
  EXPECT_EQ(V(*v, 0, 4, 0), 0);
  // Mirroring one axis turns the angle between the axes into its supplement, 180 - 60 = 120, and
  // the view has to follow. The peak moves with its row, from 1 to 4 - 1 = 3.
  EXPECT_FLOAT_EQ(v->mGamma, 120);
  EXPECT_FLOAT_EQ(v->Section()->mGamma, 120);
  EXPECT_EQ(v->mPeaks->GetEntry(0)->y, 3);
}

TEST(Volume, AssignmentTakesSizesWithVoxels) {
  TImage3D target(2, 2, 2);
  // Name and window tag belong to the target and must survive the assignment; sizes, voxels and
  // view come from the other volume, and the old peak list goes because its positions refer to the
  // old voxels.
  target.mName = "target";
  target.mWindowTag = 7;
  auto peaks = std::make_unique<TListArray<TPeak3D>>();
  peaks->AddEntry(new TPeak3D{});
  target.SetPeakList(std::move(peaks));
  auto other = VolumeOf(3, 4, 5, [](long x, long y, long z) { return x * y + z; });
  other->mXScale = 2;
  target = *other;
  EXPECT_EQ(target.mWidth, 3);
  EXPECT_EQ(target.mDepth, 5);
  EXPECT_EQ(V(target, 2, 3, 4), 10);
  EXPECT_EQ(target.mName, "target");
  EXPECT_EQ(target.mWindowTag, 7);
  EXPECT_EQ(target.mPeaks, nullptr);
  EXPECT_EQ(target.Section()->mName, "target");
  EXPECT_EQ(target.Section()->Pixels(), target.mData->mData);
}

// ---- Element operations and arithmetic ---------------------------------------------------------------

TEST(Volume, RoundingTruncationAndFactorial) {
  // The values cover halves of both signs, a fraction on either side of zero, zero itself and a
  // negative whole number.
  const float values[] = {2.5f, -2.5f, -2.7f, 4.6f, 0.0f, -3.0f};
  struct Case {
    const char* name;
    void (TImage3D::*op)();
    std::vector<float> expected;
  };
  // Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3, where rounding to even would
  // give 2 and -2. Truncation goes towards zero. The factorial rounds its argument first: 2.5
  // gives 3! = 6 and 4.6 gives 5! = 120; negative values give 0 and zero gives 1.
  const Case cases[] = {
      {"round", &TImage3D::round, {3, -3, -3, 5, 0, -3}},
      {"trunc", &TImage3D::trunc, {2, -2, -2, 4, 0, -3}},
      {"factorial", &TImage3D::factorial, {6, 0, 0, 120, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TImage3D v(6, 1, 1, values, ImageDataType::kFloat32, 90);
    (v.*c.op)();
    for (long i = 0; i < 6; ++i) EXPECT_EQ(v.mData->mData[i], c.expected[i]);
  }
  // Rounding leaves a complex volume as it is, while Negate changes the sign of both parts.
  TImage3D complex(1, 1, 1, kComplexArray);
  complex.mData->mData[0] = 2.5f;
  complex.round();
  EXPECT_EQ(complex.mData->mData[0], 2.5f);
  complex.mData->mData[1] = -1;
  complex.Negate();
  EXPECT_EQ(C(complex, 0, 0, 0), std::complex<float>(-2.5f, 1));
}

TEST(Volume, ArithmeticTakesTheRealSpaceOperandInFourierOrder) {
  auto transform = std::make_unique<TImage3D>(4, 4, 4, kComplexArray);
  transform->mIsRealSpace = false;
  // No transform was run, so the space flag and the storage order are set by hand and have to
  // agree.
  transform->mData->mStorageMode = kReciprocalSpaceStorage;
  auto real = std::make_unique<TImage3D>(4, 4, 4);
  // (2, 2, 2) is the centre of a 4-cube, the origin in real-space order. In Fourier order the
  // origin is element 0, which is where the 5 must arrive.
  V(*real, 2, 2, 2) = 5;
  *transform += *real;
  EXPECT_EQ(C(*transform, 0, 0, 0), std::complex<float>(5, 0));
  EXPECT_TRUE(real->mIsRealSpace);  // the operand is read through a converted copy
  EXPECT_EQ(V(*real, 2, 2, 2), 5);

  // This volume in real space is converted in place and becomes a transform.
  auto other = std::make_unique<TImage3D>(4, 4, 4, kComplexArray);
  other->mIsRealSpace = false;
  *real += *other;
  EXPECT_FALSE(real->mIsRealSpace);
  EXPECT_TRUE(real->mIsComplex);
  EXPECT_EQ(real->mData->mStorageMode, kReciprocalSpaceStorage);
  EXPECT_EQ(C(*real, 0, 0, 0), std::complex<float>(5, 0));
  // The view keeps its own copy of the flag and must be brought along when the volume changes
  // space.
  EXPECT_FALSE(real->Section()->mIsRealSpace);

  MessageCapture messages;
  // The operands differ both in size and in space. The sizes must be checked before the
  // conversion, or the refused product would leave big as a transform.
  auto small = std::make_unique<TImage3D>(2, 2, 2, kComplexArray);
  small->mIsRealSpace = false;
  auto big = std::make_unique<TImage3D>(4, 4, 4);
  *big *= *small;
  ASSERT_EQ(messages.Messages().size(), 1u);
  EXPECT_EQ(messages.Messages()[0], "Trying to multiply two different size 3D Arrays");
  EXPECT_TRUE(big->mIsRealSpace);
  EXPECT_FALSE(big->mIsComplex);
}

// ---- Fourier transforms and filters ----------------------------------------------------------------

TEST(Volume, ForwardAndInverseTransformsKeepTheBookkeeping) {
  auto v = VolumeOf(8, 8, 8, Wavy);
  v->mGamma = 70;
  // A separate copy, since the transform overwrites the volume's voxels.
  const TArray3D original(*v->mData);
  ASSERT_TRUE(v->FFT());
  EXPECT_FALSE(v->mIsRealSpace);
  EXPECT_TRUE(v->mInverseIsReal);
  EXPECT_TRUE(v->mTransformOfReal);
  EXPECT_TRUE(v->mIsComplex);
  // The reciprocal axes meet at the supplement of the cell angle, 180 - 70 = 110; the inverse
  // below turns it back to 70.
  EXPECT_FLOAT_EQ(v->mGamma, 110);
  // The axes meet at 70°: a*' ⊥ b is 1 / (8 sin 70°) long.
  EXPECT_FLOAT_EQ(v->mXScale, float(1 / (8 * std::sin(70 * std::numbers::pi / 180))));
  EXPECT_EQ(v->mXUnit, "1/Pixels");
  EXPECT_EQ(v->Section()->Pixels(), v->mData->mData);
  // The real source was recorded in mInverseIsReal, so the inverse drops the imaginary parts and
  // the volume is real again.
  ASSERT_TRUE(v->IFFT(false));
  EXPECT_TRUE(v->mIsRealSpace);
  EXPECT_FALSE(v->mTransformOfReal);
  EXPECT_TRUE(v->mInverseIsReal);
  EXPECT_FALSE(v->mIsComplex);
  EXPECT_FLOAT_EQ(v->mGamma, 70);
  EXPECT_FLOAT_EQ(v->mXScale, 1);
  EXPECT_EQ(v->mXUnit, "Pixels");
  for (long i = 0; i < original.mCount; ++i) EXPECT_NEAR(v->mData->mData[i], original.mData[i], 1e-5);

  TImage3D complex(4, 4, 4, kComplexArray);
  ASSERT_TRUE(complex.FFT());
  // A complex source leaves this false, unlike the real one above, so its inverse is not taken to
  // be real.
  EXPECT_FALSE(complex.mInverseIsReal);
}

// A volume of one plane is transformed as a plane: a large one goes in passes of bands, between
// which the run's events are polled. A stop at the second poll (after the first eight bands of
// rows) leaves the volume as it was, bit for bit, and says nothing, forward from real values and
// back from the spectrum; the transforms run in place as the volume's script members run them.
TEST(Volume, AStopDuringTheTransformOfOnePlaneLeavesTheVolumeAsItWas) {
  const long w = 4096, h = 2048;
  // Whole numbers from 0 to 250 are exact in float.
  auto v = VolumeOf(w, h, 1, [](long x, long y, long) { return float((x * 7 + y * 13) % 251); });
  {
    // Both directions run once on a copy, so v still holds its real values when the first stopped
    // run begins.
    TArray3D planned(*v->mData);  // the plans made outside the run
    ASSERT_TRUE(planned.FFTW());
    ASSERT_TRUE(planned.IFFTW(true, false));
  }
  // One check for both directions: it records voxels and flags, runs the transform with a stop
  // pending at the second poll, and compares everything afterwards. It changes nothing in v if the
  // transform keeps its promise.
  const auto stoppedRun = [&](bool forward) {
    const TArray3D before(*v->mData);
    const bool wasComplex = v->mIsComplex, wasRealSpace = v->mIsRealSpace;
    // Declared outside the run's scope, so the counts can still be read when the run has ended.
    qrvs::test_support::StopAtPoll sink(2);
    {
      const TStopScope run;
      EXPECT_FALSE(forward ? v->FFT() : v->IFFT(false));
    }
    // Exactly two: the transform must reach the second poll and must not poll again after the
    // stop.
    EXPECT_EQ(sink.polls, 2);
    EXPECT_EQ(sink.messages, "");
    EXPECT_EQ(v->mIsComplex, wasComplex);
    EXPECT_EQ(v->mIsRealSpace, wasRealSpace);
    // The number of floats depends on this flag, so it must match before memcmp reads both blocks
    // over the same length.
    ASSERT_EQ(v->mData->mIsComplex, before.mIsComplex);
    EXPECT_EQ(v->mData->mStorageMode, before.mStorageMode);
    // A byte comparison also tells 0 from -0, which a comparison of floats would not.
    EXPECT_EQ(std::memcmp(v->mData->mData, before.mData, sizeof(float) * std::size_t(before.FloatCount())), 0);
  };
  {
    SCOPED_TRACE("forward");
    stoppedRun(true);
  }
  ASSERT_TRUE(v->FFT());  // unstopped: the spectrum in place
  {
    SCOPED_TRACE("inverse");
    stoppedRun(false);
  }
}

TEST(Volume, SectionWiseTransformsTransformEachSection) {
  // 64 is a power of two and 60 is not, so sizes with other factors are covered as well.
  for (long width : {64L, 60L}) {
    SCOPED_TRACE(width);
    auto v = VolumeOf(width, 64, 3, Wavy);
    v->mGamma = 60;
    v->mXScale = 0.3f;
    // Section 2 is taken out beforehand and transformed on its own below, as the independent
    // reference for what FFT2 makes of that section.
    auto before = v->GetImage(2);
    ASSERT_TRUE(v->FFT2());
    // Only the sections are transformed, so the volume still counts as real space and keeps its
    // scales and storage order, though its values turn complex and the angle becomes 180 - 60 =
    // 120.
    EXPECT_TRUE(v->mIsRealSpace);
    EXPECT_TRUE(v->mIsComplex);
    EXPECT_FLOAT_EQ(v->mGamma, 120);
    EXPECT_FLOAT_EQ(v->mXScale, 0.3f);
    EXPECT_EQ(v->mData->mStorageMode, kRealSpaceStorage);
    before->mData->FFT();
    // The step of 37 is odd, so the sample alternates between real and imaginary parts and moves
    // across the columns.
    for (long i = 0; i < 2 * width * 64; i += 37)
      EXPECT_NEAR(v->mData->Section(2)[i], before->Pixels()[i], 1e-2) << "float " << i;
    ASSERT_TRUE(v->IFFT2(false));
    EXPECT_FALSE(v->mIsComplex);
    EXPECT_FLOAT_EQ(v->mGamma, 60);
    for (long z = 0; z < 3; ++z)
      for (long y = 0; y < 64; y += 5)
        for (long x = 0; x < width; x += 3) EXPECT_NEAR(V(*v, x, y, z), Wavy(x, y, z), 1e-5);
  }
}

// Sections shared out over the pool's cores, several to a block: the same bits on one, two and four
// threads, forward and back.
TEST(Volume, SectionWiseTransformsGiveTheSameBitsOnAnyNumberOfThreads) {
  // The result holds the spectrum followed by the voxels after the inverse, so a single comparison
  // covers both directions.
  const auto transformed = [&](long threads) {
    std::vector<float> out;
    numeric::RunOnThreads(threads, [&] {
      auto v = VolumeOf(64, 48, 40, Wavy);
      EXPECT_TRUE(v->FFT2());
      out.assign(v->mData->mData, v->mData->mData + v->mData->FloatCount());
      EXPECT_TRUE(v->IFFT2(true));
      // FloatCount is asked again because the inverse may have changed the number of floats per
      // voxel.
      out.insert(out.end(), v->mData->mData, v->mData->mData + v->mData->FloatCount());
    });
    return out;
  };
  const std::vector<float> one = transformed(1);
  for (const long threads : {2L, 4L}) EXPECT_TRUE(transformed(threads) == one) << threads << " threads";
}

TEST(Volume, FiltersMatchTheReferenceWithUnequalScales) {
  for (const char* name : {"highpass", "lowpass", "wilson"}) {
    SCOPED_TRACE(name);
    auto v = FixtureVolume("input");
    // The y scale keeps its default, so the three frequency steps differ and a radius measured in
    // index units instead of calibrated ones would miss the reference.
    v->mXScale = 0.5f;
    v->mZScale = 2.0f;
    const std::string kind = name;
    if (kind == "highpass") {
      ASSERT_TRUE(v->HighpassFilter(0.35f));
    } else if (kind == "lowpass") {
      ASSERT_TRUE(v->LowpassFilter(0.35f));
    } else
      ASSERT_TRUE(v->WilsonGSquareFilter(0.35f));
    EXPECT_FALSE(v->mIsComplex);
    EXPECT_TRUE(v->mIsRealSpace);
    // The scales pass through their reciprocals and back in the two transforms and must return to
    // the start.
    EXPECT_FLOAT_EQ(v->mXScale, 0.5f);
    ExpectMatchesFixture(*v, name, 2e-4);
  }
  // A radius below every non-zero frequency: the highpass keeps all but the mean, the lowpass
  // only the mean; a radius of 0 leaves the highpass with nothing to remove.
  auto reference = FixtureVolume("input");
  const float mean = reference->mData->Mean();
  auto high = FixtureVolume("input");
  ASSERT_TRUE(high->HighpassFilter(0.01f));
  EXPECT_NEAR(high->mData->Mean(), 0, 1e-5);
  auto low = FixtureVolume("input");
  ASSERT_TRUE(low->LowpassFilter(0.01f));
  for (long i = 0; i < low->mData->mCount; ++i) EXPECT_NEAR(low->mData->mData[i], mean, 1e-5);
  auto none = FixtureVolume("input");
  ASSERT_TRUE(none->HighpassFilter(0));
  for (long i = 0; i < none->mData->mCount; ++i)
    EXPECT_NEAR(none->mData->mData[i], reference->mData->mData[i], 1e-5);
}

// The filters work on a copy that replaces the voxels only when both transforms went through;
// their bits are those of the transforms in place on the volume itself, for a volume and for a
// plane large enough to be transformed in passes, real or complex.
TEST(Volume, FiltersGiveTheBitsOfTheTransformsInPlace) {
  // Pairs a filter of the volume with the change it should make to one Fourier coefficient, given
  // the squared frequency.
  struct TFilter {
    bool (*filter)(TImage3D&);
    void (*change)(float g2, float& re, float& im);
  };
  // Being a constant, it can be used in the lambdas without a capture, and lambdas without
  // captures are the kind that convert to the plain function pointers above.
  static constexpr float kR2 = 0.05f * 0.05f;
  // A frequency exactly on the radius survives both passes, since one removes what is greater and
  // the other what is less.
  const TFilter filters[] = {
      {[](TImage3D& v) { return v.LowpassFilter(0.05f); },
       [](float g2, float& re, float& im) { if (g2 > kR2) re = im = 0; }},
      {[](TImage3D& v) { return v.HighpassFilter(0.05f); },
       [](float g2, float& re, float& im) { if (g2 < kR2) re = im = 0; }},
      {[](TImage3D& v) { return v.WilsonGSquareFilter(0.05f); },
       [](float g2, float& re, float& im) {
         // Inside the radius both parts are scaled by the squared frequency, so the mean (g2 = 0)
         // goes to zero and 0.04 is scaled by 0.0016; from the radius outwards the coefficient
         // stays as it is.
         if (g2 < kR2) {
           re *= g2;
           im *= g2;
         }
       }},
  };
  const auto inPlace = [](TImage3D& v, const TFilter& f) {
    ASSERT_TRUE(v.FFT());
    // Turns an index in Fourier order into a signed frequency. For n = 20, index 10 stays 10 and
    // 11 becomes -9; for n = 5, index 2 stays 2 and 3 becomes -2.
    auto frequency = [](long i, long n) { return i <= n / 2 ? i : i - n; };
    float* d = v.mData->mData;
    for (long z = 0; z < v.mDepth; ++z)
      for (long y = 0; y < v.mHeight; ++y)
        for (long x = 0; x < v.mWidth; ++x) {
          // The scales are read after the forward transform, so they are reciprocal steps. The
          // arithmetic stays in float because the results are compared bit by bit, and in double a
          // frequency near the radius could fall on the other side of it.
          const float gx = float(frequency(x, v.mWidth)) * v.mXScale, gy = float(frequency(y, v.mHeight)) * v.mYScale,
                      gz = float(frequency(z, v.mDepth)) * v.mZScale;
          const long i = x + v.mWidth * (y + v.mHeight * z);
          f.change(gx * gx + gy * gy + gz * gz, d[2 * i], d[2 * i + 1]);
        }
    ASSERT_TRUE(v.IFFT(false));
  };
  const auto value = [](long x, long y, long z) { return float((x * 7 + y * 13 + z * 3) % 251); };
  // Unequal sides with an odd depth, once real and once complex, and then the single large plane.
  for (const auto& [w, h, d, complex] : {std::tuple{20L, 12L, 5L, false}, std::tuple{20L, 12L, 5L, true},
                                         std::tuple{4096L, 2048L, 1L, false}}) {
    SCOPED_TRACE(std::to_string(w) + (complex ? " complex" : " real"));
    // The large plane (whose transforms go in passes) with one filter: the bits of the passes
    // do not depend on the change between them.
    for (const TFilter& f : std::span(filters, d == 1 ? 1 : std::size(filters))) {
      auto filtered = VolumeOf(w, h, d, value), expected = VolumeOf(w, h, d, value);
      // Both volumes get the same calibration and values, so a difference in the end can come from
      // the route alone.
      for (TImage3D* v : {filtered.get(), expected.get()}) {
        v->mXScale = 0.5f;
        v->mZScale = 2.0f;
        v->mGamma = 80.0f;
        if (complex) {
          // MakeComplex is called on the array, so the volume's own flag has to be set separately.
          // The imaginary parts then get values that are not zero, which takes away the symmetry
          // that the spectrum of a real volume has.
          v->mData->MakeComplex();
          v->mIsComplex = true;
          for (long i = 0; i < v->mData->mCount; ++i) v->mData->mData[2 * i + 1] = float(i % 7);
        }
      }
      ASSERT_TRUE(f.filter(*filtered));
      inPlace(*expected, f);
      // Equal lengths are needed first, so that memcmp stays within both blocks.
      ASSERT_EQ(filtered->mData->FloatCount(), expected->mData->FloatCount());
      EXPECT_EQ(std::memcmp(filtered->mData->mData, expected->mData->mData,
                            sizeof(float) * std::size_t(expected->mData->FloatCount())),
                0);
      EXPECT_EQ(filtered->mIsComplex, expected->mIsComplex);
      EXPECT_EQ(filtered->mIsRealSpace, expected->mIsRealSpace);
      EXPECT_EQ(filtered->mInverseIsReal, expected->mInverseIsReal);
      EXPECT_EQ(filtered->mTransformOfReal, expected->mTransformOfReal);
      // The calibration is compared for exact equality, not within a tolerance, since both routes
      // take it through the same two transforms.
      EXPECT_EQ(filtered->mGamma, expected->mGamma);
      EXPECT_EQ(filtered->mXScale, expected->mXScale);
      EXPECT_EQ(filtered->mZScale, expected->mZScale);
      EXPECT_EQ(filtered->PhysicalDepth(), expected->PhysicalDepth());
    }
  }
}

TEST(Volume, PartsOfAComplexVolume) {
  TImage3D v(1, 1, 2, kComplexArray);
  // Floats 2 and 3 are the parts of voxel 1. With 3 - 4i the modulus is 5 and the intensity 25;
  // voxel 0 stays zero and has phase 0.
  v.mData->mData[2] = 3;
  v.mData->mData[3] = -4;
  auto phase = Phase(v);
  EXPECT_EQ(phase->mData->mData[0], 0.0f);
  EXPECT_FLOAT_EQ(phase->mData->mData[1], std::atan2(-4.0f, 3.0f));
  EXPECT_FALSE(phase->mIsComplex);
  EXPECT_FLOAT_EQ(Modulus(v)->mData->mData[1], 5);
  EXPECT_FLOAT_EQ(Intensity(v)->mData->mData[1], 25);
  EXPECT_FLOAT_EQ(Imaginary(v)->mData->mData[1], -4);
  EXPECT_FLOAT_EQ(Real(v)->mData->mData[1], 3);
  // A real source is read as (v, 0), never past its end.
  TImage3D real(2, 1, 1);
  real.mData->mData[1] = -2;
  EXPECT_FLOAT_EQ(Modulus(real)->mData->mData[1], 2);
  EXPECT_FLOAT_EQ(Imaginary(real)->mData->mData[1], 0);
}

// ---- Resampling and rotation --------------------------------------------------------------------------

TEST(Volume, AdjustAngleShearsRows) {
  auto flat = VolumeOf(8, 4, 1, [](long x, long, long) { return x; });
  // Close enough to a right angle to be left alone: the angle is not even set to 90.
  flat->mGamma = 90.004f;
  flat->AdjustAngle();
  EXPECT_FLOAT_EQ(flat->mGamma, 90.004f);

  // The sine repeats every 8 voxels and the x % 3 term breaks its symmetry, so a shift in the
  // wrong direction shows.
  auto row = [](long x) { return std::sin(2 * image_test::kPi * x / 8) + 0.25 * (x % 3); };
  auto v = VolumeOf(8, 4, 2, [&](long x, long, long z) { return row(x) + z; });
  v->mGamma = 120;
  const float height = v->PhysicalHeight();
  v->AdjustAngle();
  EXPECT_FLOAT_EQ(v->mGamma, 90);
  // Straightening the cell keeps its area, so the height shrinks to height * sin 120°, about 0.866
  // of what it was.
  EXPECT_NEAR(v->PhysicalHeight(), height * std::sin(120 * image_test::kPi / 180), 1e-5);
  for (long z = 0; z < 2; ++z)
    for (long y = 0; y < 4; ++y)
      for (long x = 0; x < 8; ++x) {
        // Row y moves by 0.5·y pixels: whole shifts for even rows, the mean of two neighbours
        // for odd ones.
        const double p = x + 0.5 * y;
        // p is never negative, so the cast rounds down. At x = 7, y = 3, p is 8.5: l = 8 and f =
        // 0.5, and the modulo wraps the two neighbours to columns 0 and 1.
        const long l = static_cast<long>(p);
        const double f = p - l;
        const double expected = (1 - f) * row(l % 8) + f * row((l + 1) % 8) + z;
        EXPECT_NEAR(V(*v, x, y, z), expected, 1e-5) << x << ", " << y;
      }
}

TEST(Volume, ResamplingToEqualScales) {
  // The finer scale wins: 80 rows of 0.25 are 20 units, which make 100 rows of 0.2, while the
  // width already has that scale.
  TImage3D flat(100, 80, 2);
  flat.mXScale = 0.2f;
  flat.mYScale = 0.25f;
  ASSERT_TRUE(flat.Adjust2DSampling(true));
  EXPECT_EQ(flat.mWidth, 100);
  EXPECT_EQ(flat.mHeight, 100);
  EXPECT_FLOAT_EQ(flat.mYScale, 0.2f);
  EXPECT_EQ(flat.Section()->mHeight, 100);

  auto v = VolumeOf(4, 4, 10, [](long x, long y, long z) { return x + y + z * z; });
  v->mXScale = v->mYScale = 0.2f;
  v->mZScale = 1;
  ASSERT_TRUE(v->AdjustSampling(true));
  // Ten sections of 1 unit become 10 / 0.2 = 50.
  ASSERT_EQ(v->mDepth, 50);
  EXPECT_EQ(v->mWidth, 4);
  // New section 5k falls exactly on old section k. Section 12 lies at 2.4, so it takes 0.6 of
  // section 2 and 0.4 of section 3.
  for (long k = 0; k < 10; ++k) EXPECT_NEAR(V(*v, 1, 2, 5 * k), 3 + k * k, 1e-4);
  EXPECT_NEAR(V(*v, 1, 2, 12), 3 + 0.6 * 4 + 0.4 * 9, 1e-4);

  // Sizes that round to the old ones keep the voxels and set the scales only.
  auto same = VolumeOf(10, 10, 10, Wavy);
  // 10 * 1.02 = 10.2 sections round to 10, the old number; the unchanged address below shows that
  // the voxel block was not replaced.
  same.get()->mZScale = 1.02f;
  float* before = same->mData->mData;
  ASSERT_TRUE(same->AdjustSampling(true));
  EXPECT_EQ(same->mData->mData, before);
  EXPECT_FLOAT_EQ(same->mZScale, 1);
}

TEST(Volume, FourierResamplingKeepsTheMean) {
  auto v = VolumeOf(16, 16, 16, Wavy);
  const float mean = v->mData->Mean();
  // The float argument is the new voxel scale, whereas the bool passed in the test above asks for
  // equal scales; the type of the literal picks the overload. Here 16 / 0.5 gives 32 voxels a
  // side.
  ASSERT_TRUE(v->AdjustSampling(0.5f));
  EXPECT_EQ(v->mWidth, 32);
  EXPECT_EQ(v->mDepth, 32);
  EXPECT_FLOAT_EQ(v->mZScale, 0.5f);
  EXPECT_FLOAT_EQ(v->PhysicalDepth(), 16);
  EXPECT_NEAR(v->mData->Mean(), mean, 1e-5);
  EXPECT_FALSE(v->mIsComplex);
  // Upsampling a smooth volume interpolates it: even voxels keep their old values.
  auto smooth = VolumeOf(16, 8, 8, [](long x, long y, long z) {
    return std::cos(2 * image_test::kPi * x / 16) + std::sin(2 * image_test::kPi * (y + z) / 8);
  });
  ASSERT_TRUE(smooth->AdjustSampling(0.5f));
  // On the doubled grid (6, 4, 2) is the old point (3, 2, 1), so the cosine takes 3 and the sine
  // takes 2 + 1 = 3.
  EXPECT_NEAR(V(*smooth, 6, 4, 2), std::cos(2 * image_test::kPi * 3 / 16) + std::sin(2 * image_test::kPi * 3 / 8), 1e-4);

  MessageCapture messages;
  EXPECT_FALSE(v->AdjustSampling(0.0f));
  // An extent of 16 at this scale would need 1.6e13 voxels along each side. The request fails with
  // a message and the volume keeps its 32.
  EXPECT_FALSE(v->AdjustSampling(1e-12f));
  EXPECT_EQ(v->mWidth, 32);
  ASSERT_EQ(messages.Messages().size(), 2u);
  EXPECT_EQ(messages.Messages()[1], "Unable to allocate space for the new Image3D");
}

// Down to 32 sections the frequencies −15 … 15 along z stay and 16 goes.
TEST(Volume, FourierDownsamplingKeepsTheLowFrequencies) {
  auto wave = [](long z, long k) { return std::cos(2 * image_test::kPi * k * z / 64); };
  auto v = VolumeOf(4, 4, 64, [&](long, long, long z) { return wave(z, 15) + wave(z, 16); });
  // The x and y scales are already the target, so only z is resampled, from 64 sections to 32.
  v->mXScale = v->mYScale = 2;
  ASSERT_TRUE(v->AdjustSampling(2.0f));
  ASSERT_EQ(v->mDepth, 32);
  ASSERT_EQ(v->mWidth, 4);
  // New section k lies at old section 2k. There the wave of frequency 16 would be cos(πk),
  // alternately 1 and -1, so any remainder of it would show at full size.
  for (long k = 0; k < 32; ++k) EXPECT_NEAR(V(*v, 1, 2, k), wave(2 * k, 15), 1e-4) << k;
}

TEST(Volume, QuarterTurnAboutXIsAVoxelPermutation) {
  // Each value is the voxel's own element number, since a row holds 10 voxels and a section 200,
  // so the values are unique and a wrong source voxel cannot go unseen.
  auto v = VolumeOf(10, 20, 30, [](long x, long y, long z) { return x + 10 * y + 200 * z; });
  v->mCurrentSection = 5;
  auto peaks = std::make_unique<TListArray<TPeak3D>>();
  peaks->AddEntry(new TPeak3D{3, 7, 11, 1});
  v->SetPeakList(std::move(peaks));
  const TArray3D old(*v->mData);
  ASSERT_TRUE(v->RotateAboutX(90));
  ASSERT_EQ(v->mWidth, 10);
  ASSERT_EQ(v->mHeight, 30);
  ASSERT_EQ(v->mDepth, 20);
  // The number of sections changed, so the current one goes back to the first instead of staying
  // at 5.
  EXPECT_EQ(v->mCurrentSection, 0);
  // The new voxel (i, j, k) is the old (i, 19 - k, j). ASSERT ends the test at the first wrong
  // voxel instead of reporting up to 6000.
  for (long k = 0; k < 20; ++k)
    for (long j = 0; j < 30; ++j)
      for (long i = 0; i < 10; ++i)
        ASSERT_EQ(V(*v, i, j, k), old.mData[i + 10 * ((19 - k) + 20 * j)]) << i << ", " << j << ", " << k;
  // The peak moves with its voxel: old (3, 7, 11) is new (3, 11, 19 − 7).
  const TPeak3D* p = v->mPeaks->GetEntry(0);
  EXPECT_FLOAT_EQ(p->x, 3);
  EXPECT_FLOAT_EQ(p->y, 11);
  EXPECT_FLOAT_EQ(p->z, 12);
  EXPECT_EQ(V(*v, 3, 11, 12), old.mData[3 + 10 * (7 + 20 * 11)]);

  auto cube = VolumeOf(12, 12, 12, Wavy);
  auto cube2 = VolumeOf(12, 12, 12, Wavy);
  // The size of the new grid must not depend on the direction of the turn.
  ASSERT_TRUE(cube->RotateAboutX(45));
  ASSERT_TRUE(cube2->RotateAboutX(-45));
  EXPECT_EQ(cube->mHeight, cube2->mHeight);
  EXPECT_EQ(cube->mDepth, cube2->mDepth);

  TImage3D wide(8, 4, 2);
  // 16 units over 8 voxels make the x scale 2 while y stays at 1, so the turn has to exchange the
  // scales together with the voxel counts.
  wide.SetExtent(16, 4, 2);
  ASSERT_TRUE(wide.RotateAboutZ(90));
  EXPECT_FLOAT_EQ(wide.PhysicalWidth(), 4);
  EXPECT_FLOAT_EQ(wide.PhysicalHeight(), 16);
  EXPECT_EQ(wide.mWidth, 4);
}

TEST(Volume, RotationsMatchTheReferenceInterpolation) {
  struct Case {
    const char* fixture;
    bool (TImage3D::*rotate)(float);
  };
  const Case cases[] = {{"rotate_x_30", &TImage3D::RotateAboutX},
                        {"rotate_y_30", &TImage3D::RotateAboutY},
                        {"rotate_z_30", &TImage3D::RotateAboutZ}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    auto v = FixtureVolume("input");
    // Fixture voxels marked NaN are left out of the comparison that follows.
    ASSERT_TRUE(((*v).*c.rotate)(30));
    ExpectMatchesFixture(*v, c.fixture, 2e-4);
  }
}

TEST(Volume, RotatingAFourierLayoutVolumeKeepsTheLayout) {
  TImage3D v(8, 8, 8, kComplexArray);
  v.mIsRealSpace = false;
  v.mData->mStorageMode = kReciprocalSpaceStorage;
  // Element 1 + 8 * 2 = 17 starts at float 34, the real part.
  v.mData->mData[2 * (1 + 8 * 2)] = 3;  // frequency (1, 2, 0)
  ASSERT_TRUE(v.RotateAboutZ(90));
  EXPECT_EQ(v.mData->mStorageMode, kReciprocalSpaceStorage);
  EXPECT_FALSE(v.mIsRealSpace);
  // (x, y) ↦ (y, −x): frequency (2, −1, 0) at index (2, 7, 0).
  EXPECT_EQ(C(v, 2, 7, 0), std::complex<float>(3, 0));
}

TEST(Volume, StorageConversionsMatchTheReferenceShift) {
  auto v = FixtureVolume("input");
  // The call goes to the array itself, so what is checked is the reordering of the voxels alone,
  // not the volume's flags.
  v->mData->ConvertToReciprocalSpaceStorage();
  ExpectMatchesFixture(*v, "ifftshift", 1e-6);
}

// ---- Filling from projections -----------------------------------------------------------------------------

TEST(Volume, RealSpaceFillPlacesEveryRowFlipped) {
  const long n = 16;
  // The values run from 1 to 256 without repeats or zeros, so a voxel left at 0 is one that was
  // not filled.
  auto image = image_test::ImageOf(n, n, [](long x, long y) { return float(1 + x + n * y); });
  TImage3D v(n, n, n);
  MessageCapture messages;
  // Filling has to be opened with InitializeFill; before that, Fill refuses with one message.
  EXPECT_FALSE(v.Fill(image, 0));
  EXPECT_EQ(messages.Messages().size(), 1u);
  v.InitializeFill();
  ASSERT_TRUE(v.Fill(image, 0));
  // Read before EndFill, while the fill is still in progress. Image row 5 lands in volume row 16 -
  // 1 - 5 = 10 of the middle section 8, and after one image the weight there is 2.
  EXPECT_FLOAT_EQ(v.mFillWeights->mData[3 + n * (n - 1 - 5 + n * 8)], 2);
  v.EndFill();
  EXPECT_FALSE(v.FillInProgress());
  double sum = 0;
  for (long i = 0; i < v.mData->mCount; ++i) sum += v.mData->mData[i];
  for (long j = 0; j < n; ++j)
    for (long i = 0; i < n; ++i) EXPECT_EQ(V(v, i, n - 1 - j, n / 2), 1 + i + n * j);
  // The sum of 1 to 256 is 256 * 257 / 2 = 32896. As the middle section already matches, this
  // catches values that strayed into other sections.
  EXPECT_DOUBLE_EQ(sum, n * n * (n * n + 1) / 2.0);

  // Tilted 90° about y: image column i goes to section i, all in the plane x = n/2.
  TImage3D side(n, n, n);
  side.InitializeFill();
  ASSERT_TRUE(side.Fill(image, 90, 90));
  side.EndFill();
  for (long j = 0; j < n; ++j)
    for (long i = 0; i < n; ++i) EXPECT_EQ(V(side, n / 2, n - 1 - j, i), 1 + i + n * j);
}

TEST(Volume, FillAveragesContributions) {
  auto image = image_test::ImageOf(4, 4, [](long, long) { return 3.0f; });
  TImage3D v(4, 4, 4);
  // A value present before the fill joins the sum but not the count: 6 plus three times 3, divided
  // by 3, gives 5. Its neighbour (2, 1, 2) starts at 0 and gets 9 / 3 = 3.
  V(v, 1, 1, 2) = 6;
  v.InitializeFill();
  for (int k = 0; k < 3; ++k) ASSERT_TRUE(v.Fill(image, 0));
  v.EndFill();
  EXPECT_FLOAT_EQ(V(v, 1, 1, 2), (6 + 9) / 3.0f);
  EXPECT_FLOAT_EQ(V(v, 2, 1, 2), 3);
  // The untilted images lie in section 4 / 2 = 2, so section 1 gets no contribution and stays 0.
  EXPECT_FLOAT_EQ(V(v, 2, 1, 1), 0);

  TImage3D complex(4, 4, 4, kComplexArray);
  complex.InitializeFill();
  ASSERT_TRUE(complex.Fill(image, 0));
  complex.EndFill();
  // Fill accepts the call on a complex real-space volume but contributes nothing to it.
  for (long i = 0; i < complex.mData->FloatCount(); ++i) EXPECT_EQ(complex.mData->mData[i], 0);
}

// The projection–slice theorem: the transform of a projection is the central plane of the
// volume's transform perpendicular to the projection direction.
TEST(Volume, FourierFillOfProjectionsGivesCentralPlanes) {
  // Three different sizes, one of them odd, so that a mix-up of axes or a wrong centre cannot
  // cancel out.
  const long nx = 8, ny = 6, nz = 5;
  auto volume = VolumeOf(nx, ny, nz, Wavy);
  TArray3D transform(*volume->mData);
  ASSERT_TRUE(transform.FFT());
  // One viewing direction: the two angles passed to Fill, the size of the projection, its pixels
  // as sums along that direction, and the plane of the transform it should fill.
  struct Case {
    float a, b;
    long width, height;
    std::function<double(long i, long j)> projection;  // image pixel (i, j)
    std::function<bool(long x, long y, long z)> inPlane;
  };
  // The loop runs to the longest side, so each projection below has to return 0 past the end of
  // its own axis.
  auto sum = [&](auto f) {
    double s = 0;
    for (long k = 0; k < std::max({nx, ny, nz}); ++k) s += f(k);
    return s;
  };
  // The three cases sum along z, x and y. In the last one image rows run against z, wrapping
  // around the origin: row 0 takes z = 0 and row 1 takes z = 4.
  const Case cases[] = {
      {0, 90, nx, ny,
       [&](long i, long j) { return sum([&](long z) { return z < nz ? Wavy(i, j, z) : 0.0f; }); },
       [](long, long, long z) { return z == 0; }},
      {90, 90, nz, ny,
       [&](long i, long j) { return sum([&](long x) { return x < nx ? Wavy(x, j, i) : 0.0f; }); },
       [](long x, long, long) { return x == 0; }},
      {90, 0, nx, nz,
       [&](long i, long j) { return sum([&](long y) { return y < ny ? Wavy(i, y, (nz - j) % nz) : 0.0f; }); },
       [](long, long y, long) { return y == 0; }},
  };
  // A transform kept in centred order gives the same planes.
  for (bool centred : {false, true})
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "a " << c.a << " b " << c.b << " centred " << centred);
    auto image = image_test::ImageOf(c.width, c.height, [&](long i, long j) { return float(c.projection(i, j)); });
    // The transform runs on the array alone, so the image's flags are set by hand below; Fill
    // would otherwise be handed a transform labelled as a real picture.
    image.mData->FFT();
    if (centred) image.mData->ConvertToRealSpaceStorage();
    image.mIsComplex = true;
    image.mIsRealSpace = false;
    TImage3D v(nx, ny, nz, kComplexArray);
    v.mIsRealSpace = false;
    v.InitializeFill();
    ASSERT_TRUE(v.Fill(image, c.a, c.b));
    v.EndFill();
    // The volume ends up in Fourier order whichever order the image was kept in.
    EXPECT_EQ(v.mData->mStorageMode, kReciprocalSpaceStorage);
    for (long z = 0; z < nz; ++z)
      for (long y = 0; y < ny; ++y)
        for (long x = 0; x < nx; ++x) {
          const long i = x + nx * (y + ny * z);
          // On the plane the whole volume's transform is expected, and 0 everywhere else, so
          // values spread to neighbouring planes fail too.
          const std::complex<float> expected =
              c.inPlane(x, y, z) ? std::complex<float>(transform.mData[2 * i], transform.mData[2 * i + 1])
                                 : std::complex<float>(0, 0);
          EXPECT_NEAR(std::abs(C(v, x, y, z) - expected), 0, 2e-3) << x << ", " << y << ", " << z;
        }
  }
}

TEST(Volume, TestPatternOfBalls) {
  TImage3D v(64, 64, 64);
  v.CreateTestVolume();
  EXPECT_EQ(V(v, 16, 8, 8), 1);
  EXPECT_EQ(V(v, 48, 52, 48), 1);
  EXPECT_EQ(V(v, 20, 8, 8), 1);   // radius 4
  EXPECT_EQ(V(v, 24, 8, 8), 0);  // between balls along x (step 16)
  EXPECT_EQ(V(v, 32, 6, 8), 1);   // within 4 of the ball at y = 8
  EXPECT_EQ(V(v, 32, 8, 56), 0);  // z = 56 is within 8 of the far face
  TImage3D small(16, 64, 64);
  // With a side of just 16 no ball is drawn and the volume stays 0.
  small.CreateTestVolume();
  EXPECT_EQ(small.mData->Max(), 0);
}

// ---- The section view -----------------------------------------------------------------------------------

// Captures what the section view asks of the window layer.
class WindowCapture {
public:
  // Installs the hooks and keeps the previous ones for the destructor. The lambdas hold this
  // object's address, so it must stay where it is and outlive every call made through the hooks.
  WindowCapture() {
    TImageDisplayHooks sinks;
    sinks.popUpMenuItems = [this](const std::string& nib, const std::string& menu,
                                  const std::vector<TMenuItemState>& items, int, platform::Point) {
      mMenu = nib + "/" + menu;
      mItems = items;
      return mAnswer;
    };
    sinks.openWindow = [this](TImage& image, ImageDisplayMode mode, const std::string& title) {
      // Takes over the image passed in, as a real window would; it is deleted when mOpened is
      // cleared or destroyed.
      mOpened.emplace_back(&image);
      mTitles.push_back(title);
      mModes.push_back(mode);
      return &mWindow;
    };
    sinks.updateWindow = [this](TImage&) { ++mUpdates; };
    sinks.showTable = [this](const TImage& image, const std::string& title, const std::vector<std::string>& rows,
                             const std::vector<std::string>& columns) {
      // The table is copied because the reference need not last beyond the call.
      mTable = std::make_unique<TImage>(image);
      mTableTitle = title;
      mRowLabels = rows;
      mColumnLabels = columns;
    };
    mPrevious = InstallImageDisplayHooks(std::move(sinks));
  }
  ~WindowCapture() { InstallImageDisplayHooks(mPrevious); }

  // Has just enough of a window to give Display an address to return. It is declared before
  // mOpened, so the opened images are destroyed while it still exists.
  struct Window : TObjectWindow {
    platform::Rect PortBounds() const override { return {}; }
    void ObjectRenamed(TObject&, std::string_view) override {}
    void DetachAndClose(TObject&) override {}
    void ObjectDestroyed(TObject&) override {}
  } mWindow;
  std::vector<std::unique_ptr<TImage>> mOpened;
  std::vector<std::string> mTitles;
  std::vector<ImageDisplayMode> mModes;
  std::string mMenu;
  std::vector<TMenuItemState> mItems;
  // The menu item the next right click will appear to choose, counted from 1; 0 chooses none.
  int mAnswer = 0;
  int mUpdates = 0;
  std::unique_ptr<TImage> mTable;
  std::string mTableTitle;
  std::vector<std::string> mRowLabels, mColumnLabels;

private:
  TImageDisplayHooks mPrevious;
};

platform::TKeyEvent Key(std::uint32_t code) {
  platform::TKeyEvent key;
  key.charCode = code;
  return key;
}

TEST(SectionView, PixelsAreTheVoxelsOfTheCurrentSection) {
  TImage3D v(4, 3, 5);
  TSectionImage* section = v.Section();
  ASSERT_TRUE(v.SetCurrentPosition(3));
  EXPECT_EQ(v.Section(), section);
  // Pixel 5 is (1, 1) in a row length of 4. The view shares the voxels, so the write shows in the
  // volume without any copying back.
  section->Pixels()[5] = 7;  // pixel (1, 1)
  EXPECT_EQ(V(v, 1, 1, 3), 7);
  // The text counts sections from 1, so index 3 reads as 4.
  EXPECT_EQ(section->GetObjectInfoText(), "Image3D Section 4: \nuntitled\nWidth=4\nHeight=3\nDepth=5");
  MessageCapture messages;
  EXPECT_FALSE(v.SetCurrentPosition(5));
  EXPECT_EQ(v.mCurrentSection, 3);

  // An image operation that needs a new block leaves the volume's voxels alone.
  section->mData->MakeComplex();
  // One message comes from the refused position 5 and the other from MakeComplex, which cannot
  // turn the borrowed section into a larger block.
  EXPECT_EQ(messages.Messages().size(), 2u);
  EXPECT_FALSE(v.mData->mIsComplex);
  EXPECT_EQ(V(v, 1, 1, 3), 7);
  // Points the view at the current section of the voxels again after the failed operation.
  v.ResetData();
  EXPECT_EQ(v.Section()->Pixels(), v.mData->Section(3));

  // The copy is a plain image with its own pixels, so the 9 written to it does not reach the
  // volume.
  auto copy = std::unique_ptr<TImage>(section->Copy());
  EXPECT_EQ(copy->GetObjectType(), TImage::kImageType);
  copy->Pixels()[0] = 9;
  EXPECT_EQ(V(v, 0, 0, 3), 0);
}

TEST(SectionView, ArrowKeysStepAndWrap) {
  WindowCapture window;
  TImage3D v(4, 4, 10);
  V(v, 0, 0, 9) = 4;
  TSectionImage* section = v.Section();
  // Code 28 steps back, so from section 0 it wraps to 9; 30 steps forward and wraps from 9 to 0.
  // The pair 29 and 31 then goes forward and back, ending at 0 again.
  EXPECT_TRUE(section->DoKeyDown(Key(28)));
  EXPECT_EQ(v.mCurrentSection, 9);
  EXPECT_EQ(section->Pixels()[0], 4);
  EXPECT_TRUE(section->DoKeyDown(Key(30)));
  EXPECT_EQ(v.mCurrentSection, 0);
  EXPECT_TRUE(section->DoKeyDown(Key(29)));
  EXPECT_TRUE(section->DoKeyDown(Key(31)));
  EXPECT_EQ(v.mCurrentSection, 0);
  EXPECT_FALSE(section->DoKeyDown(Key('a')));
}

TEST(SectionView, ContextMenuItemsNeedPeaks) {
  WindowCapture window;
  TImage3D v(4, 4, 3);
  TSectionImage* section = v.Section();
  // The answer names an item that is disabled without peaks; choosing it must not switch the peak
  // display on.
  window.mAnswer = 3;
  section->DoMouseRightClick({1, 1}, kPointerTool);
  EXPECT_EQ(window.mMenu, "Processing2/Image3D");
  ASSERT_EQ(window.mItems.size(), 8u);
  // Item numbers count from 1 and the vector from 0.
  for (int item : {3, 4, 5, 6, 8}) EXPECT_FALSE(window.mItems[item - 1].enabled) << item;
  EXPECT_FALSE(v.mShowPeaks);

  auto peaks = std::make_unique<TListArray<TPeak3D>>();
  // The four fields are multiples of k by different factors, so each cell of the table below can
  // be traced to its peak and column.
  for (int k = 1; k <= 3; ++k) peaks->AddEntry(new TPeak3D{float(k), float(2 * k), 0.6f * k, float(10 * k)});
  v.SetPeakList(std::move(peaks));
  section->DoMouseRightClick({1, 1}, kPointerTool);
  for (int item : {3, 4, 5, 8}) EXPECT_TRUE(window.mItems[item - 1].enabled) << item;
  EXPECT_TRUE(window.mItems[2].checked);  // the list shows (SetPeakList turned it on) ...
  EXPECT_FALSE(v.mShowPeaks);             // ... and item 3 turned it off again
  window.mAnswer = 4;
  section->DoMouseRightClick({1, 1}, kPointerTool);
  EXPECT_TRUE(v.mPeaksOfSectionOnly);

  window.mAnswer = 5;
  EXPECT_TRUE(section->DoMouseRightClick({1, 1}, kPointerTool));
  ASSERT_NE(window.mTable, nullptr);
  const TImage& table = *window.mTable;
  EXPECT_EQ(window.mTableTitle, "Peak List");
  EXPECT_EQ(window.mRowLabels, (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(window.mColumnLabels, (std::vector<std::string>{"X", "Y", "Z", "Value"}));
  ASSERT_EQ(table.mWidth, 4);
  ASSERT_EQ(table.mHeight, 3);
  // Row 2, column 2 is the z of the third peak, 0.6 * 3 = 1.8; row 1, column 3 is the value of the
  // second, 20.
  EXPECT_FLOAT_EQ(table.Pixels()[4 * 2 + 2], 1.8f);
  EXPECT_FLOAT_EQ(table.Pixels()[4 * 1 + 3], 20);

  window.mAnswer = 8;
  section->DoMouseRightClick({1, 1}, kPointerTool);
  EXPECT_EQ(v.mPeaks, nullptr);
}

TEST(SectionView, PeakMarksAreZoomedWithThePicture) {
  TImage3D v(16, 12, 8);
  auto peaks = std::make_unique<TListArray<TPeak3D>>();
  peaks->AddEntry(new TPeak3D{2, 3, 4.6f, 1});
  peaks->AddEntry(new TPeak3D{7.2f, 0.4f, 1, 1});
  v.SetPeakList(std::move(peaks));
  // 32 by 24 pixels for a 16 by 12 section, a zoom of 2 with the corner at (10, 20).
  const platform::Rect twice = platform::MakeRect(10, 20, 42, 44);
  const auto marks = v.Section()->PeakMarks(twice);
  ASSERT_EQ(marks.size(), 2u);
  // Marks sit at voxel centres and are cut to whole pixels: (2 + 0.5) * 2 = 5, (3 + 0.5) * 2 = 7,
  // (7.2 + 0.5) * 2 = 15.4 gives 15, and (0.4 + 0.5) * 2 = 1.8 gives 1.
  EXPECT_EQ(marks[0].h, 10 + 5);
  EXPECT_EQ(marks[0].v, 20 + 7);
  EXPECT_EQ(marks[1].h, 10 + 15);
  EXPECT_EQ(marks[1].v, 20 + 1);
  // Only the current section's peaks, by rounded z: 4.6 shows on section 5, not on 4.
  v.mPeaksOfSectionOnly = true;
  v.SetCurrentPosition(4);
  EXPECT_TRUE(v.Section()->PeakMarks(twice).empty());
  v.SetCurrentPosition(5);
  EXPECT_EQ(v.Section()->PeakMarks(twice).size(), 1u);
  v.mShowPeaks = false;
  EXPECT_TRUE(v.Section()->PeakMarks(twice).empty());
}

// Shown in a window, the view owns the volume; closing the window (deleting the view) frees
// both, and a volume operation while shown re-points the same view at the new voxels.
TEST(SectionView, DisplayHandsTheVolumeToTheWindow) {
  WindowCapture window;
  auto volume = VolumeOf(6, 4, 3, Wavy);
  // With no name of its own the volume is shown under the title "untitled".
  volume->mName.clear();
  // Display empties the unique_ptr, so the test keeps this plain pointer; it is valid until the
  // window's images are cleared.
  TImage3D* v = volume.get();
  ASSERT_TRUE(TImage3D::Display(volume, nullptr));
  EXPECT_EQ(volume, nullptr);
  ASSERT_EQ(window.mOpened.size(), 1u);
  EXPECT_EQ(window.mOpened[0].get(), v->Section());
  EXPECT_EQ(window.mTitles[0], "untitled");
  EXPECT_EQ(v->GetWindow(), &window.mWindow);

  TSectionImage* section = v->Section();
  ASSERT_TRUE(v->RotateAboutZ(90));
  // The window holds the view's address, so the rotation has to update the view in place, with new
  // width and pixels, and may not replace it.
  EXPECT_EQ(v->Section(), section);
  EXPECT_EQ(section->mWidth, 4);
  EXPECT_EQ(section->Pixels(), v->mData->Section(0));
  EXPECT_TRUE(section->mSizeChanged);
  EXPECT_GT(window.mUpdates, 0);
  // From here on v and section point to deleted objects and must not be used.
  window.mOpened.clear();  // the window closes: the view and the volume go
}

TEST(SectionView, WithoutAWindowTheVolumeStaysWithTheCaller) {
  auto volume = std::make_unique<TImage3D>(4, 4, 2);
  // No window hooks are installed by this test, so Display reports failure and leaves the
  // unique_ptr filled; the caller still owns the volume and its view.
  EXPECT_FALSE(TImage3D::Display(volume, nullptr));
  ASSERT_NE(volume, nullptr);
  EXPECT_NE(volume->Section(), nullptr);
}

}  // namespace

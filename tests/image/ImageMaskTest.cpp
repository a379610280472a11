// Windows, apertures, annular masks, masks drawn on another image's window and selection masking,
// against their closed forms.

#include "ImageTestSupport.h"

#include "image/SelectionGeometry.h"
#include "image/TMask.h"
#include "app/TObjectList.h"
#include "app/TObjectWindow.h"

#include <cmath>
#include <numbers>

using namespace image_test;

namespace {


TImage Ones(long w, long h) { return ImageOf(w, h, [](long, long) { return 1.0f; }); }

double CosSquared(double x) { return std::cos(x) * std::cos(x); }

// A mask whose factors are one constant over the whole image.
class TConstantMask : public TMask {
public:
  explicit TConstantMask(float value) : mValue(value) {}
  std::unique_ptr<TArray> GetMask(const TImage& image) const override {
    auto a = std::make_unique<TArray>(image.mWidth, image.mHeight);
    *a = mValue;
    return a;
  }

private:
  float mValue;
};

// A window holding display objects, as the image window does; it hands them to the model
// through the image sinks while it is alive.
class TWindowWithObjects : public TObjectWindow {
public:
  TWindowWithObjects() {
    mPrevious = InstallImageHooks({{}, {}, {}, [this](const TImage* image) -> const TObjectList* {
                                     return image->mWindow == this ? &mObjects : nullptr;
                                   }, {}, {}});
  }
  ~TWindowWithObjects() override { InstallImageHooks(mPrevious); }
  platform::Rect PortBounds() const override { return {}; }
  void ObjectRenamed(TObject&, std::string_view) override {}
  void DetachAndClose(TObject&) override {}
  void ObjectDestroyed(TObject&) override {}
  TObjectList mObjects;

private:
  TImageHooks mPrevious;
};

}  // namespace

TEST(ImageMask, CircularMaskProfile) {
  // Centred order: distances from (32, 32); hard disc of radius 10.
  TImage hard = Ones(64, 64);
  hard.Mask(ImageMaskType::kCircularMask, 10, 0);
  for (long y = 0; y < 64; ++y)
    for (long x = 0; x < 64; ++x) {
      const double d2 = double((x - 32) * (x - 32) + (y - 32) * (y - 32));
      ASSERT_EQ(At(hard, x, y), d2 <= 100 ? 1.0f : 0.0f) << x << "," << y;
    }
  EXPECT_TRUE(StatisticsNotComputed(*hard.mData));
  // Fourier order: the disc lies about element (0, 0) and shows in the four corners.
  TImage corners = Ones(64, 64);
  corners.mData->mStorageMode = kReciprocalSpaceStorage;
  corners.Mask(ImageMaskType::kCircularMask, 10, 0);
  EXPECT_EQ(At(corners, 63, 63), 1);
  EXPECT_EQ(At(corners, 0, 60), 1);
  EXPECT_EQ(At(corners, 32, 32), 0);
  // Soft edge of width 4: cos²(π(d − r)/(2w)) from r to r + w, then 0.
  TImage soft = Ones(64, 64);
  soft.Mask(ImageMaskType::kCircularMask, 10, 4);
  for (long x = 32; x < 64; ++x) {
    const double d = double(x - 32);
    const double want = d <= 10 ? 1 : d > 14 ? 0 : CosSquared(kPi * (d - 10) / 8);
    EXPECT_NEAR(At(soft, x, 32), want, 1e-6) << d;
  }
  EXPECT_NEAR(At(soft, 44, 32), 0.5, 1e-6);  // distance 12
}

TEST(ImageMask, Windows) {
  const float c = 3;
  TImage hanning = ImageOf(8, 6, [c](long, long) { return c; });
  hanning.Mask(ImageMaskType::kHanningMask, 0, 0);
  TImage cosine = ImageOf(8, 6, [c](long, long) { return c; });
  cosine.Mask(ImageMaskType::kCosineMask, 0, 0);
  for (long y = 0; y < 6; ++y)
    for (long x = 0; x < 8; ++x) {
      const double hx = 1 - std::cos(2 * kPi * x / 8), hy = 1 - std::cos(2 * kPi * y / 6);
      EXPECT_NEAR(At(hanning, x, y), c * 0.25 * hx * hy, 1e-5);
      EXPECT_NEAR(At(cosine, x, y), c * std::sin(kPi * x / 7) * std::sin(kPi * y / 5), 1e-5);
    }
  EXPECT_FLOAT_EQ(At(hanning, 4, 3), c);
  EXPECT_EQ(At(hanning, 0, 2), 0);
  EXPECT_EQ(At(cosine, 3, 0), 0);
  // A single row has no window along y.
  TImage row = Ones(5, 1);
  row.Mask(ImageMaskType::kCosineMask, 0, 0);
  EXPECT_FLOAT_EQ(At(row, 2, 0), 1);
}

TEST(ImageMask, AnnularMask) {
  const auto distance = [](long x, long y) { return std::hypot(double(x - 32), double(y - 32)); };
  TImage pass = Ones(64, 64), stop = Ones(64, 64);
  pass.ApplyAnnularMask(10, 20, 0, false, false);
  stop.ApplyAnnularMask(10, 20, 0, true, false);
  for (long y = 0; y < 64; ++y)
    for (long x = 0; x < 64; ++x) {
      const double d = distance(x, y);
      ASSERT_EQ(At(pass, x, y), d >= 10 && d <= 20 ? 1 : 0) << x << "," << y;
      ASSERT_EQ(At(stop, x, y), d > 10 && d < 20 ? 0 : 1) << x << "," << y;
    }
  // Soft edges fall like the circular mask's: 1 at the ring, 0.5 at e/2, 0 at e.
  TImage softPass = Ones(64, 64), softStop = Ones(64, 64);
  softPass.ApplyAnnularMask(10, 20, 4, false, false);
  softStop.ApplyAnnularMask(10, 20, 4, true, false);
  for (long x = 32; x < 64; ++x) {
    const double d = double(x - 32);
    double want = 1;
    if (d > 20) want = d > 24 ? 0 : CosSquared(kPi * (d - 20) / 8);
    if (d < 10) want = d < 6 ? 0 : CosSquared(kPi * (10 - d) / 8);
    EXPECT_NEAR(At(softPass, x, 32), want, 1e-6) << d;
    // Stopping: the complement, rising from 0 at the ring to 1 at distance e from it.
    const double stopWant = d >= 10 && d <= 20 ? 0 : 1 - want;
    EXPECT_NEAR(At(softStop, x, 32), stopWant, 1e-6) << d;
  }
  EXPECT_NEAR(At(softPass, 54, 32), 0.5, 1e-6);
  // Keep mean on a spectrum in Fourier order restores the zero frequency.
  TImage spectrum(16, 16, nullptr, 90, ImageDataType::kComplex32);
  *spectrum.mData = Cmplx{2, -1};
  spectrum.mData->mStorageMode = kReciprocalSpaceStorage;
  spectrum.mIsRealSpace = false;
  spectrum.ApplyAnnularMask(3, 5, 0, false, true);
  EXPECT_EQ(ComplexAt(spectrum, 0, 0), std::complex<float>(2, -1));
  EXPECT_EQ(ComplexAt(spectrum, 4, 0), std::complex<float>(2, -1));
  EXPECT_EQ(ComplexAt(spectrum, 1, 0), std::complex<float>(0, 0));
  EXPECT_EQ(ComplexAt(spectrum, 12, 0), std::complex<float>(2, -1));  // frequency −4
}

TEST(ImageMask, MasksDrawnOnAnotherWindowAddUp) {
  TImage image = ImageOf(4, 3, [](long x, long y) { return float(x + y); });
  TImage other(4, 3);
  image.ApplyMasksFromImage(&other);  // no window: unchanged
  EXPECT_EQ(At(image, 3, 2), 5);
  TWindowWithObjects window;
  other.mWindow = &window;
  auto* a = new TConstantMask(1);
  auto* b = new TConstantMask(1);
  window.mObjects.AddObject(a);
  window.mObjects.AddObject(new TObject());  // not a mask
  window.mObjects.AddObject(b);
  image.ApplyMasksFromImage(&other);
  EXPECT_EQ(At(image, 3, 2), 10);  // two overlapping pass masks: × 2
  other.mWindow = nullptr;
}

TEST(ImageMask, SelectionMasking) {
  // An unrotated oval on the copy of its own bounding rectangle: the ellipse stays, the corners go.
  SelectionGeometry oval;
  oval.type = SelectionGeometry::kOvalSelection;
  oval.rect = platform::MakeRect(100, 50, 140, 70);  // 40 × 20
  oval.semiAxisA = 20;
  oval.semiAxisB = 10;
  TImage copy = Ones(40, 20);
  copy.ZeroOutsideSelection(oval);
  EXPECT_EQ(At(copy, 0, 0), 0);
  EXPECT_EQ(At(copy, 39, 19), 0);
  EXPECT_EQ(At(copy, 20, 10), 1);
  for (long y = 0; y < 20; ++y)
    for (long x = 0; x < 40; ++x) {
      const double u = (x + 0.5 - 20) / 20, v = (y + 0.5 - 10) / 10;
      const double r2 = u * u + v * v;
      if (r2 >= 0.8 && r2 <= 1.2) continue;  // the outline's rounding decides there
      EXPECT_EQ(At(copy, x, y), r2 < 0.8 ? 1 : 0) << x << "," << y;
    }

  // A triangle: the pixels whose centres lie inside it are cleared.
  SelectionGeometry triangle;
  triangle.type = SelectionGeometry::kPolygonSelection;
  triangle.rect = platform::MakeRect(10, 10, 20, 20);
  triangle.vertices = {{10, 10}, {20, 10}, {10, 20}};
  TImage image = Ones(10, 10);
  image.ZeroInsideSelection(triangle);
  for (long y = 0; y < 10; ++y)
    for (long x = 0; x < 10; ++x) EXPECT_EQ(At(image, x, y), x + y + 1 < 10 ? 0 : 1) << x << "," << y;

  // Even-odd: the centre of a five-pointed star is outside.
  SelectionGeometry star;
  star.type = SelectionGeometry::kPolygonSelection;
  star.rect = platform::MakeRect(0, 0, 41, 41);
  for (int k = 0; k < 5; ++k) {
    const double t = -kPi / 2 + k * 4 * kPi / 5;
    star.vertices.push_back({static_cast<float>(20 + 20 * std::cos(t)), static_cast<float>(20 + 20 * std::sin(t))});
  }
  TImage starImage = Ones(41, 41);
  starImage.ZeroInsideSelection(star);
  EXPECT_EQ(At(starImage, 20, 20), 1);
  EXPECT_EQ(At(starImage, 20, 3), 0);  // in the top point

  // Another kind of selection selects nothing.
  SelectionGeometry plain;
  TImage untouched = Ones(3, 3), cleared = Ones(3, 3);
  untouched.ZeroInsideSelection(plain);
  cleared.ZeroOutsideSelection(plain);
  EXPECT_EQ(Floats(untouched), std::vector<float>(9, 1));
  EXPECT_EQ(Floats(cleared), std::vector<float>(9, 0));

  // On a spectrum in Fourier order the selection is drawn on the centred view: pixel (x, y) is
  // frequency (x − W/2, y − H/2).
  TImage spectrum(8, 8, nullptr, 90, ImageDataType::kComplex32);
  *spectrum.mData = Cmplx{1, 1};
  spectrum.mData->mStorageMode = kReciprocalSpaceStorage;
  spectrum.mIsRealSpace = false;
  SelectionGeometry box;
  box.type = SelectionGeometry::kPolygonSelection;
  box.vertices = {{4, 4}, {5, 4}, {5, 5}, {4, 5}};  // the pixel of frequency (0, 0)
  spectrum.ZeroInsideSelection(box);
  EXPECT_EQ(ComplexAt(spectrum, 0, 0), std::complex<float>(0, 0));
  EXPECT_EQ(ComplexAt(spectrum, 4, 4), std::complex<float>(1, 1));
}

// The computed diffraction pattern on a synthetic transform with a known answer: a plane wave and
// two cosines on an oblique cell. Its records, placement, rendered image, reflection file and
// mouse, and the option record's checks.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>
#include <tuple>

#include "image/TImage.h"
#include "numeric/TArray.h"
#include "diffraction/TDPDataObject.h"
#include "multislice/TDiffractionPattern.h"
#include "tests/diffraction/DiffractionTestSupport.h"

namespace {

// The two sizes differ, so a mix-up of rows and columns changes the results.
constexpr long kNX = 512, kNY = 256;
constexpr double kDPPi = std::numbers::pi;

// The wave 1 + 0.3 cos(2π(3x/nx + 2y/ny) + 0.7) + 0.1 cos(2π(−5x/nx + 1y/ny) − 2.1): its
// unnormalised transform holds N at 000 and N·A/2·e^{±iφ} at ±(h, k).
struct TSyntheticBeam {
  // The amplitude is relative to the 000 beam, which is 1; the transform multiplies it by the
  // number of pixels N.
  int h, k;
  std::complex<double> amplitude;
};
// A real wave has conjugate beams at (h, k) and (−h, −k), hence the opposite phases in a pair. The
// moduli are 0.15 and 0.05, so the intensities relative to 000 are 0.0225 and 0.0025.
std::vector<TSyntheticBeam> SyntheticBeams() {
  const auto half = [](double a, double phi) { return std::polar(a / 2, phi); };
  return {{0, 0, 1.0},
          {3, 2, half(0.3, 0.7)},
          {-3, -2, half(0.3, -0.7)},
          {-5, 1, half(0.1, -2.1)},
          {5, -1, half(0.1, 2.1)}};
}

TArray SyntheticTransform(long nx = kNX, long ny = kNY) {
  TArray a(nx, ny, kComplexArray);
  const double N = static_cast<double>(nx) * ny;
  for (const auto& b : SyntheticBeams()) {
    // Beams that the array cannot hold are left out. At 2 × 2 the limit is 1 and just 000 remains;
    // at 16 × 16 it is 8 and the five beams fit.
    if (std::abs(b.h) >= nx / 2 || std::abs(b.k) >= ny / 2) continue;
    // The pointer leads to the real part, with the imaginary part right behind it. Negative
    // indices are passed as they are.
    float* v = a.GetRealHK(b.h, b.k);
    v[0] = static_cast<float>(N * b.amplitude.real());
    v[1] = static_cast<float>(N * b.amplitude.imag());
  }
  return a;
}

// An oblique cell: a* = 0.25, b* = 0.2 1/Å, γ* = 75°, 200 kV.
float DPPixel(const TImage& image, long x, long y) { return image.GetPixelReal(x, y, 0L); }

// The largest g of 3.0 is the limit in force when the options set none of their own. The index
// matrix keeps its default here, and a test that wants crystal indices fills it in.
TDPSimulationGeometry ObliqueGeometry() {
  TDPSimulationGeometry g;
  g.aStar = 0.25f;
  g.bStar = 0.2f;
  g.cosGammaStar = static_cast<float>(std::cos(75 * kDPPi / 180));
  g.gMax = 3.0f;
  g.wavelength = 0.02508f;
  return g;
}

// The expected position, worked out apart from the code under test: b* runs along y and a* lies
// 75° from it. For (3, 2) this gives gx = 0.75 × 0.9659 = 0.724 and gy = 0.75 × 0.2588 + 0.4 =
// 0.594, so |g| is about 0.937.
std::pair<double, double> GPosition(const TDPSimulationGeometry& g, double h, double k) {
  const double sine = std::sin(75 * kDPPi / 180);
  return {h * g.aStar * sine, h * g.aStar * g.cosGammaStar + k * g.bStar};
}

TEST(DiffractionPattern, RecordsCoverEveryBeamButTheLastRowAndColumn) {
  const TArray array = SyntheticTransform();
  TDiffractionPattern p(array, ObliqueGeometry(), TDPDataObject(), 1.0f);
  const auto& r = p.Reflections();
  // h runs from −255 to 255 and k from −127 to 127. The indices −256 and −128 have no positive
  // partner in the array and get no record.
  ASSERT_EQ(r.size(), 511u * 255u);
  // Table order: |h| outermost, then |k|, then the sign of h, then that of k.
  EXPECT_EQ(r[0].hk, TVector(0, 0, 0, 0));
  EXPECT_EQ(r[1].hk, TVector(0, -1, 0, 0));
  EXPECT_EQ(r[2].hk, TVector(0, 1, 0, 0));
  // The block with h = 0 takes 1 + 2 × 127 = 255 entries, indices 0 to 254, so the first record
  // with |h| = 1 has index 255. The negative index comes before the positive one.
  EXPECT_EQ(r[255].hk, TVector(-1, 0, 0, 0));
  EXPECT_EQ(r[256].hk, TVector(1, 0, 0, 0));
  for (const auto& x : r) {
    EXPECT_GT(x.hk.x, -256);
    EXPECT_GT(x.hk.y, -128);
  }
  const auto [gx, gy] = GPosition(ObliqueGeometry(), 3, 2);
  for (const auto& x : r)
    if (x.hk == TVector(3, 2, 0, 0)) {
      EXPECT_NEAR(x.gx, gx, 1e-6);
      EXPECT_NEAR(x.gy, gy, 1e-6);
    }
  // The smallest case: at 2 × 2 nothing but 000 has an index below half the size.
  const TArray tiny = SyntheticTransform(2, 2);
  TDiffractionPattern one(tiny, ObliqueGeometry(), TDPDataObject(), 1.0f);
  EXPECT_EQ(one.Reflections().size(), 1u);
}

TEST(DiffractionPattern, SpotsLieTenCameraLengthsWavelengthsOverDOut) {
  const TArray array = SyntheticTransform();
  TDPDataObject options;
  options.mCenter = {400, 300};
  TDiffractionPattern p(array, ObliqueGeometry(), options, 1.0f);
  p.mObjectRect = platform::MakeRect(0, 0, 800, 600);
  // Drawing is what fills in the drawn flag, the screen position and the radius of the records, so
  // it has to come before the loop that reads them.
  const TDPDrawing d = p.DrawFilledCircles();
  // 520 is the default camera length, which gives S = 130.4 pixels per 1/Å. The (3, 2) spot thus
  // lies about 122 pixels from the centre.
  const double S = 10.0 * 520.0 * 0.02508;
  int drawn = 0;
  for (const auto& r : p.Reflections()) {
    if (!r.drawn) continue;
    ++drawn;
    const double g = std::hypot(r.gx, r.gy);
    // The tolerance of 1.5 pixels leaves room for spots placed on whole pixels.
    EXPECT_NEAR(std::hypot(r.x - 400.0, r.y - 300.0), S * g, 1.5);
    // Screen y runs downwards.
    if (r.gy > 0) {
      EXPECT_LT(r.y, 300);
    }
  }
  // Intensity 10^4 × (A/2)² gives log10 ≥ 1 for all five beams.
  EXPECT_EQ(drawn, 5);
  EXPECT_FALSE(d.geometry.bounds.IsEmpty());
  EXPECT_EQ(p.mOriginH, 400);
  EXPECT_EQ(p.mOriginV, 300);
}

TEST(DiffractionPattern, LimitExcludesTheReflectionOnIt) {
  const TArray array = SyntheticTransform();
  TDPDataObject options;
  options.mUseOwnGMax = true;
  const auto [gx, gy] = GPosition(ObliqueGeometry(), 3, 2);
  // The limit is formed in single precision, as the records are, so that it falls as nearly as
  // possible on the (3, 2) reflection.
  options.mGMax = static_cast<float>(std::sqrt(static_cast<float>(gx) * static_cast<float>(gx) +
                                               static_cast<float>(gy) * static_cast<float>(gy)));
  TDiffractionPattern p(array, ObliqueGeometry(), options, 1.0f);
  p.mObjectRect = platform::MakeRect(0, 0, 800, 600);
  p.DrawFilledCircles();
  for (const auto& r : p.Reflections())
    if (r.hk == TVector(3, 2, 0, 0) || r.hk == TVector(-3, -2, 0, 0)) {
      const float g2 = r.gx * r.gx + r.gy * r.gy;
      // Squaring the rounded root may land on either side of g². The same float comparison
      // therefore decides whether the reflection counts as on the limit, and it must then stay
      // undrawn: being inside means strictly less.
      if (!(g2 < options.mGMax * options.mGMax)) {
        EXPECT_FALSE(r.drawn);
      }
    }
}

// Parses the reflection file into (h, k, l) → (value, phase).
std::map<std::tuple<int, int, int>, std::pair<double, double>> ParseRows(const std::string& text,
                                                                         std::string* header) {
  std::istringstream in(text);
  // The header has to be taken off first, or reading the first integer would fail on its text and
  // no row would be found.
  std::getline(in, *header);
  std::map<std::tuple<int, int, int>, std::pair<double, double>> rows;
  int h, k, l;
  double a, phi;
  while (in >> h >> k >> l >> a >> phi) rows[{h, k, l}] = {a, phi};
  return rows;
}

TEST(DiffractionPattern, FileRowsGiveTheAnalyticAmplitudesAndPhasesUnderEveryOption) {
  const TArray array = SyntheticTransform();
  TDPSimulationGeometry geometry = ObliqueGeometry();
  // Crystal indices: h k l = (h + k, k, h); a float product that lands just below an integer.
  geometry.indexMatrix = TMatrix(0);
  // For (1, 0) the first crystal index comes out as 0.99999994. Cutting off the fraction would
  // write 0, while the rows below are looked up under 1, so the indices have to be rounded.
  geometry.indexMatrix.m[0][0] = 0.99999994f;
  geometry.indexMatrix.m[0][1] = 1;
  geometry.indexMatrix.m[1][1] = 1;
  geometry.indexMatrix.m[2][0] = 1;
  TDiffractionPattern p(array, geometry, TDPDataObject(), 1.0f);
  // The default logarithmic scale of 4 multiplies intensities by 10^4 and therefore amplitudes by
  // its root, 100.
  const double scale = std::sqrt(std::pow(10.0, 4.0));
  // The four low bits of the mask switch the four options, so the 16 values run through their
  // combinations.
  for (int mask = 0; mask < 16; ++mask) {
    TDPFileOptions o;
    o.intensity = mask & 1;
    o.degrees = mask & 2;
    o.threeIndices = mask & 4;
    o.scaledIntegers = mask & 8;
    std::string header;
    const auto rows = ParseRows(p.FileText(o), &header);
    EXPECT_EQ(header, std::string("h\tk\tl\t") + (o.intensity ? "Intensity" : "Amplitude") +
                          (o.degrees ? "\tPhase[Degrees]" : "\tPhase[\u03C0]"));
    size_t expectedRows = 0;
    for (const auto& r : p.Reflections()) expectedRows += (r.gx * r.gx + r.gy * r.gy < 9.0f);
    // The map merges rows with equal indices, so matching sizes also show that no index triple is
    // written twice. The limit is strict: g² < 3².
    EXPECT_EQ(rows.size(), expectedRows) << mask;
    for (const auto& b : SyntheticBeams()) {
      const auto key = o.threeIndices ? std::make_tuple(b.h + b.k, b.k, b.h)
                                      : std::make_tuple(b.h, b.k, 0);
      ASSERT_TRUE(rows.count(key)) << mask << " " << b.h << " " << b.k;
      double a = std::abs(b.amplitude);
      // The scale is applied before squaring, so an intensity receives it twice. An amplitude of
      // 0.15 becomes 15 and its intensity 225; 0.05 becomes 5 and 25.
      if (o.scaledIntegers) a *= scale;
      if (o.intensity) a *= a;
      double phi = std::arg(b.amplitude);
      if (o.degrees) phi *= 180 / kDPPi;
      const auto [va, vphi] = rows.at(key);
      // Scaled values are written as integers and must match exactly; the others are compared
      // within the digits of the text.
      if (o.scaledIntegers) {
        EXPECT_EQ(va, std::round(a)) << mask;
      } else {
        EXPECT_NEAR(va, a, 1e-5) << mask;
      }
      // Phases are rounded just when integers and degrees are both chosen: 0.7 rad is 40.1° and
      // becomes 40. Without degrees the fraction is kept, since rounding would destroy it.
      EXPECT_NEAR(vphi, o.scaledIntegers && o.degrees ? std::round(phi) : phi, 1e-5) << mask;
    }
    // Reflections of zero amplitude are listed too.
    const auto zero = o.threeIndices ? std::make_tuple(1, 0, 1) : std::make_tuple(1, 0, 0);
    ASSERT_TRUE(rows.count(zero));
    EXPECT_EQ(rows.at(zero).first, 0.0);
  }
}

TEST(DiffractionPattern, FileIsReplacedWholeAndFailuresAreSaid) {
  TDiffractionMessages messages;
  const TArray array = SyntheticTransform(16, 16);
  TDiffractionPattern p(array, ObliqueGeometry(), TDPDataObject(), 1.0f);
  const auto dir = std::filesystem::temp_directory_path() / "dp_file_test";
  std::filesystem::create_directories(dir);
  const auto file = dir / "pattern.txt";
  ASSERT_TRUE(p.DoFile(file, {}));
  std::ifstream in(file);
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first, "h\tk\tl\tAmplitude\tPhase[\u03C0]");
  // The parent folder does not exist, so the file cannot be created. DoFile must return false and
  // say why, naming the file without its path.
  EXPECT_FALSE(p.DoFile(dir / "missing" / "pattern.txt", {}));
  // A single message means that the successful write before it said nothing.
  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_EQ(messages.messages[0], "Unable to open pattern.txt: the folder does not exist");
  std::filesystem::remove_all(dir);
}

// The rendered image against a direct construction: discs of the weights, convolved circularly
// with the Gaussian exp(−r²/t) cut at r² ≤ 3t.
TEST(DiffractionPattern, CreateImageEqualsDiscsConvolvedWithTheGaussian) {
  const TArray array = SyntheticTransform();
  TDPDataObject options;
  options.mImageSize = 64;
  options.mImageGMax = 2.0f;
  options.mSpotSize = 15.0f;  // t = (32/2 · 15 · 0.1)² = 576 → D = 24: cut at the image
  TDiffractionPattern p(array, ObliqueGeometry(), options, 1.0f);
  // A size of 0 takes the image size from the options, here 64, and a null direction leaves the
  // pattern unrotated.
  auto image = p.CreateImage(0, nullptr);
  ASSERT_TRUE(image);
  const long W = 64;
  const double Q = 32 / 2.0, t = std::pow(Q * 15 * 0.1, 2);
  std::vector<double> spots(W * W, 0.0), kernel(W * W, 0.0);
  // The kernel is stored with its origin at index 0 and negative offsets wrapped to the far end,
  // as a circular convolution needs. The cut at 3t = 1728 reaches about 41.6 pixels, so it takes
  // off just the corners of the square, where r² goes up to 2048.
  for (long j = -W / 2; j < W / 2; ++j)
    for (long i = -W / 2; i < W / 2; ++i)
      if (i * i + j * j <= 3 * t) kernel[((j + W) % W) * W + (i + W) % W] = std::exp(-(i * i + j * j) / t);
  const double N = double(kNX) * kNY;
  // Where discs overlap, the later one replaces the earlier, so the order of the beams matters:
  // 000, then ±(3, 2), then ±(5, −1), by rising |h| as in the records. Within a pair the weights
  // are equal and the order makes no difference.
  for (const auto& b : SyntheticBeams()) {
    const auto [gx, gy] = GPosition(ObliqueGeometry(), b.h, b.k);
    if (gx * gx + gy * gy >= 4) continue;
    // The weight is the logarithm of the unnormalised intensity. With N = 131072 it is 10.24 for
    // 000, 8.59 for ±(3, 2) and 7.63 for ±(5, −1).
    const double M = std::norm(b.amplitude) * N * N;
    const double omega = std::log10(M);
    // The offset is cut to an integer before the centre is added, so spots on both sides move
    // towards the centre. For (3, 2) the offsets 11.59 and −9.51 become 11 and −9, which gives
    // pixel (43, 23); its partner lands on (21, 41).
    const long px = W / 2 + long(Q * gx), py = W / 2 + long(-Q * gy);
    // The radius grows with the root of the weight and is at least 1. For 000 it is 2 × √(576 ×
    // 10.24) / 3, about 51, so that disc covers the whole image.
    const long rho = std::max(1L, std::lround(2 * std::sqrt(t * omega) / 3));
    for (long j = -rho; j <= rho; ++j)
      for (long i = -rho; i <= rho; ++i)
        if (i * i + j * j <= rho * rho && px + i >= 0 && px + i < W && py + j >= 0 && py + j < W)
          spots[(py + j) * W + px + i] = omega;
  }
  double peak = 0;
  std::vector<double> expected(W * W, 0.0);
  for (long y = 0; y < W; ++y)
    for (long x = 0; x < W; ++x) {
      // The convolution is summed directly, without a Fourier transform, as an independent check.
      // That takes 64^4, about 17 million, products, which is why the image is small.
      double sum = 0;
      for (long j = 0; j < W; ++j)
        for (long i = 0; i < W; ++i) sum += spots[j * W + i] * kernel[((y - j + W) % W) * W + (x - i + W) % W];
      expected[y * W + x] = sum;
      peak = std::max(peak, std::fabs(sum));
    }
  // Both images are divided by the expected peak, not each by its own, so a wrong overall factor
  // would show as well.
  ASSERT_GT(peak, 0);
  for (long y = 0; y < W; ++y)
    for (long x = 0; x < W; ++x)
      ASSERT_NEAR(DPPixel(*image, x, y) / peak, expected[y * W + x] / peak, 1e-4) << x << "," << y;
}

TEST(DiffractionPattern, CreateImageRotatesTheDirectionOntoX) {
  const TArray array = SyntheticTransform();
  TDPDataObject options;
  options.mImageSize = 128;
  options.mSpotSize = 1.0f;
  TDiffractionPattern p(array, ObliqueGeometry(), options, 1.0f);
  const TVector direction(3, 2, 0, 0);
  auto image = p.CreateImage(0, &direction);
  ASSERT_TRUE(image);
  // The (3 2) spot lands on the row of the centre, to the right; nothing 20 pixels above it.
  const auto [gx, gy] = GPosition(ObliqueGeometry(), 3, 2);
  // The default image limit gives 32 pixels per 1/Å at this size. The offset 32 × 0.937 = 29.98 is
  // cut to 29, so x is 93. Without the rotation the spot would lie near (87, 45) instead.
  const long x = 64 + long(32 * std::hypot(gx, gy));
  // The weights are logarithms, so this spot is nearly as strong as the centre, 8.59 against
  // 10.24, and half is a comfortable bound.
  EXPECT_GT(DPPixel(*image, x, 64), 0.5 * DPPixel(*image, 64, 64));
  EXPECT_LT(DPPixel(*image, x, 44), 0.01 * DPPixel(*image, x, 64));
}

// The rendered image is scaled by the size asked for: the (3 2) spot lies (size/2)·|g|/gMax from
// the centre, and the image is calibrated at gMax/(size/2) 1/Å per pixel.
TEST(DiffractionPattern, CreateImageOfAnySizeReachesItsLimitAtTheEdge) {
  const TArray array = SyntheticTransform();
  const TDPSimulationGeometry geometry = ObliqueGeometry();
  const double as = geometry.aStar, bs = geometry.bStar, cg = geometry.cosGammaStar;
  // The length follows from the law of cosines, without the sine and the axes that GPosition uses,
  // and the two results are compared before either is relied on.
  const double g = std::sqrt(9 * as * as + 4 * bs * bs + 12 * as * bs * cg);  // |3a* + 2b*|
  const auto [gx, gy] = GPosition(geometry, 3, 2);
  ASSERT_NEAR(std::hypot(gx, gy), g, 1e-6);
  for (const long size : {512L, 1024L, 2048L})
    for (const float limit : {1.0f, 2.0f}) {
      SCOPED_TRACE(testing::Message() << "size " << size << ", limit " << limit);
      TDPDataObject options;  // image size 1024: the size asked for rules
      options.mImageGMax = limit;
      // A tiny spot size keeps the disc within a few pixels even at 1024 pixels per 1/Å, so it
      // fits the search window of 12 pixels to either side.
      options.mSpotSize = 0.02f;
      TDiffractionPattern p(array, geometry, options, 1.0f);
      auto image = p.CreateImage(size, nullptr);
      ASSERT_TRUE(image);
      ASSERT_EQ(image->mWidth, size);
      const double q = double(size / 2) / limit;  // pixels per 1/Å
      // The y offset is subtracted because rows run downwards while gy points up.
      const double ex = size / 2 + q * gx, ey = size / 2 - q * gy;
      // The spot's centre: the centroid of the pixels above half its peak.
      float best = 0;
      for (long y = long(ey) - 12; y <= long(ey) + 12; ++y)
        for (long x = long(ex) - 12; x <= long(ex) + 12; ++x) best = std::max(best, DPPixel(*image, x, y));
      ASSERT_GT(best, 0);
      // The centroid is weighted by pixel value and leaves out pixels at or below half the peak,
      // so the faint skirt of the spot cannot pull it aside.
      double sum = 0, sx = 0, sy = 0;
      for (long y = long(ey) - 12; y <= long(ey) + 12; ++y)
        for (long x = long(ex) - 12; x <= long(ex) + 12; ++x)
          if (const double v = DPPixel(*image, x, y); v > 0.5 * best)
            sum += v, sx += v * double(x), sy += v * double(y);
      const double bx = sx / sum, by = sy / sum;
      // One pixel of tolerance covers the cutting of the spot's position to whole pixels.
      EXPECT_NEAR(std::hypot(bx - size / 2, by - size / 2), q * g, 1.0);
      EXPECT_NEAR(bx, ex, 1.0);
      EXPECT_NEAR(by, ey, 1.0);
      EXPECT_EQ(image->mCalibrationUnit, CalibrationUnit::kReciprocalAngstrom);
      // The scale is the inverse of q: at size 512 and limit 2, q is 128 and a pixel spans 0.0078
      // 1/Å. The full width is then 512 / 128 = 4, twice the limit.
      EXPECT_NEAR(image->mXScale * q, 1, 1e-6);
      EXPECT_NEAR(image->mYScale * q, 1, 1e-6);
      EXPECT_NEAR(image->PhysicalWidth(), 2 * limit, 1e-5);
    }
}

TEST(DiffractionPattern, ShadedSpotsHoldFiftyTimesTheStrengthAtTheirCentre) {
  const TArray array = SyntheticTransform();
  TDPDataObject options;
  options.mGaussianSpots = true;
  options.mSpotSize = 1.0f;
  TDiffractionPattern p(array, ObliqueGeometry(), options, 1.0f);
  p.mObjectRect = platform::MakeRect(0, 0, 800, 600);
  // Layout places the reflections and returns the shaded tiles for the given rectangle; the
  // records it has filled in are what the tiles are matched against below.
  const TDPDrawing d = p.Layout(platform::MakeRect(0, 0, 800, 600));
  ASSERT_EQ(d.tiles.size(), 5u);
  const double N = double(kNX) * kNY;
  for (const auto& tile : d.tiles) {
    const long cx = tile.rect.Width() / 2, cy = tile.rect.Height() / 2;
    const int centre = tile.bytes[cy * tile.rect.Width() + cx];
    // Find the beam at this spot.
    bool found = false;
    for (const auto& r : p.Reflections()) {
      // A tile carries no indices, so its beam is found by position: the tile's top left corner is
      // the spot's centre less its radius.
      if (!r.drawn || r.x - r.radius != tile.rect.left || r.y - r.radius != tile.rect.top) continue;
      const double K = std::log10(1e4 * (double(r.re) * r.re + double(r.im) * r.im) / (N * N));
      // The value is cut to an integer and held at 127. For 000, K = 4 would give 200 and is
      // limited; ±(3, 2) has K = 2.352 and gives 117, ±(5, −1) has K = 1.398 and gives 69.
      EXPECT_EQ(centre, std::min(127, int(50 * K))) << r.hk.x << " " << r.hk.y;
      found = true;
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(tile.bytes[0], 0);  // the corner lies outside the paraboloid
  }
}

// Stands in for the user while it lives: the hooks it installs read its members when they are
// called, so a test sets path, keys and the dialog's answer before the action. The destructor puts
// the previous hooks back, which the closures need because they hold this object's address.
class TDPScriptedUser {
public:
  TDPScriptedUser() {
    TDiffractionPatternHooks hooks;
    // The whole drag is replayed inside the call, so it is finished when DoMouseDown returns.
    hooks.trackMouse = [this](TDiffractionPattern&, const std::function<void(platform::Point)>& step) {
      for (platform::Point q : path) step(q);
    };
    hooks.updateWindow = [this](TDiffractionPattern&, const platform::Rect&) { ++updates; };
    hooks.modifiers = [this] { return keys; };
    // The record is overwritten even when the answer is a cancel, so Edit has to discard it by
    // itself.
    hooks.runEditDialog = [this](TDPDataObject& o) {
      o = edited;
      return confirm;
    };
    // The image is owned here and destroyed on return, so its name and width are noted for the
    // test.
    hooks.showImage = [this](std::unique_ptr<TImage> image, const char* name) {
      shownName = name;
      shownWidth = image->mWidth;
    };
    mPrevious = InstallDiffractionPatternHooks(std::move(hooks));
  }
  ~TDPScriptedUser() { InstallDiffractionPatternHooks(std::move(mPrevious)); }
  std::vector<platform::Point> path;
  std::uint32_t keys = 0;
  int updates = 0;
  TDPDataObject edited;
  bool confirm = true;
  std::string shownName;
  long shownWidth = 0;

private:
  TDiffractionPatternHooks mPrevious;
};

TEST(DiffractionPattern, WheelAndMagnifierScaleTheCameraLengthAndStayPositive) {
  TDPScriptedUser user;
  const TArray array = SyntheticTransform(16, 16);
  TDiffractionPattern p(array, ObliqueGeometry(), TDPDataObject(), 1.0f);
  // A wheel delta of 480 doubles the default camera length of 520.
  p.DoWheelEvent({0, 0}, 480);
  EXPECT_FLOAT_EQ(p.Options().mCameraLength, 1040.0f);
  // A rule linear in the delta would multiply by 1 − 960/480 = −1 here; the length has to stay
  // above zero.
  p.DoWheelEvent({0, 0}, -960);
  EXPECT_GT(p.Options().mCameraLength, 0.0f);
  p.Options().mCameraLength = 100;
  user.keys = kDPShiftKey;
  EXPECT_TRUE(p.DoMouseDown({0, 0}, kMagnifyingGlassTool, false));
  EXPECT_FLOAT_EQ(p.Options().mCameraLength, 200.0f);
  // Shift with the magnifier doubles the length, and adding option halves it, so the two clicks
  // cancel out.
  user.keys = kDPShiftKey | kDPOptionKey;
  p.DoMouseDown({0, 0}, kMagnifyingGlassTool, false);
  EXPECT_FLOAT_EQ(p.Options().mCameraLength, 100.0f);
  // False tells the caller that the hand tool's click was not used here.
  EXPECT_FALSE(p.DoMouseDown({0, 0}, kHandTool, false));
}

TEST(DiffractionPattern, HitsAndDragsScaleThePatternAndTheSpots) {
  TDPScriptedUser user;
  TDiffractionMessages messages;
  const TArray array = SyntheticTransform();
  TDPDataObject options;
  options.mSpotSize = 1.0f;
  TDiffractionPattern p(array, ObliqueGeometry(), options, 1.0f);
  p.mObjectRect = platform::MakeRect(0, 0, 800, 600);
  p.DrawFilledCircles();
  // These point into the pattern's own records. The position of the central spot is read again
  // after a second drawing, so drawing has to update the records in place and not rebuild the
  // list.
  const TDPReflection* spot = nullptr;
  const TDPReflection* centre = nullptr;
  for (const auto& r : p.Reflections()) {
    if (r.drawn && r.hk == TVector(3, 2, 0, 0)) spot = &r;
    if (r.drawn && r.hk == TVector(0, 0, 0, 0)) centre = &r;
  }
  ASSERT_TRUE(spot && centre);
  // A click counts as a hit up to two pixels outside the spot's radius; the third pixel is a miss.
  EXPECT_TRUE(p.InObject({spot->x + spot->radius + 2, spot->y}));
  EXPECT_FALSE(p.InObject({spot->x + spot->radius + 3, spot->y}));
  // Dragging a spot to twice its distance from the centre doubles the camera length.
  const platform::Point at{spot->x, spot->y};
  user.path = {{p.mCenterH + 2 * (spot->x - p.mCenterH), p.mCenterV + 2 * (spot->y - p.mCenterV)}};
  p.DoMouseDown(at, kPointerTool, false);
  // Screen positions are whole pixels, so the ratio of the distances can miss 2 slightly.
  EXPECT_NEAR(p.Options().mCameraLength, 1040.0f, 1.0f);
  EXPECT_TRUE(p.IsSelected());
  ASSERT_EQ(messages.statuses.size(), 1u);
  EXPECT_NE(messages.statuses[0].find("g="), std::string::npos);
  // Dragging the central spot onto the origin never brings the spot size to 0.
  p.DrawFilledCircles();
  user.path = {{p.mOriginH, p.mOriginV}};
  // The press is on the rim of the central spot, so the drag changes the spot size and not the
  // camera length. Its end at distance 0 would otherwise ask for a size of 0.
  p.DoMouseDown({centre->x + centre->radius, centre->y}, kPointerTool, false);
  EXPECT_GT(p.Options().mSpotSize, 0.0001f);
  // A click on empty space near the centre changes nothing, not even the selection.
  p.DoMouseDown({p.mCenterH + 200, p.mCenterV + 2}, kPointerTool, false);
  EXPECT_FALSE(p.IsSelected());
}

TEST(DiffractionPattern, EditDialogMakesAnImageOnce) {
  TDPScriptedUser user;
  const TArray array = SyntheticTransform(32, 32);
  TDiffractionPattern p(array, ObliqueGeometry(), TDPDataObject(), 1.0f);
  user.edited.mMakeImage = true;
  user.edited.mImageSize = 64;
  p.Edit();
  EXPECT_EQ(user.shownName, "Diffraction Pattern");
  EXPECT_EQ(user.shownWidth, 64);
  // The request is cleared once it is served, so it does not linger in the options and produce the
  // image again.
  EXPECT_FALSE(p.Options().mMakeImage);
  // The cancelled dialog still hands back a record that asks for an image. The name stays empty,
  // which shows that Edit does not act on it.
  user.confirm = false;
  user.shownName.clear();
  user.edited.mCameraLength = 1;
  p.Edit();
  EXPECT_EQ(user.shownName, "");
}

TEST(DiffractionPatternOptions, DocumentRecordAndChecks) {
  // The record is fitted to the document: the centre is the middle of the 600 by 400 rectangle,
  // and the spot size is 1000 times the second argument, 0.00015 × 1000 = 0.15.
  const TDPDataObject d = TDPDataObject::ForDocument(platform::MakeRect(0, 0, 600, 400), 0.00015f);
  EXPECT_FLOAT_EQ(d.mLogIntensityScale, 4.5f);
  EXPECT_NEAR(d.mSpotSize, 0.15f, 1e-6);
  EXPECT_EQ(d.mCenter.h, 300);
  EXPECT_EQ(d.mCenter.v, 200);
  const TDPDataObject defaults;
  EXPECT_FLOAT_EQ(defaults.mLogIntensityScale, 4.0f);
  EXPECT_FLOAT_EQ(defaults.mSpotSize, 500.0f);
  // The check returns a text, and an empty one means that the options are accepted.
  EXPECT_TRUE(CheckDPOptions(defaults).empty());
  struct Case {
    void (*spoil)(TDPDataObject&);
  };
  // Each case spoils one field of a fresh default record, so a refusal can be put down to that
  // field. A zero mGMax is refused though the case does not turn on mUseOwnGMax, and the image
  // size is bounded on both sides.
  const Case cases[] = {
      {[](TDPDataObject& o) { o.mCameraLength = 0; }},
      {[](TDPDataObject& o) { o.mSpotSize = -1; }},
      {[](TDPDataObject& o) { o.mGMax = 0; }},
      {[](TDPDataObject& o) { o.mImageGMax = 0; }},
      {[](TDPDataObject& o) { o.mImageSize = 0; }},
      {[](TDPDataObject& o) { o.mImageSize = 8193; }},
  };
  for (const auto& c : cases) {
    TDPDataObject o;
    c.spoil(o);
    EXPECT_FALSE(CheckDPOptions(o).empty());
  }
}

}  // namespace

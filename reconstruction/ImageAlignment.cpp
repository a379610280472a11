// Shifts between images by phase correlation and cross-correlation, and the alignment of series
// and stacks.

#include "reconstruction/ImageAlignment.h"

#include "app/UserMessages.h"
#include "numeric/ElectronConstants.h"
#include "image/ImageCorrelation.h"
#include "image/ImageTransforms.h"
#include "image/TImage.h"
#include "image/TImageStack.h"
#include "numeric/FloatBlock.h"
#include "numeric/KeptWorkspaces.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/TArray.h"
#include "numeric/TFftPlan.h"
#include "reconstruction/LatticePlaces.h"
#include "platform/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <optional>
#include <utility>
#include <vector>

namespace {

numeric::Rect WholeImageRect(const TImage& image) {
  return numeric::Rect{0, 0, static_cast<std::int32_t>(image.mHeight), static_cast<std::int32_t>(image.mWidth)};
}

// Reciprocal sampling of a pair: from the first image calibrated in Å or nm, else the second, else
// pixels; true when calibrated.
bool ReciprocalSampling(const TImage& image1, const TImage& image2, long w, long h, double& dgx, double& dgy) {
  for (const TImage* image : {&image1, &image2}) {
    const double scale = image->mCalibrationUnit == CalibrationUnit::kAngstrom    ? 1.0
                         : image->mCalibrationUnit == CalibrationUnit::kNanometre ? 10.0
                                                                                  : 0.0;
    if (scale == 0.0 || !(image->mXScale > 0)) continue;
    const double c = scale * image->mXScale;
    dgx = 1.0 / (static_cast<double>(w) * c);
    dgy = 1.0 / (static_cast<double>(h) * c);
    return true;
  }
  dgx = 1.0 / static_cast<double>(w);
  dgy = 1.0 / static_cast<double>(h);
  return false;
}

// The signed frequency (or displacement) of index i of n in transform order.
long AlignmentFrequency(long i, long n) { return SignedFrequency(i, n, kReciprocalSpaceStorage); }

// The displacement of a centred map's peak at (x, y), refined by the parabolas through its 3 × 3
// neighbourhood m when given. A Gaussian peak fit measured worse on the maps the alignment makes
// (a textured image moved by fractions of a pixel, 1 % noise): a phase-correlation peak, a sinc a
// pixel or two wide, 0.2 to 0.5 pixel off where the parabolas are within 0.05; a cross-correlation
// peak over the 64-pixel square of a 128-pixel image 0.4 pixel off where the parabolas are within
// 0.15 (only over squares of 128 pixels and more does the fit gain, by under 0.1 pixel).
TImageShift ShiftOfPeak(long x, long y, long w, long h, const std::array<std::array<float, 3>, 3>* m) {
  float px = static_cast<float>(x), py = static_cast<float>(y);
  if (m != nullptr) FindParabolicPeakPosition(px, py, *m);
  return {px - static_cast<float>(w / 2), static_cast<float>(h / 2) - py};
}

// Whether the peak at (x, y) lies far enough from the border for the fit.
bool FitsPeak(long x, long y, long w, long h) { return x > 10 && x < w - 10 && y > 10 && y < h - 10; }

// The displacement of the peak at (x, y) of a centred map, refined (with fit, away from the
// border) by the parabolas through its neighbourhood.
TImageShift ShiftOfPeakIn(const float* v, long x, long y, long w, long h, bool fit) {
  if (!fit || !FitsPeak(x, y, w, h)) return ShiftOfPeak(x, y, w, h, nullptr);
  std::array<std::array<float, 3>, 3> m{};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m[r][c] = v[(x + c - 1) + (y + r - 1) * w];
  return ShiftOfPeak(x, y, w, h, &m);
}

TImageShift PeakShift(const float* v, long w, long h, bool fit) {
  const long n = w * h;
  if (n == 0) return {};
  const long best = static_cast<long>(std::max_element(v, v + n) - v);
  return ShiftOfPeakIn(v, best % w, best / w, w, h, fit);
}

TImageShift PeakShift(const TImage& map, bool fit) { return PeakShift(map.Pixels(), map.mWidth, map.mHeight, fit); }

}  // namespace

namespace {

// The rectangles of a pair of images copied out (null rectangle: the whole image) and the
// reciprocal sampling with the band limit's square. Nothing, after the message, for rectangles of
// different sizes (or outside their images) or complex images.
struct TCorrelationPair {
  TArray a, b;
  double dgx = 0, dgy = 0, g2 = 0;
};

std::optional<TCorrelationPair> CorrelationPair(const TImage& image1, const TImage& image2, const numeric::Rect* rect1,
                                                const numeric::Rect* rect2, float gmax) {
  const numeric::Rect r1 = rect1 != nullptr ? *rect1 : WholeImageRect(image1);
  const numeric::Rect r2 = rect2 != nullptr ? *rect2 : WholeImageRect(image2);
  if (r1.right - r1.left != r2.right - r2.left || r1.bottom - r1.top != r2.bottom - r2.top) {
    PutMessage("Images need to have the same dimensions");
    return std::nullopt;
  }
  const auto complex = [](const TImage& image) {
    return image.mIsComplex || (image.mData != nullptr && image.mData->mIsComplex);
  };
  if (complex(image1) || complex(image2)) {
    PutMessage("Images need to be real");
    return std::nullopt;
  }
  std::optional<TCorrelationPair> s(std::in_place,
                                    TCorrelationPair{TArray(image1.mData.get(), &r1), TArray(image2.mData.get(), &r2)});
  if (s->a.IsEmpty() || s->b.IsEmpty()) return std::nullopt;
  const bool calibrated = ReciprocalSampling(image1, image2, s->a.mWidth, s->a.mHeight, s->dgx, s->dgy);
  const double g = calibrated ? gmax : 0.5 * gmax;
  s->g2 = g * g;
  return s;
}

LivePhaseCorrelationOpener& LiveOpener() {
  static LivePhaseCorrelationOpener opener;
  return opener;
}

}  // namespace

LivePhaseCorrelationOpener InstallLivePhaseCorrelationWindow(LivePhaseCorrelationOpener opener) {
  return std::exchange(LiveOpener(), std::move(opener));
}

bool HasLivePhaseCorrelationWindow() { return static_cast<bool>(LiveOpener()); }

bool FindPhaseCorrelationFocusDifference(const TImage& image1, const TImage& image2, const numeric::Rect* rect1,
                                         const numeric::Rect* rect2, float gmax, float df, float lambda) {
  if (!LiveOpener()) return false;
  std::optional<TCorrelationPair> s = CorrelationPair(image1, image2, rect1, rect2, gmax);
  if (!s) return false;
  s->a.FFT();
  s->b.FFT();
  if (!s->a.mIsComplex || !s->b.mIsComplex) return false;
  const long w = s->a.mWidth, h = s->a.mHeight;
  float* pa = s->a.mData;
  float* pb = s->b.mData;
  for (long y = 0; y < h; ++y) {
    const double v = static_cast<double>(AlignmentFrequency(y, h));
    for (long x = 0; x < w; ++x) {
      const double u = static_cast<double>(AlignmentFrequency(x, w));
      const long k = 2 * (x + y * w);
      pa[k + 1] = -pa[k + 1];  // the first spectrum conjugated
      if ((x == 0 && y == 0) || u * u * s->dgx * s->dgx + v * v * s->dgy * s->dgy > s->g2)
        pa[k] = pa[k + 1] = pb[k] = pb[k + 1] = 0;
    }
  }
  LiveOpener()(s->a, s->b, static_cast<float>(s->dgx * s->dgx), static_cast<float>(s->dgy * s->dgy), df, lambda);
  return true;
}

namespace {

// Rows per block of the per-pixel loops of a correlation: fixed, the pixels being independent.
constexpr long kCorrelationRows = 8;

// The images are real, so their spectra are Hermitian: a correlation keeps the elements
// 0 … w/2 of each row (the half spectrum of the forward transform of real data) and the inverse
// transform of the half gives the real map directly.
long HalfRow(long w) { return w / 2 + 1; }

// The weights of a phase correlation of one size on the half spectrum: per frequency whether it
// takes part (inside the band limit, not the zero frequency) and the focus-difference weight
// cos(π λ df q²) of the first spectrum (1 for df 0). The band and the weight depend on q² alone,
// which is the same for a frequency and its conjugate, so the half decides for the whole.
struct TCorrelationWeights {
  long w = 0, h = 0;
  double dgx = 0, dgy = 0, g2 = 0;
  float df = 0, lambda = 0;
  // The cross-power spectrum divided by its modulus (a phase correlation) or kept as it is (a
  // band-limited cross-correlation).
  bool whiten = true;
  std::vector<std::uint8_t> inside;
  std::vector<double> weight;

  bool Fits(long width, long height, double gx, double gy, double gg, float d, float l) const {
    return w == width && h == height && dgx == gx && dgy == gy && g2 == gg && df == d && lambda == l;
  }

  void Make(long width, long height, double gx, double gy, double gg, float d, float l) {
    w = width, h = height, dgx = gx, dgy = gy, g2 = gg, df = d, lambda = l;
    const long row = HalfRow(w);
    inside.assign(static_cast<std::size_t>(row * h), 0);
    weight.assign(df != 0 ? static_cast<std::size_t>(row * h) : 0, 1.0);
    numeric::ForEachBlock(h, kCorrelationRows, [&](long, long first, long last) {
      for (long y = first; y < last; ++y) {
        const double v = static_cast<double>(AlignmentFrequency(y, h));
        for (long x = 0; x < row; ++x) {
          const double u = static_cast<double>(AlignmentFrequency(x, w));
          const auto i = static_cast<std::size_t>(x + y * row);
          const double q2 = u * u * dgx * dgx + v * v * dgy * dgy;
          if ((x == 0 && y == 0) || q2 > g2) continue;
          inside[i] = 1;
          if (df != 0) weight[i] = std::cos(std::numbers::pi * lambda * df * q2);
        }
      }
    });
  }
};

// conj(F1) · F2 with the first spectrum weighted, normalised by |X| + 0.01, into a (which held
// F1); frequencies outside the band 0. Both are half spectra.
void CorrelateSpectra(float* pa, const float* pb, const TCorrelationWeights& c) {
  const long row = HalfRow(c.w);
  numeric::ForEachBlock(c.h, kCorrelationRows, [&](long, long first, long last) {
    for (long i = first * row; i < last * row; ++i) {
      const long k = 2 * i;
      if (c.inside[static_cast<std::size_t>(i)] == 0) {
        pa[k] = pa[k + 1] = 0;
        continue;
      }
      const double weight = c.weight.empty() ? 1.0 : c.weight[static_cast<std::size_t>(i)];
      const double are = pa[k] * weight, aim = -pa[k + 1] * weight;
      const double re = are * pb[k] - aim * pb[k + 1];
      const double im = are * pb[k + 1] + aim * pb[k];
      const double norm = c.whiten ? std::sqrt(re * re + im * im) + 0.01 : 1.0;
      pa[k] = static_cast<float>(re / norm);
      pa[k + 1] = static_cast<float>(im / norm);
    }
  });
}

// The correlation of two real w × h blocks: the half spectrum of `second` (made by the caller)
// against `first`, whose half spectrum goes to `half`; the unscaled map in the transforms' layout
// (displacement (dx, dy) at column dx mod w, row −dy mod h) to `map`. `half` is overwritten.
bool CorrelateReal(const float* first, const float* secondHalf, const TCorrelationWeights& c, float* half,
                   float* map) {
  if (!TFftPlan::RealToHalfSpectrum(first, half, {c.w, c.h})) return false;
  CorrelateSpectra(half, secondHalf, c);
  return TFftPlan::HalfSpectrumToReal(half, map, {c.w, c.h});
}

// A correlation map in the transforms' layout as a centred map, normalised: displacement (dx, dy)
// at column w/2 + dx, row h/2 − dy.
void CentredCorrelation(const float* map, long w, long h, float* out) {
  const auto scale = static_cast<float>(1.0 / (static_cast<double>(w) * static_cast<double>(h)));
  numeric::ForEachBlock(h, kCorrelationRows, [&](long, long first, long last) {
    for (long y = first; y < last; ++y) {
      const long row = ((h / 2 - AlignmentFrequency(y, h)) % h + h) % h;
      for (long x = 0; x < w; ++x) {
        const long column = ((w / 2 + AlignmentFrequency(x, w)) % w + w) % w;
        out[column + row * w] = map[x + y * w] * scale;
      }
    }
  });
}

}  // namespace

namespace {

std::unique_ptr<TImage> BandCorrelate(const TImage& image1, const TImage& image2, const numeric::Rect* rect1,
                                      const numeric::Rect* rect2, float gmax, float df, float lambda, bool whiten) {
  const std::optional<TCorrelationPair> s = CorrelationPair(image1, image2, rect1, rect2, gmax);
  if (!s) return nullptr;
  const long w = s->a.mWidth, h = s->a.mHeight;
  TCorrelationWeights weights;
  weights.Make(w, h, s->dgx, s->dgy, s->g2, df, lambda);
  weights.whiten = whiten;
  const TFloatBlock half1 = MakeFloatBlock(2 * HalfRow(w) * h), half2 = MakeFloatBlock(2 * HalfRow(w) * h);
  const TFloatBlock real = MakeFloatBlock(w * h);
  if (!TFftPlan::RealToHalfSpectrum(s->b.mData, half2.get(), {w, h})) return nullptr;
  if (!CorrelateReal(s->a.mData, half2.get(), weights, half1.get(), real.get())) return nullptr;
  auto map = std::make_unique<TImage>(w, h);
  CentredCorrelation(real.get(), w, h, map->Pixels());
  map->mData->ResetStatistics();
  return map;
}

}  // namespace

std::unique_ptr<TImage> PhaseCorrelate(const TImage& image1, const TImage& image2, const numeric::Rect* rect1,
                                       const numeric::Rect* rect2, float gmax, float df, float lambda) {
  return BandCorrelate(image1, image2, rect1, rect2, gmax, df, lambda, true);
}

TImageShift CalculateImageShift(const TImage& image1, const TImage& image2, const numeric::Rect* rect1,
                                const numeric::Rect* rect2, float gmax, float df, float lambda) {
  const std::unique_ptr<TImage> map = PhaseCorrelate(image1, image2, rect1, rect2, gmax, df, lambda);
  return map ? PeakShift(*map, true) : TImageShift{};
}

namespace {

// The local maxima of a centred map (against the eight neighbours, cyclically) that reach
// `threshold`, as pixel indices, the nearest zero displacement first (row order among equals).
std::vector<long> PeaksNearestFirst(const float* v, long w, long h, float threshold) {
  std::vector<std::pair<long, long>> peaks;  // (d², index)
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x) {
      const float c = v[x + y * w];
      if (!(c >= threshold)) continue;
      bool peak = true;
      for (long dy = -1; dy <= 1 && peak; ++dy)
        for (long dx = -1; dx <= 1 && peak; ++dx)
          if ((dx != 0 || dy != 0) && v[(x + dx + w) % w + ((y + dy + h) % h) * w] > c) peak = false;
      if (peak) peaks.emplace_back((x - w / 2) * (x - w / 2) + (y - h / 2) * (y - h / 2), x + y * w);
    }
  std::stable_sort(peaks.begin(), peaks.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<long> indices;
  indices.reserve(peaks.size());
  for (const auto& p : peaks) indices.push_back(p.second);
  return indices;
}

// A periodic specimen correlates at every lattice translation with peaks of nearly one height:
// of the local maxima of a centred map (against the eight neighbours, cyclically) that reach
// `fraction` of its largest value, the shift of the one nearest zero displacement (the first in
// row order among equals), refined as PeakShift refines its peak. With eitherSign a map whose
// deepest minimum outweighs its highest maximum (images whose contrast reversed between them)
// is searched for its minima instead.
TImageShift SmallestPeakShift(const float* v, long w, long h, float fraction, bool eitherSign = false) {
  if (w < 3 || h < 3) return PeakShift(v, w, h, true);
  const auto [low, high] = std::minmax_element(v, v + w * h);
  // Images whose contrast reversed between them (neighbours across Gaussian focus) correlate
  // most strongly, and negatively, where their contents coincide.
  const float sign = eitherSign && -*low > *high ? -1.0f : 1.0f;
  std::vector<float> flipped;
  if (sign < 0) {
    flipped.assign(v, v + w * h);
    for (float& f : flipped) f = -f;
    v = flipped.data();
  }
  const std::vector<long> peaks = PeaksNearestFirst(v, w, h, fraction * (sign < 0 ? -*low : *high));
  return peaks.empty() ? PeakShift(v, w, h, true) : ShiftOfPeakIn(v, peaks[0] % w, peaks[0] / w, w, h, true);
}

// Correlation peaks of at least this fraction of the strongest count, in a series alignment, as
// one peak repeated by the specimen's lattice: of them the alignment takes the smallest move.
constexpr float kSeriesPeakFraction = 0.6f;
// Over a frame in which every lattice translation overlaps the square whole, the peaks of a
// series' mean autocorrelation at its lattice translations differ only a little (the noise of a
// correlation has no peaks but at zero), and a pseudo-translation (a second column of another
// weight at the cell's centre) correlates less well by a tenth or more: the peaks reaching this
// fraction of the strongest besides zero are the lattice's.
constexpr float kLatticeTranslationFraction = 0.9f;
// A move counts as a lattice translation when it lies within this distance [pixels] of one.
constexpr double kOnLattice = 1.5;
// The peaks of a series' mean autocorrelation tried as lattice translations, the nearest first,
// at most so many (a pseudo-translation correlates nearly as strongly as a lattice translation:
// the lattice is told from it by how the image maps onto itself).
constexpr std::size_t kLatticeCandidates = 12;
// The extrema of a crystal's pair map that count as places the image may lie at, as a fraction
// of the largest of either sign.
constexpr float kCandidateFraction = 0.5f;
// The square stays this many pixels clear of the frame's edge at every place considered: the edge
// of an image whose field holds no whole number of cells breaks the lattice there.
constexpr long kFrameGuard = 4;

// The translations of a crystal's lattice, from a centred autocorrelation map: the nearest two
// peaks besides zero (not along one line) of those reaching kLatticeTranslationFraction of the
// strongest; none when the map shows no lattice.
struct TLattice {
  int count = 0;  // basis vectors found: 0, 1 or 2
  double ax = 0, ay = 0, bx = 0, by = 0;

  // Whether the move (dx, dy) is a whole lattice translation (0 counting as one).
  bool Holds(double dx, double dy) const {
    if (count == 0) return std::hypot(dx, dy) <= kOnLattice;
    if (count == 1) {
      const double t = std::round((dx * ax + dy * ay) / (ax * ax + ay * ay));
      return std::hypot(dx - t * ax, dy - t * ay) <= kOnLattice;
    }
    const double det = ax * by - ay * bx;
    const double i = std::round((dx * by - dy * bx) / det), j = std::round((ax * dy - ay * dx) / det);
    return std::hypot(dx - i * ax - j * bx, dy - i * ay - j * by) <= kOnLattice;
  }
};

TLattice LatticeOfAutocorrelation(const float* v, long w, long h) {
  TLattice lattice;
  if (w < 3 || h < 3) return lattice;
  // The strongest peak besides the zero move's own.
  float strongest = 0;
  std::vector<long> all = PeaksNearestFirst(v, w, h, 0.0f);
  std::vector<long> away;
  for (const long i : all) {
    const long dx = i % w - w / 2, dy = h / 2 - i / w;
    if (dx * dx + dy * dy <= 4) continue;
    away.push_back(i);
    strongest = std::max(strongest, v[i]);
  }
  if (!(strongest > 0)) return lattice;
  for (const long i : away) {
    if (v[i] < kLatticeTranslationFraction * strongest) continue;
    const TImageShift t = ShiftOfPeakIn(v, i % w, i / w, w, h, true);
    if (lattice.count == 0) {
      lattice.ax = t.dx, lattice.ay = t.dy, lattice.count = 1;
    } else if (std::fabs(lattice.ax * t.dy - lattice.ay * t.dx) >
               0.1 * std::hypot(lattice.ax, lattice.ay) * std::hypot(t.dx, t.dy)) {
      lattice.bx = t.dx, lattice.by = t.dy, lattice.count = 2;
      break;
    }
  }
  return lattice;
}

// The move of a crystal's pair of images from their correlation map over the frame: the
// strongest extremum (minima where the neighbours' contrast reversed) lies a whole lattice
// translation from the drift, and of the peaks reaching kSeriesPeakFraction of it that lie so,
// the one of the smallest move is taken. A peak between them (a pseudo-translation) is not.
TImageShift LatticePeakShift(const float* v, long w, long h, const TLattice& lattice) {
  if (w < 3 || h < 3) return PeakShift(v, w, h, true);
  const auto [low, high] = std::minmax_element(v, v + w * h);
  std::vector<float> flipped;
  if (-*low > *high) {
    flipped.assign(v, v + w * h);
    for (float& f : flipped) f = -f;
    v = flipped.data();
  }
  const long strongest = static_cast<long>(std::max_element(v, v + w * h) - v);
  const TImageShift s = ShiftOfPeakIn(v, strongest % w, strongest / w, w, h, true);
  for (const long i : PeaksNearestFirst(v, w, h, kSeriesPeakFraction * v[strongest])) {
    const TImageShift c = ShiftOfPeakIn(v, i % w, i / w, w, h, true);
    if (lattice.Holds(c.dx - s.dx, c.dy - s.dy)) return c;
  }
  return s;
}

}  // namespace

TImageShift CalculateSmallestImageShift(const TImage& image1, const TImage& image2, const numeric::Rect* rect1,
                                        const numeric::Rect* rect2, float gmax, float fraction, SeriesKind kind) {
  const std::unique_ptr<TImage> map =
      BandCorrelate(image1, image2, rect1, rect2, gmax, 0, 0, kind != SeriesKind::kCrystalFocalSeries);
  if (!map) return {};
  return SmallestPeakShift(map->Pixels(), map->mWidth, map->mHeight, fraction);
}

std::vector<TImageShift> CalculatePeakShifts(const TImage& image1, const TImage& image2, const numeric::Rect* rect1,
                                             const numeric::Rect* rect2, float gmax, float fraction) {
  const std::unique_ptr<TImage> map = BandCorrelate(image1, image2, rect1, rect2, gmax, 0, 0, false);
  if (!map || map->mWidth < 3 || map->mHeight < 3) return {};
  const float* v = map->Pixels();
  const long w = map->mWidth, h = map->mHeight;
  std::vector<TImageShift> shifts;
  for (const long i : PeaksNearestFirst(v, w, h, fraction * *std::max_element(v, v + w * h)))
    shifts.push_back(ShiftOfPeakIn(v, i % w, i / w, w, h, true));
  return shifts;
}

TImageShift CalculateCCImageShift(const TImage& image1, const TImage& image2, const numeric::Rect* rect1,
                                  const numeric::Rect* rect2, bool fit) {
  const std::unique_ptr<TImage> map = CrossCorrelate(&image1, &image2, rect1, rect2);
  return map ? PeakShift(*map, fit) : TImageShift{};
}

void FindParabolicPeakPosition(float& x, float& y, const std::array<std::array<float, 3>, 3>& m) {
  const double c = m[1][1];
  const double denomX = 4 * c - 2 * m[1][2] - 2 * m[1][0];
  const double denomY = 4 * c - 2 * m[2][1] - 2 * m[0][1];
  if (denomX != 0) x += static_cast<float>((m[1][2] - m[1][0]) / denomX);
  if (denomY != 0) y += static_cast<float>((m[2][1] - m[0][1]) / denomY);
}

TImageShift AlignTwoImages(const TImage& image1, TImage& image2, AlignmentMethod method, float gmax, float df,
                           float lambda) {
  TImageShift s;
  if (method == AlignmentMethod::kCrossCorrelation)
    s = CalculateCCImageShift(image1, image2, nullptr, nullptr, true);
  else if (method == AlignmentMethod::kPhaseCorrelation)
    s = CalculateImageShift(image1, image2, nullptr, nullptr, gmax, df, lambda);
  if (s.dx != 0 || s.dy != 0) {
    image2.ShiftOrigin(s.dx, s.dy);
    image2.mData->ResetStatistics();
  }
  char line[96];
  platform::FormatInto(line, sizeof line, "Image Shift dx = %.3f, dy = %.3f\n", s.dx, s.dy);
  WriteStatus(line);
  Report(line);
  return s;
}

namespace {

// Spectra of the unshifted images made ahead of the chain, so many at a time.
constexpr std::size_t kSpectraAhead = 8;

// The buffers of an alignment of w × h squares: the squares and half spectra made ahead, the
// square of the previous image, its half spectrum and the correlation map, and the weights.
struct TAlignmentWork {
  long w = 0, h = 0;
  std::vector<TFloatBlock> aheadSquare, aheadHalf;
  TFloatBlock square, half, map, centred;
  TCorrelationWeights weights;

  // The blocks' bytes (the weights are small).
  long KeptBytes() const {
    return long(sizeof(float)) * (long(kSpectraAhead + 3) * w * h + long(kSpectraAhead + 1) * 2 * HalfRow(w) * h);
  }

  void Make(long width, long height) {
    const long pixels = width * height, halfFloats = 2 * HalfRow(width) * height;
    aheadSquare.clear();
    aheadHalf.clear();
    for (std::size_t k = 0; k < kSpectraAhead; ++k) {
      aheadSquare.push_back(MakeFloatBlock(pixels));
      aheadHalf.push_back(MakeFloatBlock(halfFloats));
    }
    square = MakeFloatBlock(pixels);
    half = MakeFloatBlock(halfFloats);
    map = MakeFloatBlock(pixels);
    centred = MakeFloatBlock(pixels);
    w = width, h = height;
  }
};

// Squares up to this many pixels keep their buffers with the thread between alignments: new
// memory is faulted in page by page, which for a series of a few images costs more than the
// transforms. Larger ones use the local buffers.
constexpr long kKeptAlignmentPixels = 512 * 512;

TAlignmentWork& AlignmentWork(long w, long h, std::optional<numeric::TKeptLease<TAlignmentWork>>& kept,
                              TAlignmentWork& local) {
  if (w * h <= kKeptAlignmentPixels) kept.emplace(numeric::KeptPerThread<TAlignmentWork>());
  TAlignmentWork& work = kept ? **kept : local;
  if (work.w != w || work.h != h) work.Make(w, h);
  return work;
}

// Rows of an array made at a time by ShiftInPlace.
constexpr long kShiftBand = 64;

// Shifts the array's origin by (dx, dy) (finite) with the values TArray::ShiftOrigin gives, on
// the calling thread and without a copy of the whole array: bands of rows are made from the rows
// as they stand and written back, in the order in which every row is read before it is
// overwritten (down the array when the rows read lie below, up otherwise); the rows whose sources
// are overwritten by their turn (those reading across the wrap) are made first.
void ShiftInPlace(TArray& data, float dx, float dy) {
  const long w = data.mWidth, h = data.mHeight;
  const long parts = data.mIsComplex ? 2 : 1;
  const float dyr = std::fmod(dy, static_cast<float>(h));
  // The first of the two rows new row k reads, as the shift computes it.
  const auto source = [&](long k) {
    const long r = static_cast<long>(std::floor(static_cast<float>(k) + dyr));
    return r < 0 ? r + h : r >= h ? r - h : r;
  };
  const bool down = std::floor(dyr) >= 0;
  // The bands in their order, and which rows must be made before anything is overwritten.
  std::vector<std::uint8_t> overwritten(static_cast<std::size_t>(h), 0), early(static_cast<std::size_t>(h), 0);
  std::vector<std::pair<long, long>> bands;
  for (long b = 0; b < h; b += kShiftBand) {
    const long first = down ? b : std::max(0L, h - b - kShiftBand), last = down ? std::min(h, b + kShiftBand) : h - b;
    for (long k = first; k < last; ++k) {
      const long r = source(k), r1 = r + 1 == h ? 0 : r + 1;
      if (overwritten[static_cast<std::size_t>(r)] != 0 || overwritten[static_cast<std::size_t>(r1)] != 0)
        early[static_cast<std::size_t>(k)] = 1;
    }
    for (long k = first; k < last; ++k) overwritten[static_cast<std::size_t>(k)] = 1;
    bands.emplace_back(first, last);
  }
  const long rowFloats = w * parts;
  const auto rows = [&](long first, long last) {
    return numeric::Rect{static_cast<std::int32_t>(first), 0, static_cast<std::int32_t>(last), static_cast<std::int32_t>(w)};
  };
  // The early rows, in runs of neighbours, each at its row's place in `made`.
  std::vector<float> made;
  std::vector<long> madeAt(static_cast<std::size_t>(h), -1);
  for (long k = 0; k < h;) {
    if (early[static_cast<std::size_t>(k)] == 0) {
      ++k;
      continue;
    }
    long end = k;
    while (end < h && early[static_cast<std::size_t>(end)] != 0) ++end;
    const auto offset = static_cast<long>(made.size());
    made.resize(made.size() + static_cast<std::size_t>((end - k) * rowFloats));
    data.ShiftedRegion(dx, dy, rows(k, end), made.data() + offset);
    for (long j = k; j < end; ++j) madeAt[static_cast<std::size_t>(j)] = offset + (j - k) * rowFloats;
    k = end;
  }
  std::vector<float> band(static_cast<std::size_t>(kShiftBand * rowFloats));
  for (const auto& [first, last] : bands) {
    data.ShiftedRegion(dx, dy, rows(first, last), band.data());
    for (long k = first; k < last; ++k) {
      const long at = madeAt[static_cast<std::size_t>(k)];
      const float* row = at >= 0 ? made.data() + at : band.data() + (k - first) * rowFloats;
      std::copy_n(row, rowFloats, data.mData + k * rowFloats);
    }
  }
}

// AlignImages by phase correlation when every image is real and holds the square: the same
// shifts as pair after pair of the series' band-limited correlation with each image shifted
// before the next pair, but
// the spectra of the images' own squares are made ahead on all cores, the shifted square of each
// image is interpolated without shifting the whole image, buffers and weights serve every pair,
// the peak is found on the map as the transform leaves it, and the images are shifted together
// at the end, each in place. False, nothing done, for other series.
// The area a crystal's square is correlated over: the square with half its side around it on
// every side, as far as the image reaches. The previous image's square, less its mean, lies on an
// empty frame and slides over the next image's frame without wrapping round for moves up to that
// margin: every lattice translation then overlaps the square whole and correlates as strongly as
// the drift itself, where a correlation of the squares alone weakens each peak by the part of the
// square it wraps round (a move of 10 pixels in a 64-pixel square by a sixth), so that the peak of
// a pseudo-translation near zero outweighs a lattice translation farther off.
numeric::Rect CrystalFrame(const numeric::Rect& square, long width, long height) {
  const std::int32_t mx = (square.right - square.left) / 2, my = (square.bottom - square.top) / 2;
  return numeric::Rect{std::max<std::int32_t>(0, square.top - my), std::max<std::int32_t>(0, square.left - mx),
                       static_cast<std::int32_t>(std::min<long>(height, square.bottom + my)),
                       static_cast<std::int32_t>(std::min<long>(width, square.right + mx))};
}

// The cross-power spectrum of a crystal's pair (the band-limited, focus-weighted product the map
// is the transform of), kept per frequency so that the correlation can be evaluated at any move:
// m(d) = Σ Re(X e^{iθ}), θ = 2π (u dx / W + v dy / H), over the half spectrum with each frequency
// that stands for its conjugate too counted twice.
struct TCrossPower {
  std::vector<float> u, v, re, im, count;
  double total = 0;           // Σ count |X|
  std::vector<float> fu, fv;  // the frequencies in reciprocal pixels
  std::vector<int> group;     // per frequency: 0 or 1, near a reflection of the two lowest lengths, else −1
  double groupTotal[2] = {0, 0};

  void Take(const float* x, const TCorrelationWeights& c) {
    const long row = HalfRow(c.w);
    u.clear(), v.clear(), re.clear(), im.clear(), count.clear(), fu.clear(), fv.clear();
    total = 0;
    for (long y = 0; y < c.h; ++y)
      for (long xi = 0; xi < row; ++xi) {
        const long i = xi + y * row;
        if (c.inside[static_cast<std::size_t>(i)] == 0) continue;
        const float a = x[2 * i], b = x[2 * i + 1];
        if (a == 0 && b == 0) continue;
        const double su = static_cast<double>(AlignmentFrequency(xi, c.w));
        const double sv = static_cast<double>(AlignmentFrequency(y, c.h));
        const float n = xi == 0 || 2 * xi == c.w ? 1.0f : 2.0f;
        u.push_back(static_cast<float>(2 * std::numbers::pi * su / static_cast<double>(c.w)));
        v.push_back(static_cast<float>(2 * std::numbers::pi * sv / static_cast<double>(c.h)));
        fu.push_back(static_cast<float>(su));
        fv.push_back(static_cast<float>(sv));
        re.push_back(a);
        im.push_back(b);
        count.push_back(n);
        total += n * std::hypot(a, b);
      }
    group.assign(re.size(), -1);
  }

  // Marks the frequencies within 1.5 reciprocal pixels of the lattice's reflections of the two
  // shortest lengths (the lattice's translations a and b in pixels), each length a group.
  void MarkLowestReflections(double ax, double ay, double bx, double by, long w, long h) {
    group.assign(re.size(), -1);
    groupTotal[0] = groupTotal[1] = 0;
    const double det = ax * by - ay * bx;
    if (!(std::fabs(det) > 0)) return;
    // The reciprocal basis in cycles per pixel: a·a* = b·b* = 1, a·b* = b·a* = 0.
    const double asx = by / det, asy = -bx / det, bsx = -ay / det, bsy = ax / det;
    std::vector<std::pair<double, std::pair<double, double>>> reflections;  // (length, (u, v) in pixels)
    for (int i = -3; i <= 3; ++i)
      for (int j = -3; j <= 3; ++j) {
        if (i == 0 && j == 0) continue;
        const double gu = (i * asx + j * bsx) * double(w), gv = (i * asy + j * bsy) * double(h);
        reflections.push_back({std::hypot(gu, gv), {gu, gv}});
      }
    std::sort(reflections.begin(), reflections.end(), [](const auto& p, const auto& q) { return p.first < q.first; });
    double lengths[2] = {reflections.front().first, -1};
    for (const auto& r : reflections)
      if (r.first > 1.02 * lengths[0]) {
        lengths[1] = r.first;
        break;
      }
    for (std::size_t e = 0; e < re.size(); ++e)
      for (const auto& [length, g] : reflections) {
        const int k = std::fabs(length - lengths[0]) <= 0.02 * lengths[0]   ? 0
                      : std::fabs(length - lengths[1]) <= 0.02 * lengths[1] ? 1
                                                                            : -1;
        if (k < 0) continue;
        if (std::hypot(fu[e] - g.first, fv[e] - g.second) <= 1.5) {
          group[e] = k;
          groupTotal[k] += count[e] * std::hypot(re[e], im[e]);
          break;
        }
      }
  }

  // How the lattice's reflections of the two lowest lengths agree, of the sign given, with the
  // move: over each of the two, Σ Re(X e^{iθ}) ÷ Σ |X|, summed (2 at most). The contrast transfer
  // of the lowest reflections changes its sign between two images of a series through Gaussian
  // focus, and then for all of them, where higher ones change theirs at other foci: a place half a
  // cell along one axis, which a lattice whose contrast lies mostly in one set of reflections
  // correlates with as strongly as the drift but of the opposite sign, leaves the lowest
  // reflections cancelled within themselves.
  double LowRings(TImageShift d, double sign) const {
    double sum[2] = {0, 0};
    for (std::size_t i = 0; i < re.size(); ++i) {
      const int k = group[i];
      if (k < 0) continue;
      sum[k] += Term(i, d);
    }
    double agree = 0;
    for (int k = 0; k < 2; ++k)
      if (groupTotal[k] > 0) agree += sign * sum[k] / groupTotal[k];
    return agree;
  }

  double At(TImageShift d) const {
    double sum = 0;
    for (std::size_t i = 0; i < re.size(); ++i) sum += Term(i, d);
    return sum;
  }

  // Frequency i's part of m(d).
  double Term(std::size_t i, TImageShift d) const {
    const double t = double(u[i]) * d.dx + double(v[i]) * d.dy;
    return count[i] * (re[i] * std::cos(t) - im[i] * std::sin(t));
  }

  // The move near d at which sign × m is largest: Newton steps on the correlation itself (no
  // parabola's bias; a pair without drift, whose cross-power is real up to the noise, stays at
  // 0), each at most half a pixel.
  TImageShift Refine(TImageShift d, double sign) const {
    for (int step = 0; step < 8; ++step) {
      double gx = 0, gy = 0, hxx = 0, hxy = 0, hyy = 0;
      for (std::size_t i = 0; i < re.size(); ++i) {
        const double t = double(u[i]) * d.dx + double(v[i]) * d.dy;
        const double c = std::cos(t), s = std::sin(t);
        const double f = sign * count[i] * (re[i] * c - im[i] * s);
        const double g = sign * count[i] * (-re[i] * s - im[i] * c);
        gx += g * u[i];
        gy += g * v[i];
        hxx -= f * u[i] * u[i];
        hxy -= f * u[i] * v[i];
        hyy -= f * v[i] * v[i];
      }
      const double det = hxx * hyy - hxy * hxy;
      if (!(hxx < 0 && det > 0)) break;
      double sx = -(hyy * gx - hxy * gy) / det, sy = -(hxx * gy - hxy * gx) / det;
      const double length = std::hypot(sx, sy);
      if (length > 0.5) sx *= 0.5 / length, sy *= 0.5 / length;
      d.dx += static_cast<float>(sx);
      d.dy += static_cast<float>(sy);
      if (length < 1e-4) break;
    }
    return d;
  }
};

// The translations of a crystal's lattice: of the peaks of the series' mean autocorrelation over
// the frame (no farther than `reach` along either axis, besides the zero move's own) those that map
// the image of most contrast onto itself over the square as well as the best of them do
// (CrystalTranslations: a pseudo-translation does not), and of those the two that span the
// lattice.
TLattice CrystalLattice(const float* mean, long w, long h, long reachX, long reachY, const TArray& richest,
                        const numeric::Rect& squareInFrame) {
  TLattice lattice;
  std::vector<TImageShift> peaks;
  // The peaks within reach, besides the zero move's own.
  std::vector<long> within;
  for (const long i : PeaksNearestFirst(mean, w, h, 0.0f)) {
    const long dx = i % w - w / 2, dy = h / 2 - i / w;
    if (dx * dx + dy * dy > 4 && std::labs(dx) <= reachX && std::labs(dy) <= reachY) within.push_back(i);
  }
  float strongest = 0;
  for (const long i : within) strongest = std::max(strongest, mean[i]);
  if (!(strongest > 0)) return lattice;
  for (const long i : within) {
    if (!(mean[i] >= 0.5f * strongest)) continue;
    peaks.push_back(ShiftOfPeakIn(mean, i % w, i / w, w, h, true));
    if (peaks.size() >= kLatticeCandidates) break;
  }
  const TLatticeBasis basis =
      FindLatticeBasis(richest, CrystalTranslations(richest, peaks, squareInFrame), squareInFrame);
  if (!basis.found) return lattice;
  lattice.ax = basis.a.dx, lattice.ay = basis.a.dy, lattice.count = 1;
  if (std::hypot(basis.b.dx, basis.b.dy) > 0) lattice.bx = basis.b.dx, lattice.by = basis.b.dy, lattice.count = 2;
  return lattice;
}

// The move of a crystal's image k against its neighbour k − 1, both as recorded (so that no
// image is interpolated for the measuring): the extrema of the correlation map of either sign,
// within `reach` of zero along each axis (where the square stays clear of the frame's edge),
// reaching kCandidateFraction of the largest, each refined on the cross-power. The sign of the
// contrast between the two is that of the extremum the lowest reflections agree with best
// (LowRings); of that sign the strongest extremum is the drift or a whole lattice translation
// from it (a pseudo-translation correlates less well). Of the places a whole lattice translation
// from it, no more than a cell and a half from the nearest, the one that puts the image nearest
// where the first lies (base: the neighbour's shift) is taken unless what is not periodic
// decides for another: DecidePlace on the evidence (PlaceEvidences) of this image against its
// neighbour scaled to it by least squares, so that a contrast reversed between them counts as it
// is. `doubt`: a place the evidence leaves open, as a move from the one taken, when there is one.
struct TCrystalPlace {
  TImageShift shift;
  double sign = 1;      // of the contrast between the two: −1 where it reversed
  bool placed = false;  // false: the map showed no place, and the shift is 0
  bool doubtful = false;
  TImageShift doubt;
};
TCrystalPlace CrystalPlace(const float* map, const TCrossPower& power, long w, long h, long reachX, long reachY,
                           const TLattice& lattice, const TArray& previous, const TImage& image,
                           const numeric::Rect& frame, const numeric::Rect& squareInFrame, TImageShift base) {
  struct TCandidate {
    TImageShift d;
    double sign = 1, lowest = 0, value = 0;
  };
  std::vector<TCandidate> candidates;
  float top = 0;
  for (long y = h / 2 - reachY; y <= h / 2 + reachY; ++y)
    for (long x = w / 2 - reachX; x <= w / 2 + reachX; ++x) top = std::max(top, std::fabs(map[x + y * w]));
  if (!(top > 0)) return {};
  for (long y = std::max(1L, h / 2 - reachY); y <= std::min(h - 2, h / 2 + reachY); ++y)
    for (long x = std::max(1L, w / 2 - reachX); x <= std::min(w - 2, w / 2 + reachX); ++x) {
      const float c = map[x + y * w];
      if (!(std::fabs(c) >= kCandidateFraction * top)) continue;
      const float sign = c > 0 ? 1.0f : -1.0f;
      bool peak = true;
      for (long dy = -1; dy <= 1 && peak; ++dy)
        for (long dx = -1; dx <= 1 && peak; ++dx)
          if ((dx != 0 || dy != 0) && sign * map[(x + dx) + (y + dy) * w] > sign * c) peak = false;
      if (!peak) continue;
      TCandidate candidate;
      candidate.sign = sign;
      candidate.d = power.Refine({static_cast<float>(x - w / 2), static_cast<float>(h / 2 - y)}, sign);
      candidate.lowest = power.LowRings(candidate.d, sign);
      candidate.value = sign * power.At(candidate.d);
      candidates.push_back(candidate);
    }
  if (candidates.empty()) return {};
  // The sign of the contrast between the two: that of the place the lowest reflections agree with
  // best. Of that sign, the place of the strongest correlation.
  const double sign =
      std::max_element(candidates.begin(), candidates.end(), [](const TCandidate& a, const TCandidate& b) {
        return a.lowest < b.lowest;
      })->sign;
  const auto best =
      std::max_element(candidates.begin(), candidates.end(), [sign](const TCandidate& a, const TCandidate& b) {
        return (a.sign == sign ? a.value : -1e300) < (b.sign == sign ? b.value : -1e300);
      });
  // The places a whole lattice translation from the best, the one nearest where the first image
  // lies first.
  std::vector<TImageShift> places;
  for (const TCandidate& c : candidates)
    if (c.sign == best->sign && lattice.Holds(c.d.dx - best->d.dx, c.d.dy - best->d.dy)) places.push_back(c.d);
  std::stable_sort(places.begin(), places.end(), [base](TImageShift a, TImageShift b) {
    return std::hypot(a.dx + base.dx, a.dy + base.dy) < std::hypot(b.dx + base.dx, b.dy + base.dy);
  });
  // Of those, the places within half a cell more than a cell of the nearest (farther places bring
  // the square near the frame's edge, where an image of no whole number of cells is not periodic).
  const double cell = std::max(std::hypot(lattice.ax, lattice.ay), std::hypot(lattice.bx, lattice.by));
  places.erase(std::remove_if(places.begin() + 1, places.end(),
                              [&](TImageShift c) {
                                return std::hypot(c.dx - places.front().dx, c.dy - places.front().dy) > 1.5 * cell;
                              }),
               places.end());
  TCrystalPlace place;
  place.shift = places.front();
  place.sign = best->sign;
  place.placed = true;
  if (places.size() < 2) return place;
  // This image's frame as the nearest place puts it, and the neighbour's scaled to it.
  const long pw = frame.right - frame.left, ph = frame.bottom - frame.top;
  TArray measured(pw, ph), predicted = previous;
  image.mData->ShiftedRegion(place.shift.dx, place.shift.dy, frame, measured.mData);
  double sp = 0, sa = 0, spp = 0, spa = 0, n = 0;
  for (long y = squareInFrame.top; y < squareInFrame.bottom; ++y)
    for (long x = squareInFrame.left; x < squareInFrame.right; ++x) {
      const double p = predicted.mData[x + y * pw], a = measured.mData[x + y * pw];
      sp += p, sa += a, spp += p * p, spa += p * a, n += 1;
    }
  const double varP = spp - sp * sp / n;
  const double slope = varP > 0 ? (spa - sp * sa / n) / varP : 1.0, offset = (sa - slope * sp) / n;
  for (long i = 0; i < predicted.mCount; ++i)
    predicted.mData[i] = static_cast<float>(slope * predicted.mData[i] + offset);
  std::vector<TImageShift> others;
  for (std::size_t i = 1; i < places.size(); ++i)
    others.push_back({places[i].dx - place.shift.dx, places[i].dy - place.shift.dy});
  const std::vector<double> evidence = PlaceEvidences(predicted, measured, others, 0, squareInFrame);
  const TPlaceDecision decision = DecidePlace(evidence);
  if (decision.moveTo >= 0) {
    place.shift = places[static_cast<std::size_t>(decision.moveTo) + 1];
  } else if (decision.open >= 0) {
    place.doubtful = true;
    place.doubt = others[static_cast<std::size_t>(decision.open)];
  }
  return place;
}

// The weights of a square's side of `count` pixels: sin² from its centre to its edges, or 1
// throughout without `fade`. A crystal's square fades so: cut off sharply, the lattice's columns
// the edges cut, and the fringes a field of no whole number of cells throws in from its edges,
// would weigh on one side of the correlation's peak more than on the other and move it by a
// tenth of a pixel or more between images of different focus, and the moves add up along the
// series.
std::vector<double> SideTaper(long count, bool fade) {
  std::vector<double> taper(static_cast<std::size_t>(std::max(0L, count)), 1.0);
  if (fade)
    for (long i = 0; i < count; ++i)
      taper[static_cast<std::size_t>(i)] = std::pow(std::sin(std::numbers::pi * (double(i) + 0.5) / double(count)), 2);
  return taper;
}

// The frame of the image of most contrast (the largest variance over the frame): a crystal's
// lattice is measured on it.
TArray RichestFrame(const std::vector<TImage*>& images, const numeric::Rect& frame) {
  const long w = frame.right - frame.left, h = frame.bottom - frame.top;
  std::size_t richest = 0;
  double most = -1;
  for (std::size_t j = 0; j < images.size(); ++j) {
    const TArray& data = *images[j]->mData;
    double s1 = 0, s2 = 0;
    for (long y = 0; y < h; ++y)
      for (long x = 0; x < w; ++x) {
        const double v = data.mData[(frame.top + y) * data.mWidth + frame.left + x];
        s1 += v, s2 += v * v;
      }
    const double variance = s2 - s1 * s1 / static_cast<double>(w * h);
    if (variance > most) most = variance, richest = j;
  }
  TArray out(w, h);
  images[richest]->mData->ShiftedRegion(0, 0, frame, out.mData);
  return out;
}

// The cross-power of the square in work.square with the half spectrum `next`, into work.half and
// kept in `power`. False when the transform could not be made.
bool TakeCrossPower(TAlignmentWork& work, const float* next, TCrossPower& power) {
  if (!TFftPlan::RealToHalfSpectrum(work.square.get(), work.half.get(), {work.w, work.h})) return false;
  CorrelateSpectra(work.half.get(), next, work.weights);
  power.Take(work.half.get(), work.weights);
  return true;
}

// The correlation of the square in work.square with the half spectrum `next` into work.centred,
// its cross-power kept in `power` before the transform overwrites it, with the lattice's lowest
// reflections marked. False when a transform could not be made.
bool CorrelateKeepingPower(TAlignmentWork& work, const float* next, const TLattice& lattice, TCrossPower& power) {
  const long w = work.w, h = work.h;
  if (!TakeCrossPower(work, next, power)) return false;
  if (lattice.count == 2) power.MarkLowestReflections(lattice.ax, lattice.ay, lattice.bx, lattice.by, w, h);
  if (!TFftPlan::HalfSpectrumToReal(work.half.get(), work.map.get(), {w, h})) return false;
  CentredCorrelation(work.map.get(), w, h, work.centred.get());
  return true;
}

// The pixels [lo, hi) along one axis of the neighbour (an image of `size` pixels whose frame is
// [frameLo, frameHi)) that the first image, the neighbour and the image show, at the move and with
// the neighbour placed at `base` against the first, two pixels clear of each edge: none (lo ≥ hi)
// where they share too little.
void SharedSpan(long frameLo, long frameHi, long size, double base, double move, long& lo, long& hi) {
  const double first = std::max({0.0, base, -move, double(frameLo), double(frameLo) - move});
  const double last =
      std::min({double(size), double(size) + base, double(size) - move, double(frameHi), double(frameHi) - move});
  lo = static_cast<long>(std::ceil(first)) + 2;
  hi = static_cast<long>(std::floor(last)) - 2;
}

// The move of a crystal's image against its neighbour (place.shift, when it was placed) refined
// over the whole area the two share at that move with the first image, where the square decided
// it: the neighbour as recorded over that area (SharedSpan), less its mean and faded to its edges
// (SideTaper), on the empty frame against the image's frame (`next`, its half spectrum), the peak
// of the place's sign found by Newton steps from the move. The noise of an image of little
// contrast (one at Gaussian focus shows a contrast of a percent or two under a percent of noise)
// moves the peak of the square's correlation by a twentieth of a pixel (one standard deviation,
// 64-pixel square), over the frame of twice its side by half that: the area, not the estimator,
// sets the precision. The move stays as it stands where the area is too small or the peak found
// lies a pixel away.
void RefineOverSharedArea(TAlignmentWork& work, const TArray& previous, const numeric::Rect& frame, const float* next,
                          TImageShift base, TCrossPower& power, TCrystalPlace& place) {
  const long w = work.w, h = work.h;
  const TImageShift move = place.shift;
  if (!place.placed || !std::isfinite(move.dx) || !std::isfinite(move.dy) || !std::isfinite(base.dx) ||
      !std::isfinite(base.dy))
    return;
  long x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  SharedSpan(frame.left, frame.right, previous.mWidth, base.dx, move.dx, x0, x1);
  SharedSpan(frame.top, frame.bottom, previous.mHeight, base.dy, move.dy, y0, y1);
  const long sw = x1 - x0, sh = y1 - y0;
  if (sw < 16 || sh < 16) return;
  double mean = 0;
  for (long y = y0; y < y1; ++y)
    for (long x = x0; x < x1; ++x) mean += previous.mData[y * previous.mWidth + x];
  mean /= static_cast<double>(sw * sh);
  const std::vector<double> taperX = SideTaper(sw, true), taperY = SideTaper(sh, true);
  std::fill_n(work.square.get(), w * h, 0.0f);
  for (long y = 0; y < sh; ++y)
    for (long x = 0; x < sw; ++x)
      work.square.get()[(x + x0 - frame.left) + (y + y0 - frame.top) * w] =
          static_cast<float>((previous.mData[(y + y0) * previous.mWidth + x + x0] - mean) *
                             taperX[static_cast<std::size_t>(x)] * taperY[static_cast<std::size_t>(y)]);
  if (!TakeCrossPower(work, next, power)) return;
  const TImageShift refined = power.Refine(move, place.sign);
  if (std::hypot(refined.dx - move.dx, refined.dy - move.dy) <= 1.0) place.shift = refined;
}

bool AlignByPhaseCorrelation(const std::vector<TImage*>& images, const numeric::Rect& square, bool squareChosen,
                             float gmax, float df, float lambda, SeriesKind kind, std::vector<TImageShift>& shifts,
                             const std::function<void(std::size_t, const TImageShift&)>& report) {
  const bool crystal = kind == SeriesKind::kCrystalFocalSeries;
  if (square.right - square.left <= 0 || square.bottom - square.top <= 0 || square.left < 0 || square.top < 0)
    return false;
  for (const TImage* image : images)
    if (image == nullptr || image->mIsComplex || image->mData == nullptr || image->mData->mIsComplex ||
        image->mData->mData == nullptr || square.right > image->mWidth || square.bottom > image->mHeight ||
        image->mData->mWidth != image->mWidth || image->mData->mHeight != image->mHeight ||
        image->mWidth != images[0]->mWidth || image->mHeight != images[0]->mHeight)
      return false;
  // The area correlated: the square itself, or a crystal's frame around the square the alignment
  // chose (an area the caller gives is all it compares).
  const numeric::Rect frame =
      crystal && squareChosen ? CrystalFrame(square, images[0]->mWidth, images[0]->mHeight) : square;
  const bool framed = frame.top != square.top || frame.left != square.left || frame.bottom != square.bottom ||
                      frame.right != square.right;
  const long w = frame.right - frame.left, h = frame.bottom - frame.top;
  const long sw = square.right - square.left, sh = square.bottom - square.top;
  const std::size_t n = images.size();
  TAlignmentWork local;
  std::optional<numeric::TKeptLease<TAlignmentWork>> kept;
  TAlignmentWork& work = AlignmentWork(w, h, kept, local);
  std::vector<float> own(framed ? static_cast<std::size_t>(sw * sh) : 0);
  // Each image's square, less its mean, on the empty frame (the previous image's as its shift
  // places it, given), into work.square; a crystal's faded to its edges (SideTaper).
  std::vector<double> taperX = SideTaper(framed ? sw : 0, crystal), taperY = SideTaper(framed ? sh : 0, crystal);
  const auto squareOnFrame = [&](const TImage& image, TImageShift p) {
    image.mData->ShiftedRegion(p.dx, p.dy, square, own.data());
    double mean = 0;
    for (const float v : own) mean += v;
    mean /= static_cast<double>(own.size());
    std::fill_n(work.square.get(), w * h, 0.0f);
    for (long y = 0; y < sh; ++y)
      for (long x = 0; x < sw; ++x)
        work.square.get()[(x + square.left - frame.left) + (y + square.top - frame.top) * w] =
            static_cast<float>((own[static_cast<std::size_t>(x + y * sw)] - mean) *
                               taperX[static_cast<std::size_t>(x)] * taperY[static_cast<std::size_t>(y)]);
  };
  // The moves a crystal's place is looked for within: as far as the square stays inside the frame
  // on either side, less the guard (none where the frame leaves no room).
  const numeric::Rect squareInFrame{square.top - frame.top, square.left - frame.left, square.bottom - frame.top,
                                    square.right - frame.left};
  const long reachX = std::min<long>(square.left - frame.left, frame.right - square.right) - kFrameGuard;
  const long reachY = std::min<long>(square.top - frame.top, frame.bottom - square.bottom) - kFrameGuard;
  const bool crystalReach = framed && reachX >= 3 && reachY >= 3;
  TCrossPower power;
  std::vector<TCrystalPlace> doubts(n);
  // A crystal's lattice, from the series' mean autocorrelation over the frame: the lattice is the
  // same in every image, and a noise that swamps one image's (near Gaussian focus) averages out.
  TLattice lattice;
  if (framed) {
    std::vector<double> sum(static_cast<std::size_t>(w * h), 0.0);
    double dgx = 0, dgy = 0;
    const bool calibrated = ReciprocalSampling(*images[0], *images[0], w, h, dgx, dgy);
    const double g = calibrated ? gmax : 0.5 * gmax;
    TCorrelationWeights plain;
    plain.Make(w, h, dgx, dgy, g * g, 0, 0);
    plain.whiten = false;
    for (const TImage* image : images) {
      const TArray& data = *image->mData;
      float* whole = work.aheadSquare[0].get();
      for (long y = 0; y < h; ++y)
        std::copy_n(data.mData + (frame.top + y) * data.mWidth + frame.left, w, whole + y * w);
      TFftPlan::RealToHalfSpectrum(whole, work.aheadHalf[0].get(), {w, h});
      squareOnFrame(*image, {});
      if (!CorrelateReal(work.square.get(), work.aheadHalf[0].get(), plain, work.half.get(), work.map.get())) continue;
      CentredCorrelation(work.map.get(), w, h, work.centred.get());
      for (std::size_t i = 0; i < sum.size(); ++i) sum[i] += work.centred.get()[i];
    }
    std::vector<float> mean(sum.begin(), sum.end());
    if (crystalReach) {
      lattice = CrystalLattice(mean.data(), w, h, reachX, reachY, RichestFrame(images, frame), squareInFrame);
    } else {
      lattice = LatticeOfAutocorrelation(mean.data(), w, h);
    }
  }
  // A crystal whose lattice was found is placed by its lattice's rules (CrystalPlace); other
  // series' squares are compared as they are.
  const bool byLattice = crystalReach && lattice.count == 2;
  if (!byLattice) std::fill(taperX.begin(), taperX.end(), 1.0), std::fill(taperY.begin(), taperY.end(), 1.0);
  for (std::size_t k = 1; k < n; ++k) {
    const std::size_t slot = (k - 1) % kSpectraAhead;
    if (slot == 0) {
      // The half spectra of the frames of images k … k + 7 as they stand (not yet shifted).
      const std::size_t batch = std::min(kSpectraAhead, n - k);
      numeric::ForEachBlock(static_cast<long>(batch), 1, [&](long j, long, long) {
        const TArray& data = *images[k + static_cast<std::size_t>(j)]->mData;
        float* ahead = work.aheadSquare[static_cast<std::size_t>(j)].get();
        for (long y = 0; y < h; ++y)
          std::copy_n(data.mData + (frame.top + y) * data.mWidth + frame.left, w, ahead + y * w);
        TFftPlan::RealToHalfSpectrum(ahead, work.aheadHalf[static_cast<std::size_t>(j)].get(), {w, h});
      });
    }
    ProcessEvents();
    WriteStatus("Aligning Image " + std::to_string(k) + " of " + std::to_string(n - 1) + "...");
    // The square of the previous image as its shift (a shift that was refused as not finite
    // left it in place) makes it.
    const TImageShift& p = shifts[k - 1];
    const bool moved = (p.dx != 0 || p.dy != 0) && std::isfinite(p.dx) && std::isfinite(p.dy);
    if (!framed)
      images[k - 1]->mData->ShiftedRegion(moved ? p.dx : 0.0f, moved ? p.dy : 0.0f, square, work.square.get());
    else
      squareOnFrame(*images[k - 1], moved && !byLattice ? p : TImageShift{});
    TImageShift s;
    double dgx = 0, dgy = 0;
    const bool calibrated = ReciprocalSampling(*images[k - 1], *images[k], w, h, dgx, dgy);
    const double g = calibrated ? gmax : 0.5 * gmax;
    if (!work.weights.Fits(w, h, dgx, dgy, g * g, df, lambda)) work.weights.Make(w, h, dgx, dgy, g * g, df, lambda);
    work.weights.whiten = !crystal;
    if (byLattice && CorrelateKeepingPower(work, work.aheadHalf[slot].get(), lattice, power)) {
      const TImageShift base = moved ? p : TImageShift{};
      doubts[k] = CrystalPlace(work.centred.get(), power, w, h, reachX, reachY, lattice,
                               TArray(images[k - 1]->mData.get(), &frame), *images[k], frame, squareInFrame, base);
      RefineOverSharedArea(work, *images[k - 1]->mData, frame, work.aheadHalf[slot].get(), base, power, doubts[k]);
      s = {base.dx + doubts[k].shift.dx, base.dy + doubts[k].shift.dy};
    } else if (!byLattice && CorrelateReal(work.square.get(), work.aheadHalf[slot].get(), work.weights, work.half.get(),
                                           work.map.get())) {
      CentredCorrelation(work.map.get(), w, h, work.centred.get());
      s = !crystal ? PeakShift(work.centred.get(), w, h, true)
          : framed ? LatticePeakShift(work.centred.get(), w, h, lattice)
                   : SmallestPeakShift(work.centred.get(), w, h, kSeriesPeakFraction, true);
    }
    shifts[k] = s;
    report(k + 1, s);
    if (doubts[k].doubtful) Report(LatticeDoubtNote(static_cast<long>(k) + 1, doubts[k].doubt));
  }
  const auto finite = [](const TImageShift& s) { return std::isfinite(s.dx) && std::isfinite(s.dy); };
  // Several images are shifted one to a thread, each in place; a single one by the array's own
  // shift, which shares its rows among the threads.
  numeric::ForEachBlock(static_cast<long>(n) - 1, 1, [&](long j, long, long) {
    const TImageShift& s = shifts[static_cast<std::size_t>(j) + 1];
    TImage& image = *images[static_cast<std::size_t>(j) + 1];
    if ((s.dx != 0 || s.dy != 0) && finite(s)) {
      if (n > 2)
        ShiftInPlace(*image.mData, s.dx, s.dy);
      else
        image.ShiftOrigin(s.dx, s.dy);
      image.mData->ResetStatistics();
    }
  });
  // A shift that is not finite is refused, with its message, here on the calling thread.
  for (std::size_t k = 1; k < n; ++k)
    if (!finite(shifts[k])) images[k]->ShiftOrigin(shifts[k].dx, shifts[k].dy);
  return true;
}

}  // namespace

std::vector<TImageShift> AlignImages(const std::vector<TImage*>& images, AlignmentMethod method, float gmax, float df,
                                     float lambda, const numeric::Rect* area, SeriesKind kind) {
  std::vector<TImageShift> shifts(images.size());
  if (images.empty() || images[0] == nullptr) return shifts;
  numeric::Rect square;
  if (area != nullptr) {
    square = *area;
  } else {
    const long w = images[0]->mWidth, h = images[0]->mHeight;
    const double l = std::min(std::log2(static_cast<double>(w)), std::log2(static_cast<double>(h)));
    const double whole = std::floor(l);
    const long side = std::lround(std::exp2(l - whole >= 0.1 ? whole : whole - 1));
    square = numeric::Rect{static_cast<std::int32_t>(h / 2 - side / 2), static_cast<std::int32_t>(w / 2 - side / 2),
                           static_cast<std::int32_t>(h / 2 + side / 2), static_cast<std::int32_t>(w / 2 + side / 2)};
  }
  const auto report = [](std::size_t k, const TImageShift& s) {
    char line[96];
    platform::FormatInto(line, sizeof line, "Shift of image # %zu is (%.2f , %.2f) pixels\n", k, s.dx, s.dy);
    Report(line);
  };
  report(1, shifts[0]);
  if (method != AlignmentMethod::kCrossCorrelation && method != AlignmentMethod::kPhaseCorrelation) return shifts;
  const std::size_t n = images.size();
  if (method == AlignmentMethod::kPhaseCorrelation &&
      AlignByPhaseCorrelation(images, square, area == nullptr, gmax, df, lambda, kind, shifts, report))
    return shifts;
  const bool crystal = kind == SeriesKind::kCrystalFocalSeries;
  for (std::size_t k = 1; k < n; ++k) {
    ProcessEvents();
    WriteStatus("Aligning Image " + std::to_string(k) + " of " + std::to_string(n - 1) + "...");
    const TImage& previous = *images[k - 1];
    TImage& image = *images[k];
    const std::unique_ptr<TImage> map =
        method == AlignmentMethod::kPhaseCorrelation
            ? BandCorrelate(previous, image, &square, &square, gmax, df, lambda, !crystal)
            : CrossCorrelate(&previous, &image, &square, &square);
    const float fraction = crystal ? kSeriesPeakFraction : 1.0f;
    const TImageShift s = !map      ? TImageShift{}
                          : crystal ? SmallestPeakShift(map->Pixels(), map->mWidth, map->mHeight, fraction, true)
                                    : PeakShift(*map, true);
    if (s.dx != 0 || s.dy != 0) {
      image.ShiftOrigin(s.dx, s.dy);
      image.mData->ResetStatistics();
    }
    shifts[k] = s;
    report(k + 1, s);
  }
  return shifts;
}

bool AlignImageStack(TImageStack& stack, AlignmentMethod method, float gmax, float df, float kilovolts) {
  if (stack.mFileBacked) {
    PutMessage("The images of a stack on disk are read one at a time and cannot be aligned to each other.");
    return false;
  }
  std::vector<TImage*> images;
  images.reserve(static_cast<std::size_t>(std::max(stack.ImageCount(), 0)));
  for (std::int32_t k = 0; k < stack.ImageCount(); ++k) images.push_back(stack.GetImage(k));
  AlignImages(images, method, gmax, df, static_cast<float>(ElectronWavelength(kilovolts)), nullptr);
  WriteStatus("IDLE");
  for (TImage* image : images) image->Update(true);
  stack.Display();  // the window showing the stack shows the aligned image (graphs rebuilt)
  return true;
}

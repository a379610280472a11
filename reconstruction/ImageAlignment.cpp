// Shifts between images by phase correlation and cross-correlation, and the alignment of series
// and stacks.

#include "reconstruction/ImageAlignment.h"

#include "app/UserMessages.h"
#include "specimen/TMicroscope.h"
#include "image/ImageCorrelation.h"
#include "image/ImageTransforms.h"
#include "image/TImage.h"
#include "image/TImageStack.h"
#include "numeric/TArray.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>
#include <utility>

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

// The largest value of a centred map, refined (with fit, away from the border) by parabolas; the
// displacement it stands for. A Gaussian peak fit was tried here and measured worse: 0.2 pixel
// off on a 32-pixel phase-correlation square and 0.6 on a broad cross-correlation peak, where
// the parabolas' vertex is within 0.05 pixel.
TImageShift PeakShift(const TImage& map, bool fit) {
  const long w = map.mWidth, h = map.mHeight;
  const float* v = map.Pixels();
  const long n = w * h;
  if (n == 0) return {};
  const long best = static_cast<long>(std::max_element(v, v + n) - v);
  const long x = best % w, y = best / w;
  float px = static_cast<float>(x), py = static_cast<float>(y);
  if (fit && x > 10 && x < w - 10 && y > 10 && y < h - 10) {
    std::array<std::array<float, 3>, 3> m{};
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) m[r][c] = v[(x + c - 1) + (y + r - 1) * w];
    FindParabolicPeakPosition(px, py, m);
  }
  return {px - static_cast<float>(w / 2), static_cast<float>(h / 2) - py};
}

}  // namespace

namespace {

// The two spectra of a phase correlation: forward transforms of the rectangles, the reciprocal
// sampling and the band limit's square. Nothing, after the message, for rectangles of different
// sizes or complex images.
struct TPhaseSpectra {
  TArray a, b;
  double dgx = 0, dgy = 0, g2 = 0;
};

std::optional<TPhaseSpectra> PhaseSpectra(const TImage& image1, const TImage& image2, const numeric::Rect* rect1,
                                          const numeric::Rect* rect2, float gmax) {
  const numeric::Rect r1 = rect1 != nullptr ? *rect1 : WholeImageRect(image1);
  const numeric::Rect r2 = rect2 != nullptr ? *rect2 : WholeImageRect(image2);
  if (r1.right - r1.left != r2.right - r2.left || r1.bottom - r1.top != r2.bottom - r2.top) {
    PutMessage("Images need to have the same dimensions");
    return std::nullopt;
  }
  if (image1.mIsComplex || image2.mIsComplex) {
    PutMessage("Images need to be real");
    return std::nullopt;
  }
  std::optional<TPhaseSpectra> s(std::in_place, TPhaseSpectra{TArray(image1.mData.get(), &r1), TArray(image2.mData.get(), &r2)});
  if (s->a.IsEmpty() || s->b.IsEmpty()) return std::nullopt;
  s->a.FFT();
  s->b.FFT();
  if (!s->a.mIsComplex || !s->b.mIsComplex) return std::nullopt;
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
  std::optional<TPhaseSpectra> s = PhaseSpectra(image1, image2, rect1, rect2, gmax);
  if (!s) return false;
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

std::unique_ptr<TImage> PhaseCorrelate(const TImage& image1, const TImage& image2, const numeric::Rect* rect1,
                                       const numeric::Rect* rect2, float gmax, float df, float lambda) {
  std::optional<TPhaseSpectra> s = PhaseSpectra(image1, image2, rect1, rect2, gmax);
  if (!s) return nullptr;
  TArray& a = s->a;
  const TArray& b = s->b;
  const long w = a.mWidth, h = a.mHeight;
  const double dgx = s->dgx, dgy = s->dgy, g2 = s->g2;
  float* pa = a.mData;
  const float* pb = b.mData;
  for (long y = 0; y < h; ++y) {
    const double v = static_cast<double>(AlignmentFrequency(y, h));
    for (long x = 0; x < w; ++x) {
      const double u = static_cast<double>(AlignmentFrequency(x, w));
      const long k = 2 * (x + y * w);
      const double q2 = u * u * dgx * dgx + v * v * dgy * dgy;
      if ((x == 0 && y == 0) || q2 > g2) {
        pa[k] = pa[k + 1] = 0;
        continue;
      }
      // conj(F1) · F2, the first weighted for the focus difference, then normalised.
      const double weight = df != 0 ? std::cos(std::numbers::pi * lambda * df * q2) : 1.0;
      const double are = pa[k] * weight, aim = -pa[k + 1] * weight;
      const double re = are * pb[k] - aim * pb[k + 1];
      const double im = are * pb[k + 1] + aim * pb[k];
      const double norm = std::sqrt(re * re + im * im) + 0.01;
      pa[k] = static_cast<float>(re / norm);
      pa[k + 1] = static_cast<float>(im / norm);
    }
  }
  a.IFFT(false, true);
  // Centred: displacement (dx, dy) at column w/2 + dx, row h/2 − dy.
  auto map = std::make_unique<TImage>(w, h);
  float* out = map->Pixels();
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x) {
      const long dx = AlignmentFrequency(x, w), dy = AlignmentFrequency(y, h);
      const long column = ((w / 2 + dx) % w + w) % w;
      const long row = ((h / 2 - dy) % h + h) % h;
      out[column + row * w] = a.mData[x + y * w];
    }
  map->mData->ResetStatistics();
  return map;
}

TImageShift CalculateImageShift(const TImage& image1, const TImage& image2, const numeric::Rect* rect1,
                                const numeric::Rect* rect2, float gmax, float df, float lambda) {
  const std::unique_ptr<TImage> map = PhaseCorrelate(image1, image2, rect1, rect2, gmax, df, lambda);
  return map ? PeakShift(*map, true) : TImageShift{};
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
  std::snprintf(line, sizeof line, "Image Shift dx = %.3f, dy = %.3f\n", s.dx, s.dy);
  WriteStatus(line);
  Report(line);
  return s;
}

std::vector<TImageShift> AlignImages(const std::vector<TImage*>& images, AlignmentMethod method, float gmax,
                                     float df, float lambda, const numeric::Rect* area) {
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
    std::snprintf(line, sizeof line, "Shift of image # %zu is (%.2f , %.2f) pixels\n", k, s.dx, s.dy);
    Report(line);
  };
  report(1, shifts[0]);
  if (method != AlignmentMethod::kCrossCorrelation && method != AlignmentMethod::kPhaseCorrelation) return shifts;
  const std::size_t n = images.size();
  for (std::size_t k = 1; k < n; ++k) {
    ProcessEvents();
    WriteStatus("Aligning Image " + std::to_string(k) + " of " + std::to_string(n - 1) + "...");
    const TImage& previous = *images[k - 1];
    TImage& image = *images[k];
    const TImageShift s = method == AlignmentMethod::kPhaseCorrelation
                              ? CalculateImageShift(previous, image, &square, &square, gmax, df, lambda)
                              : CalculateCCImageShift(previous, image, &square, &square, true);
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
  for (std::int32_t k = 0; k < stack.ImageCount(); ++k) images.push_back(stack.GetImage(k));
  AlignImages(images, method, gmax, df, static_cast<float>(ElectronWavelength(kilovolts)), nullptr);
  WriteStatus("Idle");
  for (TImage* image : images) image->Update(true);
  stack.Display();  // the window showing the stack shows the aligned image (graphs rebuilt)
  return true;
}

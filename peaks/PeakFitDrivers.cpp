#include "peaks/PeakFitDrivers.h"

#include "app/UserMessages.h"
#include "image/TImage.h"
#include "numeric/NumericAllocation.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/Rounding.h"
#include "numeric/TArray.h"
#include "peaks/TPeak.h"
#include "peaks/TPeakArray.h"
#include "peaks/TSpiral.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

long gPeakFitWorkers = 0;

bool CheckFitSizes(int peakSize, int pixelsPerPeak, int leastSize, const char* pixelsMessage) {
  if (peakSize < leastSize) {
    PutMessage("Peak Size is too small");
    return false;
  }
  if (pixelsPerPeak < 10) {
    PutMessage(pixelsMessage);
    return false;
  }
  return true;
}

std::unique_ptr<TArray> FitTableOf(const std::vector<std::vector<float>>& rows, long width) {
  if (rows.empty()) return nullptr;
  auto table = std::make_unique<TArray>(width, static_cast<long>(rows.size()));
  for (std::size_t i = 0; i < rows.size(); ++i)
    std::copy(rows[i].begin(), rows[i].end(), table->mData + static_cast<long>(i) * width);
  return table;
}

void WriteFitStatus(const char* what, std::size_t accepted, double chiPerPixel) {
  char text[96];
  std::snprintf(text, sizeof text, "Fitted %s #%ld (chisq=%.4f)", what, static_cast<long>(accepted + 1), chiPerPixel);
  WriteStatus(text);
}

void RunFitJobs(long count, const std::function<void(long)>& job) {
  const long cores = long(std::max(1u, std::thread::hardware_concurrency()));
  const long workers = std::min(count, gPeakFitWorkers > 0 ? gPeakFitWorkers : cores);
  if (workers <= 1) {
    for (long j = 0; j < count; ++j) job(j);
    return;
  }
  std::atomic<long> next{0};
  std::vector<std::jthread> pool;
  for (long w = 0; w < workers; ++w)
    pool.emplace_back([&] {
      for (long j = next++; j < count; j = next++) job(j);
    });
}

namespace {

constexpr float kMaximumMark = 1, kMinimumMark = 2;

// A plane of per-pixel values that its maker writes whole: its floats are not cleared first, so
// that the pages are first touched by the passes that fill them, on all cores.
template <class T>
struct TUnclearedAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = TUnclearedAllocator<U>;
  };
  TUnclearedAllocator() = default;
  template <class U>
  TUnclearedAllocator(const TUnclearedAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
using TPlane = std::vector<float, TUnclearedAllocator<float>>;

// The pixel values a fit reads: real parts of a complex image; moduli for local means.
struct TPixels {
  explicit TPixels(const TImage& image) : a(*image.mData), nx(a.mWidth), ny(a.mHeight) {}
  float At(long c, long r) const { return a.mIsComplex ? a.mData[2 * (r * nx + c)] : a.mData[r * nx + c]; }
  float Shown(long c, long r) const {
    return a.mIsComplex ? std::hypot(a.mData[2 * (r * nx + c)], a.mData[2 * (r * nx + c) + 1]) : a.mData[r * nx + c];
  }
  // Mean over rows r − 4 … r + 3 and columns c − 4 … c + 3, clipped to the image.
  float LocalMean(long c, long r) const {
    double sum = 0;
    long count = 0;
    for (long y = std::max(0L, r - 4); y < std::min(ny, r + 4); ++y)
      for (long x = std::max(0L, c - 4); x < std::min(nx, c + 4); ++x) {
        sum += Shown(x, y);
        ++count;
      }
    return count > 0 ? static_cast<float>(sum / double(count)) : 0.0f;
  }
  const TArray& a;
  long nx, ny;
};

// A box mean of the pixels over w × h, indices wrapping round the borders.
// Each index i of −reach … n − 1 + reach wrapped into 0 … n − 1, at [i + reach].
std::vector<long> WrappedIndices(long n, long reach) {
  std::vector<long> wrapped(static_cast<std::size_t>(n + 2 * reach));
  for (long i = -reach; i < n + reach; ++i) wrapped[static_cast<std::size_t>(i + reach)] = ((i % n) + n) % n;
  return wrapped;
}

// The mean over a w × h box about each pixel, the box wrapping round the borders; rows on all
// cores, each sum in the same order whatever the thread count.
TPlane BoxMean(const TPixels& p, long w, long h) {
  TPlane out(static_cast<std::size_t>(p.nx * p.ny));
  const std::vector<long> columns = WrappedIndices(p.nx, w / 2), rows = WrappedIndices(p.ny, h / 2);
  numeric::ForEachBlock(p.ny, 16, [&](long, long first, long last) {
    for (long r = first; r < last; ++r)
      for (long c = 0; c < p.nx; ++c) {
        double s = 0;
        for (long dy = -(h / 2); dy <= h / 2; ++dy) {
          const long y = rows[static_cast<std::size_t>(r + dy + h / 2)];
          for (long dx = -(w / 2); dx <= w / 2; ++dx) s += p.At(columns[static_cast<std::size_t>(c + dx + w / 2)], y);
        }
        out[static_cast<std::size_t>(r * p.nx + c)] = static_cast<float>(s / double(w * h));
      }
  });
  return out;
}

TPlane Unsmoothed(const TPixels& p) {
  TPlane out(static_cast<std::size_t>(p.nx * p.ny));
  for (long r = 0; r < p.ny; ++r)
    for (long c = 0; c < p.nx; ++c) out[static_cast<std::size_t>(r * p.nx + c)] = p.At(c, r);
  return out;
}

// 1 where a pixel is at least each of its four neighbours, then 2 where it is at most both
// horizontal or both vertical ones (strictly, for strict); neighbours wrap round the borders.
TPlane Marks(const TPlane& s, long nx, long ny, bool strict) {
  TPlane mark(s.size());
  const std::vector<long> columns = WrappedIndices(nx, 1), rows = WrappedIndices(ny, 1);
  const auto at = [&](long c, long r) {
    return s[static_cast<std::size_t>(rows[static_cast<std::size_t>(r + 1)] * nx + columns[static_cast<std::size_t>(c + 1)])];
  };
  numeric::ForEachBlock(ny, 64, [&](long, long first, long last) {
    for (long r = first; r < last; ++r)
      for (long c = 0; c < nx; ++c) {
        const float v = at(c, r), L = at(c - 1, r), R = at(c + 1, r), U = at(c, r - 1), D = at(c, r + 1);
        float m = 0;
        if (v >= L && v >= R && v >= U && v >= D) m = kMaximumMark;
        const bool minimum =
            strict ? ((v < L && v < R) || (v < U && v < D)) : ((v <= L && v <= R) || (v <= U && v <= D));
        if (minimum) m = kMinimumMark;
        mark[static_cast<std::size_t>(r * nx + c)] = m;
      }
  });
  return mark;
}

// The settings one driver call shares between its peaks.
struct TDriver {
  TDriver(int peakSize, int pixelsPerPeak)
      : spiral(peakSize, static_cast<int>(numeric::near(0.75f * std::numbers::pi_v<float> * float(peakSize * peakSize) / 4)), 2) {
    context.spiral = &spiral;
    context.peakSize = peakSize;
    context.pixelOrderCount = static_cast<int>(spiral.Count());
    context.minPixelsPerPeak = pixelsPerPeak;
    r0 = peakSize / 2;
  }
  TSpiral spiral;
  TPeakFitContext context;
  long r0 = 0;
};

// Gathers a peak's values from (c, r) in spiral order: at least the least number of pixels per
// peak, then on until four minimum pixels have been met, never past the pixel order. Each pixel
// loses its mark. Returns the number gathered.
int Gather(const TDriver& d, const TPixels& p, TPlane& mark, long c, long r, float* values, float& vmin,
           std::vector<float>* columns = nullptr, std::vector<float>* rows = nullptr) {
  const long valid = d.spiral.Count();
  int k = 0, minima = 0;
  while (k < valid && (k < d.context.minPixelsPerPeak || minima < 4)) {
    const long qc = c + d.spiral.xOffsets[static_cast<std::size_t>(k)] - d.r0;
    const long qr = r + d.spiral.yOffsets[static_cast<std::size_t>(k)] - d.r0;
    float& m = mark[static_cast<std::size_t>(qr * p.nx + qc)];
    if (m == kMinimumMark) ++minima;
    m = 0;
    values[k] = p.At(qc, qr);
    vmin = std::min(vmin, values[k]);
    if (columns != nullptr) {
      columns->push_back(float(qc));
      rows->push_back(float(qr));
    }
    ++k;
  }
  return k;
}


bool Inside(const TPixels& p, long r0, long c, long r) { return r0 < c && c < p.nx - r0 && r0 < r && r < p.ny - r0; }

bool CentreKept(const double* a, long r0) {
  return double(r0 - 4) < a[1] && a[1] < double(r0 + 4) && double(r0 - 4) < a[2] && a[2] < double(r0 + 4);
}

int ColumnsOf(PeakShapeType shape) { return shape == PeakShapeType::kCone || shape == PeakShapeType::kCosine ? 9 : 8; }


bool ValidShape(PeakShapeType shape) { return int(shape) >= 0 && int(shape) <= 4; }

}  // namespace

std::unique_ptr<TArray> FitPeaks(const TImage& image, const TPeakArray* peaks, float maxChiSquare, int peakSize,
                                 int pixelsPerPeak, int iterations, PeakShapeType shape) {
  if (!CheckFitSizes(peakSize, pixelsPerPeak, 4, "Number pf pixels per Peak is too small")) return nullptr;
  if (!ValidShape(shape)) {
    PutMessage("Peaks can be fitted as Gaussian, exponential, parabola, cone or cosine only");
    return nullptr;
  }
  const TPixels pixels(image);
  TDriver d(peakSize, pixelsPerPeak);
  TPlane mark = Marks(BoxMean(pixels, 5, 5), pixels.nx, pixels.ny, false);
  std::vector<float> values(static_cast<std::size_t>(std::max<long>(d.spiral.Count(), 1)));
  const TPeakModel model = TwoDimensionalModel(shape);
  const long r0 = d.r0;
  long bad = 0;
  // Gathering reads and clears the marks, so the peaks are gathered one after the other in their
  // order; the fits, which read only their own values, then run on all cores; the rows are
  // accepted in the order of the peaks. Any number of threads gives the same table.
  struct TJob {
    long c = 0, r = 0;
    int n = 0;
    std::vector<float> values;
    double a[8] = {};
    double chi = 0;
    bool fitted = false;
  };
  std::vector<TJob> jobs;
  const auto gatherAt = [&](long c, long r) {
    TJob job;
    job.c = c;
    job.r = r;
    const float vc = pixels.At(c, r);
    float vmin = vc;
    job.n = Gather(d, pixels, mark, c, r, values.data(), vmin);
    job.values.assign(values.begin(), values.begin() + job.n);
    double* a = job.a;
    a[1] = a[2] = double(r0);
    a[3] = 5.0;
    a[4] = vmin;
    a[5] = vc - vmin;
    switch (shape) {
      case PeakShapeType::kParabola: a[3] = 200.0; a[4] = -(vc - vmin); a[5] = 1.0; a[6] = 1.0; break;
      case PeakShapeType::kCone:
        a[1] = a[2] = r0 + 0.1; a[3] = 1.0; a[4] = 1.0; a[5] = -20.0; a[6] = vc; break;
      case PeakShapeType::kCosine:
        a[1] = a[2] = r0 + 0.1; a[3] = -vmin; a[4] = vc - vmin; a[5] = 0.2; a[6] = 0.2; break;
      default: break;
    }
    jobs.push_back(std::move(job));
  };

  if (peaks != nullptr) {
    for (long i = 0; i < peaks->Count(); ++i) {
      const long c = numeric::near(peaks->x[std::size_t(i)]), r = numeric::near(peaks->y[std::size_t(i)]);
      if (c < 0 || r < 0 || c >= pixels.nx || r >= pixels.ny) continue;
      if (pixels.At(c, r) <= pixels.LocalMean(c, r)) {
        ++bad;
        continue;
      }
      if (!Inside(pixels, r0, c, r)) continue;
      gatherAt(c, r);
    }
  } else {
    for (long r = r0; r < pixels.ny - r0; ++r)
      for (long c = r0; c < pixels.nx - r0; ++c) {
        if (mark[static_cast<std::size_t>(r * pixels.nx + c)] != kMaximumMark) continue;
        if (pixels.At(c, r) > pixels.LocalMean(c, r))
          gatherAt(c, r);
        else
          ++bad;
      }
  }
  RunFitJobs(static_cast<long>(jobs.size()), [&](long j) {
    TJob& job = jobs[static_cast<std::size_t>(j)];
    job.fitted = FitPeakModel(d.context, model, job.values.data(), job.n, &job.chi, job.a, iterations, job.n, true);
  });
  std::vector<std::vector<float>> rows;
  for (const TJob& job : jobs) {
    const double* a = job.a;
    const double perPixel = job.n > 0 ? job.chi / job.n : 0;
    if (peaks != nullptr) WriteFitStatus("Peak", rows.size(), perPixel);
    if (!job.fitted || !CentreKept(a, r0) || !(perPixel < maxChiSquare)) continue;
    const long c = job.c, r = job.r;
    const float x = float(c + a[1] - r0), y = float(r + a[2] - r0), chiRow = float(perPixel);
    switch (shape) {
      case PeakShapeType::kGaussian:
      case PeakShapeType::kExponential:
        rows.push_back({float(c), float(r), x, y, float(a[5]), float(std::fabs(a[3])), float(a[4]), chiRow});
        break;
      case PeakShapeType::kParabola:
        rows.push_back({float(c), float(r), x, y, float(-a[4]), float(a[3] * a[5]), float(a[3] * a[6]), chiRow});
        break;
      case PeakShapeType::kCone:
        rows.push_back({float(c), float(r), x, y, float(a[6]), float(a[3]), float(a[4]), float(a[5]), chiRow});
        break;
      default:
        rows.push_back({float(c), float(r), x, y, float(a[5]), float(a[3]), float(a[4]), float(a[6]), chiRow});
        break;
    }
  }
  std::unique_ptr<TArray> table = FitTableOf(rows, ColumnsOf(shape));
  if (bad > 0) {
    char text[128];
    std::snprintf(text, sizeof text, "There were %ld badly formed peaks. Were these minima instead of maxima", bad);
    PutMessage(text);
  }
  WriteStatus("Idle");
  return table;
}

bool FitPeak(TPeak& peak, const TImage& image, float maxChiSquare, int peakSize, int pixelsPerPeak, int iterations,
             PeakShapeType shape) {
  if (!CheckFitSizes(peakSize, pixelsPerPeak, 4, "Number of pixels per Peak is too small")) return false;
  if (!ValidShape(shape)) {
    PutMessage("Peaks can be fitted as Gaussian, exponential, parabola, cone or cosine only");
    return false;
  }
  const TPixels pixels(image);
  TDriver d(peakSize, pixelsPerPeak);
  TPlane mark = Marks(Unsmoothed(pixels), pixels.nx, pixels.ny, false);
  const long c = numeric::near(peak.x), r = numeric::near(peak.y), r0 = d.r0;
  if (c < 0 || r < 0 || c >= pixels.nx || r >= pixels.ny) return false;
  if (pixels.At(c, r) < pixels.LocalMean(c, r)) {
    PutMessage("Badly Formed Peak. Is this a Minima instead of a Maxima?");
    return false;
  }
  if (!Inside(pixels, r0, c, r)) return false;
  std::vector<float> values(static_cast<std::size_t>(std::max<long>(d.spiral.Count(), 1)));
  float vmin = pixels.At(c, r);
  const int n = Gather(d, pixels, mark, c, r, values.data(), vmin);
  // The Gaussian is fitted whatever the shape, so it gets its own five parameters; the shape
  // chooses the start and how the result is read.
  double a[6] = {0, double(r0), double(r0), 5.0, double(vmin), double(peak.value - vmin)};
  switch (shape) {
    case PeakShapeType::kParabola: a[3] = 200.0; a[4] = 1.0; a[5] = 1.0; break;
    case PeakShapeType::kCone: a[1] = a[2] = r0 + 0.1; a[3] = 1.0; a[4] = 1.0; a[5] = -20.0; break;
    case PeakShapeType::kCosine: a[1] = a[2] = r0 + 0.1; a[3] = 100.0; a[4] = 100.0; a[5] = 0.2; break;
    default: break;
  }
  double chi = 0;
  const bool fitted = FitSinglePeak(d.context, values.data(), n, &chi, a, iterations, PeakShapeType::kGaussian);
  const double perPixel = n > 0 ? chi / n : 0;
  if (!fitted || !CentreKept(a, r0) || !(perPixel < maxChiSquare)) return false;
  peak.x = float(c + a[1] - r0);
  peak.y = float(r + a[2] - r0);
  peak.weight = float(perPixel);
  switch (shape) {
    case PeakShapeType::kGaussian:
    case PeakShapeType::kExponential: peak.value = float(a[5]); peak.level = float(a[4]); break;
    case PeakShapeType::kParabola: peak.value = peak.level = float(-a[4]); break;
    // The cone's apex is its sixth parameter, which the Gaussian does not have: its level stands in.
    case PeakShapeType::kCone: peak.value = peak.level = float(a[4]); break;
    default: peak.value = float(a[4]); peak.level = float(a[3]); break;
  }
  return true;
}

std::unique_ptr<TArray> FitDonutPeaks(const TImage& image, const TPeakArray& peaks, float maxChiSquare, int peakSize,
                                      int iterations) {
  if (peakSize < 10) {
    PutMessage("Peak Size is too small");
    return nullptr;
  }
  const TPixels pixels(image);
  TDriver d(peakSize, 10);
  const long r0 = d.r0, count = d.spiral.Count();
  std::vector<float> values(static_cast<std::size_t>(std::max<long>(count, 1)));
  std::vector<std::vector<float>> rows;
  for (long i = 0; i < peaks.Count(); ++i) {
    const long c = numeric::near(peaks.x[std::size_t(i)]), r = numeric::near(peaks.y[std::size_t(i)]);
    if (!Inside(pixels, r0, c, r)) continue;
    float vmax = pixels.At(c, r);
    for (long k = 0; k < count; ++k) {
      values[std::size_t(k)] = pixels.At(c + d.spiral.xOffsets[std::size_t(k)] - r0, r + d.spiral.yOffsets[std::size_t(k)] - r0);
      vmax = std::max(vmax, values[std::size_t(k)]);
    }
    const double curvature = ((-2.0 * vmax) / peakSize) / peakSize;
    double a[8] = {0, double(r0), double(r0), curvature, 2.0 * vmax, curvature, -double(vmax), 5.0};
    double chi = 0;
    const int n = static_cast<int>(count);
    const bool fitted = FitSinglePeak(d.context, values.data(), n, &chi, a, iterations, PeakShapeType::kDonut);
    const double perPixel = n > 0 ? chi / n : 0;
    WriteFitStatus("Peak", rows.size(), perPixel);
    if (!fitted || !CentreKept(a, r0) || !(perPixel < maxChiSquare)) continue;
    rows.push_back({float(c), float(r), float(c + a[1] - r0), float(r + a[2] - r0), float(a[4]), float(a[3]),
                    float(a[5]), float(a[6]), float(a[7]), float(perPixel)});
  }
  WriteStatus("Idle");
  return FitTableOf(rows, 10);
}

std::unique_ptr<TArray> FitParabolaNearestNeighbor(const TImage& image, TPeakArray& peaks) {
  const TPixels p(image);
  auto table = std::make_unique<TArray>(5L, std::max(peaks.Count(), 1L));
  float* t = table->mData;
  for (long i = 0; i < peaks.Count(); ++i) {
    const auto k = static_cast<std::size_t>(i);
    const long c = numeric::near(peaks.x[k]), r = numeric::near(peaks.y[k]);
    if (c < 1 || c > p.nx - 2 || r < 1 || r > p.ny - 2) continue;
    float best = -1e22f;
    for (long y = r - 1; y <= r + 1; ++y)
      for (long x = c - 1; x <= c + 1; ++x)
        if (p.At(x, y) > best) {
          best = p.At(x, y);
          peaks.x[k] = float(x);
          peaks.y[k] = float(y);
          peaks.value[k] = best;
        }
    t[5 * i] = peaks.x[k];
    t[5 * i + 1] = peaks.y[k];
  }
  for (long i = 0; i < peaks.Count(); ++i) {
    const auto k = static_cast<std::size_t>(i);
    const long c = static_cast<long>(peaks.x[k]), r = static_cast<long>(peaks.y[k]);
    if (c < 1 || c > p.nx - 2 || r < 1 || r > p.ny - 2) continue;
    const float C = p.At(c, r), L = p.At(c - 1, r), R = p.At(c + 1, r), U = p.At(c, r - 1), D = p.At(c, r + 1);
    const float dh = 4 * C - 2 * R - 2 * L, dv = 4 * C - 2 * D - 2 * U;
    // A flat triple has no vertex: that direction stays.
    const float dx = dh != 0 ? (R - L) / dh : 0, dy = dv != 0 ? (D - U) / dv : 0;
    peaks.x[k] += dx;
    peaks.y[k] += dy;
    peaks.value[k] += dx * (R - L) / 4 + dy * (D - U) / 4;
    t[5 * i + 2] = peaks.x[k];
    t[5 * i + 3] = peaks.y[k];
    t[5 * i + 4] = peaks.value[k];
  }
  return table;
}

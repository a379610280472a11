#include "peaks/PeakFitDrivers.h"
#include "peaks/PeakFitShared_p.h"

#include "app/UserMessages.h"
#include "image/TImage.h"
#include "numeric/KeptWorkspaces.h"
#include "numeric/NumericAllocation.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/Rounding.h"
#include "numeric/TArray.h"
#include "numeric/UnclearedMemory.h"
#include "peaks/TPeak.h"
#include "peaks/TPeakArray.h"
#include "peaks/TSpiral.h"
#include "platform/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <memory>
#include <numbers>
#include <type_traits>
#include <utility>
#include <vector>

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
  platform::FormatInto(text, sizeof text, "Fitted %s #%ld (chisq=%.4f)", what, static_cast<long>(accepted + 1),
                       chiPerPixel);
  WriteStatus(text);
}

namespace {

constexpr std::uint8_t kMaximumMark = 1, kMinimumMark = 2;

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
  // Asks for the pixels of columns c0 … c1 in rows r0 … r1 (clipped to the image) to be brought
  // into the cache, so that their rows arrive together rather than one after the other as a
  // gather reaches them.
  void Prefetch(long c0, long c1, long r0, long r1) const {
    c0 = std::max(0L, c0), c1 = std::min(nx - 1, c1), r0 = std::max(0L, r0), r1 = std::min(ny - 1, r1);
    if (c0 > c1) return;
    const long step = a.mIsComplex ? 2 : 1;
    for (long r = r0; r <= r1; ++r) {
      const char* first = reinterpret_cast<const char*>(a.mData + step * (r * nx + c0));
      const char* last = reinterpret_cast<const char*>(a.mData + step * (r * nx + c1));
      numeric::PrefetchBytes(first, last);
    }
  }
  const TArray& a;
  long nx, ny;
};

// Each index i of −reach … n − 1 + reach wrapped into 0 … n − 1, at [i + reach].
std::vector<long> WrappedIndices(long n, long reach) {
  std::vector<long> wrapped(static_cast<std::size_t>(n + 2 * reach));
  for (long i = -reach; i < n + reach; ++i) wrapped[static_cast<std::size_t>(i + reach)] = ((i % n) + n) % n;
  return wrapped;
}

// One mark per pixel: kMaximumMark, kMinimumMark or 0, written whole by the marking pass (not
// cleared first).
using TMarkPlane = std::vector<std::uint8_t, numeric::TUnclearedAllocator<std::uint8_t>>;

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
// loses its mark: take(k, c, r) returns the mark of the k-th pixel of the order, at (c, r), and
// clears it. Returns the number gathered.
template <class TakeMark>
int Gather(const TDriver& d, const TPixels& p, const TakeMark& take, long c, long r, float* values, float& vmin) {
  const long valid = d.spiral.Count();
  int k = 0, minima = 0;
  while (k < valid && (k < d.context.minPixelsPerPeak || minima < 4)) {
    const long qc = c + d.spiral.xOffsets[static_cast<std::size_t>(k)] - d.r0;
    const long qr = r + d.spiral.yOffsets[static_cast<std::size_t>(k)] - d.r0;
    if (take(k, qc, qr) == kMinimumMark) ++minima;
    values[k] = p.At(qc, qr);
    vmin = std::min(vmin, values[k]);
    ++k;
  }
  return k;
}

// The marks of single pixels, made where a gather needs them instead of over the whole image:
// the same rule on the same values (5 × 5 box means summed in the same order, or the pixels
// themselves) as the whole-plane marks. Pixels already gathered are remembered as taken and
// read 0, as the plane's cleared marks do.
class TLocalMarks {
public:
  // Without tracking, only Value and MarkOf are used.
  TLocalMarks(const TPixels& p, bool boxed, bool tracking = true)
      : mPixels(p), mBoxed(boxed), mTaken(tracking ? static_cast<std::size_t>(p.nx * p.ny) : 0) {}

  // The value the marks compare at (c, r), indices wrapping round the borders.
  float Value(long c, long r) const {
    const long nx = mPixels.nx, ny = mPixels.ny;
    if (!mBoxed) return mPixels.At(Wrap(c, nx), Wrap(r, ny));
    double s = 0;
    if (c >= 2 && c + 2 < nx && r >= 2 && r + 2 < ny) {
      const long step = mPixels.a.mIsComplex ? 2 : 1;
      for (long y = r - 2; y <= r + 2; ++y) {
        const float* row = mPixels.a.mData + step * (y * nx + c - 2);
        for (long x = 0; x < 5; ++x) s += row[step * x];
      }
      return static_cast<float>(s / 25.0);
    }
    for (long dy = -2; dy <= 2; ++dy) {
      const long y = Wrap(r + dy, ny);
      for (long dx = -2; dx <= 2; ++dx) s += mPixels.At(Wrap(c + dx, nx), y);
    }
    return static_cast<float>(s / 25.0);
  }

  // The values at (c … c + 3, r), each as Value gives it; the four sums run side by side.
  void FourValues(long c, long r, float* out) const {
    const long nx = mPixels.nx, ny = mPixels.ny;
    if (!mBoxed || c < 2 || c + 5 >= nx || r < 2 || r + 2 >= ny) {
      for (long l = 0; l < 4; ++l) out[l] = Value(c + l, r);
      return;
    }
    const long step = mPixels.a.mIsComplex ? 2 : 1;
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    for (long y = r - 2; y <= r + 2; ++y) {
      const float* row = mPixels.a.mData + step * (y * nx + c - 2);
      for (long x = 0; x < 5; ++x) {
        s0 += row[step * x];
        s1 += row[step * (x + 1)];
        s2 += row[step * (x + 2)];
        s3 += row[step * (x + 3)];
      }
    }
    out[0] = static_cast<float>(s0 / 25.0);
    out[1] = static_cast<float>(s1 / 25.0);
    out[2] = static_cast<float>(s2 / 25.0);
    out[3] = static_cast<float>(s3 / 25.0);
  }

  // The mark of (c, r) from the values about it, value(dc, dr) giving the value at (c + dc, r + dr).
  template <class ValueAt>
  static std::uint8_t MarkOf(const ValueAt& value) {
    const float x = value(0, 0), L = value(-1, 0), R = value(1, 0), U = value(0, -1), D = value(0, 1);
    std::uint8_t m = 0;
    if (x >= L && x >= R && x >= U && x >= D) m = kMaximumMark;
    if ((x <= L && x <= R) || (x <= U && x <= D)) m = kMinimumMark;
    return m;
  }

  // Takes the pixel (c, r): its mark, 0 when a gather took it before.
  std::uint8_t Take(long c, long r) {
    const auto i = static_cast<std::size_t>(r * mPixels.nx + c);
    if (mTaken[i]) return 0;
    mTaken[i] = true;
    return MarkOf([&](long ec, long er) { return Value(c + ec, r + er); });
  }

private:
  static long Wrap(long i, long n) { return ((i % n) + n) % n; }
  const TPixels& mPixels;
  bool mBoxed;
  std::vector<bool> mTaken;
};

// Row r of the pixel values (real parts of a complex image) into out[0 … nx − 1].
void PixelRow(const TPixels& p, long r, float* out) {
  if (!p.a.mIsComplex) {
    std::copy_n(p.a.mData + r * p.nx, p.nx, out);
    return;
  }
  const float* row = p.a.mData + 2 * r * p.nx;
  for (long c = 0; c < p.nx; ++c) out[c] = row[2 * c];
}

// Row r of the mean over a w × h box about each pixel, the box wrapping round the borders. Each
// pixel's sum runs over the box's rows, and along each row, in the same order as a plain loop
// over the box; the pixels of a row are summed side by side.
class TBoxRows {
public:
  TBoxRows(const TPixels& p, long w, long h)
      : mPixels(p), mW(w), mH(h), mColumns(WrappedIndices(p.nx, w / 2)), mRows(WrappedIndices(p.ny, h / 2)),
        mRow(static_cast<std::size_t>(p.nx)), mWide(static_cast<std::size_t>(p.nx + 2 * (w / 2))),
        mSum(static_cast<std::size_t>(p.nx)) {}

  void Row(long r, float* out) {
    const long nx = mPixels.nx, hw = mW / 2, hh = mH / 2;
    std::fill(mSum.begin(), mSum.end(), 0.0);
    double* s = mSum.data();
    for (long dy = -hh; dy <= hh; ++dy) {
      PixelRow(mPixels, mRows[static_cast<std::size_t>(r + dy + hh)], mRow.data());
      for (long c = 0; c < nx + 2 * hw; ++c) mWide[static_cast<std::size_t>(c)] = mRow[static_cast<std::size_t>(mColumns[static_cast<std::size_t>(c)])];
      for (long dx = 0; dx <= 2 * hw; ++dx) {
        const float* v = mWide.data() + dx;
        for (long c = 0; c < nx; ++c) s[c] += double(v[c]);
      }
    }
    const double area = double(mW * mH);
    for (long c = 0; c < nx; ++c) out[c] = static_cast<float>(s[c] / area);
  }

private:
  const TPixels& mPixels;
  long mW, mH;
  std::vector<long> mColumns, mRows;
  std::vector<float> mRow, mWide;
  std::vector<double> mSum;
};

// The marks of the values made row by row by a row maker (one made per block by makeRows), by
// TLocalMarks::MarkOf, neighbours wrapping round the borders. Blocks of rows on all cores, each
// with the rows about it made afresh, so nothing depends on the thread count and no whole plane
// of values is kept.
template <class MakeRows>
TMarkPlane Marks(long nx, long ny, const MakeRows& makeRows) {
  TMarkPlane mark(static_cast<std::size_t>(nx * ny));
  constexpr long kBlock = 64;
  numeric::ForEachBlock(ny, kBlock, [&](long, long first, long last) {
    auto rows = makeRows();
    const long n = last - first + 2;
    std::vector<float> v(static_cast<std::size_t>(n * nx));
    for (long k = 0; k < n; ++k) rows.Row(((first - 1 + k) % ny + ny) % ny, v.data() + k * nx);
    for (long r = first; r < last; ++r) {
      const float* at = v.data() + (r - first + 1) * nx;
      std::uint8_t* out = mark.data() + r * nx;
      for (long c = 0; c < nx; ++c)
        out[c] = TLocalMarks::MarkOf([&](long ec, long er) {
          const long x = c + ec;
          return at[er * nx + (x < 0 ? x + nx : x >= nx ? x - nx : x)];
        });
    }
  });
  return mark;
}

// The marks of the 5 × 5 box means.
TMarkPlane BoxMeanMarks(const TPixels& p) {
  return Marks(p.nx, p.ny, [&] { return TBoxRows(p, 5, 5); });
}

bool Inside(const TPixels& p, long r0, long c, long r) { return r0 < c && c < p.nx - r0 && r0 < r && r < p.ny - r0; }

bool CentreKept(const double* a, long r0) {
  return double(r0 - 4) < a[1] && a[1] < double(r0 + 4) && double(r0 - 4) < a[2] && a[2] < double(r0 + 4);
}

int ColumnsOf(PeakShapeType shape) { return shape == PeakShapeType::kCone || shape == PeakShapeType::kCosine ? 9 : 8; }


bool ValidShape(PeakShapeType shape) { return int(shape) >= 0 && int(shape) <= 4; }

// A peak's gather and fit: its centre, the pixels gathered, the parameters and chi²; for a
// given peak also what it is (kFitted, kBadlyFormed or left out).
struct TFitJob {
  long c = 0, r = 0;
  int n = 0;
  std::uint8_t kind = 0;
  bool fitted = false;
  double a[8] = {};
  double chi = 0;
};
constexpr std::uint8_t kBadlyFormed = 1, kFitted = 2;

// The start of a fit from the centre value vc and the least value gathered.
void StartParameters(TFitJob& job, PeakShapeType shape, long r0, float vc, float vmin) {
  double* a = job.a;
  a[1] = a[2] = double(r0);
  a[3] = 5.0;
  a[4] = vmin;
  a[5] = vc - vmin;
  switch (shape) {
    case PeakShapeType::kParabola: a[3] = 200.0; a[4] = -(vc - vmin); a[5] = 1.0; a[6] = 1.0; break;
    case PeakShapeType::kCone: a[1] = a[2] = r0 + 0.1; a[3] = 1.0; a[4] = 1.0; a[5] = -20.0; a[6] = vc; break;
    case PeakShapeType::kCosine: a[1] = a[2] = r0 + 0.1; a[3] = -vmin; a[4] = vc - vmin; a[5] = 0.2; a[6] = 0.2; break;
    default: break;
  }
}

// Where each offset from a peak's centre comes in the pixel order: IndexAt(dc, dr) is k for the
// k-th pixel, and the pixel count for offsets the order never reaches. Every pixel of the order
// lies within `reach` of the centre in both directions.
class TGatherOrder {
public:
  explicit TGatherOrder(const TDriver& d) {
    const long valid = d.spiral.Count();
    for (long k = 0; k < valid; ++k)
      reach = std::max({reach, std::labs(d.spiral.xOffsets[std::size_t(k)] - d.r0), std::labs(d.spiral.yOffsets[std::size_t(k)] - d.r0)});
    mSide = 2 * reach + 1;
    mIndex.assign(static_cast<std::size_t>(mSide * mSide), static_cast<int>(valid));
    for (long k = valid - 1; k >= 0; --k)
      mIndex[static_cast<std::size_t>((d.spiral.yOffsets[std::size_t(k)] - d.r0 + reach) * mSide + d.spiral.xOffsets[std::size_t(k)] -
                                      d.r0 + reach)] = static_cast<int>(k);
  }
  int IndexAt(long dc, long dr) const {
    if (std::labs(dc) > reach || std::labs(dr) > reach) return std::numeric_limits<int>::max();
    return mIndex[static_cast<std::size_t>((dr + reach) * mSide + dc + reach)];
  }
  long reach = 0;

private:
  long mSide = 1;
  std::vector<int> mIndex;
};

// The peaks within a distance of each other in both directions, found through a grid of cells
// of that size; each cell lists its peaks in ascending order. Peaks whose centre lies outside
// the image are in no cell. Built afresh for each call into the storage of the last.
class TNearPeaks {
public:
  void Build(const std::vector<TFitJob>& jobs, long distance, long nx, long ny) {
    mJobs = &jobs;
    mDistance = distance;
    mCell = distance + 1;
    mColumns = nx / mCell + 1;
    mRows = ny / mCell + 1;
    mNx = nx;
    mNy = ny;
    mFirst.assign(static_cast<std::size_t>(mColumns * mRows + 1), 0);
    mPeaks.resize(jobs.size());
    for (const TFitJob& job : jobs)
      if (InImage(job)) ++mFirst[std::size_t(CellOf(job) + 1)];
    for (std::size_t i = 1; i < mFirst.size(); ++i) mFirst[i] += mFirst[i - 1];
    mFilled.assign(mFirst.begin(), mFirst.end() - 1);
    for (std::size_t j = 0; j < jobs.size(); ++j)
      if (InImage(jobs[j])) mPeaks[std::size_t(mFilled[std::size_t(CellOf(jobs[j]))]++)] = static_cast<std::int32_t>(j);
  }
  // Calls f(i), i ascending within each cell, for every peak i before j within the distance; j
  // lies in the image.
  template <class F>
  void ForEachEarlier(long j, const F& f) const {
    const TFitJob& job = (*mJobs)[std::size_t(j)];
    const long cx = job.c / mCell, cy = job.r / mCell;
    for (long y = std::max(0L, cy - 1); y <= std::min(mRows - 1, cy + 1); ++y)
      for (long x = std::max(0L, cx - 1); x <= std::min(mColumns - 1, cx + 1); ++x) {
        const long cell = y * mColumns + x;
        for (long at = mFirst[std::size_t(cell)]; at < mFirst[std::size_t(cell + 1)]; ++at) {
          const long i = mPeaks[std::size_t(at)];
          if (i >= j) break;
          const TFitJob& other = (*mJobs)[std::size_t(i)];
          if (std::labs(other.c - job.c) <= mDistance && std::labs(other.r - job.r) <= mDistance) f(i);
        }
      }
  }

private:
  bool InImage(const TFitJob& job) const { return job.c >= 0 && job.r >= 0 && job.c < mNx && job.r < mNy; }
  long CellOf(const TFitJob& job) const { return (job.r / mCell) * mColumns + job.c / mCell; }
  const std::vector<TFitJob>* mJobs = nullptr;
  long mDistance = 0, mCell = 1, mColumns = 0, mRows = 0, mNx = 0, mNy = 0;
  std::vector<std::int32_t> mFirst, mPeaks, mFilled;
};

// What a call of FitPeaks on given peaks keeps for the next call on the same thread: the jobs,
// and the grid of near peaks. Fresh pages cost more than the
// work on them, so a call on no more peaks than the last touches none.
struct TGivenPeakStorage {
  std::vector<TFitJob> jobs;
  TNearPeaks near;
};

// A fitting thread's buffers, kept from peak to peak of one call: the values gathered, the peaks it waits
// for, and the box means of a side × side square about the peak, made four along a row at a
// time, once per peak (made[b] holds the stamp of the peak that made the four of block b).
struct TGatherScratch {
  void Prepare(long valid, long side) {
    if (static_cast<long>(values.size()) < valid) values.resize(std::size_t(valid));
    if (side != mSide) {
      mSide = side;
      mBlocks = (side + 3) / 4;
      cache.assign(std::size_t(side * 4 * mBlocks), 0.0f);
      made.assign(std::size_t(side * mBlocks), 0);
      stamp = 0;
    }
  }
  std::uint32_t NextStamp() {
    if (++stamp == 0) {
      std::fill(made.begin(), made.end(), 0);
      stamp = 1;
    }
    return stamp;
  }
  // The box mean at (x, y) of the square, whose corner (0, 0) is the pixel (left, top).
  float Mean(const TLocalMarks& marks, long left, long top, long x, long y) {
    const auto b = static_cast<std::size_t>(y * mBlocks + x / 4);
    float* four = cache.data() + 4 * b;
    if (made[b] != stamp) {
      marks.FourValues(left + x - x % 4, top + y, four);
      made[b] = stamp;
    }
    return four[x % 4];
  }
  std::vector<float> values, cache;
  std::vector<std::uint32_t> made;
  std::vector<long> earlier;
  std::uint32_t stamp = 0;

private:
  long mSide = 0, mBlocks = 0;
};

}  // namespace

namespace {

// What the stages of one FitPeaks call share: the pixels, the driver, the model and its shape.
struct TPeakFits {
  const TPixels& pixels;
  const TDriver& d;
  TPeakModel model;
  PeakShapeType shape;
  int iterations;
  long valid;  // the length of a gather's values

  // Fits the job from its gathered values. Each fit works on its own copy of the parameters and
  // stores the result once, so that threads fitting neighbouring peaks do not write into each
  // other's cache lines step after step.
  void Fit(TFitJob& job, const float* values) const {
    double a[std::size(TFitJob{}.a)], chi = 0;
    std::copy(std::begin(job.a), std::end(job.a), a);
    const bool fitted = FitPeakModel(d.context, model, values, job.n, &chi, a, iterations, job.n, true);
    std::copy(a, a + std::size(a), job.a);
    job.chi = chi;
    job.fitted = fitted;
  }
};

// The given peaks into storage.jobs, each judged, gathered and fitted on one core. A gather
// reads and clears the marks of its pixels, so each peak sees the pixels that the peaks before
// it took, exactly as when they are gathered one after the other in their order. Only peaks near
// enough to share pixels wait for each other: a peak waits until every earlier such peak has
// been gathered (or found not to be fitted), and then knows which of its pixels those took from
// their pixel counts. Returns the number of badly formed peaks.
long FitGivenPeaks(const TPeakFits& f, const TPeakArray& peaks, TGivenPeakStorage& storage,
                   const numeric::TParallelOptions& parallel) {
  const TPixels& pixels = f.pixels;
  const long r0 = f.d.r0, count = peaks.Count();
  std::vector<TFitJob>& all = storage.jobs;
  all.resize(static_cast<std::size_t>(count));
  for (long i = 0; i < count; ++i) {
    TFitJob& job = all[std::size_t(i)];
    job = TFitJob{};
    job.c = numeric::near(peaks.x[std::size_t(i)]);
    job.r = numeric::near(peaks.y[std::size_t(i)]);
  }
  const TGatherOrder order(f.d);
  storage.near.Build(all, 2 * order.reach, pixels.nx, pixels.ny);
  const TNearPeaks& near = storage.near;
  const TLocalMarks marks(pixels, true, false);
  using TPeakOrder = numeric::TBlockOrder;
  numeric::ForEachItemInOrder<TGatherScratch>(count, parallel, [&](TGatherScratch& scratch, long j, TPeakOrder& turns) {
    TFitJob& job = all[std::size_t(j)];
    const auto done = [&] { turns.Release(j); };
    if (job.c < 0 || job.r < 0 || job.c >= pixels.nx || job.r >= pixels.ny) return done();
    // The square the gather reads (box means about the pixels and their neighbours) is asked
    // for before any wait.
    const long reach = r0 + 3;
    pixels.Prefetch(job.c - reach, job.c + reach, job.r - reach, job.r + reach);
    job.kind = pixels.At(job.c, job.r) <= pixels.LocalMean(job.c, job.r) ? kBadlyFormed
               : Inside(pixels, r0, job.c, job.r)                        ? kFitted
                                                                         : 0;
    if (job.kind != kFitted) return done();
    scratch.Prepare(f.valid, 2 * r0 + 3);
    scratch.earlier.clear();
    near.ForEachEarlier(j, [&](long i) { scratch.earlier.push_back(i); });
    // An earlier peak that failed leaves this one to the failure it reports.
    for (const long i : scratch.earlier)
      if (!turns.WaitFor(i)) return;
    // Earlier peaks that are not fitted gathered nothing.
    const auto taken = [&](long qc, long qr) {
      for (const long i : scratch.earlier) {
        const TFitJob& other = all[std::size_t(i)];
        if (order.IndexAt(qc - other.c, qr - other.r) < other.n) return true;
      }
      return false;
    };
    scratch.NextStamp();
    const long left = job.c - r0 - 1, top = job.r - r0 - 1;
    const auto take = [&](long, long qc, long qr) -> std::uint8_t {
      if (taken(qc, qr)) return 0;
      return TLocalMarks::MarkOf(
          [&](long ec, long er) { return scratch.Mean(marks, left, top, qc + ec - left, qr + er - top); });
    };
    const float vc = pixels.At(job.c, job.r);
    float vmin = vc;
    job.n = Gather(f.d, pixels, take, job.c, job.r, scratch.values.data(), vmin);
    done();
    StartParameters(job, f.shape, r0, vc, vmin);
    f.Fit(job, scratch.values.data());
  });
  long bad = 0;
  for (const TFitJob& job : all)
    if (job.kind == kBadlyFormed) ++bad;
  return bad;
}

// The maxima of the image that a 5 × 5 box mean shows, visited row by row, into jobs, and their
// fits. The raster pass takes the marks in order and so finds how many pixels each peak gathers;
// the values gathered are the image's own, read again where the peak is fitted, on all cores,
// rather than kept for every peak. Returns the number of badly formed peaks.
long FitFoundPeaks(const TPeakFits& f, std::vector<TFitJob>& jobs, const numeric::TParallelOptions& parallel) {
  const TPixels& pixels = f.pixels;
  const TDriver& d = f.d;
  const long r0 = d.r0;
  long bad = 0;
  TMarkPlane mark = BoxMeanMarks(pixels);
  const auto take = [&](long, long qc, long qr) {
    return std::exchange(mark[static_cast<std::size_t>(qr * pixels.nx + qc)], 0);
  };
  std::vector<float> discarded(static_cast<std::size_t>(f.valid));
  for (long r = r0; r < pixels.ny - r0; ++r)
    for (long c = r0; c < pixels.nx - r0; ++c) {
      if (mark[static_cast<std::size_t>(r * pixels.nx + c)] != kMaximumMark) continue;
      if (!(pixels.At(c, r) > pixels.LocalMean(c, r))) {
        ++bad;
        continue;
      }
      TFitJob& job = jobs.emplace_back();
      job.c = c, job.r = r;
      job.kind = kFitted;
      float vmin = 0;
      job.n = Gather(d, pixels, take, c, r, discarded.data(), vmin);
    }
  numeric::ForEachItem<std::vector<float>>(
      static_cast<long>(jobs.size()), parallel, [&](std::vector<float>& values, long j) {
        TFitJob& job = jobs[std::size_t(j)];
        values.resize(static_cast<std::size_t>(f.valid));
        const float vc = pixels.At(job.c, job.r);
        float vmin = vc;
        for (long k = 0; k < job.n; ++k) {
          values[std::size_t(k)] =
              pixels.At(job.c + d.spiral.xOffsets[std::size_t(k)] - r0, job.r + d.spiral.yOffsets[std::size_t(k)] - r0);
          vmin = std::min(vmin, values[std::size_t(k)]);
        }
        StartParameters(job, f.shape, r0, vc, vmin);
        f.Fit(job, values.data());
      });
  return bad;
}

// The accepted fits (no numerical failure, centre kept, χ²/n below the limit) as rows of the
// shape's table, in the order of the jobs; null when none passed. With tellLast the status line
// tells the last fit.
std::unique_ptr<TArray> AcceptedFitTable(const std::vector<TFitJob>& jobs, PeakShapeType shape, long r0,
                                         float maxChiSquare, bool tellLast) {
  const auto perPixelOf = [](const TFitJob& job) { return job.n > 0 ? job.chi / job.n : 0; };
  const auto accepts = [&](const TFitJob& job) {
    return job.kind == kFitted && job.fitted && CentreKept(job.a, r0) && perPixelOf(job) < maxChiSquare;
  };
  long accepted = 0;
  const TFitJob* last = nullptr;
  long acceptedBeforeLast = 0;
  for (const TFitJob& job : jobs) {
    if (job.kind != kFitted) continue;
    last = &job;
    acceptedBeforeLast = accepted;
    if (accepts(job)) ++accepted;
  }
  if (tellLast && last != nullptr) WriteFitStatus("Peak", std::size_t(acceptedBeforeLast), perPixelOf(*last));
  if (accepted == 0) return nullptr;
  auto table = std::make_unique<TArray>(ColumnsOf(shape), accepted);
  float* row = table->mData;
  for (const TFitJob& job : jobs) {
    if (!accepts(job)) continue;
    const double* a = job.a;
    const float c = float(job.c), r = float(job.r);
    const float x = float(job.c + a[1] - r0), y = float(job.r + a[2] - r0), chiRow = float(perPixelOf(job));
    const auto put = [&row](std::initializer_list<float> values) {
      row = std::copy(values.begin(), values.end(), row);
    };
    switch (shape) {
      case PeakShapeType::kGaussian:
      case PeakShapeType::kExponential:
        put({c, r, x, y, float(a[5]), float(std::fabs(a[3])), float(a[4]), chiRow});
        break;
      case PeakShapeType::kParabola:
        put({c, r, x, y, float(-a[4]), float(a[3] * a[5]), float(a[3] * a[6]), chiRow});
        break;
      case PeakShapeType::kCone: put({c, r, x, y, float(a[6]), float(a[3]), float(a[4]), float(a[5]), chiRow}); break;
      default: put({c, r, x, y, float(a[5]), float(a[3]), float(a[4]), float(a[6]), chiRow}); break;
    }
  }
  return table;
}

}  // namespace

std::unique_ptr<TArray> FitPeaks(const TImage& image, const TPeakArray* peaks, float maxChiSquare, int peakSize,
                                 int pixelsPerPeak, int iterations, PeakShapeType shape,
                                 const numeric::TParallelOptions& parallel) {
  if (!CheckFitSizes(peakSize, pixelsPerPeak, 4, "Number pf pixels per Peak is too small")) return nullptr;
  if (!ValidShape(shape)) {
    PutMessage("Peaks can be fitted as Gaussian, exponential, parabola, cone or cosine only");
    return nullptr;
  }
  const TPixels pixels(image);
  const TDriver d(peakSize, pixelsPerPeak);
  const TPeakFits fits{pixels, d, TwoDimensionalModel(shape), shape, iterations, std::max<long>(d.spiral.Count(), 1)};
  // The rows are accepted in the order of the peaks: any number of threads gives the same table.
  std::unique_ptr<TArray> table;
  long bad = 0;
  if (peaks != nullptr) {
    // The jobs and the grid of near peaks are kept for the next call on this thread.
    const numeric::TKeptLease<TGivenPeakStorage> kept = numeric::KeptPerThread<TGivenPeakStorage>();
    bad = FitGivenPeaks(fits, *peaks, *kept, parallel);
    // The fits are done by now, so the status line tells only the last.
    table = AcceptedFitTable(kept->jobs, shape, d.r0, maxChiSquare, true);
  } else {
    std::vector<TFitJob> jobs;
    bad = FitFoundPeaks(fits, jobs, parallel);
    table = AcceptedFitTable(jobs, shape, d.r0, maxChiSquare, false);
  }
  if (bad > 0) {
    char text[128];
    std::snprintf(text, sizeof text, "There were %ld badly formed peaks. Were these minima instead of maxima", bad);
    PutMessage(text);
  }
  WriteStatus("IDLE");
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
  const long c = numeric::near(peak.x), r = numeric::near(peak.y), r0 = d.r0;
  if (c < 0 || r < 0 || c >= pixels.nx || r >= pixels.ny) return false;
  if (pixels.At(c, r) < pixels.LocalMean(c, r)) {
    PutMessage("Badly Formed Peak. Is this a Minima instead of a Maxima?");
    return false;
  }
  if (!Inside(pixels, r0, c, r)) return false;
  std::vector<float> values(static_cast<std::size_t>(std::max<long>(d.spiral.Count(), 1)));
  float vmin = pixels.At(c, r);
  TLocalMarks marks(pixels, false);
  const int n = Gather(d, pixels, [&](long, long qc, long qr) { return marks.Take(qc, qr); }, c, r,
                       values.data(), vmin);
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
  WriteStatus("IDLE");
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

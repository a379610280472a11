#include "numeric/TNonUniformFourier.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>
#include <cstring>
#include <new>
#include <numbers>

#include "numeric/ParallelBlocks.h"
#include "numeric/TFftPlan.h"

namespace {

constexpr double kOversampling = 2.0;
constexpr double kBetaPerPoint = 2.30;
constexpr int kMostKernelWidth = 16;
// Rows of the grid spread by one task; at least the widest kernel, so that a point reaches at
// most two bands.
constexpr long kBandRows = 16;
// Columns of the grid transformed by one task.
constexpr long kBandColumns = 32;

// The smallest even number of at least n whose only prime factors are 2, 3 and 5.
long GoodTransformSize(long n) {
  for (long m = std::max(2L, n + (n & 1));; m += 2) {
    long r = m;
    for (const long p : {2L, 3L, 5L})
      while (r % p == 0) r /= p;
    if (r == 1) return m;
  }
}

// Nodes and weights of Gauss–Legendre quadrature with q points on [−1, 1].
void GaussLegendre(int q, std::vector<double>& nodes, std::vector<double>& weights) {
  nodes.assign(std::size_t(q), 0.0);
  weights.assign(std::size_t(q), 0.0);
  for (int i = 0; i < q; ++i) {
    double z = std::cos(std::numbers::pi * (i + 0.75) / (q + 0.5));
    double derivative = 1;
    for (int iteration = 0; iteration < 100; ++iteration) {
      double p0 = 1, p1 = z;
      for (int n = 2; n <= q; ++n) {
        const double p2 = ((2.0 * n - 1) * z * p1 - (n - 1.0) * p0) / n;
        p0 = p1, p1 = p2;
      }
      derivative = q * (z * p1 - p0) / (z * z - 1);
      const double step = p1 / derivative;
      z -= step;
      if (std::abs(step) < 1e-15) break;
    }
    nodes[std::size_t(i)] = z;
    weights[std::size_t(i)] = 2 / ((1 - z * z) * derivative * derivative);
  }
}

double Kernel(double z, double beta) {
  const double s = 1 - z * z;
  return s > 0 ? std::exp(beta * (std::sqrt(s) - 1)) : 0.0;
}

// 1 / φ̂(m) for the modes first … first + count − 1 on a grid of `grid` points: the transform of
// the kernel over w points, (w/2) ∫ φ(z) e^(−iπ m w z / grid) dz on [−1, 1].
std::vector<double> Corrections(long first, long count, long grid, int width, double beta) {
  std::vector<double> nodes, weights;
  GaussLegendre(2 * width + 16, nodes, weights);
  std::vector<double> values(nodes.size());
  for (std::size_t q = 0; q < nodes.size(); ++q) values[q] = weights[q] * Kernel(nodes[q], beta);
  std::vector<double> out(static_cast<std::size_t>(count));
  for (long m = 0; m < count; ++m) {
    const double scale = std::numbers::pi * double(first + m) * width / double(grid);
    double sum = 0;
    for (std::size_t q = 0; q < nodes.size(); ++q) sum += values[q] * std::cos(scale * nodes[q]);
    out[static_cast<std::size_t>(m)] = 1 / (0.5 * width * sum);
  }
  return out;
}

int KernelWidthFor(double tolerance) {
  return std::clamp(static_cast<int>(std::ceil(std::log10(1 / tolerance))) + 1, 2, kMostKernelWidth);
}

double ClampedTolerance(double tolerance) {
  return std::isfinite(tolerance) ? std::clamp(tolerance, 1e-9, 1e-1) : 1e-6;
}

long GridFor(long first, long count, int width) {
  const long most = std::max(std::abs(first), std::abs(first + count - 1));
  // Modes up to ±most: an oversampled period of 2σ most (1024 points for the ±256 of a 512 grid).
  return GoodTransformSize(std::max({static_cast<long>(std::ceil(kOversampling * 2 * most)), 2L * width, 8L}));
}

// The transforms X(0) … X(kept − 1) of real rows of 2m values (kept ≤ m/2 + 1) from the transforms
// Z of the same rows read as m complex values (even values real, odd ones imaginary), in place:
// with E(u) = (Z(u) + Z*(m − u)) / 2 and O(u) = (Z(u) − Z*(m − u)) / 2i the transforms of the even
// and odd values, X(u) = E(u) + W^u O(u), W = e^(−iπ/m). Element u is written after it and m − u
// are read, and m − u ≥ m/2 is never written before it is read. `twiddle` holds W^u as float pairs.
void SeparateRealRow(float* row, long m, long kept, const float* twiddle) {
  assert(kept <= m / 2 + 1);
  auto one = [&](long u) {
    const long mate = u == 0 ? 0 : m - u;
    const float zr = row[2 * u], zi = row[2 * u + 1], mr = row[2 * mate], mi = row[2 * mate + 1];
    const float er = 0.5f * (zr + mr), ei = 0.5f * (zi - mi);   // E(u)
    const float orr = 0.5f * (zi + mi), oi = -0.5f * (zr - mr);  // O(u)
    const float wr = twiddle[2 * u], wi = twiddle[2 * u + 1];
    row[2 * u] = er + (wr * orr - wi * oi), row[2 * u + 1] = ei + (wr * oi + wi * orr);
  };
  if (kept > 0) one(0);
  // Two elements u, u + 1 at a time (the same operations as one() in each lane): their mates
  // m − u − 1, m − u are read as a pair and swapped.
  typedef float TFloats4 __attribute__((vector_size(16)));
  const TFloats4 half = {0.5f, 0.5f, 0.5f, 0.5f}, conjugate = {1.0f, -1.0f, 1.0f, -1.0f};
  long u = 1;
  for (; u + 2 <= kept; u += 2) {
    TFloats4 z, mates, w;
    std::memcpy(&z, row + 2 * u, sizeof z);
    std::memcpy(&mates, row + 2 * (m - u - 1), sizeof mates);
    std::memcpy(&w, twiddle + 2 * u, sizeof w);
    const TFloats4 mate = __builtin_shufflevector(mates, mates, 2, 3, 0, 1) * conjugate;  // Z*(m − u), Z*(m − u − 1)
    const TFloats4 even = half * (z + mate), difference = z - mate;
    // O = (Z − Z*) / 2i: (re, im) = (d_im / 2, −d_re / 2).
    const TFloats4 odd = half * __builtin_shufflevector(difference, difference, 1, 0, 3, 2) * conjugate;
    const TFloats4 wr = __builtin_shufflevector(w, w, 0, 0, 2, 2), wi = __builtin_shufflevector(w, w, 1, 1, 3, 3);
    // W O: (wr o_re − wi o_im, wr o_im + wi o_re).
    const TFloats4 turned = __builtin_shufflevector(odd, odd, 1, 0, 3, 2) * -conjugate;  // (−o_im, o_re)
    const TFloats4 x = even + (wr * odd + wi * turned);
    std::memcpy(row + 2 * u, &x, sizeof x);
  }
  for (; u < kept; ++u) one(u);
}

}  // namespace

// The interleaved complex single-precision grid, allocated as FFTW prefers.
struct TNonUniformFourier::TGrid {
  explicit TGrid(std::size_t floats)
      : data(static_cast<float*>(::operator new(floats * sizeof(float), std::align_val_t(64)))) {}
  ~TGrid() { ::operator delete(data, std::align_val_t(64)); }
  float* data;
};

TNonUniformFourier::TNonUniformFourier(long firstH, long countH, long firstK, long countK, double tolerance)
    : mFirstH(firstH), mCountH(std::max(1L, countH)), mFirstK(firstK), mCountK(std::max(1L, countK)),
      mTolerance(ClampedTolerance(tolerance)) {
  mWidth = KernelWidthFor(mTolerance);
  mBeta = kBetaPerPoint * mWidth;
  mGridX = GridFor(mFirstH, mCountH, mWidth);
  mGridY = GridFor(mFirstK, mCountK, mWidth);
  mCorrectionH = Corrections(mFirstH, mCountH, mGridX, mWidth, mBeta);
  mCorrectionK = Corrections(mFirstK, mCountK, mGridY, mWidth, mBeta);
  mTwiddle.resize(static_cast<std::size_t>(mCountH));
  for (long h = 0; h < mCountH; ++h)
    mTwiddle[static_cast<std::size_t>(h)] = std::polar(1.0, -2 * std::numbers::pi * double(mFirstH + h) / double(mGridX));
  mRowTwiddle.resize(static_cast<std::size_t>(2 * (mGridX / 4 + 1)));
  for (long u = 0; u <= mGridX / 4; ++u) {
    const std::complex<double> w = std::polar(1.0, -2 * std::numbers::pi * double(u) / double(mGridX));
    mRowTwiddle[static_cast<std::size_t>(2 * u)] = static_cast<float>(w.real());
    mRowTwiddle[static_cast<std::size_t>(2 * u + 1)] = static_cast<float>(w.imag());
  }
  // Room for the complex grid, and for the real one with its rows padded to gx + 2 values.
  mGrid = std::make_unique<TGrid>(static_cast<std::size_t>(std::max(2 * mGridX, mGridX + 2) * mGridY));
}

TNonUniformFourier::~TNonUniformFourier() = default;

bool TNonUniformFourier::Fits(long firstH, long countH, long firstK, long countK, double tolerance) const {
  return firstH == mFirstH && countH == mCountH && firstK == mFirstK && countK == mCountK &&
         ClampedTolerance(tolerance) == mTolerance;
}

double TNonUniformFourier::EstimatedCost(long countH, long countK, double tolerance, std::size_t n) {
  // Measured on one core of a loaded machine (512² grid, silicon): a direct-sum term ≈ 1.8 ns; the
  // grid's transform ≈ 0.3 ns per point and log₂ of the point count; a kernel product ≈ 0.5 ns;
  // clearing the grid ≈ 1 ns per point; a mode taken out and divided ≈ 10 ns.
  const int w = KernelWidthFor(ClampedTolerance(tolerance));
  const double gridX = GridFor(-countH / 2, countH, w), gridY = GridFor(-countK / 2, countK, w);
  const double points = gridX * gridY;
  return (0.3 * points * std::log2(points) + points + 0.5 * double(n) * w * (w + 2) + 10.0 * double(countH * countK)) /
         1.8;
}

bool TNonUniformFourier::TransformGrid(const double* x, const double* y, const std::complex<double>* strengths,
                                       std::size_t n, bool real) {
  const long gx = mGridX, gy = mGridY;
  const int w = mWidth;
  const double half = 0.5 * w;
  // Each point's first grid column and row and its kernel values along x and y.
  std::vector<long> firstColumn(n), firstRow(n);
  std::vector<float> kx(n * std::size_t(w)), ky(n * std::size_t(w));
  numeric::ForEachBlock(static_cast<long>(n), 4096, [&](long, long begin, long end) {
    for (long j = begin; j < end; ++j) {
      const std::size_t p = static_cast<std::size_t>(j);
      const double fx = x[p] - std::floor(x[p]), fy = y[p] - std::floor(y[p]);
      const double px = fx * double(gx), py = fy * double(gy);
      const long cx = static_cast<long>(std::ceil(px - half)), cy = static_cast<long>(std::ceil(py - half));
      for (int i = 0; i < w; ++i) {
        kx[p * std::size_t(w) + std::size_t(i)] = static_cast<float>(Kernel((double(cx + i) - px) / half, mBeta));
        ky[p * std::size_t(w) + std::size_t(i)] = static_cast<float>(Kernel((double(cy + i) - py) / half, mBeta));
      }
      firstColumn[p] = ((cx % gx) + gx) % gx;
      firstRow[p] = ((cy % gy) + gy) % gy;
    }
  });
  // The points reaching each band of rows, in their order.
  const long bands = numeric::BlockCount(gy, kBandRows);
  std::vector<std::vector<std::size_t>> reaching(static_cast<std::size_t>(bands));
  for (std::size_t p = 0; p < n; ++p) {
    // Two bands, or three where the rows wrap round through a short last band.
    long last = -1, first = -1;
    for (int r = 0; r < w; ++r) {
      const long band = ((firstRow[p] + r) % gy) / kBandRows;
      if (band == last || band == first) continue;
      reaching[static_cast<std::size_t>(band)].push_back(p);
      if (first < 0) first = band;
      last = band;
    }
  }
  // Real strengths make a real grid. With modes h ≥ 0 only, its rows are transformed as real rows
  // (each row's transform kept for the wanted u, taken from the complex transform of the row's
  // gx/2 value pairs) and then only the columns of the wanted h along the rows' transforms.
  // Otherwise its columns are paired as the real and imaginary parts of a complex grid half as
  // wide, which is transformed instead (half the work) and its transform separated into the even
  // and odd columns' transforms afterwards.
  const bool halfRows = real && mFirstH >= 0;
  const long floatsPerRow = halfRows ? gx + 2 : real ? gx : 2 * gx;
  float* const grid = mGrid->data;
  std::atomic<bool> rowsTransformed{true};
  numeric::ForEachBlock(gy, kBandRows, [&](long band, long rowBegin, long rowEnd) {
    std::memset(grid + rowBegin * floatsPerRow, 0, sizeof(float) * static_cast<std::size_t>((rowEnd - rowBegin) * floatsPerRow));
    for (const std::size_t p : reaching[static_cast<std::size_t>(band)]) {
      const float cr = strengths != nullptr ? static_cast<float>(strengths[p].real()) : 1.0f;
      const float ci = strengths != nullptr ? static_cast<float>(strengths[p].imag()) : 0.0f;
      const float* wx = &kx[p * std::size_t(w)];
      const long c0 = firstColumn[p];
      const long straight = std::min<long>(w, gx - c0);  // columns before the wrap
      for (int r = 0; r < w; ++r) {
        long row = firstRow[p] + r;
        if (row >= gy) row -= gy;
        if (row < rowBegin || row >= rowEnd) continue;
        const float wy = ky[p * std::size_t(w) + std::size_t(r)];
        const float ar = wy * cr, ai = wy * ci;
        if (real) {
          float* line = grid + row * floatsPerRow;
          float* at = line + c0;
          for (long i = 0; i < straight; ++i) at[i] += wx[i] * ar;
          for (long i = straight; i < w; ++i) line[i - straight] += wx[i] * ar;
          continue;
        }
        float* line = grid + 2 * row * gx;
        float* at = line + 2 * c0;
        for (long i = 0; i < straight; ++i) at[2 * i] += wx[i] * ar, at[2 * i + 1] += wx[i] * ai;
        for (long i = straight; i < w; ++i) line[2 * (i - straight)] += wx[i] * ar, line[2 * (i - straight) + 1] += wx[i] * ai;
      }
    }
    // Real rows are transformed band by band while the band is in the cache, each as gx/2 complex
    // values (a complex transform of half the length runs faster than a real one of the full).
    // A band no point reaches stays 0, as its transform would be: a slice's atoms often sit on a
    // few lines of the grid, leaving a third of the bands empty (phonon_bench's configuration).
    if (halfRows && !reaching[static_cast<std::size_t>(band)].empty()) {
      float* const band = grid + rowBegin * floatsPerRow;
      if (!TFftPlan::TransformRows(band, gx / 2, rowEnd - rowBegin, floatsPerRow / 2, FftDirection::kForward)) {
        rowsTransformed = false;
        return;
      }
      for (long row = rowBegin; row < rowEnd; ++row)
        SeparateRealRow(grid + row * floatsPerRow, gx / 2, mFirstH + mCountH, mRowTwiddle.data());
    }
  });
  if (halfRows) {
    // The wanted columns in fixed blocks on the machine's cores.
    std::atomic<bool> columnsTransformed{rowsTransformed.load()};
    if (columnsTransformed)
      numeric::ForEachBlock(mFirstH + mCountH, kBandColumns, [&](long, long begin, long end) {
        if (!TFftPlan::TransformColumns(grid + 2 * begin, gy, end - begin, gx / 2 + 1, FftDirection::kForward))
          columnsTransformed = false;
      });
    return columnsTransformed;
  }
  return TFftPlan::Transform(grid, {real ? gx / 2 : gx, gy, 1}, FftDirection::kForward);
}

namespace {

// The modes of row k (0 … countK − 1) of a transformed grid of real rows, as float pairs.
const float* RealRowModes(const float* grid, long firstH, long firstK, long gridX, long gridY, long k) {
  const long row = (((firstK + k) % gridY) + gridY) % gridY;
  return grid + 2 * (firstH + row * (gridX / 2 + 1));
}

}  // namespace

bool TNonUniformFourier::Transform(const double* x, const double* y, const std::complex<double>* strengths,
                                   std::size_t n, std::vector<std::complex<double>>& out,
                                   KernelCorrection correction) {
  const bool corrected = correction == KernelCorrection::kApplied;
  bool real = true;
  for (std::size_t p = 0; real && strengths != nullptr && p < n; ++p) real = strengths[p].imag() == 0;
  // Every mode is written below: a kept `out` of the right size is reused as it stands, not
  // cleared and filled with zeros first.
  if (!TransformGrid(x, y, strengths, n, real)) {
    out.clear();
    return false;
  }
  const long gy = mGridY;
  const float* const grid = mGrid->data;
  if (real && mFirstH >= 0) {
    out.resize(static_cast<std::size_t>(mCountH * mCountK));
    for (long k = 0; k < mCountK; ++k) {
      const double ck = mCorrectionK[static_cast<std::size_t>(k)];
      const float* from = RealRowModes(grid, mFirstH, mFirstK, mGridX, gy, k);
      std::complex<double>* to = out.data() + k * mCountH;
      if (!corrected)
        for (long h = 0; h < mCountH; ++h) to[h] = std::complex<double>(from[2 * h], from[2 * h + 1]);
      else
        for (long h = 0; h < mCountH; ++h)
          to[h] = ck * mCorrectionH[static_cast<std::size_t>(h)] * std::complex<double>(from[2 * h], from[2 * h + 1]);
    }
    return true;
  }
  const long width = real ? mGridX / 2 : mGridX;
  out.resize(static_cast<std::size_t>(mCountH * mCountK));
  auto element = [&](long column, long row) {
    const float* at = grid + 2 * (column + row * width);
    return std::complex<double>(at[0], at[1]);
  };
  // The grid columns of the modes h, wrapped once here rather than per mode.
  std::vector<long> columnOf(static_cast<std::size_t>(mCountH)), mateOf(real ? columnOf.size() : 0);
  for (long h = 0; h < mCountH; ++h) {
    const long u = (((mFirstH + h) % width) + width) % width;
    columnOf[static_cast<std::size_t>(h)] = u;
    if (real) mateOf[static_cast<std::size_t>(h)] = (width - u) % width;
  }
  for (long k = 0; k < mCountK; ++k) {
    const long row = (((mFirstK + k) % gy) + gy) % gy, mateRow = (gy - row) % gy;
    const double ck = mCorrectionK[static_cast<std::size_t>(k)];
    for (long h = 0; h < mCountH; ++h) {
      const double c = ck * mCorrectionH[static_cast<std::size_t>(h)];
      const long u = columnOf[static_cast<std::size_t>(h)];
      std::complex<double> value;
      if (real) {
        // Z(u, v) = E + i O with E, O the transforms of the even and odd columns; G(h, v) =
        // E(u, v) + e^(−2πi h / gx) O(u, v), u = h mod gx/2.
        const std::complex<double> z = element(u, row);
        const std::complex<double> mate = std::conj(element(mateOf[static_cast<std::size_t>(h)], mateRow));
        const std::complex<double> even = 0.5 * (z + mate), odd = std::complex<double>(0, -0.5) * (z - mate);
        value = even + mTwiddle[static_cast<std::size_t>(h)] * odd;
      } else {
        value = element(u, row);
      }
      out[static_cast<std::size_t>(h + k * mCountH)] = corrected ? c * value : value;
    }
  }
  return true;
}

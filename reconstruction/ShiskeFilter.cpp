#include "reconstruction/ShiskeFilter.h"

#include "app/UserMessages.h"
#include "image/ImageTransforms.h"
#include "image/TImage.h"
#include "multislice/PhasePlate.h"
#include "multislice/TSimulationSpecimen.h"
#include "numeric/ElectronConstants.h"
#include "numeric/FloatBlock.h"
#include "numeric/KeptWorkspaces.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/TFftPlan.h"
#include "reconstruction/ReconstructionHooks.h"
#include "reconstruction/SeriesImages.h"
#include "reconstruction/TIERecord.h"
#include "reconstruction/TransferFactors.h"
#include "specimen/TMicroscope.h"
#include "specimen/TPhasePlate.h"
#include "platform/FormatText.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numbers>

namespace shiske_filter {

using Complex = std::complex<float>;

Complex* Values(TArray& a) { return reinterpret_cast<Complex*>(a.mData); }
const Complex* Values(const TArray& a) { return reinterpret_cast<const Complex*>(a.mData); }

constexpr long kPixelBlock = 4096;
// Images transformed side by side before their sums are taken.
constexpr long kImageBatch = 8;

void ForEachImage(long n, const std::function<void(long)>& work) {
  numeric::ForEachBlock(n, 1, [&](long, long first, long) { work(first); });
}

// The blocks of rows and of columns over which a transform is split across the cores: fixed sizes
// (of aligned starts), so the plans used, and with them the results, do not depend on the number
// of threads.
constexpr long kRowBlock = 16;
constexpr long kColumnBlock = 32;

// The forward transforms of the images first … first + images − 1 (real, w × h, w even) into half
// spectra `slot` floats apart from `spectra` on, split over all the cores as the row transforms of
// blocks of rows, then the column transforms of blocks of columns: the many small blocks keep all
// cores busy whatever the number of images (whole transforms, one to a core, leave cores idle in a
// batch of fewer images than cores, and wait for the slowest).
bool SplitRealToHalfSpectra(const std::vector<TArray>& contrasts, long first, long images, float* spectra, long slot) {
  const long w = contrasts[0].mWidth, h = contrasts[0].mHeight, columns = w / 2 + 1;
  const long rowBlocks = numeric::BlockCount(h, kRowBlock), columnBlocks = numeric::BlockCount(columns, kColumnBlock);
  std::atomic<bool> transformed = true;
  numeric::ForEachBlock(images * rowBlocks, 1, [&](long block, long, long) {
    const long b = block / rowBlocks, top = block % rowBlocks * kRowBlock, bottom = std::min(h, top + kRowBlock);
    const float* c = contrasts[std::size_t(first + b)].mData;
    float* rows = spectra + b * slot + top * 2 * columns;
    for (long j = top; j < bottom; ++j) std::memcpy(rows + (j - top) * 2 * columns, c + j * w, sizeof(float) * std::size_t(w));
    if (!TFftPlan::RealRowsToHalfSpectra(rows, w, bottom - top)) transformed = false;
  });
  if (!transformed) return false;
  numeric::ForEachBlock(images * columnBlocks, 1, [&](long block, long, long) {
    const long b = block / columnBlocks, left = block % columnBlocks * kColumnBlock;
    const long right = std::min(columns, left + kColumnBlock);
    if (!TFftPlan::TransformColumns(spectra + b * slot + 2 * left, h, right - left, columns, FftDirection::kForward))
      transformed = false;
  });
  return transformed;
}

// The inverse transform of a w × h half spectrum (overwritten) into real, split over all the
// cores: the column transforms of blocks of columns, then the row transforms of blocks of rows.
bool SplitHalfSpectrumToReal(float* half, float* real, long w, long h) {
  const long columns = w / 2 + 1;
  std::atomic<bool> transformed = true;
  numeric::ForEachBlock(columns, kColumnBlock, [&](long, long left, long right) {
    if (!TFftPlan::TransformColumns(half + 2 * left, h, right - left, columns, FftDirection::kInverse))
      transformed = false;
  });
  if (!transformed) return false;
  numeric::ForEachBlock(h, kRowBlock, [&](long, long top, long bottom) {
    if (!TFftPlan::HalfSpectraToRealRows(half + top * 2 * columns, real + top * w, w, bottom - top)) transformed = false;
  });
  return transformed;
}

// The real part of the inverse transform of a transform-ordered array.
TArray RealPotential(TArray t) {
  t.IFFT(false, true);
  t.mStorageMode = kRealSpaceStorage;
  return t;
}

// Floats from one offset to the next of a block divided into slots: n rounded up to whole cache
// lines, so that every slot is aligned as the block is.
long SlotFloats(long n) { return (n + 15) / 16 * 16; }

// Four floats side by side, for the loops that take sines of many phases.
using Float4 = float __attribute__((vector_size(16)));

// sin x of four floats (or one), for |x| up to 4·10⁵, within 2e-7 (the rounding of phases of
// that size is larger): x less the nearest multiple of 2π (split in three parts so that their
// products with the multiple are exact), brought to [0, π/2] by sin(π − y) = sin y, where the
// Taylor series to y¹¹ is exact to 6e-8. The phases of the transfer reach 10⁴ rad at the aperture
// (the spherical aberration's term), where the library's sine takes its slow path.
template <class V>
[[gnu::always_inline]] inline V Sine(V x) {
  constexpr float kPi = std::numbers::pi_v<float>, kHalfPi = kPi / 2;
  constexpr float kTwoPi1 = 6.28125f;                   // 8 significant bits
  constexpr float kTwoPi2 = 0.0019353071795864769f;     // 2π − kTwoPi1, to float
  constexpr float kTwoPi3 = float(2 * std::numbers::pi - 6.28125 - double(kTwoPi2));
  constexpr float kRound = 0x1.8p23f;                   // adding and taking it away rounds to an integer
  const V k = (x * float(1 / (2 * std::numbers::pi)) + kRound) - kRound;
  const V r = ((x - k * kTwoPi1) - k * kTwoPi2) - k * kTwoPi3;
  const V a = r < 0 ? -r : r;
  const V y = a > kHalfPi ? kPi - a : a;
  const V y2 = y * y;
  const V sine = y * (1 + y2 * (-1.0f / 6 + y2 * (1.0f / 120 + y2 * (-1.0f / 5040 +
                                                                   y2 * (1.0f / 362880 + y2 * (-1.0f / 39916800))))));
  return r < 0 ? -sine : sine;
}

// e^x of four floats for x ≤ 0, within 2e-7 relative (x below −87 counts as −87, whose e^x is
// 1.6e-38): x less the nearest multiple of ln 2 (split in two parts), the Taylor series to the
// sixth power there, times the power of two put into the exponent bits.
[[gnu::always_inline]] inline Float4 Exp(Float4 x) {
  using Int4 = std::int32_t __attribute__((vector_size(16)));
  constexpr float kLn2High = 0.693145751953125f;  // 16 significant bits
  constexpr float kLn2Low = float(std::numbers::ln2 - 0.693145751953125);
  constexpr float kRound = 0x1.8p23f;
  x = x < -87.0f ? -87.0f : x;
  const Float4 k = (x * float(1 / std::numbers::ln2) + kRound) - kRound;
  const Float4 r = (x - k * kLn2High) - k * kLn2Low;
  const Float4 p = 1 + r * (1 + r * (0.5f + r * (1.0f / 6 + r * (1.0f / 24 + r * (1.0f / 120 + r * (1.0f / 720))))));
  const Int4 bits = (__builtin_convertvector(k, Int4) + 127) << 23;
  Float4 scale;
  std::memcpy(&scale, &bits, sizeof scale);
  return p * scale;
}

// The per-frequency terms of the transfer functions T = −Im H over the first `columns` columns
// (w for the whole transform, w/2 + 1 for a half spectrum) of a w × h transform in transform
// order: q² and the coefficients that do not depend on the focus (the temporal envelope, 0
// outside the annular aperture; the convergence's envelope exp(−π²α²q²(z + Csλ²q²)²) is formed
// whole for each focus, as its parts alone overflow at large q), the span of each row's columns
// inside the aperture, and the phase plate when one is active, at q and, where it differs, at −q.
// T(−q) is needed because the real part of the filtered sum is that of the Hermitian part of its
// spectrum.
class TTransferTable {
public:
  // memory, when given, holds the table's 4 · SlotFloats(columns · h) floats; else the table
  // makes its own.
  TTransferTable(long w, long h, long columns, const TShiskeImaging& imaging, float* memory = nullptr)
      : mColumns(columns), mCount(columns * h),
        mFactors(TTransferFactors::Of(imaging.wavelength, float(imaging.aberrations.csA), float(imaging.aberrations.c5A),
                                      imaging.focusSpread, imaging.convergenceRad)),
        mFocusEnvelope(imaging.convergenceRad != 0),
        mSpatialShift(float(imaging.aberrations.csA * imaging.wavelength * imaging.wavelength)),
        mBlock(memory == nullptr ? MakeFloatBlock(4 * SlotFloats(mCount)) : nullptr),
        mSpans(std::size_t(h), {0L, 0L}) {
    mQ2 = memory == nullptr ? mBlock.get() : memory;
    mP1 = mQ2 + SlotFloats(mCount), mP0 = mP1 + SlotFloats(mCount), mEnvelope = mP0 + SlotFloats(mCount);
    const double r0 = double(imaging.innerAperture) * imaging.innerAperture;
    const double r1 = double(imaging.aperture) * imaging.aperture;
    const double d = imaging.sampling;
    std::vector<double> u(static_cast<std::size_t>(columns));
    for (long i = 0; i < columns; ++i) u[std::size_t(i)] = double(i < w - w / 2 ? i : i - w) / (double(w) * d);
    numeric::ForEachBlock(h, 16, [&](long, long first, long last) {
      for (long j = first; j < last; ++j) {
        const double v = double(j < h - h / 2 ? j : j - h) / (double(h) * d);
        long begin = columns, end = 0;
        for (long i = 0; i < columns; ++i) {
          const long k = i + j * columns;
          const double ui = u[std::size_t(i)];
          const float s = float(ui * ui + v * v);
          mQ2[k] = s;
          mP1[k] = mFactors.DefocusPhaseAt(s);
          mP0[k] = mFactors.ConstantPhaseAt(s);
          // Outside the aperture nothing is transferred: the envelope is 0 there.
          float e = 0;
          if (r0 <= s && s <= r1) {
            e = mFactors.TemporalEnvelopeAt(s);
          }
          mEnvelope[k] = e;
          if (e != 0) begin = std::min(begin, i), end = i + 1;
        }
        mSpans[std::size_t(j)] = {j * columns + std::min(begin, end), j * columns + end};
      }
    });
    if (imaging.phasePlate == nullptr || !imaging.phasePlate->mActive) return;
    const float du = 1.0f / (float(w) * float(d)), dv = 1.0f / (float(h) * float(d));
    std::unique_ptr<TArray> plate = PhasePlate(w, h, du, dv, 90.0f, PhasePlateShapeOf(*imaging.phasePlate));
    if (plate == nullptr) return;
    plate->mStorageMode = kRealSpaceStorage;
    plate->ConvertToReciprocalSpaceStorage();
    const Complex* a = Values(*plate);
    mAperture.resize(std::size_t(mCount));
    mMirrorAperture.resize(std::size_t(mCount));
    for (long j = 0; j < h; ++j)
      for (long i = 0; i < columns; ++i) {
        const long k = i + j * columns;
        const Complex at = a[i + j * w], mirror = a[(w - i) % w + (h - j) % h * w];
        mAperture[std::size_t(k)] = at;
        mMirrorAperture[std::size_t(k)] = mirror;
        mSymmetric = mSymmetric && at == mirror;
      }
    if (mSymmetric) mMirrorAperture.clear();
  }

  long Count() const { return mCount; }
  long Columns() const { return mColumns; }
  // The elements [first, second) of row j that lie in the aperture (T is 0 elsewhere in it).
  std::pair<long, long> Span(long j) const { return mSpans[std::size_t(j)]; }
  // Whether T(−q) = T(q) at every frequency.
  bool Symmetric() const { return mSymmetric; }

  // Adds T_z f to r and T_z² to s over the elements [begin, end) (f, r and s point at the element
  // begin), T at −q with mirror (only when not symmetric).
  void Accumulate(long begin, long end, float z, bool mirror, const Complex* f, Complex* r, float* s) const {
    EachTransfer(begin, end, z, mirror, [&](long i, const Float4& t, long lanes) {
      for (long l = 0; l < lanes; ++l) {
        r[i + l] += t[l] * f[i + l];
        s[i + l] += t[l] * t[l];
      }
    });
  }
  // T_z over the elements [begin, end) into t (which points at the element begin).
  void Transfers(long begin, long end, float z, float* t) const {
    EachTransfer(begin, end, z, false, [&](long i, const Float4& v, long lanes) {
      std::memcpy(t + i, &v, sizeof(float) * std::size_t(lanes));
    });
  }

private:
  // use(i, T, lanes) for the elements begin + i … begin + i + lanes − 1, four at a time.
  template <class Use>
  void EachTransfer(long begin, long end, float z, bool mirror, const Use& use) const {
    const Complex* a = mAperture.empty() ? nullptr : (mirror ? mMirrorAperture : mAperture).data();
    if (mFocusEnvelope && a != nullptr)
      EachTransferWith<true, true>(begin, end, z, a, use);
    else if (mFocusEnvelope)
      EachTransferWith<true, false>(begin, end, z, a, use);
    else if (a != nullptr)
      EachTransferWith<false, true>(begin, end, z, a, use);
    else
      EachTransferWith<false, false>(begin, end, z, a, use);
  }

  template <bool kFocusEnvelope, bool kAperture, class Use>
  void EachTransferWith(long begin, long end, float z, const Complex* aperture, const Use& use) const {
    // The phases, envelopes and sines side by side (the last group padded).
    for (long k = begin; k < end; k += 4) {
      const long lanes = std::min(4L, end - k);
      const Float4 p1 = Load(mP1 + k, lanes), p0 = Load(mP0 + k, lanes);
      Float4 envelope = Load(mEnvelope + k, lanes);
      if constexpr (kFocusEnvelope) {
        // −π²α² q² (z + Cs λ² q²)², never above 0.
        const Float4 q2 = Load(mQ2 + k, lanes), c = z + mSpatialShift * q2;
        envelope *= Exp(mFactors.focusSquared * q2 * (c * c));
      }
      const Float4 phi = p1 * z + p0;
      Float4 t = envelope * Sine(phi);
      if constexpr (kAperture) {
        const Float4 cosine = envelope * Sine(phi + kQuarterTurn);
        for (long l = 0; l < lanes; ++l) {
          const Complex a = aperture[k + l];
          t[l] = a.imag() == 0 ? a.real() * t[l] : a.real() * t[l] - a.imag() * cosine[l];
        }
      }
      use(k - begin, t, lanes);
    }
  }

  // Four floats from p, or the first `lanes` of them and zeros.
  static Float4 Load(const float* p, long lanes) {
    Float4 v{};
    if (lanes == 4)
      std::memcpy(&v, p, sizeof v);
    else
      for (long l = 0; l < lanes; ++l) v[l] = p[l];
    return v;
  }

  static constexpr float kQuarterTurn = std::numbers::pi_v<float> / 2;  // cos φ = sin(φ + π/2)
  long mColumns, mCount;
  TTransferFactors mFactors;
  bool mFocusEnvelope;
  float mSpatialShift;  // Cs λ² [Å²]
  bool mSymmetric = true;
  TFloatBlock mBlock;  // q², P1, P0 and the envelope, one after the other, unless given
  float *mQ2, *mP1, *mP0, *mEnvelope;
  std::vector<std::pair<long, long>> mSpans;
  std::vector<Complex> mAperture, mMirrorAperture;  // empty without a phase plate
};

// The contribution's potential calibrated in Å, so that band limits are in 1/Å. The whole
// potential is measured: it is periodic, being filtered in Fourier space, while a cut-out square
// has edges that pull the correlation peak (0.4 pixel on a 64-pixel square).
TImage CheckImage(const TArray& transform, float d) {
  TImage image(RealPotential(transform));
  CalibrateInAngstrom(image, d);
  return image;
}


// The sum without the check, on half spectra (the contrasts are real): the numerator
// Σ T_m FFT(C_m) and the denominator Σ T_m² are summed in one pass per batch of images,
// transformed side by side, and divided in the last; each element sums its images in image order
// whatever the batch, so the result does not depend on the thread count. Only the aperture's
// elements are visited; the others stay 0. Where T(−q) differs
// from T(q) (a phase plate off the centre or with arms), the Hermitian part of the quotient is
// formed from the sums at q and at −q.
TArray HalfSpectrumSum(const std::vector<TArray>& contrasts, const std::vector<float>& focus,
                       const TShiskeImaging& imaging) {
  const long n = long(contrasts.size()), w = contrasts[0].mWidth, h = contrasts[0].mHeight;
  const long columns = w / 2 + 1;
  const long count = columns * h, slot = SlotFloats(2 * count), real = SlotFloats(count);
  const long batch = std::min(n, kImageBatch);
  // One block holds the table, the numerators (complex) and denominators of q and, without
  // symmetry, of −q, then the half spectra of a batch.
  // Only a phase plate can make T(−q) differ from T(q).
  const long most = imaging.phasePlate != nullptr && imaging.phasePlate->mActive ? 2 : 1;
  // Kept for the next run of this size: repeated runs find the block mapped already.
  const numeric::TKeptWorkspace workspace("Schiske filter", 4 * real + most * (slot + real) + batch * slot);
  float* const memory = workspace.get();
  const TTransferTable table(w, h, columns, imaging, memory);
  const bool symmetric = table.Symmetric();
  const long sums = symmetric ? 1 : 2;
  float* const sumBlock = memory + 4 * real;
  Complex* numerator[2] = {reinterpret_cast<Complex*>(sumBlock), reinterpret_cast<Complex*>(sumBlock + slot)};
  float* denominator[2] = {sumBlock + most * slot, sumBlock + most * slot + real};
  float* const spectra = sumBlock + most * (slot + real);
  const FftShape shape{w, h};
  std::atomic<bool> transformed = true;
  // Its fresh pages are first touched on all cores, by the row transforms of the last step.
  TArray result = TArray::Unfilled(w, h, kRealArray);
  const float scale = 1.0f / (float(w) * float(h));
  const long rowsPerBlock = std::max(1L, kPixelBlock / columns);
  for (long first = 0; first < n; first += batch) {
    const long images = std::min(batch, n - first);
    if (w % 2 == 0) {
      if (!SplitRealToHalfSpectra(contrasts, first, images, spectra, slot)) transformed = false;
    } else {
      numeric::ForEachBlock(images, 1, [&](long b, long, long) {
        if (!TFftPlan::RealToHalfSpectrum(contrasts[std::size_t(first + b)].mData, spectra + b * slot, shape))
          transformed = false;
      });
    }
    if (!transformed) return TArray(0L, 0L);
    const bool last = first + images == n;
    numeric::ForEachBlock(h, rowsPerBlock, [&](long, long top, long bottom) {
      const long begin = top * columns, end = bottom * columns;
      for (long side = 0; side < sums; ++side) {
        if (first == 0) {
          std::fill(numerator[side] + begin, numerator[side] + end, Complex(0, 0));
          std::fill(denominator[side] + begin, denominator[side] + end, 0.0f);
        }
        for (long b = 0; b < images; ++b) {
          const Complex* f = reinterpret_cast<const Complex*>(spectra + b * slot);
          const float z = focus[std::size_t(first + b)];
          for (long j = top; j < bottom; ++j) {
            const auto [from, to] = table.Span(j);
            table.Accumulate(from, to, z, side == 1, f + from, numerator[side] + from, denominator[side] + from);
          }
        }
      }
      if (!last) return;
      Complex* r = numerator[0];
      for (long j = top; j < bottom; ++j) {
        const auto [from, to] = table.Span(j);
        for (long i = from; i < to; ++i) {
          r[i] /= denominator[0][i] + imaging.epsilon;
          if (!symmetric) r[i] = 0.5f * (r[i] + numerator[1][i] / (denominator[1][i] + imaging.epsilon));
          r[i] *= scale;
        }
      }
    });
  }
  if (!SplitHalfSpectrumToReal(sumBlock, result.mData, w, h)) return TArray(0L, 0L);
  result.mStorageMode = kRealSpaceStorage;
  return result;
}

}  // namespace shiske_filter

TArray ShiskeFilterSum(const std::vector<TArray>& contrasts, const std::vector<float>& focus,
                       const TShiskeImaging& imaging, const TShiskeAlignmentCheck& alignment,
                       std::vector<TImageShift>* shifts) {
  const long n = long(contrasts.size());
  if (n == 0 || long(focus.size()) < n) {
    PutMessage("The Schiske filter needs images and a focus value for each");
    return TArray(0L, 0L);
  }
  const long w = contrasts[0].mWidth, h = contrasts[0].mHeight;
  for (const TArray& c : contrasts)
    if (c.mWidth != w || c.mHeight != h || c.mIsComplex || w < 1 || h < 1) {
      PutMessage("The images of the series need to be real and of one size");
      return TArray(0L, 0L);
    }
  const float d = imaging.sampling;
  using shiske_filter::Complex;

  if (!alignment.check) {
    if (shifts != nullptr) shifts->assign(std::size_t(n), TImageShift{});
    return shiske_filter::HalfSpectrumSum(contrasts, focus, imaging);
  }

  const shiske_filter::TTransferTable table(w, h, w, imaging);
  const long rowsPerBlock = std::max(1L, shiske_filter::kPixelBlock / w);
  // The denominator and the weighted transforms are views on one block kept between calls of one
  // size and series length; each is written whole before it is read.
  const long slot = (2 * w * h + 15) / 16 * 16;
  const numeric::TKeptWorkspace block("Schiske alignment check", (n + 1) * slot);
  TArray s = TArray::Borrowing(block.get() + n * slot, w, h, false);
  numeric::ForEachBlock(h, rowsPerBlock, [&](long, long top, long bottom) {
    std::vector<float> t(static_cast<std::size_t>(w));
    for (long j = top; j < bottom; ++j) {
      float* row = s.mData + j * w;
      std::fill(row, row + w, 0.0f);
      const auto [from, to] = table.Span(j);
      for (long m = 0; m < n; ++m) {
        table.Transfers(from, to, focus[std::size_t(m)], t.data());
        for (long i = from; i < to; ++i) row[i - j * w] += t[std::size_t(i - from)] * t[std::size_t(i - from)];
      }
      for (long i = 0; i < w; ++i) row[i] += imaging.epsilon;
    }
  });
  // FFT(C_m) into `into`, multiplied by T_m / S (0 outside the aperture).
  const auto filtered = [&](long m, TArray& into) {
    const float* c = contrasts[std::size_t(m)].mData;
    Complex* f = shiske_filter::Values(into);
    for (long i = 0; i < w * h; ++i) f[i] = c[i];
    into.mStorageMode = kRealSpaceStorage;
    into.FFT();
    numeric::ForEachBlock(h, rowsPerBlock, [&](long, long top, long bottom) {
      std::vector<float> t(static_cast<std::size_t>(w));
      for (long j = top; j < bottom; ++j) {
        const auto [from, to] = table.Span(j);
        table.Transfers(from, to, focus[std::size_t(m)], t.data());
        std::fill(f + j * w, f + from, Complex(0, 0));
        for (long i = from; i < to; ++i) f[i] *= t[std::size_t(i - from)] / s.mData[i];
        std::fill(f + to, f + (j + 1) * w, Complex(0, 0));
      }
    });
  };

  std::vector<TArray> weighted;
  for (long m = 0; m < n; ++m) weighted.push_back(TArray::Borrowing(block.get() + m * slot, w, h, true));
  shiske_filter::ForEachImage(n, [&](long m) { filtered(m, weighted[std::size_t(m)]); });

  if (shifts != nullptr) shifts->assign(std::size_t(n), TImageShift{});
  TImage reference = shiske_filter::CheckImage(weighted[0], d);
  Report("Checking Alignment on the reconstructed potential...\n");
  for (long m = 1; m < n; ++m) {
    TArray& contribution = weighted[std::size_t(m)];
    TImage crop = shiske_filter::CheckImage(contribution, d);
    TImageShift shift;
    if (alignment.method == AlignmentMethod::kCrossCorrelation)
      shift = CalculateCCImageShift(reference, crop, nullptr, nullptr, true);
    else if (alignment.method == AlignmentMethod::kPhaseCorrelation)
      shift = CalculateImageShift(reference, crop, nullptr, nullptr, alignment.gmax, 0, 0);
    if (shift.dx != 0 || shift.dy != 0) {
      WriteStatus(platform::FormatText("Aligning Image # %ld", m + 1));
      ShiftTransformContent(contribution, shift.dx, shift.dy);
      crop = shiske_filter::CheckImage(contribution, d);
    }
    Report(platform::FormatText("Shifted Potential from Image # %ld by( %.4f , %.4f) pixels\n", m + 1, shift.dx,
                                shift.dy));
    if (shifts != nullptr) (*shifts)[std::size_t(m)] = shift;
    reference = crop;  // an image is copied, never moved
  }

  TArray sum(w, h, kComplexArray);
  numeric::ForEachBlock(w * h, shiske_filter::kPixelBlock, [&](long, long first, long last) {
    shiske_filter::Complex* r = shiske_filter::Values(sum);
    for (long i = first; i < last; ++i) {
      shiske_filter::Complex total(0, 0);
      for (const TArray& c : weighted) total += shiske_filter::Values(c)[i];
      r[i] = total;
    }
  });
  sum.mStorageMode = kReciprocalSpaceStorage;
  return shiske_filter::RealPotential(sum);
}

void ApplyShiskeFilters(TIERecord& record) {
  if (record.numberIncrement < 1) {
    PutMessage("The step between the file numbers must be at least 1");
    WriteStatus("IDLE");
    return;
  }
  const bool fromStack = record.imageStack != nullptr;
  if (!fromStack)
    record.lastNumber = static_cast<std::int16_t>((record.numberOfImages - 1) * record.numberIncrement + record.firstNumber);
  const int n = record.lastNumber < record.firstNumber ? 0
                                                       : (record.lastNumber - record.firstNumber) / record.numberIncrement + 1;
  record.numberOfImagesToUse = static_cast<std::int16_t>(n);
  if (n < 1) {
    PutMessage("The Schiske filter needs at least one image");
    WriteStatus("IDLE");
    return;
  }
  Report("Setting Starting Images\n");
  TSeriesPreparation preparation;
  preparation.first = fromStack ? record.firstNumber : 0;
  preparation.count = n;
  preparation.stage = [](TSeriesStage stage, int) {
    if (stage == TSeriesStage::kRead) WriteStatus("Allocating Images");
  };
  TPreparedSeries prepared = PrepareSeries(record, preparation);
  if (!prepared) return ReportPreparationFailure(prepared, TPreparationReport::kUnreadInLog);
  std::vector<std::unique_ptr<TImage>> images = std::move(prepared.images);
  const long width = images[0]->mWidth, height = images[0]->mHeight;
  const float d = record.sampling;
  if (record.applyPreFilter && !record.imagesAreSimulated) {
    for (std::size_t k = 0; k < images.size(); ++k) {
      WriteStatus(platform::FormatText("Filtering Image #%d", int(k + 1)));
      TImage& image = *images[k];
      if (record.applyPreLowFrequencyCutOff) {
        const double mean = image.mData->Mean();
        image.AnnularHighPassFilter(record.preLowFrequencyCutOff, 0, false);
        for (long i = 0; i < width * height; ++i) image.Pixels()[i] += float(mean);
      }
      if (record.applyPreHighFrequencyCutOff) image.AnnularLowPassFilter(record.preHighFrequencyCutOff, 0);
      if (record.applyWienerFilter) {
        if (auto filtered = image.WienerFilter(1.0f)) {
          images[k] = std::move(filtered);
          for (long i = 0; i < width * height; ++i) images[k]->Pixels()[i] = std::max(0.0f, images[k]->Pixels()[i]);
        }
      }
      images[k]->mData->ResetStatistics();
    }
  }
  if (RunCancelled()) return;
  Report("\n\n*** Starting Shiske Filter Reconstruction ***\n\n");
  Report("Normalizing Images...\n");
  WriteStatus("Normalizing Images...");
  for (auto& image : images) {
    image->mData->ResetStatistics();
    const double mean = image->mData->Mean();
    float* p = image->Pixels();
    for (long i = 0; i < width * height; ++i) p[i] = mean != 0 ? float(p[i] / mean) - 1.0f : 0.0f;
    image->mData->ResetStatistics();
  }
  const auto cancelled = [] {
    if (!RunCancelled()) return false;
    Report("Canceled\n");
    return true;
  };
  if (cancelled()) return;
  const float lambda = static_cast<float>(ElectronWavelength(record.microscope.mVoltage));
  const bool align = !record.imagesAreSimulated && record.alignImages;
  if (align) {
    WriteStatus("Aligning Images");
    Report("Initial Alignment of Images...\n");
    std::vector<TImage*> pointers;
    pointers.reserve(images.size());
    for (auto& image : images) pointers.push_back(image.get());
    const float df = float(record.numberIncrement) * record.microscope.mFocusStep;
    const std::vector<TImageShift> found =
        AlignImages(pointers, record.alignmentMethod, record.maxAlignmentFrequency, df, lambda, nullptr);
    for (std::size_t k = 0; k < found.size(); ++k)
      Report(platform::FormatText("Total Shift of Image %d : x = %.4f , y = %.4f\n", int(k + 1), found[k].dx,
                                  found[k].dy));
  }
  if (cancelled()) return;
  const numeric::Rect area = RunArea(record.reconstructionRect, width, height);
  if (area.right - area.left != width || area.bottom - area.top != height) WriteStatus("Extracting image Selections");
  CutToArea(images, area);

  WriteStatus("Computing CTFs");
  Report("Computing CTFs...\n");
  std::vector<TArray> contrasts;
  std::vector<float> focus;
  for (int k = 0; k < n; ++k) {
    contrasts.push_back(*images[std::size_t(k)]->mData);
    focus.push_back(std::size_t(k) < record.perImage.size() ? record.perImage[std::size_t(k)].foundFocus
                                                            : record.DefaultFocus(k));
  }
  images.clear();
  const TMicroscope& scope = record.microscope;
  TShiskeImaging imaging;
  imaging.wavelength = lambda;
  imaging.aberrations = Spherical(scope.mCsA, scope.mCs5A);
  imaging.focusSpread = scope.mFocusSpread;
  imaging.convergenceRad = scope.mConvergenceRad;
  imaging.innerAperture = scope.mInnerAperture;
  imaging.aperture = scope.mAperture;
  imaging.sampling = d;
  imaging.epsilon = record.regularizationConstant;
  imaging.phasePlate = scope.mPhasePlate.get();
  const TShiskeAlignmentCheck check{align, record.alignmentMethod, record.maxAlignmentFrequency};
  TArray potential = ShiskeFilterSum(contrasts, focus, imaging, check);
  if (potential.IsEmpty()) {
    WriteStatus("IDLE");
    return;
  }
  auto result = std::make_unique<TImage>(potential);
  CalibrateInAngstrom(*result, d);
  if (record.applyPostLowFrequencyCutOff) result->AnnularHighPassFilter(record.postLowFrequencyCutOff, 0, false);
  const float scale = 38.0f * static_cast<float>(InteractionConstant(lambda));
  float* p = result->Pixels();
  const long count = result->mWidth * result->mHeight;
  float lowest = 0;
  for (long i = 0; i < count; ++i) {
    p[i] /= scale;
    lowest = i == 0 ? p[i] : std::min(lowest, p[i]);
  }
  for (long i = 0; i < count; ++i) p[i] -= lowest;
  result->mData->ResetStatistics();
  result->SetName("Reconstructed Potential");
  if (ReconstructionHooks().showImage) ReconstructionHooks().showImage(std::move(result));
  WriteStatus("Finished");
  Report("Finished Shiske Filter Reconstruction\n");
}

#include "propagation/WaveSectionKernels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "numeric/CpuFeatures.h"
#include "numeric/FastMath.h"

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define QRVS_AVX_SECTIONS 1
#endif

namespace {

using numeric::fastmath::kAtanP0, numeric::fastmath::kAtanP1, numeric::fastmath::kAtanP2, numeric::fastmath::kAtanP3,
    numeric::fastmath::kTanPiOver8, numeric::fastmath::kPiF, numeric::fastmath::kHalfPiF, numeric::fastmath::kQuarterPiF;

constexpr float kNegativeImaginaryLimit = -0.00001f;

// One element of ModulusAndPhaseOfWaveMinusOne; the wide loop below does these operations in
// this order.
inline void SectionElement(float re, float im, bool mask, float& modulus, float* phase, float& low, float& high) {
  re -= 1.0f;
  if (mask && im < kNegativeImaginaryLimit) re = im = 0;
  if (phase) *phase = PolynomialAtan2(im, re);
  const float m = std::sqrt(re * re + im * im);
  modulus = m;
  low = std::min(low, m);
  high = std::max(high, m);
}

#ifdef QRVS_AVX_SECTIONS
// The wide form of PolynomialAtan2. Selections are by bit masks (and, andnot, or): the compiler
// keeps them as vector instructions.
__attribute__((target("avx2"))) inline __m256 Select(__m256 mask, __m256 yes, __m256 no) {
  return _mm256_or_ps(_mm256_and_ps(mask, yes), _mm256_andnot_ps(mask, no));
}

__attribute__((target("avx2"))) inline __m256 Atan2AVX(__m256 y, __m256 x) {
  const __m256 signBit = _mm256_set1_ps(-0.0f);
  const __m256 ax = _mm256_andnot_ps(signBit, x), ay = _mm256_andnot_ps(signBit, y);
  const __m256 high = _mm256_max_ps(ay, ax), low = _mm256_min_ps(ay, ax);
  // t = a or (a − 1)/(a + 1) for a = low/high, in one division: low/high or (low − high)/(low + high).
  const __m256 wide = _mm256_cmp_ps(low, _mm256_mul_ps(_mm256_set1_ps(kTanPiOver8), high), _CMP_GT_OQ);
  const __m256 numerator = Select(wide, _mm256_sub_ps(low, high), low);
  const __m256 denominator = Select(wide, _mm256_add_ps(low, high), high);
  __m256 t = _mm256_div_ps(numerator, denominator);
  t = _mm256_andnot_ps(_mm256_cmp_ps(high, _mm256_setzero_ps(), _CMP_EQ_OQ), t);
  const __m256 base = _mm256_and_ps(wide, _mm256_set1_ps(kQuarterPiF));
  const __m256 z = _mm256_mul_ps(t, t);
  __m256 p = _mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(kAtanP0), z), _mm256_set1_ps(kAtanP1));
  p = _mm256_add_ps(_mm256_mul_ps(p, z), _mm256_set1_ps(kAtanP2));
  p = _mm256_add_ps(_mm256_mul_ps(p, z), _mm256_set1_ps(kAtanP3));
  p = _mm256_add_ps(_mm256_mul_ps(_mm256_mul_ps(p, z), t), t);
  __m256 r = _mm256_add_ps(base, p);
  r = Select(_mm256_cmp_ps(ay, ax, _CMP_GT_OQ), _mm256_sub_ps(_mm256_set1_ps(kHalfPiF), r), r);
  const __m256 negativeX = _mm256_castsi256_ps(_mm256_srai_epi32(_mm256_castps_si256(x), 31));
  r = Select(negativeX, _mm256_sub_ps(_mm256_set1_ps(kPiF), r), r);
  return _mm256_or_ps(_mm256_andnot_ps(signBit, r), _mm256_and_ps(signBit, y));
}

// Eight elements at a time from element 0 on while eight remain; returns where it stopped.
__attribute__((target("avx2"))) long ModulusAndPhaseAVX(const float* psi, long count, bool mask, float* modulus,
                                                       float* phase, float& low, float& high) {
  __m256 lows = _mm256_set1_ps(low), highs = _mm256_set1_ps(high);
  const __m256 one = _mm256_set1_ps(1.0f), limit = _mm256_set1_ps(kNegativeImaginaryLimit);
  // The sections are written once and read much later: aligned ones bypass the cache.
  const auto aligned = [](const float* p) { return p == nullptr || reinterpret_cast<std::uintptr_t>(p) % 32 == 0; };
  const bool stream = aligned(modulus) && aligned(phase);
  long i = 0;
  for (; i + 8 <= count; i += 8) {
    // Eight interleaved pairs into their real and imaginary parts, in element order.
    const __m256 a = _mm256_loadu_ps(psi + 2 * i), b = _mm256_loadu_ps(psi + 2 * i + 8);
    const __m256 lo = _mm256_permute2f128_ps(a, b, 0x20), hi = _mm256_permute2f128_ps(a, b, 0x31);
    __m256 re = _mm256_sub_ps(_mm256_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0)), one);
    __m256 im = _mm256_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1));
    if (mask) {
      const __m256 keep = _mm256_cmp_ps(im, limit, _CMP_NLT_UQ);
      re = _mm256_and_ps(re, keep);
      im = _mm256_and_ps(im, keep);
    }
    const __m256 m = _mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(re, re), _mm256_mul_ps(im, im)));
    if (stream) {
      if (phase) _mm256_stream_ps(phase + i, Atan2AVX(im, re));
      _mm256_stream_ps(modulus + i, m);
    } else {
      if (phase) _mm256_storeu_ps(phase + i, Atan2AVX(im, re));
      _mm256_storeu_ps(modulus + i, m);
    }
    lows = _mm256_min_ps(m, lows);  // a NaN modulus keeps the extremum, as std::min(low, m) does
    highs = _mm256_max_ps(m, highs);
  }
  if (stream) _mm_sfence();
  alignas(32) float l[8], h[8];
  _mm256_store_ps(l, lows);
  _mm256_store_ps(h, highs);
  for (int k = 0; k < 8; ++k) {
    low = std::min(low, l[k]);
    high = std::max(high, h[k]);
  }
  return i;
}

// The kernel products four elements at a time on a row, from element 0 on while four remain;
// the very operations of the one-element loop (a·c − b·d, b·c + a·d), so the same floats.
__attribute__((target("avx2"))) long KernelRowAVX(const float* s, const float* columns, float cr, float ci, long nx,
                                                float* o) {
  const __m256 rowRe = _mm256_set1_ps(cr), rowIm = _mm256_set1_ps(ci);
  long c = 0;
  for (; c + 4 <= nx; c += 4) {
    const __m256 x = _mm256_loadu_ps(columns + 2 * c);
    const __m256 k = _mm256_addsub_ps(_mm256_mul_ps(x, rowRe), _mm256_mul_ps(_mm256_permute_ps(x, 0xB1), rowIm));
    const __m256 v = _mm256_loadu_ps(s + 2 * c);
    const __m256 straight = _mm256_mul_ps(v, _mm256_moveldup_ps(k));
    const __m256 crossed = _mm256_mul_ps(_mm256_permute_ps(v, 0xB1), _mm256_movehdup_ps(k));
    _mm256_storeu_ps(o + 2 * c, _mm256_addsub_ps(straight, crossed));
  }
  return c;
}

#endif

}  // namespace

void MultiplySeparableKernel(const float* spectrum, const float* columns, const float* rows, long nx, long ny,
                             float* out) {
  [[maybe_unused]] const bool wide = numeric::KernelCpuFeatures().avx2;
  for (long r = 0; r < ny; ++r) {
    const float cr = rows[2 * r], ci = rows[2 * r + 1];
    const float* s = spectrum + 2 * nx * r;
    float* o = out + 2 * nx * r;
    long c = 0;
#ifdef QRVS_AVX_SECTIONS
    if (wide) c = KernelRowAVX(s, columns, cr, ci, nx, o);
#endif
    for (; c < nx; ++c) {
      const float kr = columns[2 * c] * cr - columns[2 * c + 1] * ci;
      const float ki = columns[2 * c] * ci + columns[2 * c + 1] * cr;
      const float a = s[2 * c], b = s[2 * c + 1];
      o[2 * c] = a * kr - b * ki;
      o[2 * c + 1] = a * ki + b * kr;
    }
  }
}

void ModulusAndPhaseOfWaveMinusOne(const float* psi, long count, bool maskNegativeImaginary, float* modulus,
                                   float* phase, float& low, float& high) {
  long i = 0;
#ifdef QRVS_AVX_SECTIONS
  if (numeric::KernelCpuFeatures().avx2) i = ModulusAndPhaseAVX(psi, count, maskNegativeImaginary, modulus, phase, low, high);
#endif
  for (; i < count; ++i)
    SectionElement(psi[2 * i], psi[2 * i + 1], maskNegativeImaginary, modulus[i], phase ? phase + i : nullptr, low, high);
}

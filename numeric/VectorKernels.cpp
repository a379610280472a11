/*
 * Applies arithmetic and elementary functions to whole blocks of floats, real or interleaved
 * complex. Most real operations pass a small lambda to Map or Zip, and several complex ones reuse
 * the real kernels with a doubled count. Complex multiplication instead runs through up to three
 * stages, AVX, SSE2 and scalar, which hand on one element index. Nothing is allocated and no size
 * is checked.
 */
#include "numeric/VectorKernels.h"

#include "numeric/Cmplx.h"
#include "numeric/CpuFeatures.h"

#include <cmath>
#include <cstdint>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
// This only says that the AVX kernel can be compiled. Whether it may run is decided at run time in
// CVectorCVectorMultiply.
#define QRVS_AVX_KERNELS 1
#endif

namespace {

// Each element is read before its own result is stored, so out may equal in. A block shifted
// against its input is different: with out = in + 1, every step would read the result of the step
// before.
template <typename F>
void Map(const float* in, long n, float* out, F f) {
  for (long i = 0; i < n; ++i) out[i] = f(in[i]);
}

template <typename F>
void Zip(const float* a, const float* b, float* out, long n, F f) {
  for (long i = 0; i < n; ++i) out[i] = f(a[i], b[i]);
}

// (a + ib)(c + id) and (a + ib)/(c + id) on interleaved pairs.
inline void Multiply(float a, float b, float c, float d, float* out) {
  // The operands arrive by value, so out may point at either factor: writing out[0] does not
  // disturb the a needed for out[1].
  out[0] = a * c - b * d;
  out[1] = a * d + b * c;
}

// Multiplies by the conjugate of the divisor and divides by its squared magnitude m. For (1 +
// 2i)/(1 + i), m is 2 and the result is 1.5 + 0.5i. With a zero divisor and finite a and b, both
// parts are 0/0, hence NaN.
inline void Divide(float a, float b, float c, float d, float* out) {
  const float m = c * c + d * d;
  out[0] = (a * c + b * d) / m;
  out[1] = (b * c - a * d) / m;
}

#ifdef QRVS_AVX_KERNELS
// Complex products four at a time on processors with AVX, from element i on while four remain;
// the same float operations as Multiply (no fused multiply-add), so the same products.
__attribute__((target("avx"))) long MultiplyComplexRunsAVX(const float* c, const float* d, float* out, long n) {
  // i counts complex elements, so every block offset is 2i floats, and one 256-bit register holds
  // four elements. The loads and stores are the unaligned kind, so the blocks need no special
  // alignment.
  long i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m256 x = _mm256_loadu_ps(c + 2 * i);
    const __m256 y = _mm256_loadu_ps(d + 2 * i);
    const __m256 straight = _mm256_mul_ps(x, _mm256_moveldup_ps(y));                    // a·c, b·c
    // 0xB1 swaps the two floats of each pair, turning (a, b) into (b, a), to be multiplied by the
    // repeated imaginary part d.
    const __m256 crossed = _mm256_mul_ps(_mm256_permute_ps(x, 0xB1), _mm256_movehdup_ps(y));  // b·d, a·d
    // addsub subtracts in the even lanes and adds in the odd ones, which yields a·c − b·d and b·c
    // + a·d in storage order.
    _mm256_storeu_ps(out + 2 * i, _mm256_addsub_ps(straight, crossed));
  }
  // The number of elements done, a multiple of four; the caller continues from there.
  return i;
}

#endif

}  // namespace

void AV_vsin(const float* in, long n, float* out) { Map(in, n, out, [](float x) { return std::sin(x); }); }
void AV_vcos(const float* in, long n, float* out) { Map(in, n, out, [](float x) { return std::cos(x); }); }
void AV_vtan(const float* in, long n, float* out) { Map(in, n, out, [](float x) { return std::tan(x); }); }
void AV_vasin(const float* in, long n, float* out) { Map(in, n, out, [](float x) { return std::asin(x); }); }
void AV_vacos(const float* in, long n, float* out) { Map(in, n, out, [](float x) { return std::acos(x); }); }
void AV_vatan(const float* in, long n, float* out) { Map(in, n, out, [](float x) { return std::atan(x); }); }
void AV_vsinh(const float* in, long n, float* out) { Map(in, n, out, [](float x) { return std::sinh(x); }); }
void AV_vcosh(const float* in, long n, float* out) { Map(in, n, out, [](float x) { return std::cosh(x); }); }
void AV_vtanh(const float* in, long n, float* out) { Map(in, n, out, [](float x) { return std::tanh(x); }); }
void AV_vasinh(const float* in, long n, float* out) { Map(in, n, out, [](float x) { return std::asinh(x); }); }
void AV_vacosh(const float* in, long n, float* out) { Map(in, n, out, [](float x) { return std::acosh(x); }); }
void AV_vatanh(const float* in, long n, float* out) { Map(in, n, out, [](float x) { return std::atanh(x); }); }
void AV_vexp(const float* in, long n, float* out) { Map(in, n, out, [](float x) { return std::exp(x); }); }
void AV_vlog(const float* in, long n, float* out) { Map(in, n, out, [](float x) { return std::log(x); }); }
void AV_vlog10(const float* in, long n, float* out) { Map(in, n, out, [](float x) { return std::log10(x); }); }
void AV_vsqrt(const float* in, long n, float* out) { Map(in, n, out, [](float x) { return std::sqrt(x); }); }
void AV_vsq(const float* in, long n, float* out) { Map(in, n, out, [](float x) { return x * x; }); }
void AV_vabs(const float* in, long n, float* out) { Map(in, n, out, [](float x) { return std::fabs(x); }); }

void AV_vlog2(const float* in, long n, float* out) {
  // The factor is worked out in double and rounded to float once, before the loop. The product can
  // therefore differ in the last place from a direct base-2 logarithm.
  const auto inverseLn2 = static_cast<float>(1.0 / std::log(2.0));
  Map(in, n, out, [inverseLn2](float x) { return std::log(x) * inverseLn2; });
}

// Only the argument order differs from VectorScalarMultiply: here the count comes before the
// output.
void AV_vsmul(const float* in, float s, long n, float* out) { VectorScalarMultiply(in, s, out, n); }

void AV_pow(const float* in, float e, long n, float* out) {
  Map(in, n, out, [e](float x) { return std::pow(x, e); });
}

float AV_vsumsq(const float* in, long n) {
  // A product of two floats is exact in double, so rounding enters only through the additions and
  // the final conversion. Summing in float would lose small terms once the total had grown large.
  double s = 0;
  for (long i = 0; i < n; ++i) s += static_cast<double>(in[i]) * in[i];
  return static_cast<float>(s);
}

void AV_vclr(float* p, long stride, long n) {
  // The stride counts floats, not bytes or complex elements: stride 2 from the start of a complex
  // block clears its real parts, and from one float later its imaginary parts.
  for (long i = 0; i < n; ++i) p[i * stride] = 0;
}

void AV_vmulvconjugate(float* c, long n, float*) {
  for (long i = 0; i < n; ++i) {
    // Both parts are copied out first because the next store overwrites the real one. For example,
    // 3 + 4i becomes (25, 0).
    const float re = c[2 * i], im = c[2 * i + 1];
    c[2 * i] = re * re + im * im;
    c[2 * i + 1] = 0;
  }
}

void VectorVectorAdd(const float* a, const float* b, float* out, long n) {
  Zip(a, b, out, n, [](float x, float y) { return x + y; });
}
void VectorVectorSubtract(const float* a, const float* b, float* out, long n) {
  Zip(a, b, out, n, [](float x, float y) { return x - y; });
}
void VectorVectorMultiply(const float* a, const float* b, float* out, long n) {
  Zip(a, b, out, n, [](float x, float y) { return x * y; });
}
void VectorVectorDivide(const float* a, const float* b, float* out, long n) {
  Zip(a, b, out, n, [](float x, float y) { return x / y; });
}
void VectorScalarAdd(const float* a, float x, float* out, long n) {
  Map(a, n, out, [x](float v) { return v + x; });
}
void VectorScalarsubtract(const float* a, float x, float* out, long n) {
  VectorScalarAdd(a, -x, out, n);
}
void VectorScalarMultiply(const float* a, float x, float* out, long n) {
  Map(a, n, out, [x](float v) { return v * x; });
}
void VectorScalarDivide(const float* a, float x, float* out, long n) {
  // Divides each element directly, unlike CVectorScalarDivide, which multiplies by a rounded
  // reciprocal; the two can differ in the last place.
  Map(a, n, out, [x](float v) { return v / x; });
}

void CVectorCVectorAdd(const float* c, const float* d, float* out, long n) {
  // Complex addition acts on each part separately, so n pairs are simply 2n floats.
  VectorVectorAdd(c, d, out, 2 * n);
}
void CVectorCVectorSubtract(const float* c, const float* d, float* out, long n) {
  VectorVectorSubtract(c, d, out, 2 * n);
}

void CVectorCVectorMultiply(const float* c, const float* d, float* out, long n) {
  // The stages share i, and each starts where the previous one stopped. With AVX and n = 11, the
  // first does eight elements, the SSE2 loop two and the scalar loop one.
  long i = 0;
#ifdef QRVS_AVX_KERNELS
  // The processor must be asked first, since running AVX instructions on one without them stops
  // the program with an illegal instruction.
  if (numeric::KernelCpuFeatures().avx) i = MultiplyComplexRunsAVX(c, d, out, n);
#endif
#ifdef __SSE2__
  // Two products at a time with the very same float operations as Multiply: the real part
  // a·c − b·d, the imaginary part b·c + a·d (a sum in either order is the same float).
  const __m128 negateReal = _mm_castsi128_ps(_mm_set_epi32(0, INT32_MIN, 0, INT32_MIN));
  for (; i + 2 <= n; i += 2) {
    const __m128 x = _mm_loadu_ps(c + 2 * i);
    const __m128 y = _mm_loadu_ps(d + 2 * i);
    const __m128 yRe = _mm_shuffle_ps(y, y, _MM_SHUFFLE(2, 2, 0, 0));
    const __m128 yIm = _mm_shuffle_ps(y, y, _MM_SHUFFLE(3, 3, 1, 1));
    const __m128 xSwapped = _mm_shuffle_ps(x, x, _MM_SHUFFLE(2, 3, 0, 1));
    // Flipping the sign bit of lanes 0 and 2 turns b·d into −b·d, so the plain addition below
    // forms the real part; SSE2 has no addsub. _mm_set_epi32 takes the highest lane first, so its
    // second and fourth arguments are these lanes.
    const __m128 cross = _mm_xor_ps(_mm_mul_ps(xSwapped, yIm), negateReal);
    _mm_storeu_ps(out + 2 * i, _mm_add_ps(_mm_mul_ps(x, yRe), cross));
  }
#endif
  // Finishes the remainder, or does the whole block when neither vector stage was compiled in.
  for (; i < n; ++i) Multiply(c[2 * i], c[2 * i + 1], d[2 * i], d[2 * i + 1], out + 2 * i);
}

void CVectorCVectorDivide(const float* c, const float* d, float* out, long n) {
  for (long i = 0; i < n; ++i) Divide(c[2 * i], c[2 * i + 1], d[2 * i], d[2 * i + 1], out + 2 * i);
}

void CVectorRVectorMultiply(const float* c, const float* r, float* out, long n) {
  for (long i = 0; i < n; ++i) {
    // out may be c, but not r: writing pairs would overwrite real factors that are still to be
    // read.
    out[2 * i] = c[2 * i] * r[i];
    out[2 * i + 1] = c[2 * i + 1] * r[i];
  }
}

void CVectorRVectorDivide(const float* c, const float* r, float* out, long n) {
  for (long i = 0; i < n; ++i) {
    out[2 * i] = c[2 * i] / r[i];
    out[2 * i + 1] = c[2 * i + 1] / r[i];
  }
}

void CVectorRVectorAdd(const float* c, const float* r, float* out, long n) {
  for (long i = 0; i < n; ++i) out[2 * i] = c[2 * i] + r[i];
}

void CVectorRVectorSubtract(const float* c, const float* r, float* out, long n) {
  for (long i = 0; i < n; ++i) out[2 * i] = c[2 * i] - r[i];
}

void CVectorScalarAdd(const float* c, float x, float* out, long n) {
  for (long i = 0; i < n; ++i) out[2 * i] = c[2 * i] + x;
}

void CVectorScalarSubtract(const float* c, float x, float* out, long n) {
  CVectorScalarAdd(c, -x, out, n);
}

void CVectorScalarMultiply(const float* c, float x, float* out, long n) {
  VectorScalarMultiply(c, x, out, 2 * n);
}

void CVectorScalarDivide(const float* c, float x, float* out, long n) {
  // One division serves the whole block. If x is 0 the reciprocal is infinite, and parts that are
  // 0 become NaN.
  VectorScalarMultiply(c, 1.0f / x, out, 2 * n);
}

void CVectorCScalarAdd(const float* c, const Cmplx& s, float* out, long n) {
  for (long i = 0; i < n; ++i) {
    out[2 * i] = c[2 * i] + s.re;
    out[2 * i + 1] = c[2 * i + 1] + s.im;
  }
}

void CVectorCScalarSubtract(const float* c, const Cmplx& s, float* out, long n) {
  CVectorCScalarAdd(c, Cmplx{-s.re, -s.im}, out, n);
}

void CVectorCScalarMultiply(const float* c, const Cmplx& s, float* out, long n) {
  // The copy keeps the factor fixed even if s refers to an element of out that the loop
  // overwrites.
  const Cmplx t = s;
  for (long i = 0; i < n; ++i) Multiply(c[2 * i], c[2 * i + 1], t.re, t.im, out + 2 * i);
}

void CVectorCScalarDivide(const float* c, const Cmplx& s, float* out, long n) {
  // Copied for the same reason as in CVectorCScalarMultiply: a divisor lying inside out would
  // otherwise change midway.
  const Cmplx t = s;
  for (long i = 0; i < n; ++i) Divide(c[2 * i], c[2 * i + 1], t.re, t.im, out + 2 * i);
}

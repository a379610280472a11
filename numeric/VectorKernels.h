#pragma once
// Whole-block arithmetic and functions on float vectors: a real vector of n elements is n floats,
// a complex vector of n elements is 2n floats of interleaved (real, imaginary) pairs. Input block
// first, then the second operand, then the output, then the count (the AV_ function kernels take
// input, count, output). The output may be the input itself. Nothing is checked: counts and block
// sizes are the caller's; division by zero and arguments outside a function's domain give IEEE
// infinities and not-a-numbers. The loops are written so that the compiler vectorises them.

struct Cmplx;

// out = f(in) for n floats.
void AV_vsin(const float* in, long n, float* out);
void AV_vcos(const float* in, long n, float* out);
void AV_vtan(const float* in, long n, float* out);
void AV_vasin(const float* in, long n, float* out);
void AV_vacos(const float* in, long n, float* out);
void AV_vatan(const float* in, long n, float* out);
void AV_vsinh(const float* in, long n, float* out);
void AV_vcosh(const float* in, long n, float* out);
void AV_vtanh(const float* in, long n, float* out);
void AV_vasinh(const float* in, long n, float* out);
void AV_vacosh(const float* in, long n, float* out);
void AV_vatanh(const float* in, long n, float* out);
void AV_vexp(const float* in, long n, float* out);
void AV_vlog(const float* in, long n, float* out);
void AV_vlog10(const float* in, long n, float* out);
// ln, then × (1/ln 2) in single precision.
void AV_vlog2(const float* in, long n, float* out);
void AV_vsqrt(const float* in, long n, float* out);
void AV_vsq(const float* in, long n, float* out);
void AV_vabs(const float* in, long n, float* out);
void AV_vsmul(const float* in, float s, long n, float* out);
// out = in^e.
void AV_pow(const float* in, float e, long n, float* out);

// Sum of squares of n floats.
float AV_vsumsq(const float* in, long n);
// Zeroes n floats stride floats apart.
void AV_vclr(float* p, long stride, long n);
// Each of the n complex elements z of c becomes z·conj(z) = (|z|², 0), in place; out is unused.
void AV_vmulvconjugate(float* c, long n, float* out);

// Real vectors.
void VectorVectorAdd(const float* a, const float* b, float* out, long n);
void VectorVectorSubtract(const float* a, const float* b, float* out, long n);  // a − b
void VectorVectorMultiply(const float* a, const float* b, float* out, long n);
void VectorVectorDivide(const float* a, const float* b, float* out, long n);  // a ÷ b
void VectorScalarAdd(const float* a, float x, float* out, long n);
void VectorScalarsubtract(const float* a, float x, float* out, long n);
void VectorScalarMultiply(const float* a, float x, float* out, long n);
void VectorScalarDivide(const float* a, float x, float* out, long n);

// Complex vectors c, d, out of n elements; r a real vector of n floats.
void CVectorCVectorAdd(const float* c, const float* d, float* out, long n);
void CVectorCVectorSubtract(const float* c, const float* d, float* out, long n);
void CVectorCVectorMultiply(const float* c, const float* d, float* out, long n);
void CVectorCVectorDivide(const float* c, const float* d, float* out, long n);  // c ÷ d
// Both parts of each element × or ÷ the real value.
void CVectorRVectorMultiply(const float* c, const float* r, float* out, long n);
void CVectorRVectorDivide(const float* c, const float* r, float* out, long n);
// These four write only the real parts of out; its imaginary parts are left as they were, so in
// place they keep c's, and into a fresh block the caller provides them.
void CVectorRVectorAdd(const float* c, const float* r, float* out, long n);
void CVectorRVectorSubtract(const float* c, const float* r, float* out, long n);
void CVectorScalarAdd(const float* c, float x, float* out, long n);
void CVectorScalarSubtract(const float* c, float x, float* out, long n);
// Both parts × x, or × (1/x) with the reciprocal in single precision.
void CVectorScalarMultiply(const float* c, float x, float* out, long n);
void CVectorScalarDivide(const float* c, float x, float* out, long n);
void CVectorCScalarAdd(const float* c, const Cmplx& s, float* out, long n);
void CVectorCScalarSubtract(const float* c, const Cmplx& s, float* out, long n);
void CVectorCScalarMultiply(const float* c, const Cmplx& s, float* out, long n);
void CVectorCScalarDivide(const float* c, const Cmplx& s, float* out, long n);

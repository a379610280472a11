#pragma once
// One iteration of maximum-entropy deconvolution and the parts a run uses on its own, on the
// state of a run (TMEMState). Two variants share everything but the prediction: the general deconvolution
// predicts p = B f, the weak-phase-object deconvolution p = 1 + B f.
//
// After each iteration the estimate and the prediction describe the current hidden image; the
// estimate stays non-negative, zero where the model is zero, and sums to the flux.

class TArray;
class TMEMState;

enum class MEMStepStatus { kNormal = 0, kWrongCurvature = 1, kNoProgress = 2 };

// One iteration k (counted from 1; iteration 1 must be the first on a fresh state).
MEMStepStatus MEMSingleIteration(long iteration, TMEMState& state);
// The same with the weak-phase-object prediction.
MEMStepStatus MWDONEIT(long iteration, TMEMState& state);

// The blurring operator: out = IFFT(FFT(x) · T) (real, 1/N on the inverse); T in transform
// order, complex or real.
void ApplyTransfer(const TArray& x, const TArray& transfer, TArray& out);
// The estimate from the hidden image: f = m · exp(min(−B h, 20)), scaled to the flux when it is
// positive.
void MWDCF(TMEMState& state);
// The new search direction q = g + β q (Fletcher-Reeves, β = s1/s2) or a restart (q = g) at
// iteration 1, after n_cg conjugate steps, at s2 = 0 or at |β| > 1000.
void MWDCDEL(long iteration, TMEMState& state);
// Σ (d − p)² over all pixels.
double ComputeChiSquare(const TArray& data, const TArray& prediction);

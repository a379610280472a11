#pragma once
// The state of a maximum-entropy deconvolution run, carried from iteration to iteration.
//
// The estimate f is never moved directly: it is the model times exp(−B h) of a hidden image h,
// scaled to a fixed flux, where B is the blurring operator x ↦ IFFT(FFT(x) · T) (circular
// convolution, 1/N on the inverse). The hidden image moves by conjugate gradients (Fletcher-
// Reeves with restarts) down Ψ(h) = flux·ln Σ m e^(−Bh) + Σ h d, whose gradient is d − Bᵀf: for a
// symmetric blur the residual p − d, p the prediction of the estimate, is the way down, and Ψ's
// minimum is an estimate that re-blurs to the data. The misfit Σ (p − d)² follows it, though not
// step by step.

#include "numeric/KeptWorkspaces.h"
#include "numeric/TArray.h"

class TMEMState {
  // The arrays below are views on one block kept between runs of one size, so that a run on an
  // image of the last one's size touches no fresh pages. Declared first: the views are made
  // after it.
  long mSlot;  // floats per real array, rounded up to a 64-byte line
  numeric::TKeptWorkspace mKept;

public:
  // Data, model and transfer: all W × H. The transfer is in transform order, complex (a general
  // blur) or real (a weak-phase-object contrast transfer). The flux is the model's sum. The data
  // and the model are copied as real (their real parts), the transfer as it is; the hidden image
  // and the work arrays start as zeros.
  TMEMState(const TArray& data, const TArray& model, const TArray& transfer);
  TMEMState(const TMEMState&) = delete;
  TMEMState& operator=(const TMEMState&) = delete;

  long mWidth = 0, mHeight = 0;
  long mRestartCount = 10;      // n_cg: conjugate steps after which the direction restarts
  float mFlux = 0;              // the total the estimate is scaled to
  float mMaximumMeanStep = 1e-5f;  // s_max: the largest mean change per pixel of one trial step
  TArray mData;                 // d
  TArray mModel;                // m, non-negative
  TArray mTransfer;             // T, transform order
  TArray mHidden;               // h, zeros at the start
  TArray mEstimate;             // f
  TArray mPrediction;           // p
  TArray mGradient;             // g = p − d
  TArray mDirection;            // q
  TArray mBlurredHidden;        // B h, kept with h
  TArray mBlurredDirection;     // B q of the current direction
  float mS1 = 0, mS2 = 0;       // the current and previous mean squared gradient
  long mConjugateSteps = 0;     // k_cg, since the last restart
  float mStepScale = 0;         // λ
};

#pragma once
// The phase-correlation function of two images of a focal series for a trial focus difference Δf:
// PCF = IFFT[F1* F2 cos(π λ Δf q²) / (|F1* F2 cos(π λ Δf q²)| + 0.25)], q² = cx² du² + cy² dv², and
// its trace along x through zero vertical shift. A sharp, high peak marks the Δf at which the
// two images agree best.

#include <vector>

class TArray;

class TPhaseCorrelationFocus {
public:
  // spectrum1 the conjugated transform of the first image, spectrum2 that of the second (complex,
  // FFT order, one size); du2, dv2 [1/Å²]; wavelength [Å]. The arrays are copied.
  TPhaseCorrelationFocus(const TArray& spectrum1, const TArray& spectrum2, float du2, float dv2, float wavelength);

  // Recomputes the function and the trace for Δf [Å].
  void Update(float focusDifference);

  long Width() const { return mWidth; }
  long Height() const { return mHeight; }
  // The function, W × H real values with zero shift at the centre (row H/2, column W/2).
  const std::vector<float>& Centred() const { return mCentred; }
  // n = min(W/2, 64) values for shifts k − n/2, k = 0 … n − 1, at zero vertical shift.
  const std::vector<float>& Trace() const { return mTrace; }
  int TraceCount() const { return static_cast<int>(mTrace.size()); }

private:
  long mWidth = 0, mHeight = 0;
  std::vector<float> mProduct;  // F1* F2, interleaved
  std::vector<float> mChi;      // π λ q² per element, FFT order
  std::vector<float> mCentred, mTrace;
};

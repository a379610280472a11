#pragma once
// Where the phase correlation of two images hands its transforms to the live phase-correlation
// window: the exit-wave reconstruction's windows call OpenLivePhaseCorrelation, the
// contrast-transfer windows install the window at start-up. Nothing happens before that.
//
// spectrum1 is the conjugated transform of the first image, spectrum2 that of the second (complex
// arrays of one size in FFT order, zero frequency and the frequencies beyond the cut-off set to
// 0); du2 and dv2 the squared reciprocal pixel sizes [1/Å²], focusDifference the starting trial
// focus difference [Å], wavelength [Å]. The window copies the arrays.

#include <functional>

class TArray;

using LivePhaseCorrelationOpener = std::function<void(const TArray& spectrum1, const TArray& spectrum2, float du2,
                                                      float dv2, float focusDifference, float wavelength)>;

inline LivePhaseCorrelationOpener& LivePhaseCorrelationHook() {
  static LivePhaseCorrelationOpener opener;
  return opener;
}

inline void InstallLivePhaseCorrelation(LivePhaseCorrelationOpener opener) {
  LivePhaseCorrelationHook() = std::move(opener);
}

// False when no window is installed.
inline bool OpenLivePhaseCorrelation(const TArray& spectrum1, const TArray& spectrum2, float du2, float dv2,
                                     float focusDifference, float wavelength) {
  if (!LivePhaseCorrelationHook()) return false;
  LivePhaseCorrelationHook()(spectrum1, spectrum2, du2, dv2, focusDifference, wavelength);
  return true;
}

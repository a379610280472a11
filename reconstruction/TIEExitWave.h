#pragma once
// The transport-of-intensity exit wave of a focal series: starting image waves from the
// transport-of-intensity phase of each inner image, their refinement by propagation through
// focus (each wave takes the phase of the mean of all waves propagated to its focus, in sweeps
// up and down the series), and the exit wave by a Wiener-type filter,
// IFFT[Σ_k conj(H_k) FFT(ψ_k) / (Σ_j |H_j|² + ε)]. Also the non-linear amplitude correction of
// one image wave. Waves are complex arrays in real-space layout; foci in Å.

#include "numeric/TArray.h"
#include "specimen/Aberrations.h"

#include <functional>
#include <string>
#include <vector>

struct TIERecord;

// The imaging conditions of the exit-wave filter, in the units of the computation.
struct TTIEImaging {
  float wavelength = 0.019687f;  // [Å]
  TAberrations aberrations;      // Cs is read; the focus is each image's
  float focusSpread = 0;         // Δ [Å]
  float convergenceRad = 0;
  float innerAperture = 0;       // [1/Å]
  float aperture = 1.5f;         // [1/Å]
  float sampling = 1;            // [Å]
  float epsilon = 0.01f;
};

// The starting waves: wave i (0 < i < N − 1) has the modulus √I_i and the transport-of-intensity
// phase [rad] from I_{i−1} and I_{i+1} at their foci (the sign of exp(−iπλzq²) propagation); the
// outer waves are left empty. epsilon is added to the in-focus intensity before it is inverted.
// Empty (said) for fewer than three images.
std::vector<TArray> ComputeImagePlanePhases(const std::vector<TArray>& intensities, const std::vector<float>& focus,
                                            float wavelength, float sampling, float epsilon);

// The exit wave from the image waves at their foci. `showTransfer`, when given, gets each focus
// with its transfer function H (complex, transform order) before the sum.
TArray ComputeReconstructedExitWaveFunction(const std::vector<TArray>& waves, const std::vector<float>& focus,
                                            const TTIEImaging& imaging,
                                            const std::function<void(float z, const TArray& transfer)>& showTransfer = {});

// Completes the outer waves by propagation from their neighbours (modulus √I), then runs
// `iterations` sweeps visiting the waves 0 … N−1 … 1; status "Iteration #%d (+) for wave #%d" on
// the way up and "(-)" on the way down. Each visited wave keeps its modulus and takes the phase
// of Σ_k P(z_m − z_k) FFT(ψ_k) / N (the aperture inside P); the transforms of the waves are kept
// and renewed when a wave changes. False (nothing changed) for fewer than two waves; false,
// stopped, when `cancel` answers true between waves. `afterSweep`, when given, is called with the
// number of each finished sweep and the waves as they stand.
bool ComputeOptimumImageWaves(const std::vector<TArray>& intensities, std::vector<TArray>& waves,
                              const std::vector<float>& focus, const TTIEImaging& imaging, int iterations,
                              const std::function<bool()>& cancel = {},
                              const std::function<void(int sweep, const std::vector<TArray>& waves)>& afterSweep = {});

// Corrects the modulus of the wave W for n non-linear terms c_t (Re IFFT[Q^{2t} FFT W])² with
// c_t = k^{2t}/t!, k = π a b: W takes the modulus √max(0, E² − Σ) and keeps its phase (a wave of
// modulus 0 becomes real). Returns the mean of E² − (|W|² + Σ) before the change. n is held to
// 0 … 12; Q is a real frequency image in transform order.
float CalculateNonLinearAmplitude(int n, float a, float b, const TArray& q, const TArray& measuredAmplitude,
                                  TArray& wave);

// The transport-of-intensity exit wave of the record's series: images read, cleaned unless
// simulated, aligned when asked, cut to the area and divided by their means; starting waves,
// numberOfIterations sweeps and the exit wave shown as "Exit Wave". No sweeps: the run ends after
// the starting waves, with no exit wave. As the record asks, the starting waves ("StartIW%ld"),
// the refined waves ("OptimumIW%ld"), the transfer functions ("CTF %.0fÅ", −Im H) and, after
// each sweep, the amplitude and phase of the exit wave so far are shown too. Fewer than three
// images are refused.
void TIEReconstructExitWaveFunction(TIERecord& record);

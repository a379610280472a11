#pragma once
// What a STEM detector takes of a wave that left the specimen: the intensity on an annulus of
// scattering angles, the intensity summed in rings (radial bins, so that any annulus can be
// chosen after a scan), and the blur of the effective source.
//
// Waves in Fourier space are in transform order (zero frequency at (0, 0)). The sums here are
// plain sums of |Ψ|²; a scan divides them by the probe's incident intensity, so that a vacuum
// scan gives a bright-field detector covering the aperture 1 and a dark-field one 0.

#include <cstdint>
#include <utility>
#include <vector>

class TArray;
class TArray3D;
struct TProbeGridMetric;

// The annular detector and the radial bins on one probe grid, made once per run: the pixels
// (transform order) whose scattering angle θ = atan(λ g) lies in [inner, outer] mrad, and for
// every pixel its bin b = round(g / binStep), or −1 beyond the last bin.
struct TSTEMDetector {
  long width = 0, height = 0;
  // The pixels on the annulus as runs [first, end) of consecutive indices, in increasing order.
  std::vector<std::pair<std::int32_t, std::int32_t>> runs;
  std::vector<std::int32_t> bin;     // per pixel; −1 outside every bin
  int bins = 0;
  double binStep = 0;  // [1/Å] between bin radii

  // Σ |Ψ|² × scale over the annulus (Ψ: complex Fourier-space wave of the detector's grid; 0 for
  // any other).
  double Sum(const TArray& wave, double scale) const;
  // Multiplies the wave by the propagator (complex, of the detector's size) and returns the Sum
  // of the product, in one pass over the wave.
  double PropagateAndSum(TArray& wave, const TArray& propagator, double scale) const;
  // Adds Σ |Ψ|² × scale of every bin to out[0 .. bins − 1].
  void AddBins(const TArray& wave, double scale, double* out) const;
  // The mask: 1 on the annulus, 0 elsewhere, real, transform order.
  TArray Mask() const;
};

// The detector of inner and outer semi-angles [mrad] for wavelength λ [Å] on the grid, with
// `bins` radial bins of radius step binStep [1/Å] (0 bins: none).
TSTEMDetector MakeSTEMDetector(const TProbeGridMetric& metric, double wavelength, double innerMrad, double outerMrad,
                               int bins, double binStep);

// Σ |wave|² × mask (wave complex, mask real, same size); neither is changed.
float STEMDetectorIntensity(const TArray& wave, const TArray& mask);

// Ring profile of the diffraction intensity of `wave` (complex, real space) into column (x, y)
// of the volume: ring k = round(r / u) of pixels at distance r from the centre of the shifted
// transform, u = (min(width, height)/2) / depth, each ring divided by width·height.
void STEMDetectorIntensity3D(TArray3D& volume, long x, long y, const TArray& wave);

// The periodic convolution of a real image (pixel sizes dx, dy [Å], axes at angleDegrees) with
// the source's intensity exp(−4 ln2 r²/w²), w = sourceSize [Å] the FWHM, cut to 0 where the
// exponent reaches 25, the kernel normalised to unit sum. Nothing happens for w ≤ 0.
void ApplySTEMPointSpreadFunction(TArray& image, double dx, double dy, double angleDegrees, double sourceSize);
// The normalised kernel of ApplySTEMPointSpreadFunction on an orthogonal grid of the image's size,
// its centre at (0, 0) (wrapped).
TArray STEMPointSpreadFunction(long width, long height, double dx, double dy, double sourceSize);

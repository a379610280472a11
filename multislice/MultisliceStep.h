#pragma once
// The slice kernel every multislice loop of the engine runs, and the two operators it applies:
// the Fresnel propagator and the phase grating.
//
// Fourier-space arrays are in transform order: the coefficient (h, k) of g = h a* + k b* lies at
// column h mod nx, row k mod ny. Transforms are the unscaled ones of TArray (forward e^(-2πi..),
// inverse e^(+2πi..)); the propagator carries the factor 1/(nx ny), so a slice step keeps the
// scale of the wave. The lens transmits ψ e^(-iχ); the propagator of one slice Δz is
// P(g) = e^(-iπλΔz (g² − 2 g·c)) inside the calculation aperture and 0 outside it, c being the
// centre of the Laue circle (the wave is that of the frame of the incident wave, whose
// transverse wave vector is −c).

#include <functional>
#include <optional>

#include "numeric/TReciprocalCell2D.h"
#include "multislice/SimulationTypes.h"
#include "numeric/TFftPlan.h"

class TArray;

// The two-dimensional reciprocal cell of the specimen's repeating cell: a*, b* in 1/Å and the
// cosine of the reciprocal angle γ*.
using TReciprocalMetric = TReciprocalCell2D<double>;

struct TPropagatorRequest {
  double gMax = 0;            // radius of the calculation aperture [1/Å]
  double wavelength = 0;      // λ [Å]
  double sliceThickness = 0;  // Δz [Å]
  // The centre c of the Laue circle in 1/Å, as components along a* and b* (c = tiltX â* +
  // tiltY b̂*): the beams on the circle |g − c| = |c| are in the Bragg condition, and the tilt
  // of the beam is asin(λ|c|). Zero means no tilt.
  double tiltX = 0, tiltY = 0;
  // The aperture also stays inside the sampled frequencies min(⌊nx/2⌋ a*, ⌊ny/2⌋ b*).
  bool limitToSampledFrequencies = true;
  // Multiply by 1/(nx ny), so that FFT, propagator and unscaled IFFT keep the wave's scale.
  bool normalise = true;

  bool operator==(const TPropagatorRequest&) const = default;
};

// g² − 2 g·c [1/Å²] of g and the Laue-circle centre c, both as components along a* and b*:
// |g − c|² − |c|², zero for the beams in the Bragg condition.
double TiltedG2(const TReciprocalMetric& metric, double gx, double gy, double cx, double cy);

// Fills the complex array (its size is nx × ny) with the propagator; coefficients with
// g² ≥ R² are 0. The aperture always uses the untilted g; the tilt moves only the phase.
void FillPropagator(TArray& propagator, const TReciprocalMetric& metric, const TPropagatorRequest& request);
// FillPropagator's values, copied from those of the last call when size, metric and the whole
// request are the same, else filled anew and kept (repeated runs of one specimen skip its cosines
// and sines). True when filled anew.
bool KeptPropagator(TArray& propagator, const TReciprocalMetric& metric, const TPropagatorRequest& request);

// Turns a complex potential (volts: real part V, imaginary part the absorptive potential) into
// its transmission function in place, with s = σ Δz [1/V]. `ignoreImaginaryWithoutAbsorption`
// drops the imaginary part in mode 1 (the grating of arrays handed in by STEM and scripts).
void FillPhaseGrating(TArray& potential, const TAbsorptionSettings& absorption, double s,
                      bool ignoreImaginaryWithoutAbsorption = false);

// Consecutive slices of one run may be joined (where SlicesJoin says they can): `next`, when not
// null, is the grating of the next slice, and this one ends with its product and the forward
// transforms of the rows, done on each band of rows while it is in the cache (the wave is then in
// neither space: only the next slice, `begun`, may take it); `begun`, the slice before this one
// ended so. The same bits as the slices one after the other, one pass of the plane less.
struct TSliceJoin {
  bool begun = false;
  const TArray* next = nullptr;
};

// One slice: wave ×= grating, forward transform, wave ×= propagator, `inFourierSpace` (when set)
// sees the propagated wave in Fourier space, inverse transform (unscaled). All three arrays are
// complex and of one size. False (wave unchanged or half-stepped) when no transform could be made.
// `prepared`, when given, is the propagator made ready for many slices (TFilterKernel of its
// block): the same bits, less work on a large plane. `join` joins it to the slices before and
// after it (TSliceJoin).
bool MultisliceStep(TArray& wave, const TArray& grating, const TArray& propagator,
                    const std::function<void(TArray&)>& inFourierSpace = {}, const TFilterKernel* prepared = nullptr,
                    const TSliceJoin& join = {});
// Whether the slices of this wave, with this prepared propagator, can be joined.
bool SlicesJoin(const TArray& wave, const TFilterKernel* prepared);

// The propagator made ready for the slices of one run (MultisliceStep's `prepared`); none when
// the memory for it could not be had (the slices then read the propagator where it lies). The
// propagator must keep its block and values while this lives.
std::optional<TFilterKernel> PreparedPropagator(const TArray& propagator);

// Sets every coefficient with gLimit² < g² to 0 (Fourier-space array, transform order).
void LimitResolution(TArray& array, const TReciprocalMetric& metric, double gLimit);

#pragma once
// What the defocus window plots: the squared, damped transfer function at the profile's samples,
// the bar heights of the radial profile, and the focus that keeps the curve's phase under the
// pointer while the curve is dragged.

#include <vector>

struct CTFRecord;

// (sin χ · Et · Es)² at q = k · qStep, k = 0 … count − 1, the spread and divergence read as half
// widths; an envelope whose exponent reaches 4 counts as 0. Empty for a voltage not above 0.
std::vector<float> DefocusWindowCurve(const CTFRecord& record, float qStep, long count);

// The same curve for any focus, its terms that do not change with focus worked out once for each
// sample: a search over focus evaluates only the samples it compares, with the values
// DefocusWindowCurve gives there bit for bit. The record's focus is not used.
class CDefocusCurve {
public:
  CDefocusCurve(const CTFRecord& record, float qStep, long count);

  // False for a voltage not above 0 or no samples: the curve DefocusWindowCurve leaves empty.
  bool Valid() const { return !mSamples.empty(); }
  // The value at sample k (0 ≤ k < count) for the focus [Å].
  float At(long k, float focus) const;

private:
  struct TSample {
    float phaseScale;    // π λ q²
    float phaseCs;       // ½ Cs λ² q²
    float temporal;      // Et
    float spatialScale;  // the divergence's half width times q
    float spatialCs;     // Cs λ² q²
  };
  std::vector<TSample> mSamples;
};

// Bar heights [pixels] of the profile for a plot of height plotHeight: linear, or logarithmic
// when the values span more than 15000, the lowest value above 1 (times 0.75) at the bottom and
// the highest at 0.8 of the height.
std::vector<short> ProfileBarHeights(const std::vector<float>& profile, long count, int plotHeight);

// The focus [Å] for which χ at q equals χ at q0 for focus0; focus0 itself at q = q0, and for q ≤ 0
// (no phase there to keep). csAngstrom [Å], wavelength [Å].
float CurveDragFocus(float focus0, float q0, float q, float csAngstrom, float wavelength);

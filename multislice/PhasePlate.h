#pragma once
// The phase plate in the back focal plane as a transfer over the sampled frequencies, and the
// zero-order Bessel function of the STEM probe.

#include <memory>
#include <vector>

class TArray;

// What the transfer reads of a microscope's phase plate: the phase inside the inner radius in
// units of π, the inner and outer radius of the supporting ring [1/Å], and the arms that hold
// the plate, each a half-strip from the origin of width [1/Å] in direction angle [degrees].
struct TPhasePlateArmShape {
  float width = 0;
  float angle = 0;
};

struct TPhasePlateShape {
  float phase = 0;
  float innerRadius = 0;
  float outerRadius = 0;
  std::vector<TPhasePlateArmShape> arms;
};

// A new complex nx × ny array in centred order (zero frequency at (⌊nx/2⌋, ⌊ny/2⌋)), frequency
// sampling du, dv [1/Å per pixel] along x and y on axes that make gamma degrees: e^(iπ phase)
// inside the inner radius, 0 on the ring (1 when the two radii are equal), 0 under an arm and 1
// elsewhere. Marked as a real-space array.
std::unique_ptr<TArray> PhasePlate(long nx, long ny, float du, float dv, float gamma, const TPhasePlateShape& plate);
// The same with the plate displaced to (x0, y0) [1/Å], written into `array` when given (it must
// be complex nx × ny and cleared by its owner) or else into a new array, which is returned;
// inside the inner radius it takes the conjugate phase e^(-iπ phase).
std::unique_ptr<TArray> PhasePlate(long nx, long ny, float du, float dv, float gamma, float x0, float y0,
                                   const TPhasePlateShape& plate, TArray* array);

// Whether (x, y) of the skewed frequency plane lies on the arm.
bool InPhasePlateArm(float x, float y, const TPhasePlateArmShape& arm);

// J0(x) by the rational approximation (|x| < 8) and the asymptotic form (|x| ≥ 8) of
// W. H. Press et al., Numerical Recipes (bessj0), in double precision.
float BesselJ0(float x);

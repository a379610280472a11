#pragma once
// The kinematical pieces both programs' reciprocal lattices share, so that a crystal shows one
// |V_g| whichever program draws it: the X-ray fits of the scattering-factor table, the electron
// scattering factor by the Mott-Bethe formula, the structure-factor sum over the atoms of a cell,
// the excitation of a reflection and the Bragg (Kikuchi) line of a reflection clipped to a circle.
//
// Units: reciprocal lengths [1/Å] without 2π (g = 1/d, s = g/2), scattering factors [Å],
// Debye-Waller factors B [Å²], positions fractional, wavelengths [Å].

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// The X-ray scattering-factor fit of one element: f(s) = Σ a_i exp(-b_i s²) + c.
struct TXrayFit {
  float a[4] = {};
  float b[4] = {};
  float c = 0;
};

// Reads the fit of atomic number Z from the bytes of the scattering-factor table ('TEXT' 1001):
// records of 90 bytes, record Z at byte (Z-1)·90, each "symbol a1 b1 a2 b2 a3 b3 a4 b4 c" up to a
// NUL. Nothing when Z lies outside the records or the record does not hold nine numbers.
std::optional<TXrayFit> ReadScatteringFactorRecord(const std::uint8_t* data, std::size_t size,
                                                   int Z);

// The electron scattering factor [Å] at g² [1/Å²] of an atom of atomic number Z damped by
// exp(-B s²): 0.023934 (Z - f_x(s))/s² with s² = g²/4. At s = 0 its limit 0.023934 Σ a_i b_i: the
// constant c of the fit does not enter (it cancels against Z with the a_i).
float MottBetheFactor(const TXrayFit& fit, float g2, int Z, float B);

// |V_g| = kAmplitudeVolts / V · |F| [V] with the cell volume V [Å³] and F [Å].
inline constexpr float kAmplitudeVolts = 47.874f;

// ½λ(x² + y²) − z [1/Å]: how far the reflection at pattern coordinates (x, y, z) [1/Å] (z along
// the beam) lies from the Ewald sphere of wavelength λ [Å], in the small-angle form.
float ExcitationError(float x, float y, float z, float wavelength);

// One atom of the structure-factor sum.
struct TScatteringSite {
  int Z = 0;
  float x = 0, y = 0, z = 0;  // fractional
  float B = 0;                // [Å²]
  float occupancy = 1;
};

// The atoms of one cell prepared for the structure-factor sum: positions and occupancies side by
// side, and the list cut into runs of equal element and B, each with the fit of its element. The
// scattering factor is evaluated once per run, so it follows every change of element or B along
// the list whatever the atoms' type numbers say.
class TStructureFactorSites {
public:
  // fitOf gives the fit of an element. False, with *missingZ the first element it has none for,
  // when an atom's element has no fit; the sites are then empty.
  bool Prepare(const std::vector<TScatteringSite>& sites,
               const std::function<std::optional<TXrayFit>(int Z)>& fitOf, int* missingZ);
  // |F(h k l)| [Å] at g² = |g|² [1/Å²]: Σ occupancy · f(g², Z, B) · exp(2πi (hx + ky + lz)).
  float Amplitude(int h, int k, int l, float g2) const;

private:
  struct TRun {
    std::size_t begin = 0, end = 0;
    int Z = 0;
    float B = 0;
    TXrayFit fit;
  };
  std::vector<float> mX, mY, mZ, mOccupancy;
  std::vector<TRun> mRuns;
};

// The line p·(X, Y) = z/λ − g²/2 of the pattern plane (the Bragg line of the reflection at pattern
// coordinates (x, y, z) with g², X and Y [1/Å] relative to the centre) clipped to the circle of the
// radius: either Y = m·X + b for X in [x1, x2], or the vertical X = x0 for Y in [−t, t].
struct TBraggLine {
  bool vertical = false;
  float m = 0, b = 0, x1 = 0, x2 = 0;
  float x0 = 0, t = 0;
};

// The clipped line; false when it misses the circle (or the reflection is the beam itself).
// Below |y| = verticalBelow the line counts as vertical.
bool ClipBraggLine(float x, float y, float z, float g2, float radius, float wavelength,
                   TBraggLine& line, float verticalBelow = 0.0001f);

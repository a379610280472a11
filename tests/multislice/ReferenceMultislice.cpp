/*
 * Carries a plane wave through the phase gratings in double precision and returns its beam
 * amplitudes at the requested slice counts. The gratings are first copied out of the simulation,
 * then a propagator is tabulated, then one running wave alternates between real and reciprocal
 * space through the transform. BeamsOf puts a wave of the program through the same transform and
 * scaling, so both results compare beam for beam.
 */
#include "tests/multislice/ReferenceMultislice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "multislice/TSimulation.h"
#include "numeric/TArray.h"

namespace {

using Complex = std::complex<double>;

// In-place discrete Fourier sums over the rows and then the columns of an nx × ny plane, sign −1
// forward (unscaled) or +1 inverse (scaled by 1/(nx ny)).
class TReferenceTransform {
public:
  TReferenceTransform(long nx, long ny) : mNx(nx), mNy(ny), mX(Roots(nx)), mY(Roots(ny)) {}
  void Apply(std::vector<Complex>& f, int sign) const {
    std::vector<Complex> line;
    for (long y = 0; y < mNy; ++y) {
      // Sum needs the whole untransformed row while f is being overwritten, hence the copy.
      line.assign(f.begin() + y * mNx, f.begin() + (y + 1) * mNx);
      for (long u = 0; u < mNx; ++u) f[std::size_t(y * mNx + u)] = Sum(line, mX, u, sign);
    }
    // Sum takes its length from the line, so this must match the length of mY before the columns
    // are done.
    line.resize(std::size_t(mNy));
    for (long x = 0; x < mNx; ++x) {
      for (long y = 0; y < mNy; ++y) line[std::size_t(y)] = f[std::size_t(y * mNx + x)];
      for (long v = 0; v < mNy; ++v) f[std::size_t(v * mNx + x)] = Sum(line, mY, v, sign);
    }
    if (sign > 0)
      for (Complex& c : f) c /= double(mNx) * double(mNy);
  }

private:
  static std::vector<Complex> Roots(long n) {
    std::vector<Complex> r(static_cast<std::size_t>(n));
    for (long i = 0; i < n; ++i) r[std::size_t(i)] = std::polar(1.0, 2 * std::numbers::pi * double(i) / double(n));
    return r;
  }
  static Complex Sum(const std::vector<Complex>& line, const std::vector<Complex>& roots, long u, int sign) {
    const long n = long(line.size());
    Complex s = 0;
    for (long x = 0; x < n; ++x) {
      // The roots repeat after n, so the exponent is reduced to stay in the table: for n = 8, u =
      // 3, x = 5 it is 15 % 8 = 7.
      const Complex w = roots[std::size_t((u * x) % n)];
      s += line[std::size_t(x)] * (sign < 0 ? std::conj(w) : w);
    }
    return s;
  }
  long mNx, mNy;
  std::vector<Complex> mX, mY;
};

// Maps a storage index to a signed frequency: n = 8 gives 0…3, −4…−1, and n = 5 gives 0, 1, 2, −2,
// −1.
long ReferenceSignedIndex(long i, long n) { return i < n - n / 2 ? i : i - n; }

}  // namespace

std::vector<TReferenceBeams> ReferenceMultislice(TSimulation& sim, double laueH, double laueK,
                                                 const std::vector<int>& slices) {
  const long nx = sim.mNx, ny = sim.mNy;
  const std::size_t count = std::size_t(nx * ny);
  // The program's gratings, one per distinct slice.
  std::vector<std::vector<Complex>> gratings;
  sim.mPotential = std::make_unique<TArray>(nx, ny, kComplexArray);
  EXPECT_TRUE(sim.OpenPotentialFile(FileCode::kRead));
  // At least one pass runs even with a slice count of 0, so the modulo by gratings.size() below
  // never divides by zero.
  for (int i = 0; i < std::max<int>(1, sim.mNumPotentialSlices); ++i) {
    EXPECT_TRUE(sim.LoadPotential(i));
    sim.CalculatePhaseGrating();
    std::vector<Complex> g(count);
    for (std::size_t e = 0; e < count; ++e)
      g[e] = Complex(sim.mPotential->mData[2 * e], sim.mPotential->mData[2 * e + 1]);
    gratings.push_back(std::move(g));
  }
  sim.ClosePotentialFile();
  sim.mPotential.reset();

  // The reciprocal cell in Cartesian form: a* along x, b* at γ* from it.
  const double aStar = sim.mSpecimen.aStar, bStar = sim.mSpecimen.bStar, cosStar = sim.mSpecimen.cosGammaStar;
  const double sinStar = std::sqrt(1 - cosStar * cosStar);
  const auto cartesian = [&](double h, double k) {
    return std::pair{h * aStar + k * bStar * cosStar, k * bStar * sinStar};
  };
  const auto [cx, cy] = cartesian(laueH, laueK);
  // The smallest squared radius wins: nx = 64, ny = 32, a* = b* = 0.1 and mGMax = 2 give
  // min(10.24, 4, 2.56) = 2.56.
  const double r2 = std::min(
      {std::pow(double(nx / 2) * aStar, 2), double(sim.mGMax) * sim.mGMax, std::pow(double(ny / 2) * bStar, 2)});
  const double lambda = sim.mMicroscope.wavelength, dz = sim.mSliceThickness;
  // Beams skipped below keep the value 0, so each propagation step removes them from the wave.
  std::vector<Complex> propagator(count, 0.0);
  for (long k = 0; k < ny; ++k)
    for (long h = 0; h < nx; ++h) {
      const auto [gx, gy] = cartesian(double(ReferenceSignedIndex(h, nx)), double(ReferenceSignedIndex(k, ny)));
      if (!(gx * gx + gy * gy < r2) || ReferenceSignedIndex(h, nx) == nx / 2 || ReferenceSignedIndex(k, ny) == ny / 2)
        continue;
      // Zero for the incident beam and for any g on the Laue circle: c = (0.1, 0), g = (0.2, 0)
      // gives 0.01 − 0.01.
      const double offCircle = (gx - cx) * (gx - cx) + (gy - cy) * (gy - cy) - (cx * cx + cy * cy);
      propagator[std::size_t(k * nx + h)] = std::polar(1.0, -std::numbers::pi * lambda * dz * offCircle);
    }

  const TReferenceTransform transform(nx, ny);
  std::vector<Complex> psi(count, 1.0);
  std::vector<TReferenceBeams> out;
  int done = 0;
  for (const int target : slices) {
    // Both psi and done carry over between targets, so only the additional slices are worked; a
    // target of 0 returns the incident wave.
    for (; done < target; ++done) {
      // The stack repeats along the beam: with 3 gratings, done = 4 uses grating 1.
      const std::vector<Complex>& grating = gratings[std::size_t(done) % gratings.size()];
      for (std::size_t e = 0; e < count; ++e) psi[e] *= grating[e];
      transform.Apply(psi, -1);
      for (std::size_t e = 0; e < count; ++e) psi[e] *= propagator[e];
      transform.Apply(psi, +1);
    }
    // Transforming a copy leaves psi in real space for the next grating.
    std::vector<Complex> spectrum = psi;
    transform.Apply(spectrum, -1);
    // The forward sum is unscaled, so a wave of ones sums to nx ny at (0, 0); the division makes
    // that beam 1.
    TReferenceBeams beams(nx, ny);
    for (long k = 0; k < ny; ++k)
      for (long h = 0; h < nx; ++h) beams(h, k) = spectrum[std::size_t(k * nx + h)] / (double(nx) * double(ny));
    out.push_back(std::move(beams));
  }
  return out;
}

TReferenceBeams BeamsOf(const TArray& wave) {
  const long nx = wave.mWidth, ny = wave.mHeight;
  std::vector<Complex> spectrum(std::size_t(nx * ny));
  // Elements are stored as real and imaginary pairs, so wave must be complex.
  for (std::size_t e = 0; e < spectrum.size(); ++e) spectrum[e] = Complex(wave.mData[2 * e], wave.mData[2 * e + 1]);
  TReferenceTransform(nx, ny).Apply(spectrum, -1);
  TReferenceBeams beams(nx, ny);
  for (long k = 0; k < ny; ++k)
    for (long h = 0; h < nx; ++h) beams(h, k) = spectrum[std::size_t(k * nx + h)] / (double(nx) * double(ny));
  return beams;
}

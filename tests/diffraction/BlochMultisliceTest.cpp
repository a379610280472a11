// The Bloch-wave kernels against the multislice engine: silicon [110] at 200 kV with the
// engine's own projected potential. The zero-layer Bloch solution (every beam the propagator
// passes, diagonalised by cg, the excitations by inv2) and the engine's exit waves solve the same
// paraxial equation ∂ψ/∂z = (iλ/4π)∇²ψ + iσVψ, so they must agree up to the multislice's
// slicing error, which at 1.92 Å slices stays far below the tolerance.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "tests/multislice/SimulationTestSupport.h"
#include "numeric/TArray.h"
#include "diffraction/BlochKernels.h"

namespace {

using BlochComplex = std::complex<double>;

// (1/N) Σ f(x, y) e^(−2πi(hx/nx + ky/ny)) for signed h, k: the amplitude of the plane wave
// e^(2πi g·r), so a plane wave of amplitude 1 gives 1 at h = k = 0.
BlochComplex FourierCoefficientOf(const TArray& f, long h, long k) {
  BlochComplex sum = 0;
  for (long y = 0; y < f.mHeight; ++y)
    for (long x = 0; x < f.mWidth; ++x) {
      const long i = y * f.mWidth + x;
      const BlochComplex value = f.mIsComplex ? BlochComplex(f.mData[2 * i], f.mData[2 * i + 1]) : BlochComplex(f.mData[i]);
      const double phase = -2 * std::numbers::pi * (double(h * x) / double(f.mWidth) + double(k * y) / double(f.mHeight));
      sum += value * std::polar(1.0, phase);
    }
  return sum / double(f.mCount);
}

TEST(BlochAgainstMultislice, SiliconZeroLayerAt50And100Angstrom) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  // Silicon [110]: a along [001], b along [1-10]/2, c along [110]/2; two slices per repeat.
  const double a = 5.431, b = 3.840, c = 3.840;
  const float gMax = 2.0f;
  TSimulationSpecimen s = SiliconCell(a, b, c, {{{0, 0, 0}}, {{0.25, 0.5, 0.5}}, {{0.5, 0.5, 0.25}}, {{0.75, 0, 0.75}}},
                                      0.46f, gMax);
  s.slicesPerCell = 2;
  const float t1 = float(13 * c), t2 = float(26 * c);  // 49.92 and 99.84 Å
  s.thicknessRange = TVector(t1, t2, t1, 0);
  TSimulation sim(s, MicroscopeAt(200), folder / "si110.at");
  ASSERT_TRUE(sim.CalculatePotential(false));
  ASSERT_TRUE(sim.CalculateExitWaveFunctions(false));
  ASSERT_EQ(sim.mNumThickness, 2);
  auto potential = sim.ImageLoadPotential(0, DataSpace::kRealSpace);
  ASSERT_TRUE(potential);

  // The beams the propagator passes (g < g-max) and the structure matrix
  // A = diag(−g²) + U_(g−h), U = σK·V/π [1/Å²], with ψ(t) = exp(iπtA/K)·e0.
  const long nx = sim.mNx, ny = sim.mNy;
  struct TBeam {
    long h, k;
    double g;
  };
  std::vector<TBeam> beams;
  for (long k = -ny / 2 + 1; k < ny / 2; ++k)
    for (long h = -nx / 2 + 1; h < nx / 2; ++h) {
      const double g = std::hypot(h / a, k / b);
      if (g < gMax) beams.push_back({h, k, g});
    }
  const long n = static_cast<long>(beams.size());
  ASSERT_GT(n, 200);
  const double K = 1 / double(sim.mMicroscope.wavelength), sigma = sim.mMicroscope.sigma;
  std::vector<double> ar(static_cast<std::size_t>(n * n)), ai(static_cast<std::size_t>(n * n));
  std::vector<std::vector<BlochComplex>> coefficient(std::size_t(2 * nx), std::vector<BlochComplex>(std::size_t(2 * ny)));
  // Beam differences reach 2·g-max.
  const long dhMax = std::min(nx - 1, long(std::ceil(2 * gMax * a))), dkMax = std::min(ny - 1, long(std::ceil(2 * gMax * b)));
  for (long dk = -dkMax; dk <= dkMax; ++dk)
    for (long dh = -dhMax; dh <= dhMax; ++dh)
      coefficient[std::size_t(dh + nx)][std::size_t(dk + ny)] = FourierCoefficientOf(*potential, dh, dk);
  for (long j = 0; j < n; ++j)
    for (long i = 0; i < n; ++i) {
      BlochComplex u = sigma * K / std::numbers::pi *
                       coefficient[std::size_t(beams[i].h - beams[j].h + nx)][std::size_t(beams[i].k - beams[j].k + ny)];
      if (i == j) u -= beams[i].g * beams[i].g;
      ar[std::size_t(i + j * n)] = u.real();
      ai[std::size_t(i + j * n)] = u.imag();
    }
  const auto order = static_cast<std::size_t>(n);
  std::vector<double> wr(order), wi(order), zr(order * order), zi(order * order);
  std::vector<double> fv1(order), fv2(order), fv3(order);
  long ierr = -1;
  bloch::cg(n, n, ar.data(), ai.data(), wr.data(), wi.data(), 1, zr.data(), zi.data(), fv1.data(), fv2.data(), fv3.data(),
            &ierr);
  ASSERT_EQ(ierr, 0);
  const long incident = std::distance(beams.begin(), std::find_if(beams.begin(), beams.end(), [](const TBeam& beam) {
                                        return beam.h == 0 && beam.k == 0;
                                      }));
  // The excitations solve C·α = e0 with the incident beam first: rows reordered so that it is.
  std::vector<bloch::DCmplx> C(order * order), alpha(order);
  const auto row = [incident](long i) { return i == 0 ? incident : i == incident ? 0 : i; };
  for (long j = 0; j < n; ++j)
    for (long i = 0; i < n; ++i) C[std::size_t(i + j * n)] = {zr[std::size_t(row(i) + j * n)], zi[std::size_t(row(i) + j * n)]};
  ASSERT_EQ(bloch::inv2(n, n, C.data(), alpha.data()), 100);

  for (int index = 0; index < 2; ++index) {
    const double t = index == 0 ? t1 : t2;
    SCOPED_TRACE(t);
    auto wave = sim.ImageLoadExitWaveFunction(index, DisplayObjectType::kDisplayExitWaveComplex, DataSpace::kRealSpace);
    ASSERT_TRUE(wave);
    double worst = 0, strongest = 0;
    for (long i = 0; i < n; ++i) {
      if (beams[i].g > 1.5) continue;
      BlochComplex psi = 0;
      for (long j = 0; j < n; ++j)
        psi += BlochComplex(zr[std::size_t(i + j * n)], zi[std::size_t(i + j * n)]) * BlochComplex(alpha[j].re, alpha[j].im) *
               std::exp(BlochComplex(0, std::numbers::pi * t / K) * BlochComplex(wr[j], wi[j]));
      const BlochComplex multislice = FourierCoefficientOf(*wave, beams[i].h, beams[i].k);
      worst = std::max(worst, std::abs(psi - multislice));
      if (i != incident) strongest = std::max(strongest, std::abs(psi));
    }
    EXPECT_LE(worst, 0.01);
    // Dynamical scattering is well under way: the comparison is not one of two plane waves.
    EXPECT_GT(strongest, 0.15);
  }
}

}  // namespace

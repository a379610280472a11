// The focused probe and its propagator.

#include "multislice/STEMProbe.h"

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "app/UserMessages.h"
#include "numeric/Rounding.h"
#include "numeric/TArray.h"
#include "multislice/PhasePlate.h"
#include "multislice/STEMRecord.h"
#include "specimen/Aberrations.h"

// Builds the complex STEM probe on an N × N grid and the Fresnel propagator for one slice on the
// same kind of grid. TProbeGridMetric turns grid indices into spatial frequencies for both, on
// orthogonal or oblique axes. CalculateFocussedSTEMProbe checks the record, then either fills the
// aperture in Fourier space and transforms back, or sums a radial profile with Bessel functions
// and adds the non-round phase afterwards. The flag below is shared program-wide, but the
// functions here take the skew as an argument and do not read it.
bool usingSkewedCoordinateSystem = false;

namespace {

// Returns exactly 90.0 for an unskewed or nearly right-angled cell, because the metric's
// constructor and the symmetrising step compare the angle with 90.0 exactly. A cell angle of
// 90.005 thus counts as orthogonal.
double ProbeCellAngle(float cellAngle, bool skewed) {
  if (!skewed || std::fabs(cellAngle - 90.0f) < 0.01f) return 90.0;
  return cellAngle;
}

// The mean of the probe over the symmetry operations of its grid about (n/2, n/2): the eight of
// the square on an orthogonal grid, inversion and the swap of the two axes on an oblique one. A
// round probe has these symmetries; the mean removes the rounding of the transform.
void SymmetriseRoundProbe(TArray& probe, bool orthogonal) {
  const long n = probe.mWidth;
  if (probe.mHeight != n || !probe.mIsComplex) return;
  // The means are written in place, so they must read from a copy; otherwise later pixels would
  // average values already replaced.
  const std::vector<float> old(probe.mData, probe.mData + 2 * n * n);
  // Wraps indices into the grid: for n = 256 the offset −128 mirrors to +128, which is index 256
  // and becomes 0.
  auto at = [&](long x, long y) { return ((y % n + n) % n) * n + ((x % n + n) % n); };
  const long c = n / 2;
  for (long y = 0; y < n; ++y)
    for (long x = 0; x < n; ++x) {
      const long dx = x - c, dy = y - c;
      // The order matters: an oblique grid uses just the first four entries. Where images
      // coincide, on an axis or diagonal, each distinct pixel is counted equally often, so the
      // mean stays right.
      long images[8][2] = {{dx, dy}, {-dx, -dy}, {dy, dx}, {-dy, -dx}, {-dx, dy}, {dx, -dy}, {-dy, dx}, {dy, -dx}};
      const int count = orthogonal ? 8 : 4;
      double re = 0, im = 0;
      for (int i = 0; i < count; ++i) {
        const long k = at(c + images[i][0], c + images[i][1]);
        re += old[std::size_t(2 * k)];
        im += old[std::size_t(2 * k + 1)];
      }
      probe.mData[2 * at(x, y)] = float(re / count);
      probe.mData[2 * at(x, y) + 1] = float(im / count);
    }
}

}  // namespace

TProbeGridMetric::TProbeGridMetric(long width, long height, double pixelSize, double gammaDegrees)
    : nx(width), ny(height), extentX(double(width) * pixelSize), extentY(double(height) * pixelSize) {
  // At exactly 90 the defaults 0 and 1 stay, since a computed cosine of π/2 is not quite 0 and
  // would mix u into gy.
  if (gammaDegrees != 90.0) {
    const double r = gammaDegrees * std::numbers::pi / 180.0;
    cosGamma = std::cos(r);
    sinGamma = std::sin(r);
  }
}

void TProbeGridMetric::Components(long u, long v, double& gx, double& gy) const {
  // Reciprocal to pixel axes (1, 0) and (cos γ, sin γ): a*' = (1, −cot γ)/L, b*' = (0, 1/sin γ)/L.
  gx = double(u) / extentX;
  // For γ = 120°, L = 1 and u = v = 1 this gives gx = 1 and gy = (1 + 0.5)/0.866 = 1.732, so g² =
  // 4.
  gy = (double(v) / extentY - double(u) / extentX * cosGamma) / sinGamma;
}

double TProbeGridMetric::G2(long u, long v) const {
  double gx, gy;
  Components(u, v, gx, gy);
  return gx * gx + gy * gy;
}

bool ProbeIsNonRound(const TProbeLens& lens) {
  return !lens.aberrations.IsRound() || lens.otherAberration != 0;
}

std::unique_ptr<TArray> CalculateFocussedSTEMProbe(const STEMRecord& record, float cellAngle, bool skewed,
                                                   bool besselVariant) {
  const long n = record.probePixels;
  const double extent = record.probeExtent, lambda = record.microscope.wavelength;
  // The negated comparisons also refuse a NaN extent, wavelength or aperture.
  if (n < 2 || n > 16384 || !(extent > 0) || !(lambda > 0) || !(record.apertureAngle > 0)) {
    PutMessage("The probe needs a size of 2 to 16384 pixels, an extent, a wavelength and an aperture above 0");
    return nullptr;
  }
  const double gamma = ProbeCellAngle(cellAngle, skewed);
  const double kmax = std::tan(record.apertureAngle * 0.001) / lambda;
  const TProbeGridMetric metric(n, n, extent / double(n), gamma);
  auto probe = std::make_unique<TArray>(n, n, kComplexArray);
  float* d = probe->mData;
  const bool nonRound = ProbeIsNonRound(record.microscope);
  const TAberrations& aberrations = record.microscope.aberrations;
  const TAberrationTerms terms = TAberrationTerms::Of(aberrations, record.microscope.wavelength);
  TAberrations roundAberrations = aberrations;
  roundAberrations.a1A = roundAberrations.a2A = roundAberrations.b2A = 0;
  const TAberrationTerms roundTerms = TAberrationTerms::Of(roundAberrations, record.microscope.wavelength);

  if (!besselVariant) {
    // The edge band is ±2/L² in g², so on an orthogonal grid with kmax·L = 5 the frequencies (5,
    // 0) and (5, 1), with squares 25 and 26, get weight 0.5, while (4, 2) gets 1 and (5, 2) is
    // dropped.
    const double edge = 2.0 / (extent * extent), kmax2 = kmax * kmax;
    const double limit = std::pow((double(n / 2) - 1) / extent, 2);
    double sum = 0;
    for (long r = 0; r < n; ++r)
      for (long c = 0; c < n; ++c) {
        double gx, gy;
        metric.Components(TProbeGridMetric::Frequency(c, n), TProbeGridMetric::Frequency(r, n), gx, gy);
        const double g2 = gx * gx + gy * gy;
        double weight;
        if (std::fabs(g2 - kmax2) <= edge)
          weight = 0.5;
        else if (g2 <= kmax2 && g2 <= limit)
          weight = 1.0;
        else
          continue;
        const double chi = AberrationPhase(terms, gx, gy);
        d[2 * (r * n + c)] = float(weight * std::cos(chi));
        d[2 * (r * n + c) + 1] = float(-weight * std::sin(chi));
        sum += weight * weight;
      }
    if (sum > 0) *probe *= float(1.0 / sum);
    probe->mStorageMode = kReciprocalSpaceStorage;
    probe->IFFT(true, false);
    // The inverse transform leaves the probe centred on pixel (0, 0). It has to move to (n/2, n/2)
    // before the symmetrising step, which mirrors about that pixel.
    probe->ShiftOrigin(float(-(n / 2)), float(-(n / 2)));
    probe->mStorageMode = kRealSpaceStorage;
    if (!nonRound) SymmetriseRoundProbe(*probe, gamma == 90.0);
    probe->ResetStatistics();
    return probe;
  }

  // From the radial profile P(ρ) = Σ e^(−iχr(k)) k Δk J0(2πkρ), on the orthogonal grid.
  const double dk = 0.005;
  // The sum ends at the aperture or at the grid's highest frequency n/(2L), whichever is lower.
  // With 23 mrad, λ = 0.019686 Å, n = 256 and L = 25.6 Å these are 233 and 1000 steps, so m = 233.
  const long m = std::min<long>(long(kmax / dk), numeric::near(float((double(n) / (2 * extent)) / dk)));
  const long half = n / 2;
  std::vector<std::complex<double>> profile(std::size_t(half), 0.0);
  for (long j = 0; j < half; ++j) {
    const double rho = double(j) * extent / double(n);
    for (long i = 0; i <= m; ++i) {
      const double k = double(i) * dk;
      const double chi = RoundAberrationPhase(roundTerms, k * k);
      // The factor k is the ring's circumference in the two-dimensional integral. Its 2π is left
      // out because the scaling by the sum below removes any constant.
      profile[std::size_t(j)] += std::polar(k * dk * double(BesselJ0(float(2 * std::numbers::pi * k * rho))), -chi);
    }
  }
  double sum = 0;
  for (long r = 0; r < n; ++r)
    for (long c = 0; c < n; ++c) {
      const double rho = std::hypot(double(c - half), double(r - half));
      const long j = long(rho);
      if (j >= half) continue;
      std::complex<double> v = profile[std::size_t(j)];
      // Blends linearly between neighbouring radii: offset (1, 1) has ρ = 1.414 and takes 0.586 of
      // entry 1 and 0.414 of entry 2. The last entry has no neighbour and is used as it is.
      if (j + 1 < half) v += (profile[std::size_t(j + 1)] - v) * (rho - double(j));
      d[2 * (r * n + c)] = float(v.real());
      d[2 * (r * n + c) + 1] = float(v.imag());
      sum += std::norm(v);
    }
  // Brings Σ|ψ|² to 1, whereas the Fourier path leaves N²/S, so the two variants need normalising
  // before their intensities are compared.
  if (sum > 0) *probe *= float(1.0 / std::sqrt(sum));
  // The profile carries the round phase alone, so the rest, χ minus its round part, is multiplied
  // in here. The probe stays centred, because a factor in Fourier space acts as a convolution and
  // needs no second shift.
  if (nonRound) {
    probe->FFT();
    const TProbeGridMetric square(n, n, extent / double(n), 90.0);
    const double limit = std::min(kmax * kmax, std::pow(double(n) / (2 * extent), 2));
    for (long r = 0; r < n; ++r)
      for (long c = 0; c < n; ++c) {
        double gx, gy;
        square.Components(TProbeGridMetric::Frequency(c, n), TProbeGridMetric::Frequency(r, n), gx, gy);
        if (gx * gx + gy * gy > limit) continue;
        const double round = RoundAberrationPhase(roundTerms, gx * gx + gy * gy);
        const double chi = AberrationPhase(terms, gx, gy) - round;
        const std::complex<double> v(d[2 * (r * n + c)], d[2 * (r * n + c) + 1]);
        const std::complex<double> w = v * std::polar(1.0, -chi);
        d[2 * (r * n + c)] = float(w.real());
        d[2 * (r * n + c) + 1] = float(w.imag());
      }
    probe->mStorageMode = kReciprocalSpaceStorage;
    probe->IFFT(true, true);
    probe->mStorageMode = kRealSpaceStorage;
  }
  probe->ResetStatistics();
  return probe;
}

void FillSTEMProbePropagator(TArray& propagator, double extent, double wavelength, double sliceThickness, double gMax,
                             double gammaDegrees, bool skewed) {
  const long nx = propagator.mWidth, ny = propagator.mHeight;
  if (!propagator.mIsComplex) propagator.MakeComplex();
  // Frequencies outside the limit are skipped below, so a reused array would keep old values there
  // without this clearing.
  propagator = 0.0f;
  const double pixel = extent / double(nx);
  const TProbeGridMetric metric(nx, ny, pixel, skewed ? gammaDegrees : 90.0);
  // The largest circle of sampled frequencies along both axes of the grid.
  double limit2 = std::min(std::pow(double(nx / 2) / metric.extentX, 2), std::pow(double(ny / 2) / metric.extentY, 2));
  if (skewed) limit2 = std::min(limit2 * metric.sinGamma * metric.sinGamma, gMax * gMax);
  // The factor 1/(nx·ny) lets a forward transform, this product and an unscaled inverse transform
  // keep the wave's scale. For λ = 0.019686 Å, Δz = 2 Å and g = 1 1/Å the phase is −0.124 rad.
  const double c = -std::numbers::pi * wavelength * sliceThickness, scale = 1.0 / (double(nx) * double(ny));
  for (long r = 0; r < ny; ++r)
    for (long col = 0; col < nx; ++col) {
      const double g2 = metric.G2(TProbeGridMetric::Frequency(col, nx), TProbeGridMetric::Frequency(r, ny));
      if (!(g2 < limit2)) continue;
      propagator.mData[2 * (r * nx + col)] = float(scale * std::cos(c * g2));
      propagator.mData[2 * (r * nx + col) + 1] = float(scale * std::sin(c * g2));
    }
  propagator.mStorageMode = kReciprocalSpaceStorage;
  propagator.ResetStatistics();
}

// The Bloch-wave convergent-beam pattern: beams chosen once, the structure matrix once, then per
// incident tilt the excitation errors, the Bethe reduction of the weak beams, the eigen-solution
// and the amplitudes at the exit surface.

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <map>
#include <set>
#include <numbers>
#include <stdexcept>
#include <stop_token>
#include <string>

#include "app/UserMessages.h"
#include "crystal/TAtom.h"
#include "crystal/TCrystal.h"
#include "numeric/ElectronConstants.h"
#include "numeric/TCellMetric.h"
#include "numeric/KeptWorkspaces.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/Rounding.h"
#include "numeric/TArray.h"
#include "diffraction/BlochKernels.h"
#include "multislice/CBEDPattern.h"
#include "diffraction/CBEDRecord.h"
#include "multislice/RunInParallel.h"
#include "platform/NumberText.h"

TCBEDPattern::TCBEDPattern() = default;
TCBEDPattern::~TCBEDPattern() = default;
TCBEDPattern::TCBEDPattern(TCBEDPattern&&) noexcept = default;
TCBEDPattern& TCBEDPattern::operator=(TCBEDPattern&&) noexcept = default;

std::vector<std::pair<long, long>> CBEDDiscTilts(long radius) {
  std::vector<std::pair<long, long>> tilts;
  for (long iy = -radius; iy <= radius; ++iy)
    for (long ix = -radius; ix <= radius; ++ix)
      if (ix * ix + iy * iy <= radius * radius) tilts.emplace_back(ix, iy);
  return tilts;
}

bool CBEDPatternSizeFits(const CBEDRecord& record) {
  const double delta = record.discSamples > 0 ? record.discRadius / double(record.discSamples) : 0;
  const double width = delta > 0 ? std::fabs(record.imageCorners[0] - record.imageCorners[2]) / delta : 0;
  const double height = delta > 0 ? std::fabs(record.imageCorners[1] - record.imageCorners[5]) / delta : 0;
  if (record.discSamples > 2048 || record.maxBeams > 8192 || !(width <= 16384) || !(height <= 16384)) {
    char text[200];
    platform::FormatInto(text, sizeof text,
                         "A CBED pattern of %ld samples per disc radius, %ld beams and %.0f x %.0f pixels is too large "
                         "(at most 2048 samples, 8192 beams, 16384 pixels a side)",
                         long(record.discSamples), long(record.maxBeams), width, height);
    PutMessage(text);
    return false;
  }
  return true;
}

namespace {

using BlochComplex = std::complex<double>;

// Beams left out of the beam set are worth a warning when taking more of them changes a disc by
// more than this share of the brightest disc.
constexpr double kDiscChangeWarned = 0.05;

// Per-worker solver storage, sized by the diagonalisation limit. Each worker thread keeps its own
// between patterns: made anew for every pattern, its megabytes would be faulted in page by page
// each time.
struct TBlochWorkspace {
  std::vector<double> mre, mim, wr, wi, zr, zi, fv1, fv2, fv3;
  std::vector<bloch::DCmplx> c, alpha;
  std::vector<long> list;
  std::vector<float> s;
  std::vector<double> norm;
  std::vector<BlochComplex> weakColumns, weakRows;  // of one tilt's Bethe sums
  std::vector<double> weakS;
  TBlochWorkspace() = default;
  TBlochWorkspace(long ld, long n)
      : mre(std::size_t(ld * ld)), mim(std::size_t(ld * ld)), wr(std::size_t(ld)), wi(std::size_t(ld)),
        zr(std::size_t(ld * ld)), zi(std::size_t(ld * ld)), fv1(std::size_t(ld)), fv2(std::size_t(ld)),
        fv3(std::size_t(ld)), c(std::size_t(ld * ld)), alpha(std::size_t(ld)), list(std::size_t(n)),
        s(std::size_t(n)), norm(std::size_t(n)) {}
  // Sized for a limit of ld beams out of n; what it held before is left as it was.
  void Fit(long ld, long n) {
    if (wr.size() == std::size_t(ld) && list.size() == std::size_t(n)) return;
    *this = TBlochWorkspace();  // the old storage goes before the new is made
    *this = TBlochWorkspace(ld, n);
  }
  long KeptBytes() const {
    const auto bytes = [](const auto&... v) { return ((v.capacity() * sizeof(v[0])) + ...); };
    return long(bytes(mre, mim, wr, wi, zr, zi, fv1, fv2, fv3, c, alpha, list, s, norm, weakColumns, weakRows, weakS));
  }
};

// The pattern's geometry: the beam selection's input (the cell's metric, generators, tilt corners
// and constants), the foil normal, and the tilt steps along the pattern's axes from the disc
// centre k0.
struct TBlochGeometry {
  TBeamSelectionInput in;
  float nHat[3] = {};
  float k0[3] = {}, dx[3] = {}, dy[3] = {};
  double lambda = 0, sigma = 0;
};

// The structure matrix of the kept beams, element (p, q) at p·nb + q (the diagonal is set per
// tilt), and the beams drawn: the transmitted one (it carries the HOLZ deficit lines) and every
// one inside the image.
struct TBlochMatrix {
  std::vector<TBeamIndices> beams;
  std::vector<float> are, aim;
  std::vector<long> outputs;
  double kPrime = 0, a0 = 0;  // K' = √(1/λ² + U0) [1/Å], the mean absorptive potential U′0 [1/Å²]
};

// False (said) when the cell, zone, foil normal, in-zone reflections or reference reflection
// cannot be used.
bool CBEDGeometry(const TBlochCBEDCrystal& crystal, const CBEDRecord& record, TBlochGeometry& out) {
  const double pi = std::numbers::pi;
  const long n = record.discSamples;
  TMatrix gStar;
  if (!crystal.cell.HasVolume() || !crystal.cell.ReciprocalMetric(gStar)) {
    PutMessage("The crystal's cell cannot be used for a CBED pattern");
    return false;
  }
  const numeric::TCellMetric metric(crystal.cell.Metric(), gStar);
  const double volume = crystal.cell.Volume();

  // Generators, beam direction and foil normal, pattern axes, tilt steps.
  const float zone[3] = {float(long(record.zoneAxis.x)), float(long(record.zoneAxis.y)), float(long(record.zoneAxis.z))};
  const float normal[3] = {float(long(record.foilNormal.x)), float(long(record.foilNormal.y)), float(long(record.foilNormal.z))};
  const float g1[3] = {crystal.g1.x, crystal.g1.y, crystal.g1.z}, g2[3] = {crystal.g2.x, crystal.g2.y, crystal.g2.z};
  const float g2xz[3] = {g2[1] * zone[2] - g2[2] * zone[1], g2[2] * zone[0] - g2[0] * zone[2], g2[0] * zone[1] - g2[1] * zone[0]};
  const float det = g1[0] * g2xz[0] + g1[1] * g2xz[1] + g1[2] * g2xz[2];
  const double zoneLength = metric.Length(numeric::LatticeSpace::kDirect, zone);
  const double normalLength = metric.Length(numeric::LatticeSpace::kDirect, normal);
  if (det == 0 || zoneLength == 0 || normalLength == 0) {
    PutMessage("The zone axis, foil normal or in-zone reflections of the CBED pattern are zero");
    return false;
  }
  TBeamSelectionInput& in = out.in;
  in.metric = metric;
  for (int c = 0; c < 3; ++c) {
    in.a1[c] = g1[c] / det, in.a2[c] = g2[c] / det, in.a3[c] = zone[c] / det;
    in.zoneUnit[c] = float(zone[c] / zoneLength);
  }
  for (int c = 0; c < 3; ++c) out.nHat[c] = float(normal[c] / normalLength);
  const double lambda = ElectronWavelength(record.voltage);
  const float xHat[3] = {record.referenceG.x, record.referenceG.y, record.referenceG.z};
  const double refLength = metric.Length(numeric::LatticeSpace::kReciprocal, xHat);
  if (!(refLength > 0)) {
    PutMessage("The reference reflection of the CBED pattern is zero");
    return false;
  }
  float zStar[3], yDirect[3], yHat[3];
  metric.Lower(in.zoneUnit, zStar);
  const double zStarLength = metric.Length(numeric::LatticeSpace::kReciprocal, zStar);
  for (float& v : zStar) v = float(v * refLength / zStarLength);
  yDirect[0] = zStar[1] * xHat[2] - zStar[2] * xHat[1];
  yDirect[1] = zStar[2] * xHat[0] - zStar[0] * xHat[2];
  yDirect[2] = zStar[0] * xHat[1] - zStar[1] * xHat[0];
  metric.Lower(yDirect, yHat);
  const double yLength = metric.Length(numeric::LatticeSpace::kReciprocal, yHat);
  for (float& v : yHat) v = float(v * refLength / yLength);
  const double rho = record.discRadius / refLength;
  out.k0[0] = -record.laueCentre.x, out.k0[1] = -record.laueCentre.y, out.k0[2] = -record.laueCentre.z;
  for (int c = 0; c < 3; ++c) {
    out.dx[c] = float(rho * xHat[c] / double(n));
    out.dy[c] = float(rho * yHat[c] / double(n));
    in.tilts[3 * c] = out.k0[c];
    in.tilts[3 * c + 1] = float(out.k0[c] + rho * xHat[c]);
    in.tilts[3 * c + 2] = float(out.k0[c] + rho * yHat[c]);
  }
  in.wavelength = float(lambda);
  in.gMax = record.gMax, in.minStrength = record.minStrength, in.maxExcitation = record.maxExcitation;
  in.typeZ = crystal.typeZ;
  in.sigma = float(RelativisticGamma(record.voltage) / (pi * volume));
  in.centred = true;
  out.lambda = lambda;
  out.sigma = in.sigma;
  return true;
}

// The beam search walks every reflection of the crystal within g-max, about 4π/3 g-max³ V of them
// for a cell of volume V, and sifts at most this many for each beam of the largest number.
constexpr double kSiftedPerBeam = 100;

// Whether the search for the record's beams can be made: refused at once (said, with the figure)
// when g-max holds more reflections than the largest number of beams can take.
bool BeamSearchFits(const TBlochCBEDCrystal& crystal, double g, long maxBeams, bool tell = true) {
  const double reflections = 4 * std::numbers::pi / 3 * g * g * g * crystal.cell.Volume();
  const double most = kSiftedPerBeam * double(maxBeams);
  if (reflections <= most && reflections < 1e8) return true;
  if (!tell) return false;
  char text[300];
  platform::FormatInto(text, sizeof text,
                       "A largest g of %.4g 1/Å holds about %.3g reflections of this crystal (4π/3 g³ V), more than "
                       "the %ld beams can be chosen from (at most %.3g): lower the largest g",
                       g, reflections, maxBeams, std::min(most, 1e8));
  PutMessage(text);
  return false;
}

// The search keeps up to this many reflections per beam of the limit: the absences of a centred
// lattice, dropped after it, are most of the lattice points it walks.
constexpr long kSearchedPerBeam = 8;

struct TSelectedBeams {
  std::vector<TBeamIndices> beams;
  long dropped = 0;  // reflections the selection took that the largest number of beams left out
  bool stopped = false;
};

// The beams the selection accepts, each once, less those that can never be excited. A reflection
// of vanishing structure factor still takes intensity by double diffraction when a chain of
// non-vanishing couplings U(g − h) joins it to the incident beam (the kinematically forbidden
// reflections of glides, screws and special positions). Only the reflections that no such chain
// reaches (the absences of a centred lattice) can never be excited and are dropped.
// Beyond maxBeams the beams most strongly coupled to the incident beam are kept. The search polls
// the stop key.
TSelectedBeams SelectBeams(const TBlochCBEDCrystal& crystal, TBeamSelectionInput in, long maxBeams) {
  const double pi = std::numbers::pi;
  TSelectedBeams selected;
  WriteStatus("Calculating initial # beams...");
  std::vector<TBeamIndices> beams;
  long count = 0;
  in.keepAtMost = kSearchedPerBeam * maxBeams;
  const TBeamSearch search = gselct(count, beams, in);
  if (search.stopped) {
    selected.stopped = true;
    return selected;
  }
  WriteStatus("Eliminating forbidden reflections...");
  std::vector<TBeamIndices> distinct;
  std::set<TBeamIndices> seen;
  for (const TBeamIndices& b : beams)
    if (seen.insert(b).second) distinct.push_back(b);
  TBeamIndices reach{0, 0, 0};
  for (const TBeamIndices& b : distinct)
    for (int c = 0; c < 3; ++c) reach[std::size_t(c)] = std::max(reach[std::size_t(c)], std::labs(b[std::size_t(c)]));
  // Whether U(h) of a difference h vanishes, each difference worked out once: −1 not yet known.
  const long spanH = 4 * reach[0] + 1, spanK = 4 * reach[1] + 1, spanL = 4 * reach[2] + 1;
  std::vector<signed char> couples(std::size_t(spanH * spanK * spanL), -1);
  auto coupling = [&](const TBeamIndices& p, const TBeamIndices& q) -> bool {
    const long h = p[0] - q[0], k = p[1] - q[1], l = p[2] - q[2];
    signed char& known = couples[std::size_t(((h + 2 * reach[0]) * spanK + (k + 2 * reach[1])) * spanL + (l + 2 * reach[2]))];
    if (known < 0) {
      const float g[3] = {float(h), float(k), float(l)};
      const float g2len = float(std::pow(in.metric.Length(numeric::LatticeSpace::kReciprocal, g), 2));
      BlochComplex f = 0;
      for (const TBlochAtom& atom : crystal.atoms) {
        const double phase = 2 * pi * (double(h) * atom.x + double(k) * atom.y + double(l) * atom.zf);
        f += double(atom.occupancy) * double(crystal.factors.ScatteringFactor(g2len, atom.type, atom.z, atom.thermal)) *
             std::polar(1.0, phase);
      }
      known = std::norm(f) < 1e-5 ? 0 : 1;
    }
    return known == 1;
  };
  std::vector<char> reached(distinct.size(), 0);
  std::vector<std::size_t> front{0};
  reached[0] = 1;
  while (!front.empty()) {
    const std::size_t p = front.back();
    front.pop_back();
    for (std::size_t q = 1; q < distinct.size(); ++q)
      if (!reached[q] && coupling(distinct[q], distinct[p])) reached[q] = 1, front.push_back(q);
  }
  std::vector<TBeamIndices>& kept = selected.beams;
  for (std::size_t b = 0; b < distinct.size(); ++b)
    if (reached[b]) kept.push_back(distinct[b]);
  selected.dropped = search.dropped;
  if (long(kept.size()) > maxBeams) {
    // The most strongly coupled beams, (0, 0, 0) first, in the order the selection gave them.
    std::vector<std::pair<double, std::size_t>> ranked;
    for (std::size_t b = 1; b < kept.size(); ++b) ranked.emplace_back(-BeamCouplingRank(in, kept[b]), b);
    std::stable_sort(ranked.begin(), ranked.end());
    std::vector<char> keep(kept.size(), 0);
    keep[0] = 1;
    for (std::size_t r = 0; r + 1 < std::size_t(maxBeams) && r < ranked.size(); ++r) keep[ranked[r].second] = 1;
    std::vector<TBeamIndices> strongest;
    for (std::size_t b = 0; b < kept.size(); ++b)
      if (keep[b]) strongest.push_back(kept[b]);
    selected.dropped += long(kept.size() - strongest.size());
    kept = std::move(strongest);
  }
  return selected;
}

// The reflection left out of the beam set that would take most of the incident beam: among the
// reflections of the lattice within 1.25 g-max that the selection did not keep, the largest
// intensity the incident beam scatters into it once over the thickness t, the kinematical
// |ψ_g|² ≤ (2|U_g| / max(|2K s_g|, 2K/(πt)))² (U_g = σ|F(g)|, |2K s_g| its least over the disc),
// and whether g-max or the excitation and strength limits left it out.
struct TLeftOutBeam {
  TBeamIndices hkl{0, 0, 0};
  double intensity = 0;
  bool beyondGMax = false;
};

TLeftOutBeam StrongestLeftOutBeam(const TBlochCBEDCrystal& crystal, const TBeamSelectionInput& in, double thickness,
                                  const std::vector<TBeamIndices>& kept) {
  const double pi = std::numbers::pi;
  const numeric::TCellMetric& metric = in.metric;
  const double* g = metric.Tensor(numeric::LatticeSpace::kDirect);
  const double reach = 1.25 * in.gMax;
  // |h| = |g·a| ≤ |g| |a|.
  const long nh = long(reach * std::sqrt(g[0])), nk = long(reach * std::sqrt(g[4])), nl = long(reach * std::sqrt(g[8]));
  std::vector<TBeamIndices> sorted = kept;
  std::sort(sorted.begin(), sorted.end());
  float corners[5][3];
  for (int c = 0; c < 3; ++c) {
    const float k1 = in.tilts[3 * c], k2 = in.tilts[3 * c + 1], k3 = in.tilts[3 * c + 2];
    corners[0][c] = k1, corners[1][c] = k2, corners[2][c] = k3, corners[3][c] = 2 * k1 - k2,
    corners[4][c] = 2 * k1 - k3;
  }
  const double kz = std::sqrt(1 / (double(in.wavelength) * in.wavelength) -
                              metric.Product(numeric::LatticeSpace::kReciprocal, corners[0], corners[0]));
  const double kinematical = 2 / (pi * double(in.wavelength) * thickness);  // 2K/(πt)
  TLeftOutBeam strongest;
  for (long h = -nh; h <= nh; ++h)
    for (long k = -nk; k <= nk; ++k)
      for (long l = -nl; l <= nl; ++l) {
        const TBeamIndices b{h, k, l};
        const float gv[3] = {float(h), float(k), float(l)};
        const double length = metric.Length(numeric::LatticeSpace::kReciprocal, gv);
        if (length == 0 || length > reach || std::binary_search(sorted.begin(), sorted.end(), b)) continue;
        double lo = 1e30, hi = -1e30;
        for (const float* corner : corners) {
          const double s = excit(metric, gv, corner, in.zoneUnit, float(kz));
          lo = std::min(lo, s), hi = std::max(hi, s);
        }
        const double least = lo * hi <= 0 ? 0 : std::min(std::fabs(lo), std::fabs(hi));
        if (least > 100) continue;  // far beyond any coupling of a crystal's potential
        std::complex<double> f = 0;
        short type = -1;
        float thermal = 0;
        double factor = 0;
        for (const TBlochAtom& atom : crystal.atoms) {
          if (atom.type != type || atom.thermal != thermal) {
            type = atom.type, thermal = atom.thermal;
            factor = crystal.factors.ScatteringFactor(float(length * length), atom.type, atom.z, atom.thermal);
          }
          f += double(atom.occupancy) * factor *
               std::polar(1.0, 2 * pi * (double(h) * atom.x + double(k) * atom.y + double(l) * atom.zf));
        }
        const double u = in.sigma * std::abs(f);
        if (!(u > 0)) continue;
        const double intensity = std::pow(2 * u / std::max(least, kinematical), 2);
        if (intensity > strongest.intensity) strongest = {b, intensity, length > in.gMax};
      }
  return strongest;
}

// Tells the Log, opened for it, how many beams the run takes, which limit bound them, and how many
// beams the largest number left out.
void ReportBeamSet(const TBlochCBEDCrystal& crystal, const CBEDRecord& record, const TBeamSelectionInput& in,
                   const std::vector<TBeamIndices>& beams, long dropped) {
  const TLeftOutBeam left = StrongestLeftOutBeam(crystal, in, record.thickness, beams);
  double longest = 0;
  for (const TBeamIndices& b : beams) {
    const float gv[3] = {float(b[0]), float(b[1]), float(b[2])};
    longest = std::max(longest, in.metric.Length(numeric::LatticeSpace::kReciprocal, gv));
  }
  char text[400];
  const char* bound = left.beyondGMax ? "the largest g" : "the excitation and strength limits";
  if (dropped > 0) bound = "the largest number of beams";
  OpenLogWindow();
  platform::FormatInto(
      text, sizeof text,
      "Bloch-wave CBED: %ld beams, g up to %.2f 1/Å, bound by %s (largest g %.2f 1/Å, excitation %.2f 1/Å², "
      "strength %.3g)\n",
      long(beams.size()), longest, left.intensity > 0 || dropped > 0 ? bound : "the lattice", double(record.gMax),
      double(record.maxExcitation), double(record.minStrength));
  Report(text);
  if (dropped > 0) {
    std::snprintf(text, sizeof text,
                  "The limits took %ld beams more than the largest number of beams, %ld: the %ld most strongly "
                  "coupled to the incident beam are kept\n",
                  dropped, long(record.maxBeams), long(beams.size()));
    Report(text);
  }
}

// The structure matrix of m.beams: σ (F(h) − i F′(h)) above the diagonal and σ (F(h)* − i F′(h)*)
// below it, h = g_i − g_j, F(h) = Σ occ f e^{2πi h·r} and F′ the same sum of the absorptive form
// factors f′ (the elastic part Hermitian, the absorptive part −i times a Hermitian matrix); U0,
// K' and the mean absorption.
void StructureMatrix(const TBlochCBEDCrystal& crystal, const CBEDRecord& record, const TBlochGeometry& geometry,
                     TBlochMatrix& m) {
  const double pi = std::numbers::pi;
  const double sigma = geometry.sigma, lambda = geometry.lambda;
  const long nb = long(m.beams.size());
  const std::vector<TBeamIndices>& beams = m.beams;
  // U0 = σ Σ f(0), and the mean absorptive potential U′0 = σ Σ occ f′(0): the thermal diffuse
  // scattering out of the elastic wave at g = 0, the same optical-theorem integral that gives
  // every other U′(h). Without it the absorptive potential would average to zero over the cell
  // and grow the Bloch waves that run between the atoms. The record's mean absorption adds a
  // share of U0 on top (the inelastic scattering that the thermal factors leave out).
  double u0 = 0, u0Absorptive = 0;
  for (const TBlochAtom& atom : crystal.atoms) {
    u0 += crystal.factors.ScatteringFactor(0, atom.type, atom.z, atom.thermal);
    double fr = 0, fi = 0;
    if (bloch::atom(atom.symbol.c_str(), atom.thermal, 0, record.voltage, fr, fi) == 0)
      u0Absorptive += atom.occupancy * fi;
  }
  u0 *= sigma;
  m.kPrime = std::sqrt(1 / (lambda * lambda) + u0);
  m.a0 = sigma * u0Absorptive + record.meanAbsorption * u0;

  WriteStatus("Calculating Matrix...");
  m.are.assign(std::size_t(nb * nb), 0.0f);
  m.aim.assign(std::size_t(nb * nb), 0.0f);
  if (IsWithinImage(record, TVector(0, 0, 0, 0))) m.outputs.push_back(0);
  // The sums depend on the difference of the two beams alone: each is formed once.
  std::map<TBeamIndices, std::array<double, 4>> sums;
  auto sumsOf = [&](const TBeamIndices& d) -> const std::array<double, 4>& {
    auto [at, fresh] = sums.try_emplace(d);
    if (!fresh) return at->second;
    const float h[3] = {float(d[0]), float(d[1]), float(d[2])};
    const double h2 = geometry.in.metric.Product(numeric::LatticeSpace::kReciprocal, h, h);
    double sc = 0, ss = 0, tc = 0, ts = 0;
    for (const TBlochAtom& atom : crystal.atoms) {
      const double phi = 2 * pi * (h[0] * atom.x + h[1] * atom.y + h[2] * atom.zf);
      const double f = crystal.factors.ScatteringFactor(float(h2), atom.type, atom.z, atom.thermal);
      double fr = 0, fi = 0;
      if (bloch::atom(atom.symbol.c_str(), atom.thermal, std::sqrt(h2) / 2, record.voltage, fr, fi) != 0) fi = 0;
      sc += atom.occupancy * f * std::cos(phi), ss += atom.occupancy * f * std::sin(phi);
      tc += atom.occupancy * fi * std::cos(phi), ts += atom.occupancy * fi * std::sin(phi);
    }
    at->second = {sc, ss, tc, ts};
    return at->second;
  };
  for (long i = 1; i < nb; ++i)
    for (long j = 0; j < i; ++j) {
      const TBeamIndices& gi = beams[std::size_t(i)];
      const TBeamIndices& gj = beams[std::size_t(j)];
      const auto [sc, ss, tc, ts] = sumsOf({gi[0] - gj[0], gi[1] - gj[1], gi[2] - gj[2]});
      m.are[std::size_t(j * nb + i)] = float(sigma * (sc + ts));
      m.aim[std::size_t(j * nb + i)] = float(sigma * (ss - tc));
      m.are[std::size_t(i * nb + j)] = float(sigma * (sc - ts));
      m.aim[std::size_t(i * nb + j)] = float(-sigma * (ss + tc));
      if (j == 0) {
        const TVector g(float(beams[std::size_t(i)][0]), float(beams[std::size_t(i)][1]), float(beams[std::size_t(i)][2]), 0);
        if (IsWithinImage(record, g)) m.outputs.push_back(i);
      }
    }
}

// What the tilts share: the disc's samples n and side 2n + 1, the thickness, the cosine between
// zone and foil normal, and the discs of the drawn beams (tilt (ix, iy) at (n − iy, n − ix)).
struct TBlochTilts {
  const TBlochGeometry& geometry;
  const TBlochMatrix& matrix;
  const CBEDRecord& record;
  long n = 0, side = 0, ld = 0;
  double thickness = 0, cosZn = 0;
  std::vector<std::vector<float>> discs;
};

// The excitation errors 2K s_g and the flux normalisation √(kn/(K + g)·n_in) of every beam at
// tilt k, n_in = −n the inward normal (K runs against the zone axis and the foil normal, so
// (K + g)·n_in = kn − g·n); returns kz and kn = K·n_in = kz cos(z, n) − k·n.
std::pair<double, double> ExcitationErrors(const TBlochTilts& t, const double k[3], TBlochWorkspace& ws) {
  const TBlochGeometry& geo = t.geometry;
  const double* gStar = geo.in.metric.Tensor(numeric::LatticeSpace::kReciprocal);
  auto dotStar = [&](const double* u, const double* v) {
    double s = 0;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) s += u[r] * gStar[3 * r + c] * v[c];
    return s;
  };
  const double kz = std::sqrt(t.matrix.kPrime * t.matrix.kPrime - dotStar(k, k));
  const double kn = kz * t.cosZn - (k[0] * geo.nHat[0] + k[1] * geo.nHat[1] + k[2] * geo.nHat[2]);
  ws.norm[0] = 1;
  ws.s[0] = 0;
  const float* z = geo.in.zoneUnit;
  for (long b = 1; b < long(t.matrix.beams.size()); ++b) {
    const TBeamIndices& beam = t.matrix.beams[std::size_t(b)];
    const double g[3] = {double(beam[0]), double(beam[1]), double(beam[2])};
    ws.norm[std::size_t(b)] = 1 / std::sqrt(1 - (g[0] * geo.nHat[0] + g[1] * geo.nHat[1] + g[2] * geo.nHat[2]) / kn);
    const double twoKPlusG[3] = {2 * k[0] + g[0], 2 * k[1] + g[1], 2 * k[2] + g[2]};
    ws.s[std::size_t(b)] = float(2 * kz * (z[0] * g[0] + z[1] * g[1] + z[2] * g[2]) - dotStar(twoKPlusG, g));
  }
  return {kz, kn};
}

// The strong beams' matrix with the weak beams folded in by Bethe's perturbation, scaled by the
// flux normalisation, into ws.mre/mim (column-major, leading dimension ld); returns the count of
// strong beams (the beam set holds at most ld), or 0 when the run was stopped.
long ReducedMatrix(const TBlochTilts& t, TBlochWorkspace& ws, const std::stop_token& stop) {
  const TBlochMatrix& m = t.matrix;
  const long nb = long(m.beams.size()), ld = t.ld;
  long strong = 0, weak = 0;
  bloch::bmchk(ws.list.data(), strong, weak, ws.s.data(), m.outputs.data(), long(m.outputs.size()),
               t.record.perturbationLimit, t.record.maxExcitation, t.record.perturbationStrength, m.are.data(),
               m.aim.data(), nb, nb);
  auto element = [&](long p, long q) -> BlochComplex {
    // The absorptive potential enters as −i U′ (see StructureMatrix), its mean on the diagonal
    // too: every Bloch wave then decays by e^{−π A0 t/kn}.
    if (p == q) return {p == 0 ? 0.0 : double(ws.s[std::size_t(p)]), -m.a0};
    return {m.are[std::size_t(p * nb + q)], m.aim[std::size_t(p * nb + q)]};
  };
  // The couplings of every strong beam to the weak ones, gathered once: A(w, p) by columns and
  // A(p, w) by rows, with the weak beams' excitation errors.
  const long* weakBeams = ws.list.data() + strong;
  ws.weakColumns.resize(std::size_t(strong * weak));
  ws.weakRows.resize(std::size_t(strong * weak));
  ws.weakS.resize(std::size_t(weak));
  for (long w = 0; w < weak; ++w) ws.weakS[std::size_t(w)] = double(ws.s[std::size_t(weakBeams[w])]);
  for (long i = 0; i < strong; ++i) {
    const long p = ws.list[std::size_t(i)];
    BlochComplex* column = ws.weakColumns.data() + i * weak;
    BlochComplex* row = ws.weakRows.data() + i * weak;
    for (long w = 0; w < weak; ++w) column[w] = element(weakBeams[w], p), row[w] = element(p, weakBeams[w]);
  }
  for (long i = 0; i < strong; ++i) {
    if (stop.stop_requested()) return 0;
    const long p = ws.list[std::size_t(i)];
    const BlochComplex* column = ws.weakColumns.data() + i * weak;
    for (long j = 0; j <= i; ++j) {
      const long q = ws.list[std::size_t(j)];
      const BlochComplex* row = ws.weakRows.data() + j * weak;
      BlochComplex sum = 0;
      for (long w = 0; w < weak; ++w) sum += column[w] * row[w] / ws.weakS[std::size_t(w)];
      const double scale = ws.norm[std::size_t(p)] * ws.norm[std::size_t(q)];
      if (i == j) {
        const BlochComplex v = (element(p, p) - sum) * scale;
        ws.mre[std::size_t(i + i * ld)] = v.real(), ws.mim[std::size_t(i + i * ld)] = v.imag();
        continue;
      }
      const BlochComplex lower = (element(q, p) - sum) * scale, upper = (element(p, q) - std::conj(sum)) * scale;
      ws.mre[std::size_t(i + j * ld)] = lower.real(), ws.mim[std::size_t(i + j * ld)] = lower.imag();
      ws.mre[std::size_t(j + i * ld)] = upper.real(), ws.mim[std::size_t(j + i * ld)] = upper.imag();
    }
  }
  return strong;
}

// The Bloch waves of the strong beams (eigenvalues γ_j, eigenvectors C), the excitations α
// (first column of C⁻¹) and, for every drawn beam among them, the exit intensity
// |Σ_j C_gj e^{−πi γ_j t/kn} α_j|² added to its disc at tilt (ix, iy). Throws when the
// diagonalisation or the inversion fails.
void ExitIntensities(TBlochTilts& t, TBlochWorkspace& ws, long strong, double kn, long ix, long iy) {
  const double pi = std::numbers::pi;
  const long ld = t.ld;
  long ierr = 0;
  bloch::cg(ld, strong, ws.mre.data(), ws.mim.data(), ws.wr.data(), ws.wi.data(), 1, ws.zr.data(), ws.zi.data(),
            ws.fv1.data(), ws.fv2.data(), ws.fv3.data(), &ierr);
  if (ierr != 0) throw std::runtime_error("Matrix Diagonalization Failed");
  for (long j = 0; j < strong; ++j)
    for (long i = 0; i < strong; ++i) {
      const double c = ws.norm[std::size_t(ws.list[std::size_t(i)])];
      ws.c[std::size_t(i + j * ld)] = {c * ws.zr[std::size_t(i + j * ld)], c * ws.zi[std::size_t(i + j * ld)]};
    }
  if (bloch::inv2(ld, strong, ws.c.data(), ws.alpha.data()) == 0) throw std::runtime_error("Matrix Inversion Failed");
  const std::vector<long>& outputs = t.matrix.outputs;
  for (std::size_t o = 0; o < outputs.size(); ++o) {
    long r = -1;
    for (long i = 0; i < strong; ++i)
      if (ws.list[std::size_t(i)] == outputs[o]) r = i;
    if (r < 0) continue;
    const double c = ws.norm[std::size_t(outputs[o])];
    BlochComplex psi = 0;
    for (long j = 0; j < strong; ++j) {
      const BlochComplex cij(c * ws.zr[std::size_t(r + j * ld)], c * ws.zi[std::size_t(r + j * ld)]);
      const BlochComplex a(ws.alpha[std::size_t(j)].re, ws.alpha[std::size_t(j)].im);
      const double theta = -pi * ws.wr[std::size_t(j)] * t.thickness / kn;
      psi += cij * std::polar(1.0, theta) * a * std::exp(pi * ws.wi[std::size_t(j)] * t.thickness / kn);
    }
    t.discs[o][std::size_t((t.n - iy) * t.side + (t.n - ix))] += float(std::norm(psi));
  }
}

// Every tilt of the disc on worker threads, each with its own workspace. A tilt that cannot be
// solved throws: the run tells its text once, with the tilt.
bool SolveTilts(TBlochTilts& t, const std::vector<std::pair<long, long>>& tilts, int maxThreads,
                const std::string& progressText = "Calculating Pattern: tilt") {
  const long nb = long(t.matrix.beams.size());
  TParallelRun run;
  run.items = long(tilts.size());
  run.maxWorkers = maxThreads;
  run.bytesPerWorker = std::uint64_t(t.ld) * std::uint64_t(t.ld) * 8 * 8;
  run.progressText = progressText;
  run.itemName = "tilt";
  run.showTimeLeft = true;
  const TBlochGeometry& geo = t.geometry;
  auto work = [&](long item, int, const std::stop_token& stop) {
    const numeric::TKeptLease<TBlochWorkspace> kept = numeric::KeptPerThread<TBlochWorkspace>();
    TBlochWorkspace& ws = *kept;
    ws.Fit(t.ld, nb);
    const auto [ix, iy] = tilts[std::size_t(item)];
    double k[3];
    for (int c = 0; c < 3; ++c) k[c] = float(geo.k0[c] + float(ix) * geo.dx[c] + float(iy) * geo.dy[c]);
    const double kn = ExcitationErrors(t, k, ws).second;
    const long strong = ReducedMatrix(t, ws, stop);
    if (strong == 0 || stop.stop_requested()) return false;
    ExitIntensities(t, ws, strong, kn, ix, iy);
    return true;
  };
  return RunInParallel(run, work, [](long) { return true; }).Done();
}

// The discs placed on the pattern, Δ = disc radius / samples per pixel, each at its reflection's
// place in the image area.
void PlaceDiscs(const CBEDRecord& record, const TBlochTilts& t, TCBEDPattern& out) {
  const long n = t.n, side = t.side;
  const double delta = record.discRadius / double(n);
  const float* corner = record.imageCorners;
  const long width = std::max<long>(1, numeric::near(float(std::fabs(corner[0] - corner[2]) / delta)));
  const long height = std::max<long>(1, numeric::near(float(std::fabs(corner[1] - corner[5]) / delta)));
  out.pattern = std::make_unique<TArray>(width, height, kRealArray);
  const std::vector<long>& outputs = t.matrix.outputs;
  for (std::size_t o = 0; o < outputs.size(); ++o) {
    const TBeamIndices& b = t.matrix.beams[std::size_t(outputs[o])];
    const TVector p = record.crystalToPattern * TVector(float(b[0]), float(b[1]), float(b[2]), 0);
    const long c0 = numeric::near(float((p.x - corner[0]) / delta)), r0 = numeric::near(float((corner[1] - p.y) / delta));
    for (long a = 0; a < side; ++a)
      for (long bb = 0; bb < side; ++bb) {
        if ((bb - n) * (bb - n) + (a - n) * (a - n) >= n * n) continue;
        const long col = c0 + n - bb, row = r0 - n + a;
        if (col < 0 || col >= width || row < 0 || row >= height) continue;
        out.pattern->mData[row * width + col] += t.discs[o][std::size_t(a * side + bb)];
      }
    out.discs.push_back(b);
  }
  out.pattern->ResetStatistics();
}

// How far the pattern is from converged in its beams, found at a few tilts (the disc's centre and
// four half way to its rim): the largest change of a disc's centre or of its mean over those tilts
// when the beam set is raised to 1.5 times g-max (at most 1 1/Å more, 3 1/Å at least), an
// excitation limit of at least 25 1/Å² and a strong-beam limit of at least 6 1/Å² (on silicon
// within 0.6 % of the brightest disc of the converged pattern; the changes it finds for the old
// defaults of 69 beams, 21, 4 and 10 % along [110], [111] and [001], are what those miss by, 16, 6
// and 11 %); and how long one round of those tilts took the run's own beams.
struct TConvergenceProbe {
  double change = 0;   // in units of the incident intensity
  double seconds = 0;  // of the run's beam set at the probe tilts, on as many workers
  long probeTilts = 0;
  float raisedGMax = 0, raisedExcitation = 0;
  bool stopped = false;
};

// Runs of fewer tilts than this are not checked.
constexpr long kCheckedTilts = 100;

TConvergenceProbe ProbeConvergence(const TBlochCBEDCrystal& crystal, const CBEDRecord& record,
                                   const TBlochGeometry& geometry, const TBlochTilts& run, int maxThreads) {
  TConvergenceProbe probe;
  // A run of a few tilts is as quick as the check: it is not checked.
  if (long(CBEDDiscTilts(run.n).size()) < kCheckedTilts) return probe;
  const long n = run.n, half = std::max<long>(1, n / 2);
  std::vector<std::pair<long, long>> at{{0, 0}};
  if (n >= 2) at.insert(at.end(), {{half, 0}, {-half, 0}, {0, half}, {0, -half}});
  probe.probeTilts = long(at.size());
  auto discsAt = [&](const TBlochMatrix& matrix, const CBEDRecord& limits, std::vector<std::vector<float>>& discs) {
    TBlochTilts t{run.geometry,
                  matrix,
                  limits,
                  run.n,
                  run.side,
                  long(matrix.beams.size()),
                  run.thickness,
                  run.cosZn,
                  std::vector<std::vector<float>>(matrix.outputs.size(),
                                                  std::vector<float>(std::size_t(run.side * run.side), 0.0f))};
    if (!SolveTilts(t, at, maxThreads, "Checking the beams: tilt")) return false;
    discs = std::move(t.discs);
    return true;
  };
  const auto started = std::chrono::steady_clock::now();
  std::vector<std::vector<float>> discs, raisedDiscs;
  if (!discsAt(run.matrix, record, discs)) {
    probe.stopped = true;
    return probe;
  }
  probe.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  TBeamSelectionInput raised = geometry.in;
  raised.gMax = probe.raisedGMax = std::max(3.0f, std::min(1.5f * record.gMax, record.gMax + 1));
  raised.maxExcitation = probe.raisedExcitation = std::max(25.0f, 4 * record.maxExcitation);
  // At most twice the run's beams (800 at least), so that the check costs a few tilts of the run.
  const long most = std::max<long>(800, 2 * long(run.matrix.beams.size()));
  if (!BeamSearchFits(crystal, raised.gMax, most, false)) return probe;
  TSelectedBeams more = SelectBeams(crystal, raised, most);
  if (more.stopped) {
    probe.stopped = true;
    return probe;
  }
  TBlochMatrix raisedMatrix;
  raisedMatrix.beams = std::move(more.beams);
  StructureMatrix(crystal, record, geometry, raisedMatrix);
  // The raised beams between the limits are promoted by their coupling as the run's would be.
  CBEDRecord raisedLimits = record;
  raisedLimits.maxExcitation = raised.maxExcitation;
  if (record.perturbationLimit < 6) raisedLimits.perturbationLimit = 6;
  if (!discsAt(raisedMatrix, raisedLimits, raisedDiscs)) {
    probe.stopped = true;
    return probe;
  }
  std::map<TBeamIndices, std::size_t> raisedOutput;
  for (std::size_t o = 0; o < raisedMatrix.outputs.size(); ++o)
    raisedOutput[raisedMatrix.beams[std::size_t(raisedMatrix.outputs[o])]] = o;
  // Each disc's centre and its mean over the probe's tilts.
  double change = 0;
  for (std::size_t o = 0; o < run.matrix.outputs.size(); ++o) {
    const auto found = raisedOutput.find(run.matrix.beams[std::size_t(run.matrix.outputs[o])]);
    double mean = 0, raisedMean = 0;
    for (const auto& [ix, iy] : at) {
      const std::size_t cell = std::size_t((n - iy) * run.side + (n - ix));
      const double value = discs[o][cell],
                   better = found != raisedOutput.end() ? raisedDiscs[found->second][cell] : value;
      mean += value / double(at.size()), raisedMean += better / double(at.size());
      if (ix == 0 && iy == 0) change = std::max(change, std::fabs(better - value));
    }
    change = std::max(change, std::fabs(raisedMean - mean));
  }
  probe.change = change;
  return probe;
}

// How long the whole run should take, from the probe's tilts of the run's own beams [s].
double ExpectedSeconds(const TConvergenceProbe& probe, long tilts, int maxThreads) {
  const long workers =
      std::max<long>(1, std::min<long>(maxThreads > 0 ? maxThreads : numeric::UsableCores(), numeric::UsableCores()));
  const long together = std::max<long>(1, std::min(workers, probe.probeTilts));
  return probe.seconds / double(std::max<long>(1, (probe.probeTilts + together - 1) / together)) * double(tilts) /
         double(workers);
}

// A run expected to take more than this many seconds says so before it starts.
constexpr double kLongRun = 180;

std::string RunProgressText(const TConvergenceProbe& probe, long tilts, int maxThreads) {
  const double seconds = ExpectedSeconds(probe, tilts, maxThreads);
  if (seconds <= kLongRun) return "Calculating Pattern: tilt";
  char text[120];
  if (seconds < 2 * 3600)
    platform::FormatInto(text, sizeof text, "Calculating Pattern (about %.0f minutes in all): tilt", seconds / 60);
  else
    platform::FormatInto(text, sizeof text, "Calculating Pattern (about %.0f hours in all): tilt", seconds / 3600);
  return text;
}

// Tells the Log, before the run, when it will take more than a few minutes.
void ReportRunTime(const CBEDRecord& record, const TConvergenceProbe& probe, long tilts, int maxThreads) {
  const double seconds = ExpectedSeconds(probe, tilts, maxThreads);
  if (seconds <= kLongRun) return;
  char text[200];
  platform::FormatInto(text, sizeof text,
                       "The CBED pattern of %ld tilts and %ld samples per disc radius will take about %.0f minutes\n",
                       tilts, long(record.discSamples), seconds / 60);
  OpenLogWindow();
  Report(text);
}

// Warns in the Log when the beams left out could change a disc by more than kDiscChangeWarned of
// the brightest disc's mean, with the figure the probe found.
void WarnOfLeftOutBeams(const TConvergenceProbe& probe, const TBlochTilts& t) {
  double brightest = 0;
  const long n = t.n, side = t.side;
  for (const std::vector<float>& disc : t.discs) {
    double sum = 0;
    long count = 0;
    for (long a = 0; a < side; ++a)
      for (long b = 0; b < side; ++b)
        if ((a - n) * (a - n) + (b - n) * (b - n) <= n * n) sum += disc[std::size_t(a * side + b)], ++count;
    brightest = std::max(brightest, count > 0 ? sum / double(count) : 0.0);
  }
  if (!(brightest > 0) || !(probe.change > kDiscChangeWarned * brightest)) return;
  char text[400];
  platform::FormatInto(
      text, sizeof text,
      "Warning: the beams left out change the discs by up to %.0f%% of the brightest disc (found with the "
      "beams to g %.2f 1/Å and excitation %.2f 1/Å² at %ld tilts): the pattern may not be converged; raise "
      "the largest g and the excitation limit\n",
      100 * probe.change / brightest, double(probe.raisedGMax), double(probe.raisedExcitation), probe.probeTilts);
  OpenLogWindow();
  Report(text);
}

}  // namespace

bool CalculateBlochWaveCBEDPattern(const TBlochCBEDCrystal& crystal, const CBEDRecord& record, TCBEDPattern& out,
                                   int maxThreads) {
  out = TCBEDPattern();
  const long n = record.discSamples;
  const long ld = record.maxBeams;
  if (!CBEDPatternSizeFits(record)) return false;
  if (n < 1 || ld < 1 || !(record.gMax > 0) || !(record.thickness > 0) || !(record.discRadius > 0)) {
    PutMessage("The CBED pattern needs disc samples and a beam limit of at least 1, and a g-max, thickness and disc "
               "radius above 0");
    return false;
  }
  TBlochGeometry geometry;
  if (!CBEDGeometry(crystal, record, geometry)) return false;
  if (!BeamSearchFits(crystal, record.gMax, record.maxBeams)) return false;
  TBlochMatrix matrix;
  TSelectedBeams selected = SelectBeams(crystal, geometry.in, ld);
  if (selected.stopped) {
    WriteStatus("IDLE");
    return false;
  }
  matrix.beams = std::move(selected.beams);
  ReportBeamSet(crystal, record, geometry.in, matrix.beams, selected.dropped);
  const long nb = long(matrix.beams.size());
  StructureMatrix(crystal, record, geometry, matrix);
  // The solver's storage is sized by the beams there are: the limit may be far above them.
  const long side = 2 * n + 1, order = std::min(ld, nb);
  TBlochTilts tilts{
      geometry,
      matrix,
      record,
      n,
      side,
      order,
      record.thickness,
      geometry.in.metric.Cosine(numeric::LatticeSpace::kDirect, geometry.in.zoneUnit, geometry.nHat),
      std::vector<std::vector<float>>(matrix.outputs.size(), std::vector<float>(std::size_t(side * side), 0.0f))};
  const auto discTilts = CBEDDiscTilts(n);
  const TConvergenceProbe probe = ProbeConvergence(crystal, record, geometry, tilts, maxThreads);
  if (probe.stopped) {
    WriteStatus("IDLE");
    return false;
  }
  ReportRunTime(record, probe, long(discTilts.size()), maxThreads);
  if (!SolveTilts(tilts, discTilts, maxThreads, RunProgressText(probe, long(discTilts.size()), maxThreads))) {
    WriteStatus("IDLE");
    return false;
  }
  WarnOfLeftOutBeams(probe, tilts);
  PlaceDiscs(record, tilts, out);
  out.name = "Calculated CBED Pattern";
  out.beams = nb;
  out.tilts = long(discTilts.size());
  WriteStatus("IDLE");
  return true;
}

bool BlochCBEDCrystalOf(TCrystal& crystal, const CBEDRecord& record, TBlochCBEDCrystal& out) {
  out = TBlochCBEDCrystal();
  out.cell = crystal.Cell();
  const std::size_t atoms = std::min<std::size_t>(crystal.mGeneratedAtoms.size(), std::size_t(std::max(0, crystal.mNumCellAtoms)));
  for (std::size_t i = 0; i < atoms; ++i) {
    const TAtom& a = crystal.mGeneratedAtoms[i];
    out.atoms.push_back({a.symbol ? a.symbol : "", a.atomicNumber, a.type, a.x, a.y, a.z, a.debyeWaller, a.occupancy});
  }
  std::vector<TAtomTypeKey> keys;
  for (std::size_t t = 0; t < crystal.mTypeZ.size(); ++t) {
    out.typeZ.push_back(float(crystal.mTypeZ[t]));
    keys.push_back({t < crystal.mTypeSymbols.size() ? std::string(crystal.mTypeSymbols[t].data()) : std::string(),
                    crystal.mTypeZ[t]});
  }
  if (!out.factors.LoadScatteringFactors(keys)) return false;
  TVector zone(float(long(record.zoneAxis.x)), float(long(record.zoneAxis.y)), float(long(record.zoneAxis.z)), 0);
  TVector g1 = record.referenceG, g2;
  if (!crystal.FindPerpendicularGVectors(zone, g1, g2)) {
    PutMessage("No two reflections perpendicular to the zone axis were found");
    return false;
  }
  out.g1 = g1, out.g2 = g2;
  return true;
}

/*
 * Holds the reflections of a lattice in a square array indexed by (h, k), with the amplitude in
 * the real slot and the phase [radians] in the imaginary slot, and tests or imposes plane-group
 * symmetry on them. The array is filled from a spot list, which gives no phases, or from an image
 * transform, which gives both. Amplitude work goes by a code from 1 to 22, phase work by plane
 * group. CalculatePhaseResidual records whether the axes are exchanged for a group, and Symmetrize
 * for that group reads the record, so the residual has to run first. Both also reset the index
 * range, so neither is a pure query.
 */
#include "cip/TDiffractionPeaks.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "crystal/PlaneGroup.h"
#include "numeric/Rounding.h"
#include "peaks/LatticePeaks.h"
#include "peaks/ReflectionAmplitudePhase.h"
#include "cip/OriginTrialGrid.h"
#include "peaks/TPeakMotifOptions.h"

namespace {

// The side of the reflection array: a power of two of at least 128 that holds the reach of the
// largest indices along either lattice vector, and every index pair.
long ReflectionArraySide(const TLattice& l, long maxH, long maxK) {
  const double uu = double(l.u.x) * l.u.x + double(l.u.y) * l.u.y, vv = double(l.v.x) * l.v.x + double(l.v.y) * l.v.y;
  const double m = std::max(double(l.u.x) * l.v.x + double(l.u.y) * l.v.y, double(l.u.x) * l.v.x - double(l.u.y) * l.v.y);
  // Squared length that bounds the farthest index corner. For perpendicular unit vectors and
  // indices up to 40, m is 1 and G2 = 1600 + 1600 + 3200 = 6400, a reach of 80 vector lengths.
  const double G2 = double(maxH) * maxH * uu + double(maxK) * maxK * vv + 2.0 * maxH * maxK * m;
  long side = 128;
  for (const double length2 : {uu, vv}) {
    // A zero-length vector or a list holding just the origin would divide by zero or take the
    // logarithm of 0; the side then stays at its minimum.
    if (!(length2 > 0) || !(G2 > 0)) continue;
    const float e = static_cast<float>(std::log(2 * std::sqrt(G2 / length2)) / std::log(2.0));
    const int whole = static_cast<int>(e);
    // Rounds the exponent up, with a tolerance so that float error does not double an exact power
    // of two. A reach of 80 gives log2(160) = 7.32, so 8 and a side of 256. The exponent stops at
    // 14, a side of 16384.
    const long n = 1L << std::clamp(whole + (e - float(whole) > 0.0001f ? 1 : 0), 0, 14);
    side = std::max(side, n);
  }
  while (std::max(maxH, maxK) >= side / 2 && side < (1L << 14)) side *= 2;
  return side;
}

// The member lists of the amplitude residual, by code.
std::vector<std::pair<long, long>> ResidualMembers(int code, long h, long k, bool friedel) {
  std::vector<std::pair<long, long>> m;
  if (code == 2) return {{h, k}, {-h, -k}};
  if (code >= 3 && code <= 13) return {{h, k}, {-h, -k}, {-h, k}, {h, -k}};
  if (code == 14) return {{h, k}, {-h, -k}, {-k, h}, {k, -h}};
  if (code >= 15 && code <= 17) return {{h, k}, {-h, -k}, {-k, h}, {k, -h}, {-h, k}, {h, -k}};
  // The threefold turn takes (h, k) to (k, -h-k) and then (-h-k, h): (1, 0) gives (0, -1) and (-1,
  // 1). Friedel mates join on request, since these codes have no twofold axis that would relate
  // them anyway.
  if (code >= 18 && code <= 20) {
    m = {{h, k}};
    if (friedel) m.push_back({-h, -k});
    m.push_back({k, -h - k});
    if (friedel) m.push_back({-k, h + k});
    m.push_back({-h - k, h});
    if (friedel) m.push_back({h + k, -h});
    if (code >= 19) {
      m.push_back({k, h});
      if (friedel) m.push_back({-k, -h});
    }
    return m;
  }
  // Reached for codes 21 and 22, where the mates belong to the group itself, so the friedel
  // argument has no effect.
  m = {{h, k}, {-h, -k}, {k, -h - k}, {-k, h + k}, {-h - k, h}, {h + k, -h}};
  if (code == 22) {
    m.push_back({k, h});
    m.push_back({-k, -h});
  }
  return m;
}

// Whether the first member of a group must vanish under the code's glide or centring rule. With
// code 12, (0, 3) is absent but (2, 3) is not. Testing the remainder against 0 rather than 1 keeps
// negative odd indices right, as -3 % 2 is -1.
bool ResidualStartAbsent(int code, long h, long k) {
  const bool hOdd = h % 2 != 0, kOdd = k % 2 != 0, sumOdd = (h + k) % 2 != 0;
  switch (code) {
    case 5:
    case 11: return h == 0 && kOdd;
    case 6:
    case 10: return k == 0 && hOdd;
    case 7:
    case 8:
    case 13: return sumOdd;
    case 12: return (h == 0 && kOdd) || (k == 0 && hOdd);
    default: return false;
  }
}

// For these codes the residual's scan runs h over the non-negative half and k over the full range,
// which changes the reflection that starts a group.
bool ResidualTransposed(int code) { return code == 6 || code == 8 || code == 11 || code == 17; }

// Which reflections of an N × N array (wrapped indices) an operation has already used, so that
// each joins one group only.
class TReflectionMarks {
public:
  explicit TReflectionMarks(long side) : mSide(side), mMarks(static_cast<std::size_t>(side * side), 0) {}
  // For a side of 128 this accepts -64 to 63 on both axes. Check it before calling At, which
  // wraps: h = 64 would land on the mark of h = -64.
  bool InRange(long h, long k) const { return h >= -mSide / 2 && h < mSide / 2 && k >= -mSide / 2 && k < mSide / 2; }
  char& At(long h, long k) {
    // The second modulo lifts negative remainders, so with a side of 128 an index of -1 maps to
    // 127.
    return mMarks[std::size_t(((k % mSide) + mSide) % mSide * mSide + ((h % mSide) + mSide) % mSide)];
  }

private:
  long mSide;
  // Elements are char because vector<bool> could not hand out the plain reference that At returns.
  std::vector<char> mMarks;
};

}  // namespace

void TDiffractionPeaks::SetCell(double ux, double uy, double vx, double vy) {
  mAStar = static_cast<float>(std::hypot(ux, uy));
  mBStar = static_cast<float>(std::hypot(vx, vy));
  const double product = double(mAStar) * mBStar;
  // The clamp keeps rounding from pushing the cosine of nearly parallel vectors outside the domain
  // of acos, which would yield NaN. A zero vector has no angle and gets 90.
  mGammaStar = product > 0 ? static_cast<float>(std::acos(std::clamp((ux * vx + uy * vy) / product, -1.0, 1.0)) * 180 /
                                                std::numbers::pi)
                           : 90.0f;
  const double s = std::sin((180.0 - mGammaStar) * std::numbers::pi / 180);
  mCellA = mAStar > 0 && s > 0 ? static_cast<float>(1 / (mAStar * s)) : 0;
  mCellB = mBStar > 0 && s > 0 ? static_cast<float>(1 / (mBStar * s)) : 0;
}

// The spots are read twice: first for the largest indices, which size the array, then to store
// them. The scale affects the cell alone; mLattice keeps the unscaled vectors. When two spots
// share indices, the later one wins.
TDiffractionPeaks::TDiffractionPeaks(const TPeakList& spots, const TLattice& lattice, float scale, bool addFriedelMates)
    : mLattice(lattice) {
  SetCell(double(lattice.u.x) * scale, double(lattice.u.y) * scale, double(lattice.v.x) * scale, double(lattice.v.y) * scale);
  for (const TPeak& p : spots.peaks) {
    mMaxH = std::max(mMaxH, std::labs(p.n));
    mMaxK = std::max(mMaxK, std::labs(p.m));
  }
  const long N = ReflectionArraySide(lattice, mMaxH, mMaxK);
  mReflections = std::make_unique<TArray>(N, N, kComplexArray);
  for (const TPeak& p : spots.peaks) {
    if (std::max(std::labs(p.n), std::labs(p.m)) >= N / 2) continue;
    *mReflections->GetRealHK(p.n, p.m) = p.value;
    *mReflections->GetImagHK(p.n, p.m) = 0;
  }
  // Fills a mate just where nothing was measured, so two measured mates keep their own amplitudes.
  // The phase remains 0.
  if (addFriedelMates)
    for (long k = -mMaxK; k <= mMaxK; ++k)
      for (long h = -mMaxH; h <= mMaxH; ++h)
        if (Amplitude(h, k) == 0 && Amplitude(-h, -k) != 0) *mReflections->GetRealHK(h, k) = Amplitude(-h, -k);
}

TDiffractionPeaks::TDiffractionPeaks(const TArray& transform, const TLattice& lattice)
    : mLattice(lattice), mImageWidth(transform.mWidth), mImageHeight(transform.mHeight) {
  SetCell(lattice.u.x, lattice.u.y, lattice.v.x, lattice.v.y);
  const long W = transform.mWidth, H = transform.mHeight;
  // Divides amplitudes by the pixel count, making them independent of image size: for 512 × 512, a
  // transform amplitude of 262144 becomes 1.
  const double f = W > 0 && H > 0 ? 1.0 / (double(W) * double(H)) : 0;
  const std::unique_ptr<TPeakList> points = FindPeaksAtLatticePoints(transform, lattice);
  std::vector<TPeak> found = points ? points->peaks : std::vector<TPeak>{};
  for (const TPeak& p : found) {
    mMaxH = std::max(mMaxH, std::labs(p.n));
    mMaxK = std::max(mMaxK, std::labs(p.m));
  }
  const long N = ReflectionArraySide(lattice, mMaxH, mMaxK);
  mReflections = std::make_unique<TArray>(N, N, kComplexArray);
  const float r2 = gDiffractionAperture * gDiffractionAperture;
  for (const TPeak& p : found) {
    const long h = p.n, k = p.m;
    // Half of the plane is enough, because the mate is written below with the opposite phase.
    // Indices that the array cannot hold are dropped.
    if (!(k > 0 || (k == 0 && h >= 0)) || std::max(std::labs(h), std::labs(k)) >= N / 2) continue;
    const long x = numeric::near(p.x), y = numeric::near(p.y);
    // The transform's origin lies at (W/2, H/2), so the aperture is a radius in pixels about that
    // point; a spot exactly on the rim is left out.
    const long dx = x - W / 2, dy = y - H / 2;
    if (!(float(dx * dx + dy * dy) < r2)) continue;
    float A = 0, phi = 0;
    ExtractAmplitudePhase(transform, x, y, A, phi);
    // The origin is its own mate, so both writes below hit the same element, and 0 is the phase
    // that agrees with its own negative there.
    if (h == 0 && k == 0) phi = 0;
    // Written as a negated comparison so that NaN becomes 0 too.
    if (!(A > 0)) A = 0;
    const float a = static_cast<float>(f * A);
    *mReflections->GetRealHK(h, k) = a;
    *mReflections->GetImagHK(h, k) = phi;
    *mReflections->GetRealHK(-h, -k) = a;
    *mReflections->GetImagHK(-h, -k) = -phi;
  }
}

// The array is owned through a unique_ptr, so it is cloned and the two objects share nothing
// through it. A new field has to be added here and in the assignment.
TDiffractionPeaks::TDiffractionPeaks(const TDiffractionPeaks& other)
    : mCellA(other.mCellA), mCellB(other.mCellB), mAStar(other.mAStar), mBStar(other.mBStar),
      mGammaStar(other.mGammaStar), mLattice(other.mLattice), mMaxH(other.mMaxH), mMaxK(other.mMaxK),
      mCalibrationUnit(other.mCalibrationUnit),
      mImageWidth(other.mImageWidth), mImageHeight(other.mImageHeight), mAxesSwapped(other.mAxesSwapped),
      mReflections(other.mReflections ? std::make_unique<TArray>(*other.mReflections) : nullptr) {}

TDiffractionPeaks& TDiffractionPeaks::operator=(const TDiffractionPeaks& other) {
  if (this == &other) return *this;
  // Cloned before any field changes, so a failed allocation leaves this object as it was.
  auto reflections = other.mReflections ? std::make_unique<TArray>(*other.mReflections) : nullptr;
  mCellA = other.mCellA, mCellB = other.mCellB, mAStar = other.mAStar, mBStar = other.mBStar;
  mGammaStar = other.mGammaStar;
  mLattice = other.mLattice;
  mMaxH = other.mMaxH, mMaxK = other.mMaxK;
  mCalibrationUnit = other.mCalibrationUnit;
  mImageWidth = other.mImageWidth, mImageHeight = other.mImageHeight;
  mAxesSwapped = other.mAxesSwapped;
  mReflections = std::move(reflections);
  return *this;
}

// Square root of the summed squared deviations from the group means over the summed squares of the
// group sums. Under code 2, a pair of 10 and 14 gives √((4 + 4) / 24²) = 0.118. Returns 0 for code
// 1, and -1 for an unknown code, a lattice that does not fit, or no amplitudes.
float TDiffractionPeaks::CalculateAmplitudeResidual(int code, bool useFriedelMates) {
  if (code == 1) return 0;
  if (code < 1 || code > 22) return -1;
  const bool right = std::fabs(double(mGammaStar) - 90) < 4, hexagonal = std::fabs(double(mGammaStar) - 60) < 4;
  // Lengths may differ by less than 3 % of a*: 0.0100 and 0.0102 count as equal, 0.0100 and 0.0104
  // do not.
  const bool equal = std::fabs(double(mAStar) - mBStar) < 0.03 * mAStar;
  if ((code >= 3 && code <= 13 && !right) || (code >= 14 && code <= 17 && !(right && equal)) ||
      (code >= 18 && !(hexagonal && equal)))
    return -1;
  // A side effect on the object: once the lattice passes as square or hexagonal, its edges are
  // made equal. The angle is left as measured.
  if (code >= 14) {
    mCellA = mCellB = (mCellA + mCellB) / 2;
    mAStar = mBStar = (mAStar + mBStar) / 2;
  }
  const long N = mReflections->mWidth, H = N / 2 - 1, K = mReflections->mHeight / 2 - 1;
  TReflectionMarks marks(N);
  const auto inRange = [&marks](long h, long k) { return marks.InRange(h, k); };
  const auto mark = [&marks](long h, long k) -> char& { return marks.At(h, k); };
  const auto amplitude = [&](long h, long k) { return inRange(h, k) ? Amplitude(h, k) : 0.0f; };
  double numerator = 0, denominator = 0;
  const bool transposed = ResidualTransposed(code);
  for (long outer = -H; outer <= H; ++outer)
    for (long inner = 0; inner <= K; ++inner) {
      // Skips the origin and the negative half of the boundary row, so these start no group.
      if (inner == 0 && outer <= 0) continue;
      const long h = transposed ? inner : outer, k = transposed ? outer : inner;
      if (mark(h, k)) continue;
      const auto members = ResidualMembers(code, h, k, useFriedelMates);
      // An absent group should have no intensity, so its full squared amplitudes count as error
      // and nothing goes to the denominator.
      if (ResidualStartAbsent(code, h, k)) {
        for (const auto& [a, b] : members) {
          numerator += double(amplitude(a, b)) * amplitude(a, b);
          if (inRange(a, b)) mark(a, b) = 1;
        }
        continue;
      }
      double S = 0;
      long n = 0;
      for (const auto& [a, b] : members) {
        // Lists can name a reflection twice, as (0, k) under code 3; the mark lets it enter the
        // sum once.
        if (!inRange(a, b) || mark(a, b)) continue;
        const float A = amplitude(a, b);
        S += A;
        if (A > 0) ++n;
        mark(a, b) = 1;
      }
      // The mean covers measured members, yet an unmeasured one still counts as a deviation: 10, 0
      // and 14 have mean 12, and the zero adds 144.
      const double mean = n > 0 ? S / double(n) : S;
      for (const auto& [a, b] : members) numerator += std::pow(double(amplitude(a, b)) - mean, 2);
      denominator += S * S;
    }
  if (!(denominator > 0)) return -1;
  return static_cast<float>(std::sqrt(numerator / denominator));
}

// Averages amplitudes in place and leaves phases alone. The index range grows to the array's limit
// because members may be written at positions beyond the measured ones.
void TDiffractionPeaks::Symmetrize(int code, bool useFriedelMates) {
  if (code < 1 || code > 22) return;
  const long N = mReflections->mWidth;
  mMaxH = N / 2 - 1;
  mMaxK = mReflections->mHeight / 2 - 1;
  if (code >= 3) mGammaStar = code >= 18 ? 60.0f : 90.0f;
  if (code >= 14) {
    const double mean = (double(mAStar) + mBStar) / 2;
    mAStar = mBStar = static_cast<float>(mean);
    // Edge is 1 / (a* · sin γ*): with a mean of 0.01, 100 for a square cell and 115.5 for a
    // hexagonal one.
    const double s = code >= 18 ? std::sin(60 * std::numbers::pi / 180) : 1.0;
    mCellA = mCellB = mean > 0 ? static_cast<float>(1 / (mean * s)) : 0;
  }
  if (code == 1 && !useFriedelMates) return;
  const TPlaneGroupSetting& setting = PlaneGroupSettingOfCode(code);
  TReflectionMarks marks(N);
  const auto inRange = [&marks](long h, long k) { return marks.InRange(h, k); };
  const auto mark = [&marks](long h, long k) -> char& { return marks.At(h, k); };
  for (long h = 1 - mMaxH; h <= mMaxH - 1; ++h)
    for (long k = 0; k <= mMaxK - 1; ++k) {
      if (mark(h, k)) continue;
      const auto members = equiv2(h, k, setting);
      double sum = 0;
      long count = 0;
      // Zero amplitudes are taken as unmeasured and do not lower the mean; they receive it
      // instead, so 10, 0 and 14 all become 12. Members the group forbids are kept out of the mean
      // and set to 0.
      for (const auto& r : members)
        if (IsPresent(r.relation) && inRange(r.h, r.k) && Amplitude(r.h, r.k) > 0) sum += Amplitude(r.h, r.k), ++count;
      const float mean = count > 0 ? static_cast<float>(sum / double(count)) : 0.0f;
      for (const auto& r : members) {
        if (!inRange(r.h, r.k)) continue;
        *mReflections->GetRealHK(r.h, r.k) = IsPresent(r.relation) ? mean : 0.0f;
        mark(r.h, r.k) = 1;
      }
    }
}


// Gathers related reflections, scores them for trial origins over the grid, and reports the
// smallest figure in degrees with its origin. The returned map holds the figures of the kept axis
// choice. It is null for p1 (residual 0), for an unfitting lattice or when stopped (residual -1).
std::unique_ptr<TArray> TDiffractionPeaks::CalculatePhaseResidual(PlaneGroup group, float& residual, int& originX,
                                                                  int& originY, const numeric::TParallelOptions& parallel) {
  originX = originY = 0;
  residual = -1;
  const long N = mReflections->mWidth;
  const long savedMaxH = mMaxH, savedMaxK = mMaxK;
  const std::array<bool, 17> savedSwapped = mAxesSwapped;
  mMaxH = N / 2 - 1;
  mMaxK = mReflections->mHeight / 2 - 1;
  if (group == PlaneGroup::kP1) {
    residual = 0;
    return nullptr;
  }
  const bool right = std::fabs(double(mGammaStar) - 90) < 4, hexagonal = std::fabs(double(mGammaStar) - 60) < 4;
  const bool equal = std::fabs(double(mAStar) - mBStar) < 0.03 * mAStar;
  const PlaneLattice lattice = PlaneLatticeOf(group);
  if ((lattice == PlaneLattice::kRectangular && !right) || (lattice == PlaneLattice::kSquare && !(right && equal)) ||
      (lattice == PlaneLattice::kHexagonal && !(hexagonal && equal)))
    return nullptr;
  const std::size_t index = std::size_t(static_cast<int>(group) - 1);
  // Clears the choice of an earlier run, which pass 0 would otherwise inherit.
  mAxesSwapped[index] = false;
  const TPlaneGroupSetting& setting = PlaneGroupSettingOf(group);
  // Origins are tried at image pixels when the image size is known, else on a fixed grid.
  // Symmetrize must use the same steps to read originX and originY correctly.
  const long width = mImageWidth > 0 ? mImageWidth : kPhaseOriginSteps;
  const long height = mImageHeight > 0 ? mImageHeight : kPhaseOriginSteps;
  // Groups start from low indices, at most 15 in size, which limits the work per origin.
  const long Lh = std::min(16L, mMaxH), Lk = std::min(16L, mMaxK);
  constexpr double pi = std::numbers::pi;

  double best = 10000000.0;
  std::unique_ptr<TArray> kept;
  // In a rectangular lattice the group's distinct axis may lie along either edge, so a second pass
  // tries h and k exchanged.
  const int passes = lattice == PlaneLattice::kRectangular ? 2 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    const bool exchanged = pass == 1;
    // The groups of related reflections do not depend on the origin: gather them once.
    std::vector<TOriginTrialGroup> groups;
    double total = 0;
    TReflectionMarks marks(N);
    for (long h = 1 - Lh; h <= Lh - 1; ++h)
      for (long k = 0; k <= Lk - 1; ++k) {
        if ((k == 0 && h <= 0) || Amplitude(h, k) == 0 || marks.At(h, k)) continue;
        std::vector<TEquivalentReflection> members = exchanged ? equiv2(k, h, setting) : equiv2(h, k, setting);
        // Puts the members back in this array's indexing. For (2, 5) the setting is asked about
        // (5, 2), and a member (-5, 2) becomes (2, -5).
        if (exchanged)
          for (auto& m : members) std::swap(m.h, m.k);
        TOriginTrialGroup g;
        g.centric = !members.empty() && members.front().relation == PhaseRelation::kCentric;
        for (const auto& m : members) {
          if (!marks.InRange(m.h, m.k)) continue;
          // Marked before the filter below, so members that are left out do not start a group of
          // their own later.
          marks.At(m.h, m.k) = 1;
          const float A = Amplitude(m.h, m.k);
          if (!IsPresent(m.relation) || m.relation == PhaseRelation::kNegated || !(A > 0)) continue;
          // Each member's phase turned by its relation to the first: + π, or −φ − π.
          const bool mate = m.relation == PhaseRelation::kNegatedHalfTurned;
          const bool turned =
              m.relation == PhaseRelation::kHalfTurned || m.relation == PhaseRelation::kCentricHalfTurned;
          g.members.push_back({m.h, m.k, A, A, Phase(m.h, m.k), mate ? -1 : 1, mate ? -pi : (turned ? pi : 0.0)});
          total += A;
        }
        groups.push_back(std::move(g));
      }
    std::vector<double> figures;
    if (!EvaluateOriginFigures(groups, total, width, height,
                               std::string("Phase residuals of ") + std::string(PlaneGroupShortSymbol(group)),
                               figures, parallel)) {
      // Stopped: the list stays as it was.
      mMaxH = savedMaxH, mMaxK = savedMaxK;
      mAxesSwapped = savedSwapped;
      originX = originY = 0;
      residual = -1;
      return nullptr;
    }
    auto map = std::make_unique<TArray>(width, height);
    // The figures run down y first, the map along x first. With width 4 and height 3, figure 7 is
    // x = 2, y = 1 and goes to map element 6.
    for (long x = 0; x < width; ++x)
      for (long y = 0; y < height; ++y)
        map->mData[y * width + x] = static_cast<float>(figures[std::size_t(x * height + y)]);
    if (const long i = FirstSmallestFigure(figures, best); i >= 0) {
      best = figures[std::size_t(i)];
      originX = int(i / height), originY = int(i % height);
      if (passes == 2) mAxesSwapped[index] = exchanged;
    }
    // The second map replaces the first just when the exchanged axes won, so map, origin and axis
    // flag describe the same pass.
    if (pass == 0 || mAxesSwapped[index]) kept = std::move(map);
  }
  residual = static_cast<float>(best * 180 / pi);
  return kept;
}

std::unique_ptr<TArray> TDiffractionPeaks::Symmetrize(PlaneGroup group, int originX, int originY) {
  const long N = mReflections->mWidth;
  long W = std::max(128L, N), H = std::max(128L, mReflections->mHeight);
  if (mCellA > 0 && mCellB > 0) {
    // Elongated cells get a larger array along the longer edge: edges of 400 and 100 give r = 4, q
    // = 2 and a width four times as large. Ratios that round to 3 or less change nothing.
    const long r = std::lround(std::max(double(mCellA) / mCellB, double(mCellB) / mCellA));
    const long q = r / 2;
    if (q > 1) {
      const long f = std::lround(std::pow(2.0, double(q)));
      if (mCellA > mCellB) W *= f;
      if (mCellB > mCellA) H *= f;
    }
  }
  auto out = std::make_unique<TArray>(W, H, kComplexArray);
  mMaxH = N / 2 - 1;
  mMaxK = mReflections->mHeight / 2 - 1;
  const bool swapped = mAxesSwapped[std::size_t(static_cast<int>(group) - 1)];
  const TPlaneGroupSetting& setting = PlaneGroupSettingOf(group);
  const long width = mImageWidth > 0 ? mImageWidth : kPhaseOriginSteps;
  const long height = mImageHeight > 0 ? mImageHeight : kPhaseOriginSteps;
  // Phase shift per index step for the origin move. With a width of 256 and originX 64, dx is π/2,
  // so h = 2 turns by π.
  const double dx = double(originX) * (2 * std::numbers::pi / double(width));
  const double dy = double(originY) * (2 * std::numbers::pi / double(height));
  constexpr double pi = std::numbers::pi;
  TReflectionMarks marks(N);
  // Marking the origin keeps its stored value out of the averaging.
  marks.At(0, 0) = 1;
  for (long h = 1 - mMaxH; h <= mMaxH - 1; ++h)
    for (long k = 0; k <= mMaxK - 1; ++k) {
      if ((k == 0 && h <= 0) || marks.At(h, k)) continue;
      std::vector<TEquivalentReflection> members = swapped ? equiv2(k, h, setting) : equiv2(h, k, setting);
      if (swapped)
        for (auto& m : members) std::swap(m.h, m.k);
      double sumA = 0, s = 0, c = 0;
      long count = 0;
      for (const auto& m : members) {
        if (!IsPresent(m.relation) || m.relation == PhaseRelation::kNegated || !marks.InRange(m.h, m.k)) continue;
        const double A = Amplitude(m.h, m.k);
        if (!(A > 0)) continue;
        // Moves the phase to the chosen origin and turns it to match the first member, so that the
        // phases can be averaged.
        const double psi = RelatedPhase(double(m.h) * dx + Phase(m.h, m.k) + double(m.k) * dy, m.relation, pi);
        sumA += A, ++count;
        // Averaging as vectors, weighted by amplitude, handles the wrap: 179° and -179° average to
        // 180°, not 0°.
        s += A * std::sin(psi);
        c += A * std::cos(psi);
      }
      const double meanA = count > 0 ? sumA / double(count) : 0;
      double meanPhase = count > 0 ? std::atan2(s, c) : 0;
      // A centric phase can be 0 or π alone, so the mean snaps to the nearer one: 0.4 becomes 0
      // and 2.5 becomes π.
      if (!members.empty() && members.front().relation == PhaseRelation::kCentric)
        meanPhase = std::fabs(meanPhase) < pi / 2 || std::fabs(meanPhase) > 3 * pi / 2 ? 0 : pi;
      for (const auto& m : members) {
        if (!marks.InRange(m.h, m.k) || marks.At(m.h, m.k)) continue;
        marks.At(m.h, m.k) = 1;
        float* a = mReflections->GetRealHK(m.h, m.k);
        if (!IsPresent(m.relation)) {
          a[0] = a[1] = 0;
          continue;
        }
        // Overwrites the list itself, whose phases now refer to the new origin; a repeated call
        // with the same shift would move them again.
        a[0] = static_cast<float>(meanA);
        // The members' phases from the mean, each half turn taken back by −π.
        if (meanA > 0) a[1] = static_cast<float>(RelatedPhase(meanPhase, m.relation, -pi));
      }
    }
  for (long h = 1 - mMaxH; h <= mMaxH - 1; ++h)
    for (long k = 1 - mMaxK; k <= mMaxK - 1; ++k) {
      const double A = Amplitude(h, k), phi = Phase(h, k);
      // Converts amplitude and phase to real and imaginary parts, with negative indices wrapped to
      // the far end: h = -1 goes to column 511 of 512.
      float* o = out->GetRealHK(((h % W) + W) % W, ((k % H) + H) % H);
      o[0] = static_cast<float>(A * std::cos(phi));
      o[1] = static_cast<float>(A * std::sin(phi));
    }
  return out;
}

/*
 * Finds the pixel shift at which the phases of an image's Fourier transform best obey a plane
 * group, and applies it. FindOrigin gathers the strong reflections into groups through LeftOut and
 * Relations, hands them to EvaluateOriginFigures and turns the index of the smallest figure back
 * into a shift. ShiftPhaseOrigin rotates the phases by such a shift, and SetMotifOrigin chains the
 * two between a forward and an inverse transform. LeftOut has to be asked before Relations, whose
 * sign factors contradict themselves on extinct reflections.
 */
#include "cip/PhaseOrigin.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "cip/OriginTrialGrid.h"
#include "image/TImage.h"
#include "numeric/TArray.h"

bool CellSuitsPlaneGroup(long width, long height, double gamma, PlaneGroup planeGroup) {
  const PlaneLattice lattice = PlaneLatticeOf(planeGroup);
  if (lattice == PlaneLattice::kOblique) return true;
  const bool right = std::fabs(gamma - 90) < 1;
  const float w = 1.0f / float(width), h = 1.0f / float(height);
  // Multiplied by the width this reads |1 − width/height| < 0.03: 100 × 103 passes (0.029), 100 ×
  // 104 does not (0.038).
  const bool equal = 0.03f * w > std::fabs(w - h);
  if (lattice == PlaneLattice::kRectangular) return right;
  if (lattice == PlaneLattice::kSquare) return right && equal;
  // Both angles pass because a hexagonal cell of 120° has a reciprocal cell of 60°.
  return (std::fabs(gamma - 120) < 1 || std::fabs(gamma - 60) < 1) && equal;
}

namespace {

constexpr double kPi = std::numbers::pi;

// The remainder of a negative odd index is −1, so the test is against 0 and not against 1.
bool Odd(long v) { return v % 2 != 0; }

// The members the group relates to the visited (h, k), with sign factors (−1 adds π), the weight
// factor of each (times the modulus), whether the target is 0 or π, and the reflections to mark.
struct TRelation {
  long h, k;
  int sign;
  double weight;
};

// Reflections that glide lines or centring extinguish. For pg at (0, 3) the mate (−h, k) is the
// reflection itself with sign −1, which would ask its phase to differ from itself by π.
bool LeftOut(PlaneGroup group, long h, long k) {
  switch (group) {
    case PlaneGroup::kPg: case PlaneGroup::kPmg: return h == 0 && Odd(k);
    case PlaneGroup::kCm: case PlaneGroup::kCmm: return Odd(h + k);
    case PlaneGroup::kPgg: case PlaneGroup::kP4g: return (h == 0 && Odd(k)) || (k == 0 && Odd(h));
    default: return false;
  }
}

void Relations(PlaneGroup group, long h, long k, std::vector<TRelation>& members,
               std::vector<std::pair<long, long>>& marked, bool& centric) {
  members.clear();
  marked.clear();
  const int parityK = Odd(k) ? -1 : 1, parityHK = Odd(h + k) ? -1 : 1;
  centric = true;
  const auto mark = [&marked](std::initializer_list<std::pair<long, long>> list) { marked.assign(list); };
  switch (group) {
    case PlaneGroup::kP2:
      members = {{h, k, 1, 1}};
      break;
    case PlaneGroup::kPm: case PlaneGroup::kPg: case PlaneGroup::kCm: {
      // The factor 2 for cm is common to both members of every group, so it doubles each figure
      // and leaves the smallest where it is.
      const double w = group == PlaneGroup::kCm ? 2 : 1;
      members = {{h, k, 1, w}, {-h, k, group == PlaneGroup::kPg ? parityK : 1, w}};
      // On k = 0 the mate (−h, 0) is also the Friedel mate, so the phase must equal its own
      // negative, which leaves 0 or π.
      centric = k == 0;
      if (group == PlaneGroup::kPg) mark({{h, k}, {-h, k}, {-h, -k}, {h, -k}});
      else mark({{h, k}, {-h, k}});
      break;
    }
    case PlaneGroup::kPmm: case PlaneGroup::kCmm:
      members = {{h, k, 1, 1}, {-h, k, 1, 1}};
      mark({{h, k}, {-h, k}});
      break;
    case PlaneGroup::kPmg: members = {{h, k, 1, 1}, {-h, k, parityK, 1}}; mark({{h, k}, {-h, k}}); break;
    case PlaneGroup::kPgg: members = {{h, k, 1, 1}, {-h, k, parityHK, 1}}; mark({{h, k}, {-h, k}}); break;
    // (k, −h) is the Friedel mate of (−k, h) and is marked because it is the one inside the
    // scanned half k ≥ 0 when h is negative.
    case PlaneGroup::kP4: members = {{h, k, 1, 1}, {-k, h, 1, 1}}; mark({{h, k}, {-k, h}, {k, -h}}); break;
    case PlaneGroup::kP4m: case PlaneGroup::kP4g:
      // The glide lines of p4g relate (−h, k) to (h, k) by (−1)^(h+k), as they relate the
      // members of its equivalent sets.
      members = {{h, k, 1, 1}, {-h, k, group == PlaneGroup::kP4g ? parityHK : 1, 1}, {-k, h, 1, 1}};
      mark({{h, k}, {-h, k}, {-k, h}, {-h, -k}, {h, -k}, {k, -h}});
      break;
    case PlaneGroup::kP3: case PlaneGroup::kP6:
      members = {{h, k, 1, 1}, {k, -h - k, 1, 1}, {-h - k, h, 1, 1}};
      centric = group == PlaneGroup::kP6;
      mark({{h, k}, {k, -h - k}, {-h - k, h}, {-h, -k}, {-k, h + k}, {h + k, -h}});
      break;
    case PlaneGroup::kP3m1:
      members = {{h, k, 1, 1}, {k, -h - k, 1, 1}, {-h - k, h, 1, 1}, {-k, -h, 1, 1}};
      // These are the reflections whose set contains its own Friedel mates: (1, −2) turns into
      // (−2, 1) and (1, 1), and the mirror mate (2, −1) is the negative of (−2, 1).
      centric = h == k || k == -2 * h || h == -2 * k;
      mark({{h, k}, {k, -h - k}, {-h - k, h}, {-k, -h}, {-h, -k}, {-k, h + k}, {h + k, -h}, {k, h}});
      break;
    case PlaneGroup::kP31m: case PlaneGroup::kP6m: {
      const double w = group == PlaneGroup::kP6m ? 2 : 1;
      // For h == k the mirror mate (k, h) is (h, k) itself; weight 0 keeps its distance from being
      // counted twice.
      members = {{h, k, 1, w}, {k, -h - k, 1, w}, {-h - k, h, 1, 1}, {k, h, 1, h == k ? 0.0 : 1.0}};
      // The mirrors of p31m make (h, 0), (0, k) and (h, −h) their own Friedel mates.
      centric = group == PlaneGroup::kP6m || h == -k || h == 0 || k == 0;
      mark({{h, k}, {k, -h - k}, {-h - k, h}, {k, h}, {-h, -k}, {-k, h + k}, {h + k, -h}, {-k, -h}});
      break;
    }
    default: break;
  }
}

}  // namespace

std::vector<TOriginSearchMember> OriginSearchMembers(PlaneGroup planeGroup, long h, long k, bool& centric) {
  // Stays false for p1 and for a reflection left out; otherwise Relations decides it.
  centric = false;
  std::vector<TOriginSearchMember> out;
  if (planeGroup == PlaneGroup::kP1 || LeftOut(planeGroup, h, k)) return out;
  std::vector<TRelation> members;
  std::vector<std::pair<long, long>> marked;
  Relations(planeGroup, h, k, members, marked, centric);
  for (const TRelation& m : members) out.push_back({m.h, m.k, m.sign});
  return out;
}

bool FindOrigin(const TArray& transform, double gamma, PlaneGroup planeGroup, long& x, long& y,
                const numeric::TParallelOptions& parallel) {
  // Set first, so that every early return, a stopped search included, reports no shift.
  x = y = 0;
  if (planeGroup == PlaneGroup::kP1 || !transform.mIsComplex) return true;
  const long W = transform.mWidth, H = transform.mHeight;
  if (!CellSuitsPlaneGroup(W, H, gamma, planeGroup)) return true;
  // C++ remainders keep the sign, hence the second step: −3 on a width of 64 gives 61.
  const auto wrap = [](long v, long n) { return ((v % n) + n) % n; };
  const auto modulus = [&](long h, long k) {
    const float* p = transform.GetRealHK(wrap(h, W), wrap(k, H));
    return std::hypot(double(p[0]), double(p[1]));
  };
  const auto phase = [&](long h, long k) {
    const float* p = transform.GetRealHK(wrap(h, W), wrap(k, H));
    return std::atan2(double(p[1]), double(p[0]));
  };
  // The mean modulus leaves out the origin.
  double sum = 0;
  for (long k = 0; k < H; ++k)
    for (long h = 0; h < W; ++h)
      if (h != 0 || k != 0) sum += modulus(h, k);
  const double m = sum / double(W * H);

  // Which reflections are visited and how they group depends only on the moduli, so the groups
  // are gathered once and every trial shift only turns their phases.
  std::vector<TOriginTrialGroup> groups;
  // One flag per reflection, set for a whole group at once, so that a mate met later in the scan
  // does not enter the same group again.
  std::vector<char> marker(std::size_t(W * H), 0);
  std::vector<TRelation> relations;
  std::vector<std::pair<long, long>> marked;
  double total = 0;
  for (long h = 1 - W / 2; h <= W / 2 - 1; ++h)
    for (long k = 0; k <= H / 2 - 1; ++k) {
      // On the row k = 0 the reflections with h < 0 are Friedel mates of those with h > 0, and h =
      // 0 is the origin.
      if ((k == 0 && h <= 0) || LeftOut(planeGroup, h, k)) continue;
      if (planeGroup != PlaneGroup::kP2 && marker[std::size_t(wrap(k, H) * W + wrap(h, W))]) continue;
      // The threshold applies to the visited reflection alone; its mates join however weak they
      // are. A weak one is passed over without marking, so a strong mate met later can still open
      // the group.
      if (modulus(h, k) < m) continue;
      TOriginTrialGroup g;
      Relations(planeGroup, h, k, relations, marked, g.centric);
      for (const auto& r : relations) {
        const double A = modulus(r.h, r.k);
        // A member related with a sign factor −1 differs by π.
        g.members.push_back({r.h, r.k, A, r.weight * A, phase(r.h, r.k), 1, r.sign < 0 ? kPi : 0.0});
        // The total divides every trial's figure alike, so it scales the figures without changing
        // which trial wins.
        total += A;
      }
      for (const auto& [mh, mk] : marked) marker[std::size_t(wrap(mk, H) * W + wrap(mh, W))] = 1;
      groups.push_back(std::move(g));
    }
  if (!(total > 0)) return true;

  std::vector<double> figures;
  if (!EvaluateOriginFigures(groups, total, W, H, "Searching the phase origin", figures, parallel)) return false;
  // The figures run along sy first, so with H = 64 the index 200 means x = 3 and y = 8.
  if (const long best = FirstSmallestFigure(figures, 10000000); best >= 0) x = best / H, y = best % H;
  return true;
}

void ShiftPhaseOrigin(TArray& transform, long sx, long sy) {
  if (!transform.mIsComplex) return;
  const long W = transform.mWidth, H = transform.mHeight;
  const float u = float(2 * kPi) / float(W), v = float(2 * kPi) / float(H);
  for (long h = 1 - W / 2; h <= W / 2 - 1; ++h)
    for (long k = 0; k <= H / 2 - 1; ++k) {
      if (k == 0 && h <= 0) continue;
      float* p = transform.GetRealHK(h, k);
      const double A = std::hypot(double(p[0]), double(p[1]));
      if (A == 0) continue;
      // With W = 64, sx = 3 turns reflection (2, 0) by 2π·6/64, which is 33.75°.
      const double phi = std::atan2(double(p[1]), double(p[0])) + double(u) * double(sx * h) + double(v) * double(sy * k);
      p[0] = float(A * std::cos(phi));
      p[1] = float(A * std::sin(phi));
      // The mate at (−h, −k) must stay the complex conjugate, or the inverse transform would no
      // longer be real.
      float* q = transform.GetRealHK(h == 0 ? 0 : -h, k == 0 ? 0 : -k);
      q[0] = p[0];
      q[1] = -p[1];
    }
}

bool SetMotifOrigin(TImage& image, PlaneGroup planeGroup, long& x, long& y) {
  x = y = 0;
  if (image.mData->mIsComplex || image.mData->IsEmpty()) return false;
  // The work is done on a copy, so a stopped search leaves the image untouched.
  TArray transform(*image.mData);
  transform.FFT();
  // A cell that does not suit the group also returns true, with shift (0, 0); the image then still
  // goes through the transform and back.
  if (!FindOrigin(transform, 180.0 - image.mGamma, planeGroup, x, y)) return false;
  ShiftPhaseOrigin(transform, x, y);
  transform.IFFT(false, true);
  std::copy(transform.mData, transform.mData + transform.mCount, image.mData->mData);
  // The pixels were written directly into the array, so statistics taken from the old values must
  // be dropped before the image updates.
  image.mData->ResetStatistics();
  image.Update(true);
  return true;
}

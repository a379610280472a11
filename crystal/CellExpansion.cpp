#include "crystal/CellExpansion.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "numeric/Rounding.h"

namespace {

// Grid bins are at least this wide [Å]: a site within kSiteTolerance of a position lies in the
// position's own bin or in the bin across the one face the position is that close to.
constexpr float kMinBinWidth = 0.25f;

float MinimumImage(float d) { return d - std::nearbyint(d); }

struct TSite {
  float x, y, z;
};

// The cell atoms made so far, binned by position; each bin lists its atoms newest first.
class TSiteGrid {
public:
  TSiteGrid(float a, float b, float c, std::size_t expectedAtoms) {
    // About one atom per bin, as many bins as the tolerance allows along each edge.
    const double perAxis = std::cbrt(static_cast<double>(std::max<std::size_t>(expectedAtoms, 1)));
    const float edges[3] = {a, b, c};
    for (int i = 0; i < 3; ++i) {
      const double byWidth = std::isfinite(edges[i]) ? std::floor(edges[i] / kMinBinWidth) : 1.0;
      mBins[i] = static_cast<int>(std::clamp(std::min(byWidth, std::ceil(perAxis)), 1.0, 1024.0));
      // The tolerance and a tenth more, in units of the bin width.
      mReach[i] = std::isfinite(edges[i]) && edges[i] > 0
                      ? 1.1f * kSiteTolerance * static_cast<float>(mBins[i]) / edges[i]
                      : 1.0f;
    }
    mHead.assign(static_cast<std::size_t>(mBins[0]) * mBins[1] * mBins[2], -1);
    mNext.reserve(expectedAtoms);
  }

  // Atoms are added in index order.
  void Add(std::int32_t index, const TSite& p) {
    const std::size_t bin = Bin(p);
    mNext.push_back(mHead[bin]);
    mHead[bin] = index;
  }

  // The atoms that may lie on the site of p, in ascending order: those of p's bin, and of the
  // bins next to it across the faces that p lies closer to than the tolerance (with a margin
  // for rounding).
  void Candidates(const TSite& p, std::vector<std::int32_t>& out) const {
    out.clear();
    int bins[3][2];
    int count[3];
    const float c[3] = {p.x, p.y, p.z};
    for (int i = 0; i < 3; ++i) {
      const float scaled = c[i] * static_cast<float>(mBins[i]);
      const int bin = Index(scaled, mBins[i]);
      const float inBin = scaled - static_cast<float>(bin);
      bins[i][0] = bin;
      count[i] = 1;
      int other = bin;
      if (inBin < mReach[i])
        other = bin - 1;
      else if (inBin > 1.0f - mReach[i])
        other = bin + 1;
      other = (other + mBins[i]) % mBins[i];
      if (other != bin) bins[i][count[i]++] = other;
    }
    for (int i = 0; i < count[0]; ++i)
      for (int j = 0; j < count[1]; ++j)
        for (int k = 0; k < count[2]; ++k)
          for (std::int32_t a = mHead[Flat(bins[0][i], bins[1][j], bins[2][k])]; a >= 0;
               a = mNext[static_cast<std::size_t>(a)])
            out.push_back(a);
    if (out.size() > 1) std::sort(out.begin(), out.end());
  }

private:
  static int Index(float scaled, int bins) { return std::clamp(static_cast<int>(scaled), 0, bins - 1); }
  std::size_t Flat(int i, int j, int k) const {
    return (static_cast<std::size_t>(k) * mBins[1] + static_cast<std::size_t>(j)) * mBins[0] +
           static_cast<std::size_t>(i);
  }
  std::size_t Bin(const TSite& p) const {
    return Flat(Index(p.x * static_cast<float>(mBins[0]), mBins[0]),
                Index(p.y * static_cast<float>(mBins[1]), mBins[1]),
                Index(p.z * static_cast<float>(mBins[2]), mBins[2]));
  }

  int mBins[3] = {1, 1, 1};
  float mReach[3] = {1, 1, 1};
  std::vector<std::int32_t> mHead;
  std::vector<std::int32_t> mNext;
};

class TExpander {
public:
  TExpander(std::span<const TExpansionBasisAtom> basis, std::span<const TMatrix> ops, float a, float b, float c,
            const TCellExpansionOptions& options)
      : mBasis(basis), mOps(ops), mA(a), mB(b), mC(c), mOptions(options) {}

  TCellExpansion Run() {
    TCellExpansion& out = mOut;
    out.testBasisAtoms = mOptions.testBasisAtoms;
    const std::size_t numBasis = mBasis.size();
    const bool testing = !(mOps.size() == 1 && numBasis > kUntestedBasisSize);
    const std::size_t capacity = mOptions.capacity;
    const std::size_t expected = std::min(numBasis * mOps.size(), capacity);
    out.atoms.reserve(std::min<std::size_t>(expected, std::size_t{1} << 20));
    if (testing) mGrid.emplace(mA, mB, mC, expected);
    std::vector<TSite> images(mOps.size());
    out.full = capacity == 0;
    for (std::size_t b = 0; b < numBasis && !out.full; ++b) {
      const TExpansionBasisAtom& source = mBasis[b];
      for (std::size_t j = 0; j < mOps.size(); ++j)
        OperatorImage(mOps[j], source.x, source.y, source.z, images[j].x, images[j].y, images[j].z);
      if (testing && out.testBasisAtoms && !NotInAtomList(b, images.front())) continue;
      const std::size_t first = out.atoms.size();
      for (const TSite& p : images) {
        if (testing && OnAnImageSite(b, p, first)) continue;
        if (mGrid) mGrid->Add(static_cast<std::int32_t>(out.atoms.size()), p);
        out.atoms.push_back({b, p.x, p.y, p.z});
        if (out.atoms.size() >= capacity) {
          out.full = true;
          break;
        }
      }
    }
    return std::move(mOut);
  }

private:
  bool Same(const TSite& p, const TExpandedAtom& q) const { return SameSite(q.x, q.y, q.z, p.x, p.y, p.z, mA, mB, mC); }

  bool Tell(const TSiteFinding& finding) {
    if (mOptions.found) mOut.testBasisAtoms = mOptions.found(finding);
    return mOut.testBasisAtoms;
  }

  // False when basis atom b duplicates an atom of its element and occupancy made before it;
  // p is its image under the first operator.
  bool NotInAtomList(std::size_t b, const TSite& p) {
    const TExpansionBasisAtom& atom = mBasis[b];
    float occupancy = atom.occupancy;
    bool shared = false;
    mGrid->Candidates(p, mCandidates);
    for (const std::int32_t k : mCandidates) {
      const TExpandedAtom& other = mOut.atoms[static_cast<std::size_t>(k)];
      if (!Same(p, other)) continue;
      const TExpansionBasisAtom& kind = mBasis[other.basis];
      if (kind.atomicNumber == atom.atomicNumber && SameOccupancy(kind.occupancy, atom.occupancy)) {
        ++mOut.duplicates;
        Tell({TSiteFinding::Kind::kDuplicate, b, p.x, p.y, p.z, atom.occupancy, static_cast<std::size_t>(k)});
        return false;
      }
      occupancy += kind.occupancy;
      shared = true;
    }
    if (shared && occupancy > 1.0f) Tell({TSiteFinding::Kind::kOverOccupied, b, p.x, p.y, p.z, occupancy, 0});
    return true;
  }

  // True when p is the site of an earlier image that drops it: one of this atom's (from index
  // `first` on), or one of any atom of its kind.
  bool OnAnImageSite(std::size_t b, const TSite& p, std::size_t first) {
    if (mOptions.imageTest == TImageTest::kImagesOfTheAtom) {
      for (std::size_t k = first; k < mOut.atoms.size(); ++k)
        if (Same(p, mOut.atoms[k])) return true;
      return false;
    }
    const TExpansionBasisAtom& atom = mBasis[b];
    mGrid->Candidates(p, mCandidates);
    for (const std::int32_t k : mCandidates) {
      const TExpandedAtom& other = mOut.atoms[static_cast<std::size_t>(k)];
      const TExpansionBasisAtom& kind = mBasis[other.basis];
      if (kind.atomicNumber == atom.atomicNumber && kind.debyeWaller == atom.debyeWaller &&
          SameOccupancy(kind.occupancy, atom.occupancy) && Same(p, other))
        return true;
    }
    return false;
  }

  std::span<const TExpansionBasisAtom> mBasis;
  std::span<const TMatrix> mOps;
  float mA, mB, mC;
  const TCellExpansionOptions& mOptions;
  std::optional<TSiteGrid> mGrid;
  std::vector<std::int32_t> mCandidates;
  TCellExpansion mOut;
};

}  // namespace

bool SameSite(float x1, float y1, float z1, float x2, float y2, float z2, float a, float b, float c, float tolerance) {
  return std::fabs(MinimumImage(x1 - x2)) * a < tolerance && std::fabs(MinimumImage(y1 - y2)) * b < tolerance &&
         std::fabs(MinimumImage(z1 - z2)) * c < tolerance;
}

bool SameOccupancy(float a, float b) { return std::fabs(a - b) < 5e-5f; }

void OperatorImage(const TMatrix& op, float x, float y, float z, float& outX, float& outY, float& outZ) {
  const auto& m = op.m;
  outX = numeric::one(m[0][0] * x + m[0][1] * y + m[0][2] * z + m[0][3]);
  outY = numeric::one(m[1][0] * x + m[1][1] * y + m[1][2] * z + m[1][3]);
  outZ = numeric::one(m[2][0] * x + m[2][1] * y + m[2][2] * z + m[2][3]);
}

TCellExpansion ExpandCell(std::span<const TExpansionBasisAtom> basis, std::span<const TMatrix> operators, float a,
                          float b, float c, const TCellExpansionOptions& options) {
  return TExpander(basis, operators, a, b, c, options).Run();
}

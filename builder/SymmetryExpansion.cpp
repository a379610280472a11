#include "builder/SymmetryExpansion.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "builder/TBuilderState.h"
#include "builder/SpaceGroupCoding.h"
#include "numeric/Rounding.h"

namespace qrvs::builder {

namespace {

constexpr float kSiteTolerance = 0.1f;       // [Å] along each edge
constexpr std::int32_t kUntestedBasis = 1000;  // more basis atoms than this in P1: no tests
// Grid bins are at least this wide [Å]: a site within kSiteTolerance of a position lies in the
// position's own bin or in the bin across the one face the position is that close to.
constexpr float kMinBinWidth = 0.25f;

// Distance [Å] along one edge between two coordinates in [0, 1), to the nearest lattice point.
bool Near(float u, float v, float edge) {
  float d = std::fabs(u - v);
  if (d > 0.5f) d = 1.0f - d;
  return d * edge < kSiteTolerance;
}

// Occupancies as a file gives them, to four decimals: a copy of an atom has the same.
bool SameOccupancy(float a, float b) { return std::fabs(a - b) < 5e-5f; }

struct TSite {
  float x, y, z;
};

// The unit-cell atoms made so far, binned by position; each bin lists its atoms newest first.
class TSiteGrid {
public:
  TSiteGrid(const Xtal& crystal, std::size_t expectedAtoms) {
    // About one atom per bin, as many bins as the tolerance allows along each edge.
    const double perAxis = std::cbrt(static_cast<double>(std::max<std::size_t>(expectedAtoms, 1)));
    const float edges[3] = {crystal.a, crystal.b, crystal.c};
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
    mSites.reserve(expectedAtoms);
  }

  void Add(std::int32_t index, const TSite& p) {
    // Atoms are added in index order.
    const std::size_t bin = Bin(p);
    mNext.push_back(mHead[bin]);
    mSites.push_back(p);
    mHead[bin] = index;
  }

  // The position of atom `index`, from a compact copy that keeps the lookups in cache.
  const TSite& Site(std::int32_t index) const { return mSites[static_cast<std::size_t>(index)]; }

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
      if (inBin < mReach[i]) other = bin - 1;
      else if (inBin > 1.0f - mReach[i]) other = bin + 1;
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
  static int Index(float scaled, int bins) {
    return std::clamp(static_cast<int>(scaled), 0, bins - 1);
  }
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
  std::vector<TSite> mSites;
};

TSite Image(const GENERATOR& m, const AtomRec& atom) {
  const float x = atom.x, y = atom.y, z = atom.z;
  return {numeric::one(m.m[0][0] * x + m.m[0][1] * y + m.m[0][2] * z + m.m[0][3]),
          numeric::one(m.m[1][0] * x + m.m[1][1] * y + m.m[1][2] * z + m.m[1][3]),
          numeric::one(m.m[2][0] * x + m.m[2][1] * y + m.m[2][2] * z + m.m[2][3])};
}

class TExpansion {
public:
  TExpansion(const TBuilderState& state, Xtal& crystal, const std::vector<GENERATOR>& ops)
      : mState(state), mCrystal(crystal), mOps(ops) {}

  bool Run() {
    const std::size_t numBasis = mCrystal.basis.size();
    const bool testing = !(mOps.size() == 1 && numBasis > static_cast<std::size_t>(kUntestedBasis));
    const std::size_t capacity = static_cast<std::size_t>(std::max(mState.maxAtoms, 0));
    const std::size_t expected = std::min(numBasis * mOps.size(), capacity);
    // The new cell takes the place of the old one in its storage.
    std::vector<AtomRec>& atoms = mCrystal.atoms;
    atoms.clear();
    atoms.reserve(expected);
    if (testing) mGrid.emplace(mCrystal, expected);
    std::vector<TSite> images(mOps.size());
    bool full = capacity == 0;
    for (std::size_t b = 0; b < numBasis && !full; ++b) {
      const AtomRec& source = mCrystal.basis[b];
      for (std::size_t j = 0; j < mOps.size(); ++j) images[j] = Image(mOps[j], source);
      if (testing && !NotInAtomList(atoms, b, images.front())) continue;
      const std::size_t first = atoms.size();
      for (const TSite& p : images) {
        if (testing && !NotEquiv(atoms, p, first)) continue;
        if (mGrid) mGrid->Add(static_cast<std::int32_t>(atoms.size()), p);
        AtomRec& atom = atoms.emplace_back(source);
        atom.x = p.x, atom.y = p.y, atom.z = p.z;
        if (atoms.size() >= capacity) {
          full = true;
          break;
        }
      }
    }
    if (full) {
      mState.TooManyAtoms();
      return false;
    }
    if (mNumMultipleAtoms > 0) {
      char text[100];
      std::snprintf(text, sizeof text, "There are a total of %d duplicate atom{s)", mNumMultipleAtoms);
      mState.PutMessage(text);
    }
    return true;
  }

private:
  // False when the basis atom duplicates an atom of its element and occupancy made before it (an
  // atom of the element with another occupancy is a disorder partner and stays). p is its image
  // under the first operator.
  bool NotInAtomList(const std::vector<AtomRec>& atoms, std::size_t b, const TSite& p) {
    if (!mTestMultipleSite) return true;
    const AtomRec& atom = mCrystal.basis[b];
    float occupancy = atom.occupancy;
    bool shared = false;
    mGrid->Candidates(p, mCandidates);
    for (const std::int32_t k : mCandidates) {
      if (!SameSite(p, mGrid->Site(k))) continue;
      const AtomRec& other = atoms[static_cast<std::size_t>(k)];
      if (other.atomicNumber == atom.atomicNumber && SameOccupancy(other.occupancy, atom.occupancy)) {
        ++mNumMultipleAtoms;
        char text[300];
        std::snprintf(text, sizeof text,
                      "Atom generated from basis atom %d symbol: '%s' at position "
                      "(%.4f,%.4f,%.4f) occupancy = %.4f already exists as atom # %d in the atom "
                      "list",
                      static_cast<int>(b + 1), atom.symbol ? atom.symbol : "", p.x, p.y, p.z,
                      atom.occupancy, k + 1);
        mTestMultipleSite = mState.AlertMultipleSite(text);
        return false;
      }
      occupancy += other.occupancy;
      shared = true;
    }
    if (shared && occupancy > 1.0f) {
      char text[120];
      std::snprintf(text, sizeof text, "Occupancy at (%.4f,%.4f,%.4f) is %.2f ( greater than 1)",
                    p.x, p.y, p.z, occupancy);
      mTestMultipleSite = mState.AlertMultipleSite(text);
    }
    return true;
  }

  // False when p is the site of one of the atoms from index `first` on (images of this atom).
  bool NotEquiv(const std::vector<AtomRec>& atoms, const TSite& p, std::size_t first) const {
    for (std::size_t k = first; k < atoms.size(); ++k)
      if (SameSite(p, TSite{atoms[k].x, atoms[k].y, atoms[k].z})) return false;
    return true;
  }

  bool SameSite(const TSite& p, const TSite& q) const {
    return Near(p.x, q.x, mCrystal.a) && Near(p.y, q.y, mCrystal.b) && Near(p.z, q.z, mCrystal.c);
  }

  const TBuilderState& mState;
  Xtal& mCrystal;
  const std::vector<GENERATOR>& mOps;
  std::optional<TSiteGrid> mGrid;
  std::vector<std::int32_t> mCandidates;
  bool mTestMultipleSite = true;
  int mNumMultipleAtoms = 0;
};

}  // namespace

bool ApplySymops(const TBuilderState& state, Xtal& crystal) {
  const std::size_t count = crystal.symopText.size();
  if (count == 0 || count > static_cast<std::size_t>(kMaxSymops)) {
    state.PutMessage(count == 0 ? std::string("The crystal has no symmetry operators")
                                : "Operator " + std::to_string(kMaxSymops + 1) + " '" +
                                      crystal.symopText[kMaxSymops] +
                                      "' is one more than the 192 a crystal can hold: the atoms "
                                      "are not generated");
    return false;
  }
  std::vector<GENERATOR> ops(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string& text = crystal.symopText[i];
    if (!DecodeSymopText(text, ops[i])) {
      state.PutMessage("Symmetry operator " + std::to_string(i + 1) + " '" + text +
                       "' cannot be read: the atoms are not generated");
      return false;
    }
  }
  crystal.symop = ops;
  return TExpansion(state, crystal, crystal.symop).Run();
}

}  // namespace qrvs::builder

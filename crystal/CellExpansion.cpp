#include "crystal/CellExpansion.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>

#include "numeric/KeptWorkspaces.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/Rounding.h"

namespace {

// Grid bins are at least this wide [Å]: a site within kSiteTolerance of a position lies in the
// position's own bin or in the bin across the one face the position is that close to.
constexpr float kMinBinWidth = 0.25f;
// About this many cell atoms a chained bin, and this many fine bins an atom, when the cell is
// full.
constexpr double kAtomsPerBin = 4.0;
constexpr double kFineBinsPerAtom = 16.0;
// Images are made for about this many images' worth of basis atoms at a time (at least one atom),
// in blocks of about kImageBlock images (whole atoms) on several cores when there are more than
// one block of them.
constexpr std::size_t kImageBatch = std::size_t{1} << 17;
constexpr long kImageBlock = 1024;

float MinimumImage(float d) { return d - std::nearbyint(d); }

struct TSite {
  float x, y, z;
};

// SameSite for reduced coordinates (in [0, 1), or NaN), which OperatorImage gives: their
// difference lies within (-1, 1), whose nearest integer is -1, 0 or 1 (halves rounding to 0, as
// nearbyint rounds them to even), so no rounding call is needed and the results are SameSite's.
inline bool SameReducedSite(const TSite& p, const TSite& q, float a, float b, float c) {
  auto near = [](float d, float edge) {
    const float wrapped = d - static_cast<float>(static_cast<int>(d > 0.5f) - static_cast<int>(d < -0.5f));
    return std::fabs(wrapped) * edge < kSiteTolerance;
  };
  return near(p.x - q.x, a) && near(p.y - q.y, b) && near(p.z - q.z, c);
}

// A division of the unit cell into bins.
class TBinning {
public:
  // Bins along each edge (a, b, c [Å]) as many as the tolerance allows, for about `bins` in all.
  void Size(float a, float b, float c, double bins) {
    const double perAxis = std::cbrt(std::max(bins, 1.0));
    const float edges[3] = {a, b, c};
    for (int i = 0; i < 3; ++i) {
      const float edge = edges[i];
      const double byWidth = std::isfinite(edge) ? std::floor(edge / kMinBinWidth) : 1.0;
      mBins[i] = static_cast<int>(std::clamp(std::min(byWidth, std::ceil(perAxis)), 1.0, 1024.0));
      // The tolerance and a tenth more, in units of the bin width.
      mReach[i] = std::isfinite(edge) && edge > 0 ? 1.1f * kSiteTolerance * static_cast<float>(mBins[i]) / edge : 1.0f;
    }
  }

  std::size_t Count() const { return static_cast<std::size_t>(mBins[0]) * mBins[1] * mBins[2]; }

  std::size_t Bin(const TSite& p) const {
    return Flat(Index(p.x * static_cast<float>(mBins[0]), mBins[0]), Index(p.y * static_cast<float>(mBins[1]), mBins[1]),
                Index(p.z * static_cast<float>(mBins[2]), mBins[2]));
  }

  // Calls visit(bin) for the bins a site of p can reach, until it returns true: p's bin, and the
  // bins next to it across the faces that p lies closer to than the tolerance (with a margin for
  // rounding). True when a visit did.
  template <class TVisit>
  bool Near(const TSite& p, TVisit&& visit) const {
    int bins[3][2];
    int count[3];
    const float c[3] = {p.x, p.y, p.z};
    for (int i = 0; i < 3; ++i) {
      const int n = mBins[i];
      const float scaled = c[i] * static_cast<float>(n);
      const int bin = Index(scaled, n);
      const float inBin = scaled - static_cast<float>(bin);
      bins[i][0] = bin;
      count[i] = 1;
      int other = bin;
      if (inBin < mReach[i])
        other = bin == 0 ? n - 1 : bin - 1;
      else if (inBin > 1.0f - mReach[i])
        other = bin == n - 1 ? 0 : bin + 1;
      if (other != bin) bins[i][count[i]++] = other;
    }
    for (int i = 0; i < count[0]; ++i)
      for (int j = 0; j < count[1]; ++j)
        for (int k = 0; k < count[2]; ++k)
          if (visit(Flat(bins[0][i], bins[1][j], bins[2][k]))) return true;
    return false;
  }

private:
  // The bin of a scaled coordinate, clamped to the cell; a site that is not finite (which the
  // readers refuse, but an edited crystal may hold) goes to an end bin without being cast.
  static int Index(float scaled, int bins) {
    if (!(scaled >= 1.0f)) return 0;
    if (!(scaled < static_cast<float>(bins))) return bins - 1;
    return static_cast<int>(scaled);
  }
  std::size_t Flat(int i, int j, int k) const {
    return (static_cast<std::size_t>(k) * mBins[1] + static_cast<std::size_t>(j)) * mBins[0] +
           static_cast<std::size_t>(i);
  }

  int mBins[3] = {1, 1, 1};
  float mReach[3] = {1, 1, 1};
};

// The cell atoms made so far, binned by position over the unit cell; each bin chains its atoms
// newest first, with their positions beside the chain, so that a search reads one place an atom.
// A map of finer bins, one bit each and small enough to stay in the cache, says which hold an
// atom: most searches find their fine bins empty and read no chain.
class TSiteGrid {
public:
  // An empty grid over a cell of edges a, b, c [Å] that will hold about `expectedAtoms`.
  void Reset(float a, float b, float c, std::size_t expectedAtoms) {
    const double atoms = static_cast<double>(std::max<std::size_t>(expectedAtoms, 1));
    mChained.Size(a, b, c, atoms / kAtomsPerBin);
    mMapped.Size(a, b, c, atoms * kFineBinsPerAtom);
    mHead.assign(mChained.Count(), -1);
    mOccupied.assign((mMapped.Count() + 63) / 64, 0);
    mNodes.clear();
    mNodes.reserve(expectedAtoms);
  }

  // Where p goes: its fine bin and its chained bin. Any thread may ask while none adds.
  struct TBins {
    std::uint32_t fine, chained;
  };
  TBins BinsOf(const TSite& p) const {
    return {static_cast<std::uint32_t>(mMapped.Bin(p)), static_cast<std::uint32_t>(mChained.Bin(p))};
  }

  // Atoms are added in index order; bins are BinsOf(p).
  void Add(const TSite& p, TBins bins) {
    mOccupied[bins.fine / 64] |= std::uint64_t{1} << (bins.fine % 64);
    std::int32_t& head = mHead[bins.chained];
    mNodes.push_back({p, head});
    head = static_cast<std::int32_t>(mNodes.size() - 1);
  }

  // Calls visit(atom, position) for the atoms that may lie on the site of p, until it returns
  // true: those of the bins a site of p can reach, each bin's newest first. True when a visit did.
  template <class TVisit>
  bool Visit(const TSite& p, TVisit&& visit) const {
    const bool occupied =
        mMapped.Near(p, [&](std::size_t fine) { return ((mOccupied[fine / 64] >> (fine % 64)) & 1) != 0; });
    if (!occupied) return false;
    return mChained.Near(p, [&](std::size_t bin) {
      for (std::int32_t a = mHead[bin]; a >= 0;) {
        const TNode& node = mNodes[static_cast<std::size_t>(a)];
        if (visit(static_cast<std::size_t>(a), node.site)) return true;
        a = node.next;
      }
      return false;
    });
  }

  std::size_t KeptBytes() const {
    return mHead.capacity() * sizeof(std::int32_t) + mNodes.capacity() * sizeof(TNode) +
           mOccupied.capacity() * sizeof(std::uint64_t);
  }

private:
  struct TNode {
    TSite site;
    std::int32_t next;  // the bin's atom made before it, or -1
  };

  TBinning mChained, mMapped;
  std::vector<std::int32_t> mHead;
  std::vector<TNode> mNodes;
  std::vector<std::uint64_t> mOccupied;  // a bit for each fine bin
};

// An expansion's working memory, kept by each thread for its next expansion.
// An image of a basis atom under an operator, with what can be known of it before the atoms
// made earlier are: its grid bins, and whether an earlier image of its own atom that is kept lies
// on its site (when that is the test).
struct TImage {
  TSite site;
  TSiteGrid::TBins bins;
  bool onOwnImage;
};

struct TExpansionWork {
  TSiteGrid grid;
  std::vector<TImage> images;  // the images of a batch of basis atoms, atom by atom
  std::vector<std::size_t> onSite;

  std::size_t KeptBytes() const {
    return grid.KeptBytes() + images.capacity() * sizeof(TImage) + onSite.capacity() * sizeof(std::size_t);
  }
};

class TExpander {
public:
  TExpander(std::span<const TExpansionBasisAtom> basis, std::span<const TMatrix> ops, float a, float b, float c,
            const TCellExpansionOptions& options, TExpansionWork& work)
      : mBasis(basis), mOps(ops), mA(a), mB(b), mC(c), mOptions(options), mGrid(work.grid), mImages(work.images),
        mOnSite(work.onSite) {}

  TCellExpansion Run() {
    TCellExpansion& out = mOut;
    out.testBasisAtoms = mOptions.testBasisAtoms;
    const std::size_t numBasis = mBasis.size();
    const std::size_t numOps = mOps.size();
    const std::size_t capacity = mOptions.capacity;
    const std::size_t expected = std::min(numBasis * numOps, capacity);
    out.atoms.reserve(std::min<std::size_t>(expected, std::size_t{1} << 20));
    out.full = capacity == 0;
    if (numOps == 0) return std::move(mOut);
    const bool testing = !(numOps == 1 && numBasis > kUntestedBasisSize);
    if (testing) mGrid.Reset(mA, mB, mC, expected);
    const bool ownImages = mOptions.imageTest == TImageTest::kImagesOfTheAtom;
    const std::size_t batch = std::max<std::size_t>(kImageBatch / numOps, 1);
    for (std::size_t start = 0; start < numBasis && !out.full; start += batch) {
      const std::size_t count = std::min(batch, numBasis - start);
      MakeImages(start, count, testing);
      for (std::size_t b = 0; b < count && !out.full; ++b) {
        const std::size_t basisAtom = start + b;
        const TImage* images = &mImages[b * numOps];
        if (testing && out.testBasisAtoms && !NotInAtomList(basisAtom, images[0].site)) continue;
        for (std::size_t j = 0; j < numOps; ++j) {
          const TSite& p = images[j].site;
          if (testing && (ownImages ? images[j].onOwnImage : OnAnAtomOfItsKind(basisAtom, p))) continue;
          if (testing) mGrid.Add(p, images[j].bins);
          out.atoms.push_back({basisAtom, p.x, p.y, p.z});
          if (out.atoms.size() >= capacity) {
            out.full = true;
            break;
          }
        }
      }
    }
    return std::move(mOut);
  }

private:
  // The images of basis atoms start … start + count − 1 under every operator, atom by atom; when
  // testing, their bins and, when the test is against the atom's own images, whether each lies on
  // the site of an earlier one of them that is kept (one not on the site of another before it).
  void MakeImages(std::size_t start, std::size_t count, bool testing) {
    const std::size_t numOps = mOps.size();
    const bool ownImages = testing && mOptions.imageTest == TImageTest::kImagesOfTheAtom;
    mImages.resize(count * numOps);
    const long atomsABlock = std::max<long>(kImageBlock / static_cast<long>(numOps), 1);
    numeric::ForEachBlock(static_cast<long>(count), atomsABlock, [&](long, long first, long last) {
      for (std::size_t b = static_cast<std::size_t>(first); b < static_cast<std::size_t>(last); ++b) {
        const TExpansionBasisAtom& source = mBasis[start + b];
        TImage* images = &mImages[b * numOps];
        for (std::size_t j = 0; j < numOps; ++j) {
          TImage& image = images[j];
          TSite& p = image.site;
          OperatorImage(mOps[j], source.x, source.y, source.z, p.x, p.y, p.z);
          image.bins = testing ? mGrid.BinsOf(p) : TSiteGrid::TBins{0, 0};
          image.onOwnImage = false;
          if (ownImages)
            for (std::size_t k = 0; k < j && !image.onOwnImage; ++k)
              image.onOwnImage = !images[k].onOwnImage && Same(p, images[k].site);
        }
      }
    });
  }

  template <class TPosition>
  bool Same(const TSite& p, const TPosition& q) const {
    return SameReducedSite(p, {q.x, q.y, q.z}, mA, mB, mC);
  }

  bool Tell(const TSiteFinding& finding) {
    if (mOptions.found) mOut.testBasisAtoms = mOptions.found(finding);
    return mOut.testBasisAtoms;
  }

  // False when basis atom b duplicates an atom of its element and occupancy made before it;
  // p is its image under the first operator.
  bool NotInAtomList(std::size_t b, const TSite& p) {
    const TExpansionBasisAtom& atom = mBasis[b];
    // The atoms on the site, in the order they were made.
    mOnSite.clear();
    mGrid.Visit(p, [&](std::size_t k, const TSite& q) {
      if (Same(p, q)) mOnSite.push_back(k);
      return false;
    });
    if (mOnSite.size() > 1) std::sort(mOnSite.begin(), mOnSite.end());
    float occupancy = atom.occupancy;
    bool shared = false;
    for (const std::size_t k : mOnSite) {
      const TExpansionBasisAtom& kind = mBasis[mOut.atoms[k].basis];
      if (kind.atomicNumber == atom.atomicNumber && SameOccupancy(kind.occupancy, atom.occupancy)) {
        ++mOut.duplicates;
        Tell({TSiteFinding::Kind::kDuplicate, b, p.x, p.y, p.z, atom.occupancy, k});
        return false;
      }
      occupancy += kind.occupancy;
      shared = true;
    }
    if (shared && occupancy > 1.0f) Tell({TSiteFinding::Kind::kOverOccupied, b, p.x, p.y, p.z, occupancy, 0});
    return true;
  }

  // True when p is the site of an atom of basis atom b's kind made before it, which drops it.
  bool OnAnAtomOfItsKind(std::size_t b, const TSite& p) const {
    const TExpansionBasisAtom& atom = mBasis[b];
    return mGrid.Visit(p, [&](std::size_t k, const TSite& q) {
      if (!Same(p, q)) return false;
      const TExpansionBasisAtom& kind = mBasis[mOut.atoms[k].basis];
      return kind.atomicNumber == atom.atomicNumber && kind.debyeWaller == atom.debyeWaller &&
             SameOccupancy(kind.occupancy, atom.occupancy);
    });
  }

  std::span<const TExpansionBasisAtom> mBasis;
  std::span<const TMatrix> mOps;
  float mA, mB, mC;
  const TCellExpansionOptions& mOptions;
  TSiteGrid& mGrid;
  std::vector<TImage>& mImages;
  std::vector<std::size_t>& mOnSite;
  TCellExpansion mOut;
};

}  // namespace

bool SameSite(float x1, float y1, float z1, float x2, float y2, float z2, float a, float b, float c, float tolerance) {
  return std::fabs(MinimumImage(x1 - x2)) * a < tolerance && std::fabs(MinimumImage(y1 - y2)) * b < tolerance &&
         std::fabs(MinimumImage(z1 - z2)) * c < tolerance;
}

bool SameOccupancy(float a, float b) { return std::fabs(a - b) < 5e-5f; }

std::string DuplicateAtomsText(int duplicates) {
  return duplicates == 1 ? std::string("There is a total of 1 duplicate atom")
                         : "There are a total of " + std::to_string(duplicates) + " duplicate atoms";
}

void OperatorImage(const TMatrix& op, float x, float y, float z, float& outX, float& outY, float& outZ) {
  const auto& m = op.m;
  outX = numeric::one(m[0][0] * x + m[0][1] * y + m[0][2] * z + m[0][3]);
  outY = numeric::one(m[1][0] * x + m[1][1] * y + m[1][2] * z + m[1][3]);
  outZ = numeric::one(m[2][0] * x + m[2][1] * y + m[2][2] * z + m[2][3]);
}

TCellExpansion ExpandCell(std::span<const TExpansionBasisAtom> basis, std::span<const TMatrix> operators, float a,
                          float b, float c, const TCellExpansionOptions& options) {
  // A finding's callback may expand another cell on this thread: that one works in memory of
  // its own.
  std::optional<numeric::TKeptLease<TExpansionWork>> kept;
  std::optional<TExpansionWork> own;
  try {
    kept.emplace(numeric::KeptPerThread<TExpansionWork>());
  } catch (const std::logic_error&) {
    own.emplace();
  }
  TExpansionWork& work = kept ? **kept : *own;
  return TExpander(basis, operators, a, b, c, options, work).Run();
}

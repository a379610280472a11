/*
 * Turns a crystal into the atoms and bonds of a ball-and-stick view. The constructors start from a
 * crystal, a specimen, a structure record or a plain atom list, put the cell's atoms in place and
 * then measure the nearest-neighbour distance. CreateBonds needs that distance for its cut-off and
 * derives length rules for pairs of elements from the basis atoms. Bonds applies the current rules
 * to the screen atoms and keeps the result until mViewAtomsGeneration or the rules change.
 * Distances come from fractional coordinates multiplied by mTMatrix, so the cell must be set up
 * before anything is measured.
 */
#include "glview/TGLCrystal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "app/UserMessages.h"
#include "crystal/ElementData.h"
#include "crystal/SpaceGroup.h"
#include "crystal/TCrystalInfo.h"
#include "crystal/TStructureRecord.h"
#include "numeric/Rounding.h"
#include "specimen/TSpecimen.h"

// One value shared by the whole class, not one per crystal.
float TGLCrystal::mBondThickness = 0.175f;

namespace {

// A new view crystal's view measures this many pixels.
constexpr std::int16_t kNewViewWidth = 640, kNewViewHeight = 480;
// Elements a record may name: those of the element tables the view draws with.
constexpr int kMaxRecordZ = 92;
// Relative tolerance of the bond lengths: a distance within 2 % of a rule belongs to it.
constexpr float kBondTolerance = 0.02f;

// Writes entry 0 without resizing, so both vectors must already hold at least one element.
// Clearing the text first leaves no remains of a longer operator behind the new one.
void SetOnlyOperator(std::vector<std::array<char, kSymopTextSize>>& texts, std::vector<TMatrix>& ops) {
  texts[0] = {};
  std::strcpy(texts[0].data(), "x,y,z");
  ops[0] = gIdentityMatrix;
}

// Drawing radius and colour of an atom from the atom data, else from the element tables.
void StyleAtom(TAtom& atom) {
  atom.SetElement(atom.atomicNumber);
  // The tables are consulted only when the atom data has no answer. They start at element 1, hence
  // the index Z - 1, and the range check keeps other numbers from reading outside them.
  if (!SetAtomColorAndRadius(&atom) && atom.atomicNumber >= 1 && atom.atomicNumber <= kNumElements) {
    atom.radius = gCovRad[atom.atomicNumber - 1];
    atom.color = gColors[atom.atomicNumber - 1];
  }
}

// Compares position by position and with exact lengths, so a reordered list counts as different.
// The draw flag is part of the comparison: switching a rule on or off makes Bonds search again.
bool SameRules(const std::vector<TBondData>& a, const std::vector<TBondData>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].draw != b[i].draw || a[i].atomicNumber1 != b[i].atomicNumber1 ||
        a[i].atomicNumber2 != b[i].atomicNumber2 || a[i].minLength != b[i].minLength ||
        a[i].maxLength != b[i].maxLength)
      return false;
  return true;
}

// The order of the two elements does not matter: a rule for 14 and 8 also fits a pair given as 8
// and 14.
bool Pairs(const TBondData& rule, int z1, int z2) {
  return (rule.atomicNumber1 == z1 && rule.atomicNumber2 == z2) ||
         (rule.atomicNumber1 == z2 && rule.atomicNumber2 == z1);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction

TGLCrystal::TGLCrystal(const TCrystal& crystal) : TCrystal(&crystal) {
  mObjectType = kGLCrystalType;
  // The view finds its own rules.
  mBondList.DeleteAllBonds();
  mMinDistance = NearestNeighbourDistance();
}

TGLCrystal::TGLCrystal(const TSpecimen& specimen) : TCrystal(&specimen) {
  mObjectType = kGLCrystalType;
  mBondList.DeleteAllBonds();
  // The repeating cell is the basis; its one operator is the identity.
  const std::size_t n = std::min(static_cast<std::size_t>(std::max(mNumCellAtoms, 0)), mGeneratedAtoms.size());
  mBasisAtoms.assign(mGeneratedAtoms.begin(), mGeneratedAtoms.begin() + static_cast<long>(n));
  mNumBasisAtoms = static_cast<std::int32_t>(n);
  mNumSymops = 1;
  // The cell's atoms are the whole basis here, so operators taken over from the specimen would
  // produce copies of atoms that are already listed.
  SetOnlyOperator(mSymopText, mSymops);
  SetAtomTypes();
  mMinDistance = NearestNeighbourDistance();
}

TGLCrystal::TGLCrystal(const TStructureRecord& record) : TCrystal(record, nullptr) {
  mObjectType = kGLCrystalType;
  ShowNewGLView();
  // The expansion measured nothing: the bond cut-off follows the real nearest neighbour.
  mMinDistance = NearestNeighbourDistance();
}

// Makes a right-angled cell in space group 1 from its three edge lengths. The given atoms serve
// both as the basis and as the full content of the cell; no symmetry adds to them.
TGLCrystal::TGLCrystal(float a, float b, float c, const std::vector<TAtom>& atoms) {
  mObjectType = kGLCrystalType;
  mOwnedByList = false;
  mA = a, mB = b, mC = c;
  mAlpha = mBeta = mGamma = DegreeToRad(90.0f);
  mSpaceGroup = 1;
  try {
    mBasisAtoms = atoms;
  } catch (const std::bad_alloc&) {
    TCrystal::Assert(nullptr);  // says so and throws TOutOfMemory: no crystal without its atoms
  }
  // Styled before the basis is copied into the generated atoms, so both lists carry the same radii
  // and colours.
  for (TAtom& atom : mBasisAtoms) StyleAtom(atom);
  mNumBasisAtoms = static_cast<std::int32_t>(mBasisAtoms.size());
  mNumSymops = 1;
  SetOnlyOperator(mSymopText, mSymops);
  SetAtomTypes();
  // The atoms are the content of one cell as they are.
  try {
    mGeneratedAtoms = mBasisAtoms;
  } catch (const std::bad_alloc&) {
    TCrystal::Assert(nullptr);  // says so and throws TOutOfMemory: no crystal without its cell's atoms
  }
  // The three counts agree because the identity is the only operator.
  mNumAtoms = mNumCellAtoms = mNumBasisAtoms;
  mGeneratedCapacity = mNumBasisAtoms;
  UpdateUnitCellParameters();
  mFaceImages = false;
  // Throwing from the constructor means that no half-built crystal reaches the caller; the
  // exception type marks that the message has already been given.
  if (!CreateView(1, 1, 1)) throw TOutOfMemory(TOutOfMemory::TAlreadyTold{});  // CreateView said why
  ShowNewGLView();
  mMinDistance = NearestNeighbourDistance();
}

// Takes over the measured distance instead of measuring again, and also whether the basis was
// searched, so a copy does not start a search its source had finished. The display style is not
// inherited: a copy starts as ball and stick.
TGLCrystal::TGLCrystal(const TGLCrystal* source) : TCrystal(source) {
  mObjectType = kGLCrystalType;
  mMinDistance = source->mMinDistance;
  mFaceImages = source->mFaceImages;
  mBasisSearched = source->mBasisSearched;
  mDisplayStyle = kBallAndStick;
}

// Refuses in steps, each with a message and a null result: first the record's general check, then
// the elements, then lack of memory during construction. The elements are checked before
// construction, so a record with a number outside 1 to kMaxRecordZ builds nothing.
std::unique_ptr<TGLCrystal> TGLCrystal::FromRecord(const TStructureRecord& record) {
  if (const auto problem = CheckStructureRecord(record)) {
    PutMessage(*problem);
    return nullptr;
  }
  // Atoms are numbered from 1 in the message, so a bad first entry is reported as atom 1.
  for (std::size_t i = 0; i < record.atoms.size(); ++i) {
    const int z = record.atoms[i].atomicNumber;
    if (z < 1 || z > kMaxRecordZ) {
      char text[160];
      std::snprintf(text, sizeof text,
                    "Atom %zu of the structure has the atomic number %d; only elements 1 to %d can be shown.",
                    i + 1, z, kMaxRecordZ);
      PutMessage(text);
      return nullptr;
    }
  }
  try {
    return std::make_unique<TGLCrystal>(record);
  } catch (const TOutOfMemory& refusal) {
    ReportOutOfMemory(refusal);
    return nullptr;
  } catch (const std::bad_alloc&) {
    PutMessage("Assertion Failure in TGLCrystal. We ran out of memory");
    return nullptr;
  }
}

// Gives the crystal a fresh view of standard size at magnification 1. The transformation for the
// zone axis is set before the view atoms are created, and the info text is made last from the
// title and that axis.
void TGLCrystal::ShowNewGLView() {
  mViewRect = platform::MakeRect(0, 0, kNewViewWidth, kNewViewHeight);
  mViewWidth = kNewViewWidth;
  mViewHeight = kNewViewHeight;
  mMagnification = 1.0f;
  SetTransformationMatrix(mZoneAxis);
  CreateUnitCellViewAtoms();
  mDisplayRotation = TMatrix(1.0f);
  SetInfo(std::make_unique<TCrystalInfo>(CrystalInfoText(mTitle.data(), mZoneAxis)));
}

// ---------------------------------------------------------------------------------------------
// View atoms

void TGLCrystal::CreateUnitCellViewAtoms() {
  ViewAtomsChanged();
  // A negative count becomes 0 here instead of wrapping to a huge unsigned size.
  FillCellView(static_cast<std::size_t>(std::max(mNumCellAtoms, 0)), mFaceImages);
}

void TGLCrystal::UpdateAtomStyles() {
  ViewAtomsChanged();
  TCrystal::UpdateAtomStyles();
}

// ---------------------------------------------------------------------------------------------
// Distances

namespace {

// The shortest Cartesian length [Å] of the fractional difference d over its lattice repeats;
// with `skipZero` the difference itself (when it is a lattice vector) does not count as 0.
float MinimumImageLength(const TMatrix& t, float dx, float dy, float dz, bool skipZero) {
  // Takes off whole cells, which leaves each component within -0.5 to 0.5: a difference of 0.9
  // becomes -0.1. The loops then try this image and its 26 neighbours, since in an oblique cell
  // the smallest components need not give the shortest vector.
  dx -= std::nearbyint(dx), dy -= std::nearbyint(dy), dz -= std::nearbyint(dz);
  float best = 3.4e38f;
  for (int i = -1; i <= 1; ++i)
    for (int j = -1; j <= 1; ++j)
      for (int k = -1; k <= 1; ++k) {
        const float x = dx + i, y = dy + j, z = dz + k;
        // The difference is a row vector times the matrix, so the rows of t are the cell axes in
        // Cartesian coordinates.
        const float cx = x * t.m[0][0] + y * t.m[1][0] + z * t.m[2][0];
        const float cy = x * t.m[0][1] + y * t.m[1][1] + z * t.m[2][1];
        const float cz = x * t.m[0][2] + y * t.m[1][2] + z * t.m[2][2];
        const float length = std::sqrt(cx * cx + cy * cy + cz * cz);
        // Lengths up to 0.0001 Å count as zero. Written as a negation, the test drops a length
        // that is not a number as well.
        if (skipZero && !(length > 1e-4f)) continue;
        best = std::min(best, length);
      }
  return best;
}

}  // namespace

float TGLCrystal::NearestNeighbourDistance() const {
  // Measures from the first atom of the cell alone. The loop includes that atom itself: its own
  // position is skipped as zero, but its lattice repeats count. A single atom in a cubic cell of 4
  // Å therefore has a shortest image of 4 Å. The result does not exceed kNoMinDistance, which is
  // also the answer for an empty cell.
  const std::size_t n = std::min(static_cast<std::size_t>(std::max(mNumCellAtoms, 0)), mGeneratedAtoms.size());
  if (n == 0) return kNoMinDistance;
  const TAtom& first = mGeneratedAtoms[0];
  float best = kNoMinDistance;
  for (std::size_t k = 0; k < n; ++k) {
    const TAtom& atom = mGeneratedAtoms[k];
    best = std::min(best, MinimumImageLength(mTMatrix, atom.x - first.x, atom.y - first.y,
                                             atom.z - first.z, true));
  }
  return best;
}

// ---------------------------------------------------------------------------------------------
// Bond rules

void TGLCrystal::CreateBonds() {
  // The search runs at most once and leaves existing rules alone. The flag is needed besides the
  // count: a search that found nothing, or a list emptied later, would otherwise start it again.
  if (mBondList.GetNumberOfBonds() > 0 || mBasisSearched) return;
  mBasisSearched = true;
  // The cut-off is at least 3.2 Å and grows with widely spaced atoms: a nearest neighbour at 4 Å
  // gives 4.8 Å, one at 2.5 Å leaves 3.2 Å.
  const float cutoff = mMinDistance > 3.2f ? 1.2f * mMinDistance : 3.2f;
  const std::size_t nb = std::min(static_cast<std::size_t>(std::max(mNumBasisAtoms, 0)), mBasisAtoms.size());
  const int nops = std::clamp<int>(mNumSymops, 0, static_cast<int>(mSymops.size()));
  for (std::size_t i = 0; i < nb; ++i) {
    const TAtom& ai = mBasisAtoms[i];
    // Starting at i + 1 takes each pair of different basis atoms once.
    for (std::size_t j = i + 1; j < nb; ++j) {
      const TAtom& aj = mBasisAtoms[j];
      // The untransformed atom supplies the first distance, so d has a value even when there are
      // no operators.
      float d = MinimumImageLength(mTMatrix, ai.x - aj.x, ai.y - aj.y, ai.z - aj.z, false);
      for (int k = 0; k < nops; ++k) {
        // Applies the operator to the second atom, with the translation in column 3. The smallest
        // distance over the operators stands for the pair; whole-cell shifts play no part, as
        // MinimumImageLength removes them.
        const TMatrix& op = mSymops[static_cast<std::size_t>(k)];
        const float x = numeric::one(op.m[0][0] * aj.x + op.m[0][1] * aj.y + op.m[0][2] * aj.z + op.m[0][3]);
        const float y = numeric::one(op.m[1][0] * aj.x + op.m[1][1] * aj.y + op.m[1][2] * aj.z + op.m[1][3]);
        const float z = numeric::one(op.m[2][0] * aj.x + op.m[2][1] * aj.y + op.m[2][2] * aj.z + op.m[2][3]);
        d = std::min(d, MinimumImageLength(mTMatrix, ai.x - x, ai.y - y, ai.z - z, false));
      }
      if (d > cutoff) continue;
      bool widened = false;
      for (long r = 0; r < mBondList.GetNumberOfBonds() && !widened; ++r) {
        TBondData* rule = mBondList.GetBond(r);
        if (!Pairs(*rule, ai.atomicNumber, aj.atomicNumber)) continue;
        // A rule takes distances a little beyond its range and stretches to include them. A rule
        // of 2.00 to 2.00 Å accepts 2.03 Å, becomes 2.00 to 2.03 Å, and from then on reaches up to
        // about 2.07 Å. The outcome can thus depend on the order of the atoms.
        if (d > (1 - kBondTolerance) * rule->minLength && d < (1 + kBondTolerance) * rule->maxLength) {
          rule->minLength = std::min(rule->minLength, d);
          rule->maxLength = std::max(rule->maxLength, d);
          widened = true;
        }
      }
      // A distance that no rule accepted starts a rule whose range is that single length, so one
      // pair of elements can have several rules.
      if (!widened) {
        TBondData rule;
        rule.atomicNumber1 = ai.atomicNumber;
        rule.atomicNumber2 = aj.atomicNumber;
        rule.minLength = rule.maxLength = d;
        mBondList.AddBond(rule);
      }
    }
  }
  // Sorting rewrites the entries in place, so the rules are fetched from the list again below.
  SortBonds();
  const long count = mBondList.GetNumberOfBonds();
  for (long r = 0; r < count; ++r) {
    TBondData* rule = mBondList.GetBond(r);
    const float radii = atomicRadius(rule->atomicNumber1) + atomicRadius(rule->atomicNumber2);
    // Judges by the shortest length of the rule. With radii adding up to 1.5 Å the limit is (1.5 +
    // 0.4) * 1.15 = 2.185 Å: a rule starting at 2.1 Å is drawn, one starting at 2.3 Å is not.
    rule->draw = rule->minLength <= (static_cast<double>(radii) + 0.4) * 1.15;
  }
  // A sole rule is drawn whatever its length, so that such a structure does not appear without
  // bonds.
  if (count == 1) mBondList.GetBond(0)->draw = true;
}

// Groups the rules by element and sorts each group by length, longest first. The groups follow the
// order in which second elements first appear, and a rule joins the first group whose element it
// contains, turned so that this element comes first. Rules 14-8, 8-8 and 14-14 give group 8 with
// 8-14 and 8-8, then group 14 with 14-14.
void TGLCrystal::SortBonds() {
  mBondList.Print();
  const long count = mBondList.GetNumberOfBonds();
  std::vector<TBondData> copy;
  std::vector<std::int16_t> order;  // the second elements, in order of first appearance
  for (long r = 0; r < count; ++r) {
    // Works from a copy because the list is overwritten from the front while rules are still being
    // picked.
    copy.push_back(*mBondList.GetBond(r));
    const std::int16_t z = copy.back().atomicNumber2;
    if (std::find(order.begin(), order.end(), z) == order.end()) order.push_back(z);
  }
  // Keeps a rule from entering a second group when its other element's turn comes. As the second
  // element of each rule is in the order list, every rule finds a place and the count stays the
  // same.
  std::vector<bool> placed(copy.size(), false);
  long next = 0;
  for (const std::int16_t element : order) {
    if (next >= count) break;
    const long start = next;
    for (std::size_t r = 0; r < copy.size(); ++r) {
      if (placed[r]) continue;
      const TBondData& rule = copy[r];
      if (rule.atomicNumber1 != element && rule.atomicNumber2 != element) continue;
      TBondData* entry = mBondList.GetBond(next++);
      entry->draw = rule.draw;
      entry->atomicNumber1 = element;
      entry->atomicNumber2 = rule.atomicNumber2 == element ? rule.atomicNumber1 : rule.atomicNumber2;
      entry->minLength = rule.minLength;
      entry->maxLength = rule.maxLength;
      placed[r] = true;
    }
    if (next - start > 1) SortBondsByLength(mBondList, static_cast<int>(start), static_cast<int>(next - start), BondOrder::kLongestFirst);
  }
}

// ---------------------------------------------------------------------------------------------
// Bonds of the view atoms

const std::vector<TGLBond>& TGLCrystal::Bonds() {
  // The rules are compared by value on each call, so edits to the list are noticed without
  // notification. The returned reference is to the member, whose content a later call may replace.
  std::vector<TBondData> rules;
  for (long r = 0; r < mBondList.GetNumberOfBonds(); ++r) rules.push_back(*mBondList.GetBond(r));
  if (mBondsGeneration != mViewAtomsGeneration || !SameRules(rules, mBondsRules)) {
    // Stored before the search, because FindBonds reads its rules from this member and not from
    // the list.
    mBondsRules = std::move(rules);
    FindBonds();
    mBondsGeneration = mViewAtomsGeneration;
  }
  return mBonds;
}

// Finds the bonded pairs without testing all pairs: atoms are sorted into cubic bins at least as
// wide as the longest possible bond, so the partners of an atom lie in its own or an adjacent bin.
void TGLCrystal::FindBonds() {
  mBonds.clear();
  const std::vector<TBondData>& rules = mBondsRules;
  float longest = 0;
  bool anyDrawn = false;
  std::vector<bool> second(kNumElements + 1, false);
  for (const TBondData& rule : rules) {
    // Rules that are not drawn count here too; they can only enlarge the bins, since the draw flag
    // is tested again for each pair.
    longest = std::max(longest, rule.maxLength);
    anyDrawn = anyDrawn || rule.draw;
    if (rule.atomicNumber2 >= 0 && rule.atomicNumber2 <= kNumElements) second[static_cast<std::size_t>(rule.atomicNumber2)] = true;
  }
  const std::size_t n = std::min(static_cast<std::size_t>(std::max(mNumScreenAtoms, 0)), mScreenAtoms.size());
  const float reach = (1 + kBondTolerance) * longest;
  // Without a drawn rule, a second atom or a positive reach there is nothing to find. The last
  // test also keeps the bin size, a divisor below, from being 0.
  if (!anyDrawn || n < 2 || !(reach > 0)) return;

  auto qualifies = [&](const SAtom& a) {
    return a.occupancy > 0 && a.atomicNumber >= 0 && a.atomicNumber <= kNumElements &&
           second[static_cast<std::size_t>(a.atomicNumber)];
  };
  // Cartesian positions [Å] of the occupied atoms, binned into cubes of at least the reach.
  std::vector<std::array<float, 3>> cart(n);
  std::array<float, 3> low{3.4e38f, 3.4e38f, 3.4e38f}, high{-3.4e38f, -3.4e38f, -3.4e38f};
  const TMatrix& t = mTMatrix;
  // The atoms' elements and whether they start searches, compact for the pair loop.
  std::vector<std::int16_t> element(n);
  std::vector<std::uint8_t> searches(n);
  for (std::size_t k = 0; k < n; ++k) {
    const SAtom& a = mScreenAtoms[k];
    element[k] = a.atomicNumber;
    searches[k] = qualifies(a) ? 1 : 0;
    for (int c = 0; c < 3; ++c) {
      cart[k][static_cast<std::size_t>(c)] = a.x * t.m[0][c] + a.y * t.m[1][c] + a.z * t.m[2][c];
      low[static_cast<std::size_t>(c)] = std::min(low[static_cast<std::size_t>(c)], cart[k][static_cast<std::size_t>(c)]);
      high[static_cast<std::size_t>(c)] = std::max(high[static_cast<std::size_t>(c)], cart[k][static_cast<std::size_t>(c)]);
    }
  }
  // Starts with bins of exactly the reach and enlarges them until their number is at most 4n + 64,
  // which bounds the memory for a few atoms spread far apart: 100 atoms allow 464 bins. An extent
  // of 10 Å with bins of 2.55 Å gives 3 + 1 = 4 along that axis.
  float size = reach;
  std::array<long, 3> dims{};
  for (;;) {
    long cells = 1;
    for (int c = 0; c < 3; ++c) {
      dims[static_cast<std::size_t>(c)] = static_cast<long>((high[static_cast<std::size_t>(c)] - low[static_cast<std::size_t>(c)]) / size) + 1;
      cells *= dims[static_cast<std::size_t>(c)];
    }
    if (cells <= static_cast<long>(4 * n + 64)) break;
    size *= 1.5f;  // fewer, larger bins than atoms: the same pairs, more candidates each
  }
  // The minimum holds an atom at the upper edge in the last bin even if rounding would place it
  // one further.
  auto binOf = [&](std::size_t k, int c) {
    return std::min(dims[static_cast<std::size_t>(c)] - 1,
                    static_cast<long>((cart[k][static_cast<std::size_t>(c)] - low[static_cast<std::size_t>(c)]) / size));
  };
  // The bins are linked lists: head gives the last atom entered, next leads to the one entered
  // before it, and -1 ends the chain. Unoccupied atoms enter no bin and so cannot become partners.
  std::vector<long> head(static_cast<std::size_t>(dims[0] * dims[1] * dims[2]), -1);
  std::vector<long> next(n, -1);
  for (std::size_t k = 0; k < n; ++k) {
    if (!(mScreenAtoms[k].occupancy > 0)) continue;
    const long b = (binOf(k, 2) * dims[1] + binOf(k, 1)) * dims[0] + binOf(k, 0);
    next[k] = head[static_cast<std::size_t>(b)];
    head[static_cast<std::size_t>(b)] = static_cast<long>(k);
  }
  const float reach2 = reach * reach;
  // The rules' length ranges, squared.
  std::vector<float> low2, high2;
  for (const TBondData& rule : rules) {
    // Comparing squares saves a root per pair. A rule of 2.00 to 2.03 Å accepts squared distances
    // from about 3.84 to 4.29.
    low2.push_back((1 - kBondTolerance) * rule.minLength * (1 - kBondTolerance) * rule.minLength);
    high2.push_back((1 + kBondTolerance) * rule.maxLength * (1 + kBondTolerance) * rule.maxLength);
  }
  // Each pair once: the atom's own bin (later atoms only) and the 13 bins ahead of it. A pair is
  // bonded when either of its atoms is a second element of some rule, as a search from every
  // such atom would find it.
  static constexpr int kAhead[14][3] = {{0, 0, 0},  {1, 0, 0},  {-1, 1, 0}, {0, 1, 0},  {1, 1, 0},
                                        {-1, -1, 1}, {0, -1, 1}, {1, -1, 1}, {-1, 0, 1}, {0, 0, 1},
                                        {1, 0, 1},  {-1, 1, 1}, {0, 1, 1},  {1, 1, 1}};
  for (std::size_t i = 0; i < n; ++i) {
    if (!(mScreenAtoms[i].occupancy > 0)) continue;
    const bool iQualifies = searches[i] != 0;
    const int zi = element[i];
    const long bx = binOf(i, 0), by = binOf(i, 1), bz = binOf(i, 2);
    for (const auto& o : kAhead) {
      const long x = bx + o[0], y = by + o[1], z = bz + o[2];
      // Bins beyond the edge are skipped before the head index is formed; a negative x would
      // otherwise land in a neighbouring row.
      if (x < 0 || y < 0 || z < 0 || x >= dims[0] || y >= dims[1] || z >= dims[2]) continue;
      const bool sameBin = o[0] == 0 && o[1] == 0 && o[2] == 0;
      for (long j = head[static_cast<std::size_t>((z * dims[1] + y) * dims[0] + x)]; j >= 0;
           j = next[static_cast<std::size_t>(j)]) {
        const std::size_t jj = static_cast<std::size_t>(j);
        // Within one bin both atoms would find each other, and an atom would find itself; taking
        // larger indices alone leaves one hit per pair.
        if (sameBin && jj <= i) continue;
        if (!iQualifies && searches[jj] == 0) continue;
        const float dx = cart[i][0] - cart[jj][0], dy = cart[i][1] - cart[jj][1], dz = cart[i][2] - cart[jj][2];
        const float d2 = dx * dx + dy * dy + dz * dz;
        if (d2 > reach2) continue;
        const int zj = element[jj];
        const TBondData* found = nullptr;
        // The first drawn rule that fits ends the search, so overlapping rules give one bond and
        // not two.
        for (std::size_t r = 0; r < rules.size(); ++r)
          if (rules[r].draw && Pairs(rules[r], zi, zj) && d2 >= low2[r] && d2 <= high2[r]) {
            found = &rules[r];
            break;
          }
        if (!found) continue;
        // End 1 of the bond gets the rule's first element. For a pair of equal elements, atom i
        // comes first.
        const bool iFirst = zi == found->atomicNumber1;
        const SAtom& e1 = mScreenAtoms[iFirst ? i : jj];
        const SAtom& e2 = mScreenAtoms[iFirst ? jj : i];
        // The ends keep the coordinates of the screen atoms, not the Å positions used for the
        // search.
        mBonds.push_back(TGLBond{{e1.x, e1.y, e1.z}, {e2.x, e2.y, e2.z}, e1.atomIndex, e2.atomIndex, zi == zj});
      }
    }
  }
}

/*
 * Derives from the cell, the space group and the basis atoms what the rest of a crystal needs:
 * metric and reciprocal quantities, operators, the generated atoms of a cell, atom types and bond
 * rules. Results are cached in members, so order matters: the cell update refreshes volume,
 * reciprocal cell and matrices, the space group fills the operator list, and atom generation and
 * the bond search then read both. Counts are stored apart from their arrays, and Used bounds a
 * count by its array before a walk. Atom generation reports to the user unless a findings list
 * collects its texts.
 */
#include "crystal/TCrystal.h"

#include "crystal/TCrystalInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <string>

#include "app/UserMessages.h"
#include "crystal/CrystalUserHooks.h"
#include "crystal/CellExpansion.h"
#include "crystal/ElementData.h"
#include "crystal/SortAtoms.h"
#include "numeric/Rounding.h"
#include "platform/NumberText.h"

std::int16_t gNumMultipleAtoms = 0;
bool gTestMultipleSite = true;
std::int16_t gNumActiveElements = 0;
std::vector<std::int16_t> gActiveElementNumber;

namespace {

float Degrees90InRadians() { return DegreeToRad(90.0f); }

// Number of usable entries: the count member, bounded by what the array holds.
template <class Count, class Array>
std::size_t Used(Count count, const Array& array) {
  return count <= 0 ? 0 : std::min(static_cast<std::size_t>(count), array.size());
}

}  // namespace

TCrystal::TCrystal()
    : mAlpha(Degrees90InRadians()),
      mBeta(Degrees90InRadians()),
      mGamma(Degrees90InRadians()),
      mRecipAlpha(Degrees90InRadians()),
      mRecipBeta(Degrees90InRadians()),
      mRecipGamma(Degrees90InRadians()),
      mSymopText(kMaxSymops),
      mBasisAtoms(1),
      mSymops(kMaxSymops) {
  for (TAtom& atom : mBasisAtoms) {
    atom.SetElement(atom.atomicNumber);
    atom.radius = gCovRad[atom.atomicNumber - 1];
    atom.color = gColors[atom.atomicNumber - 1];
  }
  // Space group 1 is the identity alone; it needs no table.
  mSymops[0] = gIdentityMatrix;
  EncodeGeneralSymop(mSymopText[0].data(), kSymopTextSize, &mSymops[0]);
  // The volume must be set first: for right angles SetReciprocalSpace keeps it and takes its
  // reciprocal.
  mVolume = mA * mB * mC;
  SetReciprocalSpace();
  mObjectType = kCrystalType;
  mOwnedByList = false;
  SetInfo(std::make_unique<TCrystalInfo>(CrystalInfoText(mTitle.data(), mZoneAxis)));
}

TCrystal::~TCrystal() = default;

// ---------------------------------------------------------------------------------------------
// Cell metric

void TCrystal::UpdateUnitCellParameters() {
  // The zone axis goes back to [001] with each cell update, so a caller that wants another must
  // set it afterwards.
  mZoneAxis = TVector(0, 0, 1, 0);
  mCosAlpha = std::cos(mAlpha);
  mCosBeta = std::cos(mBeta);
  mCosGamma = std::cos(mGamma);
  mSinAlpha = std::sin(mAlpha);
  mSinBeta = std::sin(mBeta);
  mSinGamma = std::sin(mGamma);
  mVolume = Cell().Volume();
  SetReciprocalSpace();
  SetTMatrix();
  SetSMatrix();
}

void TCrystal::SetReciprocalSpace() {
  const TUnitCell cell = Cell();
  const TReciprocalCell r = cell.Reciprocal();
  // The right-angled cell keeps its stored volume; the general one stores it afresh.
  const bool rightAngled = cell.RightAngled();
  if (!rightAngled) mVolume = cell.Volume();
  mRecipA = r.aStar, mRecipB = r.bStar, mRecipC = r.cStar;
  mRecipAlpha = r.alphaStar, mRecipBeta = r.betaStar, mRecipGamma = r.gammaStar;
  mCosRecipAlpha = r.cosAlphaStar, mCosRecipBeta = r.cosBetaStar, mCosRecipGamma = r.cosGammaStar;
  mSinRecipAlpha = r.sinAlphaStar, mSinRecipBeta = r.sinBetaStar, mSinRecipGamma = r.sinGammaStar;
  // For a right-angled cell of 4 x 5 x 10 Å the stored volume 200 gives 0.005, so mVolume must be
  // current and nonzero here.
  mRecipVolume = rightAngled ? 1.0f / mVolume : r.volumeStar;
}

void TCrystal::SetTMatrix() { mTMatrix = Cell().CellMatrix(); }

void TCrystal::SetSMatrix() { mSMatrix = Cell().Metric(); }

// Rebuilt from the stored members, not from the cell, so it is only as fresh as the last
// SetReciprocalSpace.
TReciprocalCell TCrystal::ReciprocalCell() const {
  TReciprocalCell r;
  r.aStar = mRecipA, r.bStar = mRecipB, r.cStar = mRecipC;
  r.alphaStar = mRecipAlpha, r.betaStar = mRecipBeta, r.gammaStar = mRecipGamma;
  r.cosAlphaStar = mCosRecipAlpha, r.cosBetaStar = mCosRecipBeta, r.cosGammaStar = mCosRecipGamma;
  r.sinAlphaStar = mSinRecipAlpha, r.sinBetaStar = mSinRecipBeta, r.sinGammaStar = mSinRecipGamma;
  r.volumeStar = mRecipVolume;
  return r;
}

// p and q are in units of the cell edges, the result in Å². Each mixed product enters in both
// orders, which makes the result the same when p and q are exchanged. With a = 4 Å, [100] with
// itself gives 16.
float TCrystal::RealDotProduct(const TVector& p, const TVector& q) const {
  return p.x * q.x * mA * mA + p.y * q.y * mB * mB + p.z * q.z * mC * mC +
         (p.y * q.z + q.y * p.z) * mB * mC * std::cos(mAlpha) +
         (p.x * q.z + q.x * p.z) * mA * mC * std::cos(mBeta) +
         (p.x * q.y + q.x * p.y) * mA * mB * std::cos(mGamma);
}

float TCrystal::LengthOfRealVector(const TVector& u) const { return Cell().LengthOfRealVector(u); }

float TCrystal::ReciprocalDotProduct(const TVector& g, const TVector& h) const { return ReciprocalCell().Dot(g, h); }

float TCrystal::LengthOfRecipVector(const TVector& g) const { return ReciprocalCell().Length(g); }

// Multiplies by the inverse metric: a cubic cell of 4 Å has 16 on the diagonal of its metric, so
// 1,0,0 becomes 1/16,0,0. RlToRecipVector is the way back, and both need an mSMatrix made from the
// current cell.
void TCrystal::RecipToRlVector(const TVector& g, TVector& out) const {
  TMatrix inverse, transposed;
  InvertMatrix(mSMatrix, inverse);
  TransposeMatrix(inverse, transposed);
  out = transposed * g;
}

void TCrystal::RlToRecipVector(const TVector& u, TVector& out) const {
  TMatrix transposed;
  TransposeMatrix(mSMatrix, transposed);
  out = transposed * u;
}

// Goes to lattice coordinates by the inverse metric and on to Cartesian ones by the cell matrix,
// joined in one product. In the cubic cell of 4 Å, 1,0,0 becomes 0.0625 along a and then 0.25,
// which is 1/a.
void TCrystal::RecipToCartVector(const TVector& g, TVector& out) const {
  TMatrix inverse, transposed;
  InvertMatrix(mSMatrix, inverse);
  TransposeMatrix(inverse * mTMatrix, transposed);
  out = transposed * g;
}

void TCrystal::WriteInfo(const char* text) const { WriteStatus(text ? text : ""); }

// A null pointer ends the operation by an exception, unlike the free Assert below, which reports
// and returns.
void TCrystal::Assert(const void* p) const {
  if (p) return;
  PutMessage("Assertion Failure in TCrystal. We ran out of memory");
  throw TOutOfMemory(TOutOfMemory::TAlreadyTold{});
}

void Assert(const void* p) {
  if (!p) PutMessage("Pointer == 0");
}

// ---------------------------------------------------------------------------------------------
// Space group and operators

bool TCrystal::AssembleSpacegroup(short n) {
  if (n < 1 || n > kNumSpaceGroups) {
    PutMessage("There is no space group " + std::to_string(n) + " (1 to 230)");
    return false;
  }
  const auto record = GetSpaceGroupRecord(n);
  if (!record) {
    PutMessage("Unable to load the SpaceGroups");
    return false;
  }
  if (!GenerateSpcgrp(record->c_str())) {
    Report("Space group " + std::to_string(n) + ": its table record is malformed\n");
    return false;
  }
  return true;
}

bool TCrystal::GenerateSpcgrp(const char* record) {
  std::string error;
  // Nothing in the crystal changes until the whole group has been built, so a malformed record
  // leaves the old operators in force.
  const auto group = CloseSpaceGroup(record, mAlternateSetting != 0, &error);
  if (!group) {
    PutMessage("Malformed space-group record '" + std::string(record ? record : "") +
               "': " + error);
    return false;
  }
  mHasAlternateSetting = group->hasAlternateSetting ? 1 : 0;
  mCentrosymmetric = group->centrosymmetric ? 1 : 0;
  mNumSymops = static_cast<std::int16_t>(group->operators.size());
  for (std::size_t i = 0; i < group->operators.size(); ++i) {
    mSymops[i] = group->operators[i];
    // Encoding also rewrites the matrix to the values its text denotes, so the stored operator and
    // its text agree. Entries beyond mNumSymops keep what they held, so readers must stop at the
    // count.
    EncodeGeneralSymop(mSymopText[i].data(), kSymopTextSize, &mSymops[i]);
  }
  return true;
}

// Moves an operator (W, w) to new axes P and a new origin s: the rotation becomes P W P⁻¹ and the
// translation P w + P (W - I) s, taken through numeric::one. With P = I, an inversion at the old
// origin (W = -I, w = 0) and s = (1/4, 0, 0) give a shift of -1/2 along x before numeric::one.
void TCrystal::TransformGenerator(TMatrix* g) const {
  const TMatrix& p = mSettingMatrix;
  TMatrix q;
  InvertMatrix(p, q);
  TMatrix w = *g;
  const float translation[3] = {w.m[0][3], w.m[1][3], w.m[2][3]};
  for (int r = 0; r < 3; ++r) w.m[r][3] = 0.0f;
  w.m[3][0] = w.m[3][1] = w.m[3][2] = 0.0f;
  w.m[3][3] = 1.0f;
  TMatrix p3 = p;  // P with its 3x3 block only
  for (int r = 0; r < 3; ++r) p3.m[r][3] = p3.m[3][r] = 0.0f;
  p3.m[3][3] = 1.0f;
  TMatrix result = p3 * w * q;
  const TMatrix wMinusI = w - gIdentityMatrix;
  const TMatrix shiftMap = p3 * wMinusI;
  const float s[3] = {mSettingShift.x, mSettingShift.y, mSettingShift.z};
  for (int r = 0; r < 3; ++r) {
    float t = 0.0f;
    for (int c = 0; c < 3; ++c) t += p3.m[r][c] * translation[c] + shiftMap.m[r][c] * s[c];
    result.m[r][3] = numeric::one(t);
  }
  result.m[3][0] = result.m[3][1] = result.m[3][2] = 0.0f;
  result.m[3][3] = 1.0f;
  // Clears rounding residue, since the operator text leaves out a coefficient only when it is
  // exactly 0.
  for (auto& row : result.m)
    for (float& v : row)
      if (std::fabs(v) < 1e-5f) v = 0.0f;
  *g = result;
}

bool TCrystal::NewSymop(const TMatrix* m, long count) const {
  const long n = std::min<long>(count, static_cast<long>(mSymops.size()));
  for (long i = 0; i < n; ++i)
    if (SameOperator(*m, mSymops[i])) return false;
  return true;
}

// Compares exactly with operator 0, so the answer holds only while the identity stands first in
// the list.
bool TCrystal::IsIdentity(const TMatrix* m) const { return *m == mSymops[0]; }

// ---------------------------------------------------------------------------------------------
// Atom generation

bool TCrystal::SameSite(float x1, float y1, float z1, float x2, float y2, float z2) const {
  return ::SameSite(x1, y1, z1, x2, y2, z2, mA, mB, mC);
}

// Symbols are compared as pointers, so symbol must point into the element table; a copy of the
// text matches nothing. Debye-Waller factors must be exactly equal, and occupancy counts only when
// it is given.
bool TCrystal::Equivalent(const TAtom* atoms, const char* symbol, float x, float y, float z,
                          float debyeWaller, long n, std::optional<float> occupancy) const {
  if (!atoms) return false;
  for (long j = 0; j < n; ++j) {
    const TAtom& a = atoms[j];
    if (a.symbol == symbol && a.debyeWaller == debyeWaller && (!occupancy || SameOccupancy(a.occupancy, *occupancy)) &&
        SameSite(a.x, a.y, a.z, x, y, z))
      return true;
  }
  return false;
}

void TCrystal::ImageOf(const TAtom& atom, int k, float* x, float* y, float* z) const {
  OperatorImage(mSymops[static_cast<std::size_t>(k)], atom.x, atom.y, atom.z, *x, *y, *z);
}

// Copies the basis into plain expansion records, lets ExpandCell apply the operators and turns the
// result back into atoms. False means that memory ran out.
bool TCrystal::ApplySymmops() {
  gNumMultipleAtoms = 0;
  const std::size_t numBasis = Used(mNumBasisAtoms, mBasisAtoms);
  // Operator 0 is used even with a count of 0, so the expansion is not handed an empty list.
  const std::size_t numOps = std::max<std::size_t>(1, Used(mNumSymops, mSymops));
  std::vector<TExpansionBasisAtom> basis(numBasis);
  for (std::size_t i = 0; i < numBasis; ++i) {
    const TAtom& a = mBasisAtoms[i];
    basis[i] = {a.atomicNumber, a.x, a.y, a.z, a.occupancy, a.debyeWaller};
  }
  TCellExpansionOptions options;
  options.imageTest = TImageTest::kAtomsOfItsKind;
  options.testBasisAtoms = gTestMultipleSite;
  options.found = [&](const TSiteFinding& f) {
    char text[512];
    if (f.kind == TSiteFinding::Kind::kDuplicate) {
      const char* symbol = ElementSymbol(basis[f.basis].atomicNumber);
      platform::FormatInto(text, sizeof text,
                           "Atom number %ld in the basis: symbol: '%s' at position (%.4f,%.4f,%.4f) "
                           "occupancy = %.4f is equivalent to existing generated atom # %ld",
                           static_cast<long>(f.basis + 1), symbol ? symbol : "?", f.x, f.y, f.z, f.occupancy,
                           static_cast<long>(f.existing + 1));
    } else {
      platform::FormatInto(text, sizeof text, "Occupancy at (%.4f,%.4f,%.4f) is %.2f ( greater than 1)", f.x, f.y, f.z,
                           f.occupancy);
    }
    // With a findings list the texts are gathered and the expansion is told to go on; without one
    // the answer of AlertMultipleSite is passed back.
    if (!mSiteFindings) return AlertMultipleSite(text);
    mSiteFindings->emplace_back(text);
    return true;
  };

  try {
    const TCellExpansion cell =
        ExpandCell(basis, std::span<const TMatrix>(mSymops.data(), numOps), mA, mB, mC, options);
    std::vector<TAtom> atoms;
    atoms.reserve(cell.atoms.size());
    for (const TExpandedAtom& c : cell.atoms) {
      // Starts from the whole basis atom, so colour, radius, type and refinement marks carry over
      // and only the position is new. Types that NumberAtomTypes assigns later do not reach these
      // copies.
      TAtom image = mBasisAtoms[c.basis];
      image.x = c.x;
      image.y = c.y;
      image.z = c.z;
      atoms.push_back(image);
    }
    // Swapped in only when complete, so a failed allocation leaves the previous atoms and their
    // counts in place.
    mGeneratedAtoms.swap(atoms);
    if (!mSiteFindings) gTestMultipleSite = cell.testBasisAtoms;
    // The counter has 16 bits, so 40000 duplicates are reported as 32767.
    gNumMultipleAtoms = static_cast<std::int16_t>(std::min(cell.duplicates, 32767));
  } catch (const std::bad_alloc&) {
    PutMessage("Assertion Failure in TCrystal. We ran out of memory");
    return false;
  }

  if (gNumMultipleAtoms > 0) {
    const std::string text = DuplicateAtomsText(static_cast<int>(gNumMultipleAtoms));
    if (mSiteFindings)
      mSiteFindings->emplace_back(text);
    else
      PutMessage(text);
  }
  mNumAtoms = static_cast<std::int32_t>(mGeneratedAtoms.size());
  mNumCellAtoms = mNumAtoms;
  mGeneratedCapacity = static_cast<std::int32_t>(mGeneratedAtoms.size());
  return true;
}

// Types are numbered before the sort, so they follow the order in which the basis was given;
// palette entries are made after it, by comparing neighbours. An empty basis leaves the old types
// and palette in place.
void TCrystal::SetAtomTypes() {
  const std::size_t numBasis = Used(mNumBasisAtoms, mBasisAtoms);
  if (numBasis == 0) return;

  const std::vector<TAtom> typeAtoms = NumberAtomTypes();
  if (mNumTypes > 1) SortAtomsByType();

  // One palette entry per run of one element in the sorted basis.
  auto kinds = std::make_unique<TAtomList>();
  for (std::size_t i = 0; i < numBasis; ++i)
    if (i == 0 || mBasisAtoms[i].atomicNumber != mBasisAtoms[i - 1].atomicNumber)
      kinds->atoms.push_back(mBasisAtoms[i]);
  // Destroys the previous list, whose destructor takes it out of the palette; UpdateAtomWindow
  // below then hands over the new one.
  mAtomTypes = std::move(kinds);

  SetTypeArrays(typeAtoms);
  UpdateAtomWindow(*this, mAtomTypes.get());
}

// Silicon with B 0.5, oxygen, silicon with B 0.5 and silicon with B 0.7 get the types 1, 2, 1 and
// 3. The returned atom at index k stands for type k + 1.
std::vector<TAtom> TCrystal::NumberAtomTypes() {
  // A type is a pair (element, Debye-Waller factor), numbered in order of first appearance.
  std::vector<TAtom> types;
  for (std::size_t i = 0; i < Used(mNumBasisAtoms, mBasisAtoms); ++i) {
    TAtom& atom = mBasisAtoms[i];
    std::size_t k = 0;
    while (k < types.size() &&
           !(types[k].symbol == atom.symbol && types[k].debyeWaller == atom.debyeWaller))
      ++k;
    atom.type = static_cast<std::int16_t>(k + 1);
    if (k == types.size()) types.push_back(atom);
  }
  mNumTypes = static_cast<std::int16_t>(types.size());
  return types;
}

void TCrystal::SetTypeArrays(const std::vector<TAtom>& typeAtoms) {
  mTypeZ.assign(typeAtoms.size(), 0);
  mTypeSymbols.assign(typeAtoms.size(), {});
  for (std::size_t k = 0; k < typeAtoms.size(); ++k) {
    const TAtom& a = typeAtoms[k];
    // The atom's own atomic number (its symbol is chemsymb of it): atomno would know only the
    // first 92 elements.
    mTypeZ[k] = a.atomicNumber;
    if (a.symbol) std::snprintf(mTypeSymbols[k].data(), mTypeSymbols[k].size(), "%s", a.symbol);
  }
}

void TCrystal::SortAtomsByType() {
  const long n = static_cast<long>(Used(mNumBasisAtoms, mBasisAtoms));
  ::SortAtoms(mBasisAtoms.data(), n);
}

// Lists one entry per type, so an element with two Debye-Waller factors appears twice.
void TCrystal::SetActiveElements() const {
  const std::size_t n = Used(mNumTypes, mTypeZ);
  gActiveElementNumber.assign(mTypeZ.begin(), mTypeZ.begin() + static_cast<long>(n));
  gNumActiveElements = static_cast<std::int16_t>(n);
}

// ---------------------------------------------------------------------------------------------
// Bonds

TVector TCrystal::Cartesian(float x, float y, float z) const {
  // The rows of mTMatrix are the cell edges: the result is x times the first edge plus y times the
  // second plus z times the third.
  const auto& t = mTMatrix.m;
  return TVector(t[0][0] * x + t[1][0] * y + t[2][0] * z, t[0][1] * x + t[1][1] * y + t[2][1] * z,
                 t[0][2] * x + t[1][2] * y + t[2][2] * z, 0);
}

// Does nothing while the list holds a rule, which keeps edited rules; empty the list first to have
// it rebuilt from changed atoms.
void TCrystal::CreateBonds() {
  if (mBondList.GetNumberOfBonds() > 0) return;
  SetTMatrix();
  const std::size_t numBasis = Used(mNumBasisAtoms, mBasisAtoms);
  const std::size_t numOps = std::max<std::size_t>(1, Used(mNumSymops, mSymops));
  // Closer than this [Å], two atoms share a site (mixed occupancy) and are not bonded.
  constexpr float kSameSite = 0.1f;
  // The lattice translations to this cell and its 26 neighbours, Cartesian [Å].
  std::vector<TVector> neighbourCells;
  for (int u = -1; u <= 1; ++u)
    for (int v = -1; v <= 1; ++v)
      for (int w = -1; w <= 1; ++w)
        neighbourCells.push_back(Cartesian(static_cast<float>(u), static_cast<float>(v),
                                           static_cast<float>(w)));

  for (std::size_t i = 0; i < numBasis; ++i) {
    const TAtom& a = mBasisAtoms[i];
    for (std::size_t j = 0; j < numBasis; ++j) {
      if (i == j) continue;
      const TAtom& b = mBasisAtoms[j];
      const int zi = a.atomicNumber, zj = b.atomicNumber;
      if (zi < 1 || zi > kNumElements || zj < 1 || zj > kNumElements) continue;
      // Covalent radii of 1.0 and 0.6 Å, for example, allow distances up to 1.84 Å.
      const float limit = (gCovRad[zi - 1] + gCovRad[zj - 1]) * 1.15f;

      // Shortest distance from atom i to any image of atom j, in this cell or a neighbouring one.
      const TVector pi = Cartesian(a.x, a.y, a.z);
      float d = 0.0f;
      bool found = false;
      for (std::size_t k = 0; k < numOps; ++k) {
        float x, y, z;
        ImageOf(b, static_cast<int>(k), &x, &y, &z);
        const TVector fromI = Cartesian(x, y, z) - pi;
        for (const TVector& cell : neighbourCells) {
          const float distance = (fromI + cell).length();
          if (distance < kSameSite) continue;
          if (!found || distance < d) d = distance;
          found = true;
        }
      }
      if (!found || d > limit) continue;

      bool widened = false;
      for (long n = 0; n < mBondList.GetNumberOfBonds() && !widened; ++n) {
        TBondData* rule = mBondList.GetBond(n);
        if (!rule) break;
        const bool samePair = (rule->atomicNumber1 == zi && rule->atomicNumber2 == zj) ||
                              (rule->atomicNumber1 == zj && rule->atomicNumber2 == zi);
        if (samePair) {
          // For a rule of exactly 2.00 Å, d = 2.03 lies between 1.96 and 2.04 and stretches the
          // rule to 2.00-2.03; d = 2.10 lies outside and, if no other rule takes it, starts a
          // second one for the same pair.
          if (0.98f * rule->minLength < d && d < 1.02f * rule->maxLength) {
            rule->minLength = std::min(rule->minLength, d);
            rule->maxLength = std::max(rule->maxLength, d);
            widened = true;
          }
        } else if (rule->atomicNumber1 == zi || rule->atomicNumber2 == zi) {
          if (rule->minLength - d > 0.02f * rule->minLength) rule->draw = false;
        }
      }
      if (!widened) {
        TBondData rule;
        rule.atomicNumber1 = static_cast<std::int16_t>(zi);
        rule.atomicNumber2 = static_cast<std::int16_t>(zj);
        rule.minLength = rule.maxLength = d;
        rule.draw = true;
        rule.stickRadius = 0.175f;
        mBondList.AddBond(rule);
      }
    }
  }
  SortBonds();
}

void TCrystal::SortBonds() {
  const long n = mBondList.GetNumberOfBonds();
  std::vector<std::int16_t> elements;  // distinct atomicNumber2 in order of first appearance
  std::vector<TBondData> copies;
  for (long k = 0; k < n; ++k) {
    TBondData* rule = mBondList.GetBond(k);
    if (!rule) break;
    // Draw flags set earlier, also those from CreateBonds, are dropped here; the last pass decides
    // anew.
    rule->draw = true;
    if (std::find(elements.begin(), elements.end(), rule->atomicNumber2) == elements.end())
      elements.push_back(rule->atomicNumber2);
    // The list is overwritten in place below, so the regrouping reads from copies.
    copies.push_back(*rule);
  }
  if (elements.empty()) return;

  // Regroup: the rules of each element in turn, that element first in each rule.
  std::vector<int> groupSize(elements.size(), 0);
  long p = 0;
  for (std::size_t g = 0; g < elements.size() && p < n; ++g) {
    const std::int16_t e = elements[g];
    for (TBondData& copy : copies) {
      if (p >= n) break;
      // A placed copy carries a negative maxLength and is passed over from then on, so a rule
      // lands in one group only. This needs positive lengths on entry.
      if (!(copy.maxLength > 0.0f) || (copy.atomicNumber1 != e && copy.atomicNumber2 != e))
        continue;
      TBondData* target = mBondList.GetBond(p);
      if (!target) break;
      target->draw = copy.draw;
      // Rules 14-8 and 14-1 give the elements 8 and 1 and are turned into 8-14 and 1-14, each in a
      // group of its own.
      const bool swapped = copy.atomicNumber1 != e;
      target->atomicNumber1 = swapped ? copy.atomicNumber2 : copy.atomicNumber1;
      target->atomicNumber2 = swapped ? copy.atomicNumber1 : copy.atomicNumber2;
      target->minLength = copy.minLength;
      target->maxLength = copy.maxLength;
      ++p;
      ++groupSize[g];
      copy.maxLength = -copy.maxLength;
    }
  }
  int start = 0;
  for (const int size : groupSize) {
    SortBondsByLength(mBondList, start, size, BondOrder::kLongestFirst);
    start += size;
  }

  // Choose the drawn rules: for each element, the rules shorter than all before them are drawn,
  // and longer rules of the same kind are hidden.
  auto position = [&elements](std::int16_t z) {
    // A number that never stood second before the regrouping, such as 14 in the rules 14-8 and
    // 14-1, is not in elements and gets the position after the last one.
    return static_cast<long>(std::find(elements.begin(), elements.end(), z) - elements.begin());
  };
  for (std::size_t g = 0; g < elements.size(); ++g) {
    const std::int16_t e = elements[g];
    TBondData* best = nullptr;
    float shortest = 1000.0f;
    for (long k = 0; k < n; ++k) {
      TBondData* rule = mBondList.GetBond(k);
      if (!rule) break;
      if (rule->atomicNumber1 != e && rule->atomicNumber2 != e) continue;
      const std::int16_t q = rule->atomicNumber2;
      if (rule->minLength < shortest) {
        // This may switch on a rule hidden in an earlier element's pass; the last pass to touch a
        // rule decides.
        rule->draw = true;
        shortest = rule->minLength;
        if (best) {
          if (best->atomicNumber1 == rule->atomicNumber1 &&
              best->atomicNumber2 == rule->atomicNumber2) {
            // Of two rules for one pair at 2.8 and 2.0 Å the longer is hidden; at 2.1 and 1.9 Å
            // both stay, since 2.1 is not above 2.2.
            if (rule->maxLength != best->minLength && best->maxLength > 2.2f) best->draw = false;
          } else if (position(q) > static_cast<long>(g)) {
            best->draw = false;
          }
        }
        best = rule;
      } else if (q == e && best) {
        // With best ending at 2.8 Å, a rule starting at 3.0 Å is hidden, because the gap of 0.2
        // exceeds 5 % of 2.8, which is 0.14.
        if (rule->minLength - best->maxLength > 0.05f * best->maxLength) rule->draw = false;
      }
    }
  }
}

// Zone indices are cut towards zero, so 1.9 shows as 1, and an overlong title is clipped to the
// buffer at the cost of the zone after it. The title must not be null.
std::string CrystalInfoText(const char* title, const TVector& zoneAxis) {
  char text[320];
  std::snprintf(text, sizeof text, "Crystal %s Zone = [%d,%d,%d]", title,
                static_cast<int>(zoneAxis.x), static_cast<int>(zoneAxis.y),
                static_cast<int>(zoneAxis.z));
  return text;
}

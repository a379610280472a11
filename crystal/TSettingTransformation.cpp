/*
 * Re-expresses a crystal's cell, symmetry operators and atoms on new axes and a new origin, and
 * writes the result as text. The constructors load the old description and copy it to the new
 * side, so the new lists are filled even before a conversion. Convert always starts from the old
 * lists, works in local variables and stores its result only after its checks have passed.
 * AssembleSpacegroup replaces the old operators and atoms alone, so Convert must run after it for
 * the new side to follow. Old angles are kept in radians, new ones in degrees.
 */
#include "crystal/TSettingTransformation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/UserMessages.h"
#include "crystal/SpaceGroup.h"
#include "crystal/SymopText.h"
#include "crystal/TCrystal.h"
#include "crystal/TStructureRecord.h"
#include "crystal/TUnitCell.h"
#include "numeric/Rounding.h"
#include "platform/FormatText.h"
#include "platform/NumberText.h"

namespace {

// Two numbers that differ by less than this count as one: operator elements, translations and
// the whole-number tests of P and R′.
constexpr float kSettingTolerance = 1e-3f;
// Two atoms closer than this along each edge are one [Å].
constexpr float kNewSiteTolerance = 0.1f;
// The old lattice vectors searched for translations inside the new cell, at most.
constexpr long kMaxLatticeSearch = 1'000'000;

// Expands along the first row and ignores the fourth row and column. For the axis matrix P the
// result is the new cell volume divided by the old, negative when the new axes are left-handed.
float Determinant3(const TMatrix& m) {
  const auto& a = m.m;
  return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
         a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
         a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
}

// The 3x3 block of m, with zero translation and bottom row 0 0 0 1.
TMatrix RotationBlock(const TMatrix& m) {
  TMatrix b = m;
  for (int i = 0; i < 3; ++i) b.m[i][3] = b.m[3][i] = 0;
  b.m[3][3] = 1;
  return b;
}

// 2.9995 passes and 3.002 does not; a NaN fails the comparison and so counts as not whole.
bool IsNearlyWhole(float v) { return std::fabs(v - std::nearbyint(v)) < kSettingTolerance; }

std::string VectorText(float x, float y, float z) {
  char text[96];
  platform::FormatInto(text, sizeof text, "(%g, %g, %g)", x, y, z);
  return text;
}

// Distance of a fractional difference to the nearest lattice translation.
float ToNearestImage(float d) { return d - std::nearbyint(d); }

// Takes op by value because ReduceTranslation rewrites it before the comparison. The first of
// several equal operators stays, in order of arrival.
void AddNewOperator(std::vector<TMatrix>& set, TMatrix op) {
  ReduceTranslation(&op);
  if (std::none_of(set.begin(), set.end(),
                   [&op](const TMatrix& other) { return SameOperator(op, other); }))
    set.push_back(op);
}

}  // namespace

TSettingTransformation::TSettingTransformation(const TCrystal& c)
    : mA(c.mA),
      mB(c.mB),
      mC(c.mC),
      mAlpha(c.mAlpha),
      mBeta(c.mBeta),
      mGamma(c.mGamma),
      mNewA(c.mA),
      mNewB(c.mB),
      mNewC(c.mC),
      mNewAlpha(RadToDegree(c.mAlpha)),
      mNewBeta(RadToDegree(c.mBeta)),
      mNewGamma(RadToDegree(c.mGamma)),
      mSpaceGroup(c.mSpaceGroup),
      mAlternateSetting(c.mAlternateSetting),
      mNumTypes(c.mNumTypes) {
  // A negative count is taken as 0 and a count beyond the stored list is cut to its size, so the
  // loop stays inside mSymops. The atom counts below are limited in the same way.
  const std::size_t numOps =
      std::min<std::size_t>(std::max<int>(c.mNumSymops, 0), c.mSymops.size());
  for (std::size_t k = 0; k < numOps; ++k) {
    mOldSymops.push_back(c.mSymops[k]);
    mOldSymopText.emplace_back(c.mSymopText[k].data());
  }
  const std::size_t numBasis =
      std::min<std::size_t>(std::max(c.mNumBasisAtoms, 0), c.mBasisAtoms.size());
  mOldBasis.assign(c.mBasisAtoms.begin(), c.mBasisAtoms.begin() + static_cast<long>(numBasis));
  const std::size_t numAtoms =
      std::min<std::size_t>(std::max(c.mNumCellAtoms, 0), c.mGeneratedAtoms.size());
  mOldAtoms.assign(c.mGeneratedAtoms.begin(),
                   c.mGeneratedAtoms.begin() + static_cast<long>(numAtoms));
  mNewSymops = mOldSymops;
  mNewSymopText = mOldSymopText;
  mNewBasis = mOldBasis;
  mNewAtoms = mOldAtoms;
}

// The record has its angles in degrees, so here the old side is converted and the new side copied,
// the reverse of the crystal constructor. The cell atoms are generated rather than copied.
TSettingTransformation::TSettingTransformation(const TStructureRecord& r)
    : mA(r.a),
      mB(r.b),
      mC(r.c),
      mAlpha(DegreeToRad(r.alpha)),
      mBeta(DegreeToRad(r.beta)),
      mGamma(DegreeToRad(r.gamma)),
      mNewA(r.a),
      mNewB(r.b),
      mNewC(r.c),
      mNewAlpha(r.alpha),
      mNewBeta(r.beta),
      mNewGamma(r.gamma),
      mSpaceGroup(r.spaceGroup),
      mAlternateSetting(r.alternateSetting),
      mNumTypes(r.numTypes) {
  for (const auto& text : r.symopTexts) {
    TMatrix op(1.0f);
    // An undecodable text is left out of both lists, which keeps mOldSymops[k] and
    // mOldSymopText[k] a pair; Convert quotes the text by that index.
    if (!DecodeGeneralSymop(text.data(), &op)) continue;
    mOldSymops.push_back(op);
    mOldSymopText.emplace_back(text.data());
  }
  mOldBasis = r.atoms;
  // Needs the operators and the basis above to be filled already.
  ApplyOldSymmetryOperators();
  mNewSymops = mOldSymops;
  mNewSymopText = mOldSymopText;
  mNewBasis = mOldBasis;
  mNewAtoms = mOldAtoms;
}

// Measures v along the old axes, also after a conversion.
float TSettingTransformation::LengthOfRealVector(const TVector& v) const {
  return TUnitCell(mA, mB, mC, mAlpha, mBeta, mGamma).LengthOfRealVector(v);
}

bool TSettingTransformation::AssembleSpacegroup() {
  // The crystal's own generation from the table, on a crystal of this group and setting.
  TCrystal scratch;
  // The setting has to be in place before the assembly runs. If that fails, nothing in this object
  // has changed yet.
  scratch.mAlternateSetting = mAlternateSetting;
  if (!scratch.AssembleSpacegroup(mSpaceGroup)) return false;
  mHasAlternateSetting = scratch.mHasAlternateSetting;
  mOldSymops.assign(scratch.mSymops.begin(), scratch.mSymops.begin() + scratch.mNumSymops);
  mOldSymopText.clear();
  for (int k = 0; k < scratch.mNumSymops; ++k)
    mOldSymopText.emplace_back(scratch.mSymopText[k].data());
  ApplyOldSymmetryOperators();
  return true;
}

// Applies each operator to each basis atom, brings the image into the cell with numeric::one and
// appends it unless it repeats an atom already listed. The edges a, b and c serve only to turn
// fractional differences into ångströms.
std::vector<TAtom> TSettingTransformation::Generate(const std::vector<TAtom>& basis,
                                                    const std::vector<TMatrix>& operators,
                                                    float a, float b, float c) {
  std::vector<TAtom> atoms;
  for (const TAtom& atom : basis)
    for (const TMatrix& op : operators) {
      const auto& m = op.m;
      const float x =
          numeric::one(m[0][0] * atom.x + m[0][1] * atom.y + m[0][2] * atom.z + m[0][3]);
      const float y =
          numeric::one(m[1][0] * atom.x + m[1][1] * atom.y + m[1][2] * atom.z + m[1][3]);
      const float z =
          numeric::one(m[2][0] * atom.x + m[2][1] * atom.y + m[2][2] * atom.z + m[2][3]);
      // Differences are taken to the nearest lattice image: x = 0.99 and x = 0 on a 5 Å edge are
      // 0.01 * 5 = 0.05 Å apart and agree along that edge. All three edges must agree, as must the
      // symbol and the Debye-Waller factor, so two different elements sharing a site both stay.
      const bool duplicate = std::any_of(atoms.begin(), atoms.end(), [&](const TAtom& other) {
        return other.symbol == atom.symbol && other.debyeWaller == atom.debyeWaller &&
               std::fabs(ToNearestImage(other.x - x)) * a < kNewSiteTolerance &&
               std::fabs(ToNearestImage(other.y - y)) * b < kNewSiteTolerance &&
               std::fabs(ToNearestImage(other.z - z)) * c < kNewSiteTolerance;
      });
      if (duplicate) continue;
      // Only the fields assigned here are carried over; others, such as refineGroup, keep the
      // defaults of a new TAtom.
      TAtom image;
      image.symbol = atom.symbol;
      image.atomicNumber = atom.atomicNumber;
      image.type = atom.type;
      image.debyeWaller = atom.debyeWaller;
      image.occupancy = atom.occupancy;
      image.radius = atom.radius;
      image.color = atom.color;
      image.x = x, image.y = y, image.z = z;
      atoms.push_back(image);
    }
  return atoms;
}

int TSettingTransformation::ApplyOldSymmetryOperators() {
  mOldAtoms = Generate(mOldBasis, mOldSymops, mA, mB, mC);
  return static_cast<int>(mOldAtoms.size());
}

// The rows of the 3x3 block P are the new axes in units of the old ones, and the fourth column is
// the origin shift s. A coordinate becomes x' = Q(x - s), where Q is the inverse transpose of P.
// On refusal it returns false, writes the reason if error is not null, and leaves the members
// unchanged.
bool TSettingTransformation::Convert(const TMatrix& transform, std::string* error) {
  auto fail = [error](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  const TVector s(transform.m[0][3], transform.m[1][3], transform.m[2][3], 0);
  const TMatrix p = RotationBlock(transform);
  // This has to come before the determinant tests: a NaN determinant would fail all three
  // comparisons and slip through.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j)
      if (!std::isfinite(transform.m[i][j]))
        return fail("The transformation holds a value that is no number");
  const float det = Determinant3(p);
  if (std::fabs(det) < kSettingTolerance)
    return fail("The new axes lie in one plane: the determinant of P is 0");
  if (det < 0) {
    char text[128];
    platform::FormatInto(text, sizeof text,
                         "The new axes are left-handed (the determinant of P is %g): a conversion may "
                         "not turn the crystal inside out",
                         det);
    return fail(text);
  }
  // A cell n times as large holds n old lattice points, each needing its own translation in the
  // operator list, so the limit on operators limits the volume too.
  if (det > kMaxSymops) return fail("The new cell is more than 192 times the old one");

  // Each new axis must be a translation of the crystal: a whole-number vector, or one plus a
  // centring translation of the old set.
  std::vector<TVector> centring;
  // Operators whose rotation part is the identity are pure translations: the origin and any
  // centring. With none in the list, the zero vector stands in and only whole-number axes are
  // accepted.
  for (const TMatrix& op : mOldSymops)
    if (SameOperator(RotationBlock(op), gIdentityMatrix))
      centring.emplace_back(op.m[0][3], op.m[1][3], op.m[2][3], 0);
  if (centring.empty()) centring.emplace_back(0, 0, 0, 0);
  static const char* const kAxisNames[3] = {"a'", "b'", "c'"};
  for (int i = 0; i < 3; ++i) {
    const float* row = p.m[i];
    // With the centring (0.5, 0.5, 0), the axis (0.5, -0.5, 0) leaves (0, -1, 0) and passes. (0.5,
    // 0, 0) leaves (0, -0.5, 0) and is refused unless another translation fits.
    const bool lattice = std::any_of(centring.begin(), centring.end(), [row](const TVector& t) {
      return IsNearlyWhole(row[0] - t.x) && IsNearlyWhole(row[1] - t.y) &&
             IsNearlyWhole(row[2] - t.z);
    });
    if (!lattice)
      return fail(std::string("The new axis ") + kAxisNames[i] + " = " +
                  VectorText(row[0], row[1], row[2]) +
                  " is not a translation of the crystal's lattice");
  }

  TMatrix inverse, q, qInverse;
  // The inverse exists because a determinant near 0 was refused above. Doubling a alone gives Q =
  // diag(0.5, 1, 1), so the old x = 0.5 becomes 0.25.
  InvertMatrix(p, inverse);
  TransposeMatrix(inverse, q);
  InvertMatrix(q, qInverse);
  const TVector qs = q * s;

  // The old operators carried into the new cell.
  std::vector<TMatrix> carried;
  for (std::size_t k = 0; k < mOldSymops.size(); ++k) {
    const TMatrix r = RotationBlock(mOldSymops[k]);
    TMatrix op = q * r * qInverse;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        // An operator keeps the new lattice only if its matrix is whole in the new axes. Rounding
        // then removes the single-precision residue, so later products and comparisons work on
        // exact integers.
        if (!IsNearlyWhole(op.m[i][j]))
          return fail("The new cell does not keep the symmetry of the space group: operator " +
                      mOldSymopText[k] + " does not map its lattice onto itself");
        op.m[i][j] = std::nearbyint(op.m[i][j]);
      }
    const TVector t(mOldSymops[k].m[0][3], mOldSymops[k].m[1][3], mOldSymops[k].m[2][3], 0);
    // Putting x = Q⁻¹x' + s into Rx + t and converting back gives the translation Qt + QRs - Qs.
    // For an inversion at the old origin with Q = 1 and s = (0.25, 0, 0), x is -0.25 - 0.25 = -0.5
    // before numeric::one.
    const TVector moved = q * t + q * (r * s) - qs;
    op.m[0][3] = numeric::one(moved.x);
    op.m[1][3] = numeric::one(moved.y);
    op.m[2][3] = numeric::one(moved.z);
    AddNewOperator(carried, op);
  }

  // The old lattice translations that lie inside the new cell (|det P| of them): searched over
  // the old whole-number vectors in the box around the new cell.
  float low[3] = {0, 0, 0}, high[3] = {0, 0, 0};
  // Each bit of corner adds one new axis, so 1 to 7 reach every corner of the new cell except the
  // origin, which the zeros in low and high already cover.
  for (int corner = 1; corner < 8; ++corner)
    for (int j = 0; j < 3; ++j) {
      float x = 0;
      for (int i = 0; i < 3; ++i)
        if (corner & (1 << i)) x += p.m[i][j];
      low[j] = std::min(low[j], x);
      high[j] = std::max(high[j], x);
    }
  // Counts the vectors the loops below will visit and refuses before starting them. For a doubled
  // a axis the box is 3 * 2 * 2 = 12 vectors.
  long box = 1;
  for (int j = 0; j < 3; ++j) box *= static_cast<long>(std::ceil(high[j]) - std::floor(low[j]) + 1);
  if (box > kMaxLatticeSearch) return fail("The new axes are too long to search the new cell");
  std::vector<TMatrix> translations;
  for (float u = std::floor(low[0]); u <= std::ceil(high[0]); ++u)
    for (float v = std::floor(low[1]); v <= std::ceil(high[1]); ++v)
      for (float w = std::floor(low[2]); w <= std::ceil(high[2]); ++w) {
        // Gives the old lattice vector in new fractional coordinates. With a doubled, u = 0, 1, 2
        // give 0, 0.5 and 1; the last is a whole new translation, so two distinct ones remain.
        const TVector f = q * TVector(u, v, w, 0);
        TMatrix t(1.0f);
        t.m[0][3] = f.x, t.m[1][3] = f.y, t.m[2][3] = f.z;
        AddNewOperator(translations, t);
      }

  std::vector<TMatrix> set;
  for (const TMatrix& t : translations)
    for (const TMatrix& op : carried) {
      // Combines each inner translation with each carried operator, so 2 translations and 8
      // operators give at most 16. The size is checked after each addition, which ends an
      // oversized set early.
      AddNewOperator(set, t * op);
      if (set.size() > static_cast<std::size_t>(kMaxSymops))
        return fail("The new cell would need more than 192 symmetry operators");
    }

  std::vector<std::string> texts;
  // Texts are appended in the order of the set, so mNewSymops[k] and mNewSymopText[k] stay a pair.
  for (TMatrix& op : set) {
    char text[kSymopTextSize];
    if (!EncodeGeneralSymop(text, sizeof text, &op))
      return fail("An operator of the new set is too long to write");
    texts.emplace_back(text);
  }

  // The new cell: edges and angles from the new metric G′ = P G Pᵀ.
  TMatrix g;
  const float ca = std::cos(mAlpha), cb = std::cos(mBeta), cg = std::cos(mGamma);
  // Element (i, j) of the metric is the dot product of old axes i and j. The 1 in the last corner
  // only completes the 4x4 matrix. Doubling an a of 5 Å gives 4 * 25 = 100 in the first element of
  // the new metric, hence an edge of 10 Å.
  g.m[0][0] = mA * mA, g.m[1][1] = mB * mB, g.m[2][2] = mC * mC;
  g.m[0][1] = g.m[1][0] = mA * mB * cg;
  g.m[0][2] = g.m[2][0] = mA * mC * cb;
  g.m[1][2] = g.m[2][1] = mB * mC * ca;
  g.m[3][3] = 1;
  TMatrix pt;
  TransposeMatrix(p, pt);
  const TMatrix newMetric = p * g * pt;
  const float edge[3] = {std::sqrt(newMetric.m[0][0]), std::sqrt(newMetric.m[1][1]),
                         std::sqrt(newMetric.m[2][2])};
  auto angle = [&](int i, int j) {
    // Rounding can push the cosine just past 1 in size, where acos would return NaN.
    const float cosine = std::clamp(newMetric.m[i][j] / (edge[i] * edge[j]), -1.0f, 1.0f);
    return RadToDegree(std::acos(cosine));
  };

  // The basis in the new cell, and its atoms.
  std::vector<TAtom> basis = mOldBasis;
  // Two copies are kept: moved has the coordinates as transformed and is handed to Generate, which
  // reduces each image itself, while basis is brought into the cell and becomes the stored list.
  std::vector<TAtom> moved(basis.size());
  for (std::size_t i = 0; i < basis.size(); ++i) {
    const TVector x = q * (TVector(basis[i].x, basis[i].y, basis[i].z, 0) - s);
    moved[i] = basis[i];
    moved[i].x = x.x, moved[i].y = x.y, moved[i].z = x.z;
    basis[i].x = numeric::one(x.x), basis[i].y = numeric::one(x.y), basis[i].z = numeric::one(x.z);
  }

  // No member has been written before this point, so any refusal above keeps the previous result.
  mTransform = transform;
  mCoordTransform = q;
  mOriginShift = s;
  mNewA = edge[0], mNewB = edge[1], mNewC = edge[2];
  mNewAlpha = angle(1, 2), mNewBeta = angle(0, 2), mNewGamma = angle(0, 1);
  mNewSymops = std::move(set);
  mNewSymopText = std::move(texts);
  mNewBasis = std::move(basis);
  // Must follow the assignments above, because it reads the new operators and the new edges.
  mNewAtoms = Generate(moved, mNewSymops, mNewA, mNewB, mNewC);
  return true;
}

// Writes unlabelled values whose meaning rests on their position, so the order of the lines is
// part of the format. The counts of operators and atoms come before the lists they describe. The
// space group number is the one loaded at construction; Convert does not change it.
std::string TSettingTransformation::ExportText(const TExportMicroscope& microscope) const {
  std::string text;
  text += platform::FormatText("%s\n", "Transformed Data Set");
  text += platform::FormatText("%d\n", static_cast<int>(mSpaceGroup));
  text += platform::FormatText("%f %f %f %f %f %f\n", mNewA, mNewB, mNewC, mNewAlpha, mNewBeta, mNewGamma);
  text += platform::FormatText("%f\n", 2.0);
  text += platform::FormatText("%d %d %d\n", 0, 0, 1);
  text += platform::FormatText("%d %d\n", static_cast<int>(mNewSymops.size()), 1);
  text += platform::FormatText("%d %d\n", static_cast<int>(mNewBasis.size()), static_cast<int>(mNumTypes));
  // The atom lines must match the count written just above. A null symbol is printed as "?"
  // because %s needs a string.
  for (const TAtom& a : mNewBasis)
    text += platform::FormatText("%d %s %f %f %f %f %f\n", static_cast<int>(a.type), a.symbol ? a.symbol : "?", a.x,
                                 a.y, a.z, a.debyeWaller, a.occupancy);
  // An empty name would shift the other fields of the line to the left, so NONE takes its place;
  // longer names are cut to 255 characters.
  const std::string name = microscope.name.empty() ? "NONE" : microscope.name.substr(0, 255);
  text += platform::FormatText("%s %f %f %f %f %f %f %f\n", name.c_str(), microscope.csMm, microscope.focusSpread,
                               microscope.convergenceMrad, 0.0, 0.0, 0.0, 0.0);
  text += platform::FormatText("%f\n", microscope.voltage);
  text += platform::FormatText("%f %f\n", 0.0, 0.0);
  text += platform::FormatText("%f\n", 100.0);
  text += "NO\n";
  text += platform::FormatText("%f\n", -600.0);
  text += platform::FormatText("%f\n %f %f %f %f\n", 0.7, 0.0, 0.0, 0.0, 0.0);
  // One line per operator, as many as the count written earlier, since both lists are filled
  // together.
  for (const std::string& op : mNewSymopText) text += platform::FormatText("%s\n", op.c_str());
  text += platform::FormatText("%d\n", 1);
  text += platform::FormatText("%f %f %f\n", 0.0, 0.0, 0.0);
  text += platform::FormatText("%ld\n", 1L);
  text += platform::FormatText("%d\n", 0);
  return text;
}

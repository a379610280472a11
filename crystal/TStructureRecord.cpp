/*
 * Decides whether a structure record can make a crystal, and wraps a list of atoms in a P1 record.
 * The check stops at the first fault and returns its text; an empty optional means none was found.
 * Its order matters: the cell must have a volume before its metric judges the operators, and the
 * operators must be decoded before the atoms are tried under them.
 */
#include "crystal/TStructureRecord.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "crystal/ElementData.h"
#include "crystal/SpaceGroup.h"
#include "crystal/SymopText.h"
#include "numeric/Rounding.h"
#include "platform/FormatText.h"

TUnitCell CellOf(const TStructureRecord& record) {
  return TUnitCell(record.a, record.b, record.c, DegreeToRad(record.alpha), DegreeToRad(record.beta),
                   DegreeToRad(record.gamma));
}

std::optional<std::string> SymmetryOperationRefusal(const TMatrix& m, const TUnitCell& cell) {
  if (!IsSymmetryOperation(m)) return "its rotation is not a matrix of whole numbers with determinant 1 or -1";
  // RᵀGR = G for the metric G of the cell, as its other users compute it.
  const TMatrix metric = cell.Metric();
  const auto g = [&metric](int i, int k) { return double(metric.m[i][k]); };
  constexpr double kTolerance = 0.01;
  for (int j = 0; j < 3; ++j)
    for (int l = 0; l < 3; ++l) {
      // For x+y,y,z on a cubic 4 Å cell, entry (0, 1) comes to 16 where G has 0; the tolerance is
      // 0.01 · 16 = 0.16, so the shear is refused.
      double rgr = 0;
      for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) rgr += double(m.m[i][j]) * g(i, k) * double(m.m[k][l]);
      // Written as a negated <= so that a sum that is not a number is refused too.
      if (!(std::fabs(rgr - g(j, l)) <= kTolerance * std::sqrt(g(j, j) * g(l, l))))
        return std::string("its rotation does not keep the lengths and angles of the cell");
    }
  return std::nullopt;
}

std::optional<std::string> CheckStructureRecord(const TStructureRecord& r) {
  if (r.spaceGroup < 1 || r.spaceGroup > kNumSpaceGroups)
    return "the space group " + std::to_string(r.spaceGroup) + " is not one of 1 to 230";
  for (const float edge : {r.a, r.b, r.c})
    if (!(edge >= kMinCellEdge && edge <= kMaxCellEdge))
      return platform::FormatText("the cell edge %g Å is not a length between %g and %g Å", edge, kMinCellEdge,
                                  kMaxCellEdge);
  for (const float angle : {r.alpha, r.beta, r.gamma})
    if (!(angle > 0 && angle < 180)) return platform::FormatText("the cell angle %g° is not between 0 and 180°", angle);
  // Angles that pass one by one can still fail together: 150°, 60°, 60° cannot close, since 60 +
  // 60 is less than 150.
  if (!CellOf(r).HasVolume())
    return platform::FormatText("the cell angles %g°, %g°, %g° make no cell", r.alpha, r.beta, r.gamma);

  // The range is tested before the cast below, which would turn a negative count into a huge one.
  if (r.numSymops < 1 || r.numSymops > kMaxSymops)
    return "the number of symmetry operators " + std::to_string(r.numSymops) +
           " is not one of 1 to 192";
  if (static_cast<std::size_t>(r.numSymops) != r.symopTexts.size())
    return "the record announces " + std::to_string(r.numSymops) +
           " symmetry operators and holds " + std::to_string(r.symopTexts.size());
  std::vector<TMatrix> operators(r.symopTexts.size());
  for (std::size_t i = 0; i < r.symopTexts.size(); ++i) {
    const auto& text = r.symopTexts[i];
    TMatrix& m = operators[i];
    // The terminator must be found first: decoding and the messages below read the text as a C
    // string and would run past an array without one.
    if (std::memchr(text.data(), '\0', text.size()) == nullptr ||
        !DecodeGeneralSymop(text.data(), &m))
      return "symmetry operator #" + std::to_string(i + 1) + " does not read as x,y,z";
    if (const auto why = SymmetryOperationRefusal(m, CellOf(r)))
      return "symmetry operator #" + std::to_string(i + 1) + " '" + text.data() + "' is no symmetry operation: " + *why;
  }

  if (r.numBasisAtoms < 1 || r.numBasisAtoms > kMaxBasisAtoms)
    return "the number of atoms " + std::to_string(r.numBasisAtoms) + " is not one of 1 to " +
           std::to_string(kMaxBasisAtoms);
  if (static_cast<std::size_t>(r.numBasisAtoms) != r.atoms.size())
    return "the record announces " + std::to_string(r.numBasisAtoms) + " atoms and holds " +
           std::to_string(r.atoms.size());
  for (std::size_t i = 0; i < r.atoms.size(); ++i) {
    const TAtom& a = r.atoms[i];
    const std::string which = "atom #" + std::to_string(i + 1);
    // The symbol is compared as a pointer, not by its letters, so an atom must carry the very
    // string ElementSymbol returns.
    if (ElementSymbol(a.atomicNumber) == nullptr || a.symbol != ElementSymbol(a.atomicNumber))
      return which + " is of no known element";
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(a.z))
      return which + " has a position that is not a number";
    // Each image a site has under the operators is a position the cell is built of.
    for (std::size_t k = 0; k < operators.size(); ++k) {
      // The fourth component 1 brings in the translation. Finite coordinates can still overflow: x
      // = 3e38 and y = -3e38 under x-y give 6e38, beyond the range of a float.
      const TVector image = operators[k] * TVector(a.x, a.y, a.z, 1);
      if (!std::isfinite(image.x) || !std::isfinite(image.y) || !std::isfinite(image.z))
        return which +
               platform::FormatText(" at (%g, %g, %g) has an image under symmetry operator #%ld that is not a number",
                                    double(a.x), double(a.y), double(a.z), long(k + 1));
    }
    if (!std::isfinite(a.debyeWaller) || !std::isfinite(a.occupancy))
      return which + " has a Debye-Waller factor or occupancy that is not a number";
  }
  return std::nullopt;
}

// The cell and group keep the record's defaults for the caller to replace. An empty list gives a
// count of 0, which CheckStructureRecord refuses.
TStructureRecord P1Record(std::vector<TAtom> atoms) {
  TStructureRecord r;
  // The count is read before the move empties the vector.
  r.numBasisAtoms = static_cast<std::int32_t>(atoms.size());
  r.atoms = std::move(atoms);
  r.numSymops = 1;
  r.symopTexts.resize(1);
  std::snprintf(r.symopTexts[0].data(), kSymopTextSize, "x,y,z");
  return r;
}

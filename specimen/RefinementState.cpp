/*
 * Defines the globals through which the refinement hands its steps, trial move, pair tables and
 * energies to the specimen's energy code, with a group lookup, the pair potential and a reset. The
 * start values here and those set by ResetRefinementState must stay equal, or a second refinement
 * would begin from a different state than the first.
 */
#include "specimen/RefinementState.h"

#include <algorithm>

std::vector<TRefinementStep> gRefinementList;
std::int16_t gIndex = 0;
float gDx = 0, gDy = 0, gDz = 0, gDdw = 0, gDocc = 0;
std::uint8_t gRefinementFlag = 0;
bool gUseSymmetryElements = false;
std::vector<TAtom> gBasis;
std::vector<TMatrix> gSymOps;
TBondStrengthRecord gBondStrengthData[kBondStrengthRecords];
bool gCalculateBondStrengths = false;
float gBondValenceEnergy = -1, gLastBondValenceEnergy = -1, gBondValenceSumWeight = 0.01f;
std::vector<TChemicalBondRecord> gChemicalBondData;
float gChemicalEnergy = -1, gChangeInChemicalEnergy = 0;

bool NotInGroup(std::int16_t index) {
  return std::none_of(gRefinementList.begin(), gRefinementList.end(), [index](const TRefinementStep& step) {
    return std::find(step.atoms.begin(), step.atoms.end(), index) != step.atoms.end();
  });
}

// The negated test also sends a NaN x to 0. At x = 1 the result is 0.2 - 0.25 = -0.05 times the
// strength.
double ChemicalPairEnergy(double x, double strength) {
  if (!(x > 1e-6 && x < 4)) return 0;
  const double x4 = x * x * x * x;
  return strength * (0.2 / (x4 * x) - 0.25 / x4);
}

void ResetRefinementState() {
  gRefinementList.clear();
  gIndex = 0;
  gDx = gDy = gDz = gDdw = gDocc = 0;
  gRefinementFlag = 0;
  gUseSymmetryElements = false;
  gBasis.clear();
  gSymOps.clear();
  for (TBondStrengthRecord& r : gBondStrengthData) r = {};
  gCalculateBondStrengths = false;
  gBondValenceEnergy = gLastBondValenceEnergy = -1;
  gBondValenceSumWeight = 0.01f;
  gChemicalBondData.clear();
  gChemicalEnergy = -1;
  gChangeInChemicalEnergy = 0;
}

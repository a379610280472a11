#pragma once
// What the structure refinement keeps while it runs and what the specimen reads of it: the
// refinement steps (groups of atoms) and the trial move being tried, the bond-valence and
// chemical-bond pair tables with their energies, the refinement basis and its operators. Plain
// data: the refinement fills it; the specimen's energies and refinement potentials read it.

#include <cstdint>
#include <vector>

#include "crystal/TAtom.h"
#include "numeric/TMatrix.h"

// One refinement step: atom indices (into the specimen's atoms, or into gBasis when symmetry
// elements are used) and per atom what may change (kMoveX | ... | kChangeOccupancy).
struct TRefinementStep {
  static constexpr std::uint8_t kMoveX = 1, kMoveY = 2, kMoveZ = 4, kChangeThermal = 8, kChangeOccupancy = 16;
  std::vector<std::int16_t> atoms;
  std::vector<std::uint8_t> flags;
};

extern std::vector<TRefinementStep> gRefinementList;
extern std::int16_t gIndex;  // the step whose trial move is evaluated
// The trial move: fractional shifts, change of B [Å^2] and of occupancy.
extern float gDx, gDy, gDz, gDdw, gDocc;
extern std::uint8_t gRefinementFlag;
extern bool gUseSymmetryElements;
extern std::vector<TAtom> gBasis;      // independent atoms, fractional in the crystal cell
extern std::vector<TMatrix> gSymOps;   // translation in the fourth column

// True when the atom index occurs in no step (true for every index without steps).
bool NotInGroup(std::int16_t index);

// A bond-valence pair: it takes part when both flags are set. Elements are atomic number - 1.
struct TBondStrengthRecord {
  bool defined = false, used = false;
  std::int16_t cation = 0, anion = 0;
  float cutoff = 3.0f;   // [Å]
  float valence = 4.0f;  // ideal valence of the cation
  float r0 = 1.8f;       // [Å]
  float weight = 1.0f;
};
inline constexpr int kBondStrengthRecords = 5;
extern TBondStrengthRecord gBondStrengthData[kBondStrengthRecords];
extern bool gCalculateBondStrengths;
// -1 asks for a full evaluation.
extern float gBondValenceEnergy, gLastBondValenceEnergy, gBondValenceSumWeight;

// A chemical-bond pair: equilibrium distance d0 [Å], strength ε; without threeD the distance is
// taken in the projection.
struct TChemicalBondRecord {
  std::int32_t z1 = 0, z2 = 0;
  float d0 = 1;
  float strength = 0;
  std::uint8_t threeD = 1;
};
extern std::vector<TChemicalBondRecord> gChemicalBondData;
// -1 asks for a full evaluation.
extern float gChemicalEnergy, gChangeInChemicalEnergy;

// The pair potential ε (0.2/x^5 - 0.25/x^4) of x = (R/d0)^2, 0 outside 1e-6 < x < 4; its minimum,
// -0.05 ε, lies at R = d0.
double ChemicalPairEnergy(double x, double strength);

// Back to the state before a refinement: no steps, no move, empty tables, energies -1.
void ResetRefinementState();

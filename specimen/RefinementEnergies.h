#pragma once
// The chemical terms of the structure refinement on any list of atoms: the bond-valence energy
// (atoms whose bond-valence sum leaves a ±2 % band around their ideal valence) and the pair
// energy of chosen element pairs. Distances take the cell as orthogonal: (a Δx, b Δy, c Δz).
// A trial move is applied to a copy of the atoms, so the structure is never shifted and shifted
// back. The tables are those of the refinement state (gBondStrengthData, gChemicalBondData).

#include <span>
#include <vector>

#include "specimen/RefinementState.h"
#include "specimen/SpecimenCell.h"

// A trial move of one refinement step (no step: the atoms as they are).
struct TTrialMove {
  long step = -1;
  float dx = 0, dy = 0, dz = 0, ddw = 0, docc = 0;
};

// The bond-valence sum of atom i over the anions of record r within its cut-off (periodic images
// included); the ideal valence when it has none.
double BondValenceSumOf(const std::vector<TCellAtom>& atoms, std::size_t i, const TBondStrengthRecord& r, double a,
                        double b, double c);

// The unweighted bond-valence energy of the steps' atoms and their neighbours. A full evaluation
// (`trial` false) counts each neighbouring cation once, leaving out those in a step; a trial
// counts every neighbour of the moved structure.
double BondValenceEnergyOf(const std::vector<TCellAtom>& atoms, double a, double b, double c,
                           std::span<const TRefinementStep> steps, const TTrialMove& move, bool trial);

// Half the pair energy summed over all ordered pairs of atoms whose elements form a record.
double ChemicalEnergyOf(const std::vector<TCellAtom>& atoms, double a, double b, double c);
// The change of the pair energy that the move of its step's atoms causes. Only pairs within the
// pair's range before the move count, so a move onto another atom costs nothing rather than an
// unbounded energy.
double ChemicalEnergyChange(const std::vector<TCellAtom>& atoms, double a, double b, double c,
                            std::span<const TRefinementStep> steps, const TTrialMove& move);

#pragma once
// The two structure steps of the annealing: drawing a random trial change of one refinement
// group, and applying an accepted one to the atoms; and the saved copy of the refinement basis.
// Random numbers come from the calling thread's generator (ran1).

#include "crystal/TAtom.h"
#include "specimen/ProjectedPotential.h"
#include "specimen/RefinementState.h"

#include <span>

struct TRelaxationParamRecord;

// One trial: the group and the changes of fractional x, y, z, thermal parameter and occupancy.
struct TTrialChange {
  int group = 0;
  float dx = 0, dy = 0, dz = 0, ddw = 0, docc = 0;
};

// A group index uniform over 0 … count − 1 (0 for a count below 2).
int CreateRandomAtomIndex(int count);

// Draws a trial. The group is drawn again while it is empty, at most ten draws in all (then the
// trial changes nothing). The step length L falls linearly from the maximum displacement at T0
// to a fifth of it at Tmin. With gModifyOneByOne one enabled quantity of the group's first atom
// changes: a coordinate by (2r − 1)·L over the cell edge, the thermal parameter or occupancy by
// 0.2 − 0.4·r. Otherwise all change: the in-plane step r·L in a random direction, z by
// (2r − 1)·L / c, thermal parameter and occupancy as above; the atoms' flags decide which apply.
// Cell edges a, b, c in Å.
TTrialChange ModifyStructure(std::span<const TRefinementStep> list, const TRelaxationParamRecord& settings,
                             float a, float b, float c);

// Applies an accepted trial to the group's atoms (each quantity where its flag allows), then wraps
// each coordinate once into [0, 1] and raises a negative thermal parameter or occupancy to 0.
// Indices outside the atoms are skipped.
void ReplaceStructureWithNew(std::span<TAtom> atoms, const TRefinementStep& group, const TTrialChange& trial);
// The same on the atoms a simulation computes its potential from.
void ReplaceStructureWithNew(std::span<TPotentialAtom> atoms, const TRefinementStep& group, const TTrialChange& trial);

// The saved refinement basis: SaveBasis copies gBasis, RestoreBasis puts the copy back (both
// whole, whatever the counts), DeleteSavedBasis empties it.
void SaveBasis();
void RestoreBasis();
void DeleteSavedBasis();

/*
 * Proposes random changes to a structure and applies them. ModifyStructure draws a group and a
 * change without touching an atom; ReplaceStructureWithNew then applies that change to the flagged
 * parameters of the group's atoms. With gUseSymmetryElements set, replacement does nothing.
 * SaveBasis and RestoreBasis keep and bring back gBasis, so that a change to it can be undone.
 */
#include "refinement/StructureTrials.h"

#include "numeric/RandomNumbers.h"
#include "refinement/TRelaxationParamRecord.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

std::vector<TAtom> sBasis;

float SymmetricStep(float length) { return (2.0f * ran1() - 1.0f) * length; }

// Shifts by one cell at most: 1.2 becomes 0.2 and -0.1 becomes 0.9, but 2.3 becomes 1.3.
template <class T>
void WrapOnce(T& v) {
  if (v < 0) v += 1;
  if (v > 1) v -= 1;
}

float& Thermal(TAtom& atom) { return atom.debyeWaller; }
float& Thermal(TPotentialAtom& atom) { return atom.thermal; }

template <class Atom>
void ApplyTrial(std::span<Atom> atoms, const TRefinementStep& group, const TTrialChange& trial) {
  for (std::size_t i = 0; i < group.atoms.size(); ++i) {
    const int index = group.atoms[i];
    if (index < 0 || static_cast<std::size_t>(index) >= atoms.size()) continue;
    Atom& atom = atoms[static_cast<std::size_t>(index)];
    // An atom without a flag entry gets no change, though its coordinates are still wrapped and
    // its negative values raised to 0.
    const std::uint8_t f = i < group.flags.size() ? group.flags[i] : 0;
    if (f & TRefinementStep::kMoveX) atom.x += trial.dx;
    if (f & TRefinementStep::kMoveY) atom.y += trial.dy;
    if (f & TRefinementStep::kMoveZ) atom.z += trial.dz;
    if (f & TRefinementStep::kChangeThermal) Thermal(atom) += trial.ddw;
    if (f & TRefinementStep::kChangeOccupancy) atom.occupancy += trial.docc;
    WrapOnce(atom.x);
    WrapOnce(atom.y);
    WrapOnce(atom.z);
    Thermal(atom) = std::max(Thermal(atom), 0.0f);
    atom.occupancy = std::max(atom.occupancy, 0.0f);
  }
}

}  // namespace

int CreateRandomAtomIndex(int count) {
  if (count < 2) return 0;
  // The product can round up to count in float, so the minimum keeps the index in range.
  return std::min(static_cast<int>(static_cast<float>(count) * ran1()), count - 1);
}

TTrialChange ModifyStructure(std::span<const TRefinementStep> list, const TRelaxationParamRecord& settings,
                             float a, float b, float c) {
  TTrialChange trial;
  if (list.empty()) return trial;
  int g = 0;
  int draws = 0;
  do {
    // Empty groups are drawn again, ten draws at most; failing that, the trial comes back without
    // a change.
    g = CreateRandomAtomIndex(static_cast<int>(list.size()));
  } while (list[static_cast<std::size_t>(g)].atoms.empty() && ++draws < 10);
  if (list[static_cast<std::size_t>(g)].atoms.empty()) return trial;
  trial.group = g;
  const float t = settings.temperature, t0 = settings.startTemperature, tMin = settings.endTemperature;
  // The step length falls from the full maximum displacement at the start temperature to a fifth
  // of it at the end temperature; halfway the factor is 0.6. The two temperatures must differ.
  const float length = ((t - tMin) * 0.8f / (t0 - tMin) + 0.2f) * settings.maximumDisplacement;
  if (gModifyOneByOne) {
    const TRefinementStep& step = list[static_cast<std::size_t>(g)];
    // The first atom's flags choose the parameter for the whole group.
    const std::uint8_t flags = step.flags.empty() ? 0 : step.flags[0];
    int enabled[5];
    int n = 0;
    for (int bit = 0; bit < 5; ++bit)
      if (flags & (1 << bit)) enabled[n++] = bit;
    if (n == 0) return trial;
    const int k = std::min(static_cast<int>(static_cast<float>(n) * ran1()), n - 1);
    switch (enabled[k]) {
      case 0: trial.dx = SymmetricStep(length) / a; break;
      case 1: trial.dy = SymmetricStep(length) / b; break;
      case 2: trial.dz = SymmetricStep(length) / c; break;
      case 3: trial.ddw = 0.2f - 0.4f * ran1(); break;
      default: trial.docc = 0.2f - 0.4f * ran1(); break;
    }
    return trial;
  }
  const float inPlane = length * ran1();
  const double phi = 2 * std::numbers::pi * ran1();
  trial.dy = static_cast<float>(inPlane * std::sin(phi)) / b;
  trial.dx = static_cast<float>(inPlane * std::cos(phi)) / a;
  trial.dz = SymmetricStep(length) / c;
  trial.ddw = 0.2f - 0.4f * ran1();
  trial.docc = 0.2f - 0.4f * ran1();
  return trial;
}

void ReplaceStructureWithNew(std::span<TAtom> atoms, const TRefinementStep& group, const TTrialChange& trial) {
  if (gUseSymmetryElements) return;  // the symmetric refinement keeps its changes in gBasis
  ApplyTrial(atoms, group, trial);
}

void ReplaceStructureWithNew(std::span<TPotentialAtom> atoms, const TRefinementStep& group, const TTrialChange& trial) {
  if (gUseSymmetryElements) return;
  ApplyTrial(atoms, group, trial);
}

void SaveBasis() { sBasis = gBasis; }

void RestoreBasis() {
  // The saved copy stays, so one save can serve several restores; with nothing saved gBasis is
  // left alone.
  if (!sBasis.empty()) gBasis = sBasis;
}

void DeleteSavedBasis() { sBasis.clear(); }

// The chemical terms of the structure refinement, on any list of atoms and on the specimen's.

#include <algorithm>
#include <cmath>
#include <vector>

#include "specimen/RefinementEnergies.h"
#include "specimen/RefinementState.h"
#include "specimen/TSpecimen.h"

namespace {

// Length over which one bond's contribution falls by a factor e: at distance r0 a bond counts 1,
// and at r0 + 0.37 Å about 0.37.
constexpr double kBondValenceSoftness = 0.37;  // [Å]

// A record enters the sums only with both marks set; the two lookups below pass over all others.
bool TakesPart(const TBondStrengthRecord& r) { return r.defined && r.used; }

// Index of the first participating record whose cation is element z, or -1. The table holds atomic
// number minus one, hence the + 1 in the comparison.
int CationRecordOf(int z) {
  for (int p = 0; p < kBondStrengthRecords; ++p)
    if (TakesPart(gBondStrengthData[p]) && gBondStrengthData[p].cation + 1 == z) return p;
  return -1;
}

// The same search for z as the anion. An element may be found by both lookups, through different
// records.
int AnionRecordOf(int z) {
  for (int p = 0; p < kBondStrengthRecords; ++p)
    if (TakesPart(gBondStrengthData[p]) && gBondStrengthData[p].anion + 1 == z) return p;
  return -1;
}

// Quadratic penalty outside a band of 2 % either side of the ideal valence, zero inside it. With
// valence 2 and weight 1 the band is 1.96 to 2.04, so a sum of 2.14 costs 0.1² = 0.01.
double BandPenalty(double sum, const TBondStrengthRecord& r) {
  const double high = 1.02f * r.valence, low = 0.98f * r.valence;
  if (sum > high) return r.weight * (sum - high) * (sum - high);
  if (sum < low) return r.weight * (sum - low) * (sum - low);
  return 0;
}

// The sign is tested first, because a negative step cast to size_t would become a huge index.
bool StepIsValid(std::span<const TRefinementStep> steps, const TTrialMove& move) {
  return move.step >= 0 && std::size_t(move.step) < steps.size();
}

// The atoms with the move applied to its step's atoms, each quantity where the atom's flags let
// it change (as the structure takes an accepted move).
std::vector<TCellAtom> MovedAtoms(std::vector<TCellAtom> atoms, std::span<const TRefinementStep> steps,
                                  const TTrialMove& move) {
  // An invalid step means no move: the atoms come back unchanged.
  if (!StepIsValid(steps, move)) return atoms;
  const TRefinementStep& step = steps[std::size_t(move.step)];
  for (std::size_t n = 0; n < step.atoms.size(); ++n) {
    const std::int16_t index = step.atoms[n];
    if (index < 0 || std::size_t(index) >= atoms.size()) continue;
    // An atom without a flag entry gets 0 and so stays as it is.
    const std::uint8_t f = n < step.flags.size() ? step.flags[n] : 0;
    TCellAtom& a = atoms[std::size_t(index)];
    if (f & TRefinementStep::kMoveX) a.x += move.dx;
    if (f & TRefinementStep::kMoveY) a.y += move.dy;
    if (f & TRefinementStep::kMoveZ) a.z += move.dz;
    if (f & TRefinementStep::kChangeThermal) a.thermal += move.ddw;
    if (f & TRefinementStep::kChangeOccupancy) a.occupancy += move.docc;
  }
  return atoms;
}

bool InSomeStep(std::span<const TRefinementStep> steps, std::size_t k) {
  return std::any_of(steps.begin(), steps.end(), [k](const TRefinementStep& step) {
    return std::find(step.atoms.begin(), step.atoms.end(), static_cast<std::int16_t>(k)) != step.atoms.end();
  });
}

// Gathers the refinement's global trial move; the order must match the fields of TTrialMove.
TTrialMove CurrentMove() { return {gIndex, gDx, gDy, gDz, gDdw, gDocc}; }

// The pair is unordered, so (zi, zk) and (zk, zi) find the same record; the first match wins and
// null means the pair has no chemical term.
const TChemicalBondRecord* ChemicalRecordOf(int zi, int zk) {
  for (const TChemicalBondRecord& r : gChemicalBondData)
    if ((r.z1 == zi && r.z2 == zk) || (r.z1 == zk && r.z2 == zi)) return &r;
  return nullptr;
}

// Lets the energy loops skip an atom before running over all its partners.
bool InChemicalTable(int z) {
  for (const TChemicalBondRecord& r : gChemicalBondData)
    if (r.z1 == z || r.z2 == z) return true;
  return false;
}

// Squared distance in units of d0², with the beam direction counted only for threeD records. For a
// = 4 Å, an x difference of 0.5 and d0 = 2 Å it is 2² / 2² = 1. A zero d0 gives 0 instead of a
// division by zero.
double ReducedSquare(const TCellAtom& i, const TCellAtom& k, const TChemicalBondRecord& r, double a, double b,
                     double c) {
  const double dx = a * (k.x - i.x), dy = b * (k.y - i.y), dz = c * (k.z - i.z);
  const double r2 = dx * dx + dy * dy + (r.threeD != 0 ? dz * dz : 0.0);
  return r.d0 != 0 ? r2 / (double(r.d0) * r.d0) : 0.0;
}

}  // namespace

double BondValenceSumOf(const std::vector<TCellAtom>& atoms, std::size_t i, const TBondStrengthRecord& r, double a,
                        double b, double c) {
  const TCellAtom& centre = atoms[i];
  const double rc = r.cutoff;
  // Chooses the neighbouring cells to visit along one edge, at most one on each side, for a
  // fraction between 0 and 1. With edge 4 Å, f = 0.25 and rc = 2 Å the lower face is 1 Å away and
  // the upper 3 Å, so the range is -1 to 0.
  auto images = [rc](double edge, double f, int& from, int& to) {
    from = rc > edge * f ? -1 : 0;
    to = rc > edge * (1 - f) ? 1 : 0;
  };
  int x0, x1, y0, y1, z0, z1;
  images(a, centre.x, x0, x1);
  images(b, centre.y, y0, y1);
  images(c, centre.z, z0, z1);
  double sum = 0;
  for (std::size_t k = 0; k < atoms.size(); ++k) {
    if (k == i || atoms[k].atomicNumber != r.anion + 1) continue;
    for (int l = z0; l <= z1; ++l)
      for (int m = y0; m <= y1; ++m)
        for (int n = x0; n <= x1; ++n) {
          const double dz = c * (atoms[k].z + l - centre.z), dy = b * (atoms[k].y + m - centre.y),
                       dx = a * (atoms[k].x + n - centre.x);
          // Rejects on one axis before the square root and exponential are needed.
          if (dz * dz >= rc * rc || dy * dy >= rc * rc) continue;
          const double r2 = dx * dx + dy * dy + dz * dz;
          if (r2 <= rc * rc) sum += std::exp((r.r0 - std::sqrt(r2)) / kBondValenceSoftness);
        }
  }
  // With no anion in reach the ideal valence is returned, which BandPenalty charges nothing for,
  // so an isolated cation adds no energy.
  return sum != 0 ? sum : r.valence;
}

// Each step atom is charged for its own valence sum when it is a cation. When it is an anion, the
// cations within the cut-off are charged too, because their sums depend on its position.
double BondValenceEnergyOf(const std::vector<TCellAtom>& unmoved, double a, double b, double c,
                           std::span<const TRefinementStep> steps, const TTrialMove& move, bool trial) {
  // The move is applied to a copy; the caller's list stays unmoved.
  const std::vector<TCellAtom> atoms = trial ? MovedAtoms(unmoved, steps, move) : unmoved;
  double energy = 0;
  for (const TRefinementStep& step : steps)
    for (std::int16_t index : step.atoms) {
      if (index < 0 || std::size_t(index) >= atoms.size()) continue;
      const std::size_t i = std::size_t(index);
      const int p = CationRecordOf(atoms[i].atomicNumber);
      if (p >= 0) energy += BandPenalty(BondValenceSumOf(atoms, i, gBondStrengthData[p], a, b, c), gBondStrengthData[p]);
      const int q = AnionRecordOf(atoms[i].atomicNumber);
      if (q < 0) continue;
      const TBondStrengthRecord& r = gBondStrengthData[q];
      const double rc = r.cutoff;
      for (std::size_t k = 0; k < atoms.size(); ++k) {
        if (atoms[k].atomicNumber != r.cation + 1) continue;
        if (trial ? k == i : InSomeStep(steps, k)) continue;
        const double dx = a * (atoms[k].x - atoms[i].x), dy = b * (atoms[k].y - atoms[i].y),
                     dz = c * (atoms[k].z - atoms[i].z);
        if (std::abs(dx) <= rc && std::abs(dy) <= rc && dx * dx + dy * dy <= rc * rc &&
            dx * dx + dy * dy + dz * dz <= rc * rc)
          energy += BandPenalty(BondValenceSumOf(atoms, k, r, a, b, c), r);
      }
    }
  return energy;
}

double ChemicalEnergyOf(const std::vector<TCellAtom>& atoms, double a, double b, double c) {
  double sum = 0;
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    if (!InChemicalTable(atoms[i].atomicNumber)) continue;
    for (std::size_t k = 0; k < atoms.size(); ++k) {
      if (k == i) continue;
      const TChemicalBondRecord* r = ChemicalRecordOf(atoms[i].atomicNumber, atoms[k].atomicNumber);
      if (r != nullptr) sum += ChemicalPairEnergy(ReducedSquare(atoms[i], atoms[k], *r, a, b, c), r->strength);
    }
  }
  // The loops meet each pair from both sides with the same term, E + E, so half the sum counts it
  // once.
  return 0.5 * sum;
}

// Energy difference of the pairs joining a step atom to an atom outside the step. No factor of one
// half is needed, because such a pair is met only from the step's side.
double ChemicalEnergyChange(const std::vector<TCellAtom>& atoms, double a, double b, double c,
                            std::span<const TRefinementStep> steps, const TTrialMove& move) {
  if (!StepIsValid(steps, move)) return 0;
  const std::vector<TCellAtom> moved = MovedAtoms(atoms, steps, move);
  const TRefinementStep& step = steps[std::size_t(move.step)];
  auto inStep = [&step](std::size_t k) {
    return std::find(step.atoms.begin(), step.atoms.end(), static_cast<std::int16_t>(k)) != step.atoms.end();
  };
  double change = 0;
  for (std::int16_t index : step.atoms) {
    if (index < 0 || std::size_t(index) >= atoms.size()) continue;
    const std::size_t i = std::size_t(index);
    if (!InChemicalTable(atoms[i].atomicNumber)) continue;
    for (std::size_t k = 0; k < atoms.size(); ++k) {
      // Pairs within the step are left out, so every partner k is an unmoved atom and its position
      // in atoms serves both terms.
      if (inStep(k)) continue;
      const TChemicalBondRecord* r = ChemicalRecordOf(atoms[i].atomicNumber, atoms[k].atomicNumber);
      if (r == nullptr) continue;
      const double x0 = ReducedSquare(atoms[i], atoms[k], *r, a, b, c);
      // The window is judged on the unmoved distance: x0 is a squared ratio, so below 4 means
      // closer than 2 d0. Coinciding atoms and records with zero d0 give 0 and drop out.
      if (!(x0 > 1e-6 && x0 < 4)) continue;
      change += ChemicalPairEnergy(ReducedSquare(moved[i], atoms[k], *r, a, b, c), r->strength) -
                ChemicalPairEnergy(x0, r->strength);
    }
  }
  return change;
}

// An atom or record index out of range gives 0, unlike an atom without neighbours, which gives the
// ideal valence.
float TSpecimen::BondValenceSum(short atom, short pair) const {
  const std::vector<TCellAtom> atoms = CellAtoms();
  if (atom < 0 || std::size_t(atom) >= atoms.size() || pair < 0 || pair >= kBondStrengthRecords) return 0;
  return static_cast<float>(BondValenceSumOf(atoms, std::size_t(atom), gBondStrengthData[pair], mA, mB, mC));
}

float TSpecimen::BondValenceEnergy() {
  if (!gCalculateBondStrengths) return 0;
  // Must be read before the next statement overwrites the energy: -1 asks for a full evaluation of
  // the unmoved structure, and any other value for one with the trial move.
  const bool trial = gBondValenceEnergy != -1;
  gBondValenceEnergy =
      static_cast<float>(BondValenceEnergyOf(CellAtoms(), mA, mB, mC, gRefinementList, CurrentMove(), trial));
  // Only a full evaluation sets the reference energy; a trial leaves it alone.
  if (!trial) gLastBondValenceEnergy = gBondValenceEnergy;
  // The globals keep the unweighted energy and the weight is applied to the result only: energy 3
  // with weight 0.5 stores 3 and returns 1.5.
  return gBondValenceSumWeight * gBondValenceEnergy;
}

float TSpecimen::ChemicalEnergy() {
  if (gChemicalBondData.empty()) {
    // Without a table the -1 mark is replaced by zeros, so the stored energy does not stay at the
    // mark.
    if (gChemicalEnergy == -1) gChemicalEnergy = gChangeInChemicalEnergy = 0;
    return 0;
  }
  const std::vector<TCellAtom> atoms = CellAtoms();
  if (gChemicalEnergy == -1) gChemicalEnergy = static_cast<float>(ChemicalEnergyOf(atoms, mA, mB, mC));
  // Recomputed from the unmoved atoms at each call and kept apart from the stored energy, so
  // successive trials do not add up.
  gChangeInChemicalEnergy = static_cast<float>(ChemicalEnergyChange(atoms, mA, mB, mC, gRefinementList, CurrentMove()));
  return gChemicalEnergy + gChangeInChemicalEnergy;
}

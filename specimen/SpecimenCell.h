#pragma once
// The specimen's repeating cell for a zone axis: the reciprocal-lattice vectors of the parent
// crystal normal to the zone, sorted by length; the cell whose c edge lies along the zone and
// whose a and b edges span the plane normal to it; and the parent's atoms in that cell.
// Index vectors are given in the parent's lattice; lengths use the parent's metric.

#include <array>
#include <string>
#include <vector>

using TIndexVector = std::array<double, 3>;

// The parent crystal's cell: edges in A, angles in degrees.
struct TParentLattice {
  double a = 1, b = 1, c = 1;
  double alpha = 90, beta = 90, gamma = 90;
};

struct TZoneReflection {
  TIndexVector hkl{};
  float lengthSquared = 0;  // 1/A^2
};

// Reflections h u + k v + l w = 0 with two indices in -15..15 (the zone truncated to integers),
// in listing order, (0 0 0) included once; at most 10000.
std::vector<TZoneReflection> SetPerpendicularReflections(const TIndexVector& zone, const TParentLattice& parent);
// Shell sort by squared length, ascending; equal lengths are never swapped directly.
void SortPerpendicularReflections(std::vector<TZoneReflection>& list);

// One atom of a cell: fractional position, what the potential needs, and its parent atom.
struct TCellAtom {
  double x = 0, y = 0, z = 0;
  int atomicNumber = 0;
  float thermal = 0;
  float occupancy = 1;
  std::string symbol;
  int parentIndex = -1;
  int type = 0;  // the parent's atom type (element and B), from 1; 0 when not known
};

struct TSpecimenCellOptions {
  int slicesPerCell = 1;
  bool threeDCalculation = false;
  bool subSlicing = false;
  double tolerance = 0.05;  // A
};

struct TSpecimenCell {
  bool searched = false;     // false: the parent's own cell (zone [001] or the fallback)
  TIndexVector cellA{1, 0, 0}, cellB{0, 1, 0}, cellC{0, 0, 1};  // edges in the parent's lattice
  // The reciprocal vectors g1, g2 and the zone t (parent's reciprocal indices) the cell was
  // found from, as scaled for a three-dimensional cell: the specimen's a*, b*, c*.
  TIndexVector recipA{1, 0, 0}, recipB{0, 1, 0}, recipC{0, 0, 1};
  double a = 0, b = 0, c = 0, alpha = 90, beta = 90, gamma = 90;  // A, degrees
  double aStar = 0, bStar = 0, cStar = 0;  // lengths of the reciprocal vectors g1, g2 and the zone
  double volume = 0;
  std::vector<TCellAtom> atoms;
};

// Builds the specimen cell of `zone`. When no cell is found the parent's cell is used (seen along
// [001]) and a message names the zone; the result then has searched = false and the zone that the
// specimen should take is [001]. Returns true when the cell for the zone itself was built.
// `failureFormat` replaces the message (three %ld for the zone's nearest integers); null says
// nothing.
inline constexpr const char* kProjectedCellMessage =
    "Failed to find a 3D repeating unit cell normal to zone axis [%ld,%ld,%ld]. Using Projected Cell!";
bool BuildSpecimenCell(const TParentLattice& parent, const std::vector<TCellAtom>& parentAtoms,
                       const TIndexVector& zone, const TSpecimenCellOptions& options, TSpecimenCell& cell,
                       const char* failureFormat = kProjectedCellMessage);
// True when the zone is exactly [001] and α and β lie within 0.01° of 90°: the specimen cell is
// the parent's own.
bool IsParentCellZone(const TParentLattice& parent, const TIndexVector& zone);

class TCrystal;
struct TPotentialCell;
struct TPotentialAtom;
struct TAtomTypeKey;

// The parent lattice and generated atoms of a crystal, as the cell build reads them.
TParentLattice ParentLatticeOf(const TCrystal& crystal);
std::vector<TCellAtom> ParentAtomsOf(const TCrystal& crystal);

// What the projected potential reads of a cell: its projected reciprocal cell and volume, and its
// atoms with type numbers (from 1, by element in order of first appearance, listed in `types`).
TPotentialCell PotentialCellOf(const TSpecimenCell& cell);
std::vector<TPotentialAtom> PotentialAtomsOf(const TSpecimenCell& cell, std::vector<TAtomTypeKey>& types);

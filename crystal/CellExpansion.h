#pragma once
// The atoms of one unit cell from a basis and the space group's operators, for both programs'
// crystals: every basis atom under every operator, each coordinate reduced into [0, 1), in the
// order basis atom by basis atom and, for each, operator by operator.
//
// Two fractional positions are the same site when they lie within 0.1 Å of each other along each
// cell edge separately, the differences taken to the nearest lattice translation (an atom at
// 0.0001 and one at 0.9999 of a 4 Å edge are one site). The site rules:
// - an image on the site of an earlier image is dropped; which earlier images count is the
//   caller's choice (TImageTest);
// - a basis atom whose first image lies on the site of an atom of its element and occupancy made
//   before it is a duplicate: it is told and skipped. Atoms of one element with other
//   occupancies on one site are disorder partners and are kept, as are atoms of other elements;
//   a shared site whose occupancies add up to more than 1 is told.
// The site searches look only at the atoms of nearby cells of a uniform grid over the unit cell,
// and find what a search of every earlier atom finds, in the same order.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "numeric/TMatrix.h"

// Two positions closer than this along each cell edge are one site [Å].
inline constexpr float kSiteTolerance = 0.1f;
// With the identity alone and more basis atoms than this, no site is tested.
inline constexpr std::size_t kUntestedBasisSize = 1000;

// True when the fractional positions lie within tolerance [Å] of each other along each edge of
// the cell (edges a, b, c [Å]), the differences taken to the nearest lattice translation.
bool SameSite(float x1, float y1, float z1, float x2, float y2, float z2, float a, float b, float c,
              float tolerance = kSiteTolerance);

// Occupancies as files give them, to four decimals: a copy of an atom has the same.
bool SameOccupancy(float a, float b);

// What the site rules read of a basis atom.
struct TExpansionBasisAtom {
  std::int32_t atomicNumber = 0;
  float x = 0, y = 0, z = 0;  // fractional
  float occupancy = 1;
  float debyeWaller = 0;  // [Å²]
};

// Which earlier images drop a new image on their site.
enum class TImageTest {
  kImagesOfTheAtom,  // the images of the same basis atom
  kAtomsOfItsKind,   // every atom of the same element, Debye-Waller factor and occupancy
};

// A finding of the site rules.
struct TSiteFinding {
  enum class Kind { kDuplicate, kOverOccupied };
  Kind kind = Kind::kDuplicate;
  std::size_t basis = 0;      // the basis atom (from 0)
  float x = 0, y = 0, z = 0;  // its image under the first operator
  float occupancy = 0;        // a duplicate: the atom's; an over-occupied site: the site's total
  std::size_t existing = 0;   // a duplicate: the cell atom (from 0) already on the site
};

struct TCellExpansionOptions {
  TImageTest imageTest = TImageTest::kImagesOfTheAtom;
  // Whether basis atoms are tested against the atoms made before them at the start.
  bool testBasisAtoms = true;
  // The expansion stops once the cell holds this many atoms.
  std::size_t capacity = std::numeric_limits<std::size_t>::max();
  // Told each finding; answers whether the later basis atoms are still tested (images are
  // tested still). Without it every finding is passed over silently.
  std::function<bool(const TSiteFinding&)> found;
};

struct TExpandedAtom {
  std::size_t basis = 0;      // the basis atom it is an image of (from 0)
  float x = 0, y = 0, z = 0;  // fractional, in [0, 1)
};

struct TCellExpansion {
  std::vector<TExpandedAtom> atoms;
  int duplicates = 0;          // basis atoms skipped as duplicates
  bool full = false;           // stopped at the capacity
  bool testBasisAtoms = true;  // the option as the findings' answers left it
};

// What the user is told of the basis atoms skipped as duplicates: "There are a total of 2
// duplicate atoms" (one: "There is a total of 1 duplicate atom").
std::string DuplicateAtomsText(int duplicates);

// The image of the fractional position (x, y, z) under the operator (rotation in the upper 3x3,
// translation in column 3), each coordinate reduced into [0, 1).
void OperatorImage(const TMatrix& op, float x, float y, float z, float& outX, float& outY, float& outZ);

// Expands the basis in the cell of edges a, b, c [Å] by the operators (the first is the one a
// basis atom is tested by). May throw std::bad_alloc.
TCellExpansion ExpandCell(std::span<const TExpansionBasisAtom> basis, std::span<const TMatrix> operators, float a,
                          float b, float c, const TCellExpansionOptions& options);

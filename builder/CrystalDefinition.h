#pragma once
// What the crystal dialog does with its six cell fields, apart from the window: the links between
// the edge fields that the space group asks for, the angles a group fixes, the check of the
// entries before a crystal is defined, and the rebuild of a crystal after the dialog. The fields
// are a b c alpha beta gamma in that order (dialog items 9, 10, 11, 15, 16, 17); edges in Å,
// angles in degrees while the dialog is open.

#include <array>
#include <cstdint>
#include <string>

#include "builder/Xtal.h"

namespace qrvs::builder {

class TBuilderState;
enum class TCrystalId;

inline constexpr std::array<int, 6> kCellFieldItems{9, 10, 11, 15, 16, 17};

// How typing links the edge fields: none, a = b, or a = b = c.
enum class TEdgeLink { kNone = 0, kAB = 1, kABC = 2 };

struct TCellFields {
  std::array<std::string, 6> text;
  // A field is filled while its text is not empty (all six start filled).
  std::array<bool, 6> filled{true, true, true, true, true, true};
  TEdgeLink link = TEdgeLink::kNone;
};

// Whether the table record of the group has a second setting (origin choice 2 or rhombohedral
// axes).
bool GroupHasSetting(int spaceGroup);

// After the choice of crystal.spaceGroup: the angles the group fixes are written into the record
// (degrees) and the fields ("%.2f"), and the edge fields linked from the a field when it is
// filled (its text copied into b, and c).
void ApplySpaceGroupRules(Xtal& crystal, TCellFields& fields);
// The link the group asks for whatever the a field holds (the display dialog opens so).
TEdgeLink LinkOfGroup(int spaceGroup, bool originChoice2);

// The person typed into field k (0..5): its flag follows its text, a number goes into the record,
// and a linked edge copies its text (and flag) into the edges linked to it.
void FieldTyped(Xtal& crystal, TCellFields& fields, int k);

struct TCellCheck {
  int item = 1;  // 1 accepted, else the item to correct
  std::string message;
};
// The OK check: a basis first (item 20), then each field in order: an edge kMinCellEdge ≤ v < 1000 [Å], an
// angle 0 < v < 180 [degrees], and the three angles together a cell of real volume (else gamma's
// message). Passing values are stored into the record (degrees).
TCellCheck VerifyCrystalData(Xtal& crystal, const TCellFields& fields);
// The same bounds on the record's own values (degrees), for the display dialog's OK; the
// message of the first field out of range.
TCellCheck CheckCellValues(const Xtal& crystal);

std::string FormatEdge(float value);   // "%.4f"
std::string FormatAngle(float value);  // "%.2f"

// The rebuild after a crystal was defined or changed in the dialog (angles already radians): the
// unit cell from the basis, the type list, the interface quantities, bonds and a new reciprocal
// lattice. False when the cell could not be expanded.
bool RebuildDefinedCrystal(TBuilderState& state, TCrystalId id);

}  // namespace qrvs::builder

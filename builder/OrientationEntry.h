#pragma once
// The entries of the orientation dialog and their check: the relation of B to A (parallel planes
// and directions, or an axis and angle), the interface normal and the viewing zone, each given
// relative to A or to B. The check works on the program state's orientation and keeps what it
// built only when every entry is taken: a refused entry leaves the orientation as it was.

#include <array>
#include <string>
#include <vector>

#include "app/FieldNumber.h"

namespace qrvs::builder {

class TBuilderState;

struct TOrientationEntry {
  bool byPlanes = true;                   // item 4 on (else item 5, axis and angle)
  std::array<std::string, 12> planesAndDirections;  // items 10..21: plane of A, of B, direction of A, of B
  std::array<std::string, 4> axisAndAngle;          // items 24..26 the axis, 27 the angle [degrees]
  bool normalRelativeToB = false;         // item 30 on (else 29)
  std::array<std::string, 3> normal;      // items 31..33
  bool zoneRelativeToB = false;           // item 37 on (else 36)
  bool zoneIsReciprocal = false;          // item 42 on (else 38)
  std::array<std::string, 3> zone;        // items 39..41
};

struct TOrientationCheck {
  int item = 0;         // 0 taken, else the item to correct
  std::string message;  // for a refusal; empty when the message was given already
  // The relation was given by axis and angle while A and B have different names (alert 128).
  bool axisAngleBetweenDifferentCrystals = false;
};

// The dialog's fields from the state (indices "%d" of the values truncated, the angle "%.2f").
TOrientationEntry OrientationEntryFromState(const TBuilderState& state);

// The number fields the check reads, with what each takes (an empty field is one not given):
// the planes and directions (items 10..21) or the axis and angle (24..27) within ±10000, the
// normal (31..33) the same, or whole indices within ±999 when given for B, the zone (39..41)
// whole indices within ±999.
std::vector<TNumberField> OrientationNumberFields(const TOrientationEntry& entry);
// The text of the entry's field `item`; empty for an item it has not.
const std::string& OrientationFieldText(const TOrientationEntry& entry, int item);

// Reads and checks the entries: first every number field (OrientationNumberFields, refused with
// NumberFieldRefusal's message), then the relation. A zone is tested against the interface normal defined with it
// (|cos| of the angle between zone and normal below 1e-4), whichever crystal each was given for.
TOrientationCheck VerifyOrientationRelation(TBuilderState& state, const TOrientationEntry& entry);

// After crystal A or B was replaced or edited: the relation matrix from the stored planes and
// directions (or axis and angle) with the new cells, then the zone and the interface normal from
// what was typed, through the new relation, so that the interface is what re-confirming the
// dialog would give. False when something could not be recomputed (said already).
bool ResetXtalInterface(TBuilderState& state);
// The interface quantities after a crystal changed: the normal, the zone and the relation, then
// ResetXtalInterface while an interface is defined.
void ResetInterfaceAfterCrystalChange(TBuilderState& state);

}  // namespace qrvs::builder

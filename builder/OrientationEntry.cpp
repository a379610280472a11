/*
 * Moves the orientation between the dialog's text fields and the program state.
 * OrientationEntryFromState writes the stored values out as text, and VerifyOrientationRelation
 * reads them back: it checks the form of every number, then builds the relation, the interface
 * normal and the zone in that order, because the later two are converted between the crystals
 * through the relation's matrix. It writes into the live orientation as it goes, and Refuse puts
 * the saved copy back. The two reset functions repeat the conversions from the values as typed
 * (origZone, origIF) once a crystal has changed.
 */
#include "builder/OrientationEntry.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "app/FieldNumber.h"
#include "builder/CellGeometry.h"
#include "builder/OrientationRelation.h"
#include "builder/OrientationTests.h"
#include "builder/TBuilderState.h"
#include "builder/ZoneAxes.h"
#include "platform/NumberText.h"

namespace qrvs::builder {

namespace {

float Get(const TVector& v, int k) { return k == 0 ? v.x : k == 1 ? v.y : v.z; }
void Set(TVector& v, int k, float value) { (k == 0 ? v.x : k == 1 ? v.y : v.z) = value; }

// Indices and the angle beyond these are no orientation anyone means [degrees for the angle].
constexpr double kLargestNumber = 1.0e4;
constexpr long kLargestIndex = 999;

// What the fields of a group take (an empty field is one not given): indices and angles, or
// whole indices.
TNumberField GroupField(int firstItem, bool whole, const char* message) {
  const double largest = whole ? static_cast<double>(kLargestIndex) : kLargestNumber;
  return {firstItem, -largest, largest, whole, message, TBlankField::kKeepsValue};
}

TNumberField PlanesField() { return GroupField(10, false, "Invalid entry for || planes || dir."); }
TNumberField AxisField() { return GroupField(24, false, "Invalid entry for axis angle pair"); }
TNumberField NormalField(bool forB) { return GroupField(31, forB, "Invalid entry for Interface plane normal"); }
TNumberField ZoneField() { return GroupField(39, true, "Invalid entry for Zone Axis"); }

// Three fields of the group into a vector; false when one is empty (the present ones are still
// stored). The fields passed their check (OrientationNumberFields).
bool ReadVector(const std::string* fields, const TNumberField& group, TVector& out) {
  // The loop goes on after an empty field, and that component of out keeps its earlier value, so
  // out is complete only when the result is true.
  bool all = true;
  for (int k = 0; k < 3; ++k) {
    if (const auto value = NumberFieldValue(group, fields[k]))
      Set(out, k, static_cast<float>(*value));
    else
      all = false;
  }
  out.w = 0;
  return all;
}

// The item of the first empty field of a group of `count` fields from `group.item`: the one to
// fill in when the group must be given whole.
int FirstBlank(const std::string* fields, int count, const TNumberField& group) {
  for (int k = 0; k < count; ++k)
    if (BlankFieldText(fields[k])) return group.item + k;
  return group.item;
}

bool IsZero(const TVector& v) { return v.x == 0 && v.y == 0 && v.z == 0; }

std::string IndexText(float value) { return std::to_string(static_cast<int>(value)); }

// The zone typed for one crystal as a direction of it (a reciprocal vector turned into the
// direction normal to its planes) and as a direction of the other crystal through the relation.
bool ZoneInBothCrystals(TBuilderState& state, const TVector& typed, bool forB, bool reciprocal, TVector& own,
                        TVector& other) {
  // own comes out in the crystal the zone was typed for, other in the opposite one. A reciprocal
  // zone must first be turned into a direction with its own cell, since VecAToVecB and VecBToVecA
  // convert directions. False means that no relation is defined or that its matrix has no inverse.
  own = TVector(typed.x, typed.y, typed.z, 0);
  if (reciprocal)
    own = CalculateRealZoneFromReciprocal(state, state.Slot(forB ? TCrystalId::B : TCrystalId::A).xtal, own);
  return forB ? VecBToVecA(state, own, other) : VecAToVecB(state, own, other);
}

// Restores the whole orientation, not just the group at fault, so before must be a copy taken
// ahead of the first write.
TOrientationCheck Refuse(TBuilderState& state, const TOrientation& before, int item, std::string message) {
  state.orientation = before;
  return {item, std::move(message), false};
}

}  // namespace

std::vector<TNumberField> OrientationNumberFields(const TOrientationEntry& e) {
  std::vector<TNumberField> fields;
  const auto group = [&fields](TNumberField field, int count) {
    // field is a copy whose item number advances after each push, so the 12 plane fields become
    // items 10 to 21. The list holds 18 fields by planes and 10 by axis and angle.
    for (int k = 0; k < count; ++k, ++field.item) fields.push_back(field);
  };
  if (e.byPlanes)
    group(PlanesField(), 12);
  else
    group(AxisField(), 4);
  group(NormalField(e.normalRelativeToB), 3);
  group(ZoneField(), 3);
  return fields;
}

const std::string& OrientationFieldText(const TOrientationEntry& e, int item) {
  static const std::string kNone;
  if (item >= 10 && item < 22) return e.planesAndDirections[std::size_t(item - 10)];
  if (item >= 24 && item < 28) return e.axisAndAngle[std::size_t(item - 24)];
  if (item >= 31 && item < 34) return e.normal[std::size_t(item - 31)];
  if (item >= 39 && item < 42) return e.zone[std::size_t(item - 39)];
  return kNone;
}

TOrientationEntry OrientationEntryFromState(const TBuilderState& state) {
  const TOrientation& o = state.orientation;
  TOrientationEntry e;
  e.axisAndAngle = {"0", "0", "1", "0.0"};
  if (o.orDefined && o.orRelation == TRelationKind::kPlanesAndDirections) {
    // The order matches the dialog's items: k / 3 picks the vector and k % 3 its component, so k =
    // 7 is the y of VA1, shown in item 17.
    const TVector* v[4] = {&o.PA1, &o.PB1, &o.VA1, &o.VB1};
    for (int k = 0; k < 12; ++k) e.planesAndDirections[std::size_t(k)] = IndexText(Get(*v[k / 3], k % 3));
  } else if (o.orDefined && o.orRelation == TRelationKind::kAxisAndAngle) {
    e.byPlanes = false;
    for (int k = 0; k < 3; ++k) e.axisAndAngle[std::size_t(k)] = IndexText(Get(o.origRotAxis, k));
    char text[64];
    // The stored angle has the opposite sign of the typed one: 30 is kept as -30 and shown again
    // as 30.00.
    platform::FormatInto(text, sizeof text, "%.2f", double(-o.rotAngle));
    e.axisAndAngle[3] = text;
  }
  if (o.ifDefined) {
    e.normalRelativeToB = o.wIF == TCrystalId::B;
    for (int k = 0; k < 3; ++k) e.normal[std::size_t(k)] = IndexText(Get(o.origIF, k));
  }
  if (o.zoneDefined) {
    e.zoneRelativeToB = o.wZone == TCrystalId::B;
    for (int k = 0; k < 3; ++k) e.zone[std::size_t(k)] = IndexText(Get(o.origZone, k));
  }
  e.zoneIsReciprocal = o.interfaceZoneIsReciprocal;
  return e;
}

TOrientationCheck VerifyOrientationRelation(TBuilderState& state, const TOrientationEntry& e) {
  // Besides the way back, this tells which parts were defined earlier, and that decides how a gap
  // is treated: emptying a defined part is refused, leaving an undefined one empty is accepted.
  const TOrientation before = state.orientation;
  TOrientation& o = state.orientation;
  TOrientationCheck result;
  const TMatrix& SA = state.Slot(TCrystalId::A).S;
  const TMatrix& SB = state.Slot(TCrystalId::B).S;
  // A field given with no number it takes ("2,5", "1x", an index of 10000) is a mistake to be
  // corrected, not a field left out.
  for (const TNumberField& field : OrientationNumberFields(e))
    if (auto why = NumberFieldRefusal(field, OrientationFieldText(e, field.item)))
      return Refuse(state, before, field.item, std::move(*why));

  // The relation.
  if (e.byPlanes) {
    o.orRelation = TRelationKind::kPlanesAndDirections;
    const std::string* f = e.planesAndDirections.data();
    const TNumberField planes = PlanesField();
    bool all = ReadVector(f, planes, o.PA1);
    // The call stands before && so that it always runs and the later vectors are read even after a
    // gap.
    all = ReadVector(f + 3, planes, o.PB1) && all;
    all = ReadVector(f + 6, planes, o.VA1) && all;
    all = ReadVector(f + 9, planes, o.VB1) && all;
    if (all) {
      // VA2 and VB2, made here from the planes, are read by SetORMatrixAxisPlane below, so they
      // must be set first.
      if (!builder::RecipToRlVector(o.PA1, o.VA2, SA) || !builder::RecipToRlVector(o.PB1, o.VB2, SB) ||
          !PossibleRelation(state))
        return Refuse(state, before, 10, "The specified Orientation relation is not possible");
      if (!SetORMatrixAxisPlane(state)) return Refuse(state, before, 10, "");
      o.orDefined = true;
    } else if (before.orDefined) {
      return Refuse(state, before, FirstBlank(f, 12, planes), planes.message);
    }
  } else {
    o.orRelation = TRelationKind::kAxisAndAngle;
    const TNumberField axis = AxisField();
    bool all = ReadVector(e.axisAndAngle.data(), axis, o.rotAxis);
    if (const auto angle = NumberFieldValue(axis, e.axisAndAngle[3]))
      o.rotAngle = -static_cast<float>(*angle);
    else
      all = false;
    if (all) {
      o.origRotAxis = o.rotAxis;
      if (!SetORMatrixAxesAngle(state)) return Refuse(state, before, 24, "");
      o.orDefined = true;
    } else if (before.orDefined) {
      return Refuse(state, before, FirstBlank(e.axisAndAngle.data(), 4, axis), axis.message);
    }
    result.axisAngleBetweenDifferentCrystals =
        state.Slot(TCrystalId::A).name != state.Slot(TCrystalId::B).name;
  }

  // The interface normal.
  o.wIF = e.normalRelativeToB ? TCrystalId::B : TCrystalId::A;
  const TNumberField normal = NormalField(e.normalRelativeToB);
  if (!e.normalRelativeToB) {
    TVector normalA = o.interfaceNormalA;
    if (ReadVector(e.normal.data(), normal, normalA)) {
      TVector normalB;
      // interfaceNormal is kept in B's indices, so a normal given for A is converted here. This
      // needs the relation: without one the conversion fails and item 31 is refused.
      if (!RecVecAToRecVecB(state, normalA, normalB)) return Refuse(state, before, 31, "");
      o.interfaceNormalA = normalA;
      o.interfaceNormal = normalB;
      o.origIF = normalA;
      o.ifDefined = true;
    } else if (before.ifDefined) {
      return Refuse(state, before, FirstBlank(e.normal.data(), 3, normal), normal.message);
    } else {
      o.ifDefined = false;
    }
  } else {
    TVector normalB = o.interfaceNormal;
    if (ReadVector(e.normal.data(), normal, normalB)) {
      o.interfaceNormal = normalB;
      o.origIF = normalB;
      o.ifDefined = true;
    } else if (before.ifDefined) {
      return Refuse(state, before, FirstBlank(e.normal.data(), 3, normal), normal.message);
    } else {
      o.ifDefined = false;
    }
  }

  // The zone.
  o.wZone = e.zoneRelativeToB ? TCrystalId::B : TCrystalId::A;
  TVector typed;
  // Without a zone the check still succeeds when none was defined before; the relation and the
  // normal set above stay.
  if (!ReadVector(e.zone.data(), ZoneField(), typed)) {
    if (before.zoneDefined)
      return Refuse(state, before, FirstBlank(e.zone.data(), 3, ZoneField()), ZoneField().message);
    o.zoneDefined = false;
    o.interfaceZoneIsReciprocal = e.zoneIsReciprocal;
    return result;
  }
  TVector zone, other;
  if (!ZoneInBothCrystals(state, typed, e.zoneRelativeToB, e.zoneIsReciprocal, zone, other))
    return Refuse(state, before, 39, "");
  if (o.ifDefined) {
    // The zone law in the crystal the normal was given for.
    const bool normalOfB = o.wIF == TCrystalId::B;
    // Both vectors must belong to the same crystal. With the normal given for A and the zone for B
    // the flags differ, and other, the zone in A, is tested.
    const TVector& zoneThere = (normalOfB == e.zoneRelativeToB) ? zone : other;
    const TVector& normal = normalOfB ? o.interfaceNormal : o.interfaceNormalA;
    if (!IsPerpendicular(normal, zoneThere) || IsZero(zoneThere) || IsZero(normal))
      return Refuse(state, before, 39, "The Zone axis and Interface Normal are not Perpendicular");
  }
  // Done after the test, so that the test sees the converted zone before FracVecToIntVec works on
  // it.
  builder::FracVecToIntVec(other);
  // Kept as it was before any reciprocal conversion, because ResetXtalInterface repeats that
  // conversion with the cell of the time.
  o.origZone = typed;
  (e.zoneRelativeToB ? o.zoneAxis : o.zoneA) = zone;
  (e.zoneRelativeToB ? o.zoneA : o.zoneAxis) = other;
  o.zoneDefined = true;
  o.interfaceZoneIsReciprocal = e.zoneIsReciprocal;
  return result;
}

bool ResetXtalInterface(TBuilderState& state) {
  TOrientation& o = state.orientation;
  // The matrix comes first because the zone and the normal below are converted through it. If it
  // cannot be rebuilt, neither of them is touched.
  if (!o.orDefined || !ResetORRelation(state)) return false;
  bool done = true;
  if (o.zoneDefined) {
    TVector zone, other;
    const bool forB = o.wZone == TCrystalId::B;
    if (ZoneInBothCrystals(state, o.origZone, forB, o.interfaceZoneIsReciprocal, zone, other)) {
      builder::FracVecToIntVec(other);
      (forB ? o.zoneAxis : o.zoneA) = zone;
      (forB ? o.zoneA : o.zoneAxis) = other;
    } else {
      done = false;
    }
  }
  // ResetInterface stands before && so that it runs even when the zone failed.
  if (o.ifDefined) done = ResetInterface(state) && done;
  return done;
}

void ResetInterfaceAfterCrystalChange(TBuilderState& state) {
  const TOrientation& o = state.orientation;
  if (o.ifDefined) ResetInterface(state);
  if (o.zoneDefined) {
    ResetZone(state);
    ResetORRelation(state);
  }
  // Repeats the relation, then the zone and the normal from the typed values, so what the first
  // calls converted through the older matrix is replaced.
  if (o.ifDefined) ResetXtalInterface(state);
}

}  // namespace qrvs::builder

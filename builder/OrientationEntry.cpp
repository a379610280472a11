#include "builder/OrientationEntry.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <optional>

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

bool Blank(const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; }

std::optional<float> Number(const std::string& text) {
  const std::optional<double> v = ReadFieldNumber(text, -kLargestNumber, kLargestNumber);
  return v ? std::optional<float>(static_cast<float>(*v)) : std::nullopt;
}

std::optional<float> Integer(const std::string& text) {
  const std::optional<long> v = ReadFieldInteger(text, -kLargestIndex, kLargestIndex);
  return v ? std::optional<float>(static_cast<float>(*v)) : std::nullopt;
}

// Every field of the group that is not blank holds a number the reader takes: a blank field is
// one not given, but "2,5" or "1x" is a mistake to be corrected, not a field left out.
template <class Read>
bool NoMistyped(const std::string* fields, int count, Read read) {
  for (int k = 0; k < count; ++k)
    if (!Blank(fields[k]) && !read(fields[k])) return false;
  return true;
}

// Three fields into a vector; false when one is empty (the present ones are still stored).
template <class Read>
bool ReadVector(const std::string* fields, TVector& out, Read read) {
  bool all = true;
  for (int k = 0; k < 3; ++k) {
    const auto value = read(fields[k]);
    if (value)
      Set(out, k, *value);
    else
      all = false;
  }
  out.w = 0;
  return all;
}

bool IsZero(const TVector& v) { return v.x == 0 && v.y == 0 && v.z == 0; }

std::string IndexText(float value) { return std::to_string(static_cast<int>(value)); }

// The zone typed for one crystal as a direction of it (a reciprocal vector turned into the
// direction normal to its planes) and as a direction of the other crystal through the relation.
bool ZoneInBothCrystals(TBuilderState& state, const TVector& typed, bool forB, bool reciprocal, TVector& own,
                        TVector& other) {
  own = TVector(typed.x, typed.y, typed.z, 0);
  if (reciprocal)
    own = CalculateRealZoneFromReciprocal(state, state.Slot(forB ? TCrystalId::B : TCrystalId::A).xtal, own);
  return forB ? VecBToVecA(state, own, other) : VecAToVecB(state, own, other);
}

TOrientationCheck Refuse(TBuilderState& state, const TOrientation& before, int item, std::string message) {
  state.orientation = before;
  return {item, std::move(message), false};
}

}  // namespace

TOrientationEntry OrientationEntryFromState(const TBuilderState& state) {
  const TOrientation& o = state.orientation;
  TOrientationEntry e;
  e.axisAndAngle = {"0", "0", "1", "0.0"};
  if (o.orDefined && o.orRelation == TRelationKind::kPlanesAndDirections) {
    const TVector* v[4] = {&o.PA1, &o.PB1, &o.VA1, &o.VB1};
    for (int k = 0; k < 12; ++k) e.planesAndDirections[std::size_t(k)] = IndexText(Get(*v[k / 3], k % 3));
  } else if (o.orDefined && o.orRelation == TRelationKind::kAxisAndAngle) {
    e.byPlanes = false;
    for (int k = 0; k < 3; ++k) e.axisAndAngle[std::size_t(k)] = IndexText(Get(o.origRotAxis, k));
    char text[64];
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
  const TOrientation before = state.orientation;
  TOrientation& o = state.orientation;
  TOrientationCheck result;
  const TMatrix& SA = state.Slot(TCrystalId::A).S;
  const TMatrix& SB = state.Slot(TCrystalId::B).S;

  // The relation.
  if (e.byPlanes) {
    o.orRelation = TRelationKind::kPlanesAndDirections;
    const std::string* f = e.planesAndDirections.data();
    if (!NoMistyped(f, 12, Number)) return Refuse(state, before, 10, "Invalid entry for || planes || dir.");
    bool all = ReadVector(f, o.PA1, Number);
    all = ReadVector(f + 3, o.PB1, Number) && all;
    all = ReadVector(f + 6, o.VA1, Number) && all;
    all = ReadVector(f + 9, o.VB1, Number) && all;
    if (all) {
      if (!builder::RecipToRlVector(o.PA1, o.VA2, SA) || !builder::RecipToRlVector(o.PB1, o.VB2, SB) ||
          !PossibleRelation(state))
        return Refuse(state, before, 10, "The specified Orientation relation is not possible");
      if (!SetORMatrixAxisPlane(state)) return Refuse(state, before, 10, "");
      o.orDefined = true;
    } else if (before.orDefined) {
      return Refuse(state, before, 10, "Invalid entry for || planes || dir.");
    }
  } else {
    o.orRelation = TRelationKind::kAxisAndAngle;
    if (!NoMistyped(e.axisAndAngle.data(), 4, Number))
      return Refuse(state, before, 24, "Invalid entry for axis angle pair");
    bool all = ReadVector(e.axisAndAngle.data(), o.rotAxis, Number);
    if (const auto angle = Number(e.axisAndAngle[3]))
      o.rotAngle = -*angle;
    else
      all = false;
    if (all) {
      o.origRotAxis = o.rotAxis;
      if (!SetORMatrixAxesAngle(state)) return Refuse(state, before, 24, "");
      o.orDefined = true;
    } else if (before.orDefined) {
      return Refuse(state, before, 24, "Invalid entry for axis angle pair");
    }
    result.axisAngleBetweenDifferentCrystals =
        state.Slot(TCrystalId::A).name != state.Slot(TCrystalId::B).name;
  }

  // The interface normal.
  o.wIF = e.normalRelativeToB ? TCrystalId::B : TCrystalId::A;
  if (!(e.normalRelativeToB ? NoMistyped(e.normal.data(), 3, Integer) : NoMistyped(e.normal.data(), 3, Number)))
    return Refuse(state, before, 31, "Invalid entry for Interface plane normal");
  if (!e.normalRelativeToB) {
    TVector normalA = o.interfaceNormalA;
    if (ReadVector(e.normal.data(), normalA, Number)) {
      TVector normalB;
      if (!RecVecAToRecVecB(state, normalA, normalB)) return Refuse(state, before, 31, "");
      o.interfaceNormalA = normalA;
      o.interfaceNormal = normalB;
      o.origIF = normalA;
      o.ifDefined = true;
    } else if (before.ifDefined) {
      return Refuse(state, before, 31, "Invalid entry for Interface plane normal");
    } else {
      o.ifDefined = false;
    }
  } else {
    TVector normalB = o.interfaceNormal;
    if (ReadVector(e.normal.data(), normalB, Integer)) {
      o.interfaceNormal = normalB;
      o.origIF = normalB;
      o.ifDefined = true;
    } else if (before.ifDefined) {
      return Refuse(state, before, 31, "Invalid entry for Interface plane normal");
    } else {
      o.ifDefined = false;
    }
  }

  // The zone.
  o.wZone = e.zoneRelativeToB ? TCrystalId::B : TCrystalId::A;
  if (!NoMistyped(e.zone.data(), 3, Integer)) return Refuse(state, before, 39, "Invalid entry for Zone Axis");
  TVector typed;
  if (!ReadVector(e.zone.data(), typed, Integer)) {
    if (before.zoneDefined) return Refuse(state, before, 39, "Invalid entry for Zone Axis");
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
    const TVector& zoneThere = (normalOfB == e.zoneRelativeToB) ? zone : other;
    const TVector& normal = normalOfB ? o.interfaceNormal : o.interfaceNormalA;
    if (!IsPerpendicular(normal, zoneThere) || IsZero(zoneThere) || IsZero(normal))
      return Refuse(state, before, 39, "The Zone axis and Interface Normal are not Perpendicular");
  }
  builder::FracVecToIntVec(other);
  o.origZone = typed;
  (e.zoneRelativeToB ? o.zoneAxis : o.zoneA) = zone;
  (e.zoneRelativeToB ? o.zoneA : o.zoneAxis) = other;
  o.zoneDefined = true;
  o.interfaceZoneIsReciprocal = e.zoneIsReciprocal;
  return result;
}

bool ResetXtalInterface(TBuilderState& state) {
  TOrientation& o = state.orientation;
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
  if (o.ifDefined) ResetXtalInterface(state);
}

}  // namespace qrvs::builder

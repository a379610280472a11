#include "builder/OrientationEntry.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <optional>

#include "builder/CellGeometry.h"
#include "builder/OrientationRelation.h"
#include "builder/TBuilderState.h"
#include "builder/ZoneAxes.h"

namespace qrvs::builder {

namespace {

float Get(const TVector& v, int k) { return k == 0 ? v.x : k == 1 ? v.y : v.z; }
void Set(TVector& v, int k, float value) { (k == 0 ? v.x : k == 1 ? v.y : v.z) = value; }

std::optional<float> Number(const std::string& text) {
  if (text.empty()) return std::nullopt;
  const double v = std::strtod(text.c_str(), nullptr);
  return static_cast<float>(std::isfinite(v) ? v : 0.0);
}

std::optional<float> Integer(const std::string& text) {
  if (text.empty()) return std::nullopt;
  return static_cast<float>(std::strtol(text.c_str(), nullptr, 10));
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

std::string IndexText(float value) { return std::to_string(static_cast<int>(value)); }

// The angle [rad] between two directions in the metric S; nothing for a zero direction.
std::optional<double> MetricAngle(const TVector& u, const TVector& v, const TMatrix& S) {
  double uu = 0, vv = 0, uv = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const double s = S.m[i][j];
      uu += Get(u, i) * s * Get(u, j);
      vv += Get(v, i) * s * Get(v, j);
      uv += Get(u, i) * s * Get(v, j);
    }
  if (!(uu > 0) || !(vv > 0)) return std::nullopt;
  return std::acos(std::clamp(uv / std::sqrt(uu * vv), -1.0, 1.0));
}

// |cos| of the angle between the direction u and the plane normal g of the crystal with cell
// matrix T: (Tᵀu)·(T⁻¹g) = u·g over the Cartesian lengths. Nothing for a zero vector.
std::optional<double> ZoneNormalCosine(const TVector& u, const TVector& g, const TMatrix& T) {
  TVector d, n;
  TMatrix Tt;
  builder::TransposeMatrix(T, Tt);
  builder::MultiplyMatrixVector(Tt, TVector(u.x, u.y, u.z, 0), d);
  if (!RecipToCartVector(T, g, n)) return std::nullopt;
  const double dl = std::sqrt(double(builder::VectorDotProduct(d, d))), nl = std::sqrt(double(builder::VectorDotProduct(n, n)));
  if (!(dl > 0) || !(nl > 0)) return std::nullopt;
  return std::fabs(double(u.x) * g.x + double(u.y) * g.y + double(u.z) * g.z) / (dl * nl);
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
  if (o.orDefined && o.orRelation == 0) {
    const TVector* v[4] = {&o.PA1, &o.PB1, &o.VA1, &o.VB1};
    for (int k = 0; k < 12; ++k) e.planesAndDirections[std::size_t(k)] = IndexText(Get(*v[k / 3], k % 3));
  } else if (o.orDefined && o.orRelation == 1) {
    e.byPlanes = false;
    for (int k = 0; k < 3; ++k) e.axisAndAngle[std::size_t(k)] = IndexText(Get(o.origRotAxis, k));
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", double(-o.rotAngle));
    e.axisAndAngle[3] = text;
  }
  if (o.ifDefined) {
    e.normalRelativeToB = o.wIF == 1;
    for (int k = 0; k < 3; ++k) e.normal[std::size_t(k)] = IndexText(Get(o.origIF, k));
  }
  if (o.zoneDefined) {
    e.zoneRelativeToB = o.wZone == 1;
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
    o.orRelation = 0;
    const std::string* f = e.planesAndDirections.data();
    bool all = ReadVector(f, o.PA1, Number);
    all = ReadVector(f + 3, o.PB1, Number) && all;
    all = ReadVector(f + 6, o.VA1, Number) && all;
    all = ReadVector(f + 9, o.VB1, Number) && all;
    if (all) {
      if (!builder::RecipToRlVector(o.PA1, o.VA2, SA) || !builder::RecipToRlVector(o.PB1, o.VB2, SB))
        return Refuse(state, before, 10, "The specified Orientation relation is not possible");
      const auto angleA = MetricAngle(o.VA1, o.VA2, SA), angleB = MetricAngle(o.VB1, o.VB2, SB);
      if (!angleA || !angleB || std::fabs(*angleA - *angleB) >= 0.01)
        return Refuse(state, before, 10, "The specified Orientation relation is not possible");
      if (!SetORMatrixAxisPlane(state)) return Refuse(state, before, 10, "");
      o.orDefined = true;
    } else if (before.orDefined) {
      return Refuse(state, before, 10, "Invalid entry for || planes || dir.");
    }
  } else {
    o.orRelation = 1;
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
  o.wIF = e.normalRelativeToB ? 1 : 0;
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
  o.wZone = e.zoneRelativeToB ? 1 : 0;
  TVector typed;
  if (!ReadVector(e.zone.data(), typed, Integer)) {
    if (before.zoneDefined) return Refuse(state, before, 39, "Invalid entry for Zone Axis");
    o.zoneDefined = false;
    o.interfaceZoneIsReciprocal = e.zoneIsReciprocal;
    return result;
  }
  const TCrystalId own = e.zoneRelativeToB ? TCrystalId::B : TCrystalId::A;
  TVector zone = typed;
  if (e.zoneIsReciprocal) zone = CalculateRealZoneFromReciprocal(state, state.Slot(own).xtal, typed);
  TVector other;
  if (!(e.zoneRelativeToB ? VecBToVecA(state, zone, other) : VecAToVecB(state, zone, other)))
    return Refuse(state, before, 39, "");
  if (o.ifDefined) {
    // The test in the crystal the normal was given for.
    const bool normalOfB = o.wIF == 1;
    const TVector& zoneThere = (normalOfB == e.zoneRelativeToB) ? zone : other;
    const TVector& normal = normalOfB ? o.interfaceNormal : o.interfaceNormalA;
    const TMatrix& T = state.Slot(normalOfB ? TCrystalId::B : TCrystalId::A).T;
    const auto cosine = ZoneNormalCosine(zoneThere, normal, T);
    if (!cosine || *cosine >= 1e-4)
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

}  // namespace qrvs::builder

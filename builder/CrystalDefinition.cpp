/*
 * Keeps a crystal's cell record and the six text fields of its dialog in step, checks them, and
 * rebuilds the crystal afterwards. Choosing a group writes the fixed angles and sets the edge
 * link, and typing then follows that link to copy edges. The final check reads the texts again and
 * stores what it parses, so the text wins over the record. The rebuild stands apart: it expects
 * angles in radians, while the steps before it work in degrees.
 */
#include "builder/CrystalDefinition.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <optional>

#include "app/FieldNumber.h"
#include "builder/Bonds.h"
#include "builder/CellGeometry.h"
#include "builder/OrientationEntry.h"
#include "builder/OrientationRelation.h"
#include "builder/SymmetryExpansion.h"
#include "builder/TBuilderState.h"
#include "crystal/SpaceGroup.h"
#include "crystal/TStructureRecord.h"
#include "platform/NumberText.h"

namespace qrvs::builder {

namespace {

constexpr const char* kNoEntry[6] = {"No Entry for A",     "No Entry for B",    "No Entry for C",
                                     "No Entry for Alpha", "No Entry for Beta", "No Entry for Gamma"};

// The order a, b, c, alpha, beta, gamma is shared with the text fields, kNoEntry and
// kCellFieldItems, so a change to one must reach the others; k has to lie in 0 to 5.
float& Value(Xtal& x, int k) {
  float* values[6] = {&x.a, &x.b, &x.c, &x.alpha, &x.beta, &x.gamma};
  return *values[k];
}

float ValueOf(const Xtal& x, int k) {
  const float values[6] = {x.a, x.b, x.c, x.alpha, x.beta, x.gamma};
  return values[k];
}

void WriteAngle(Xtal& x, TCellFields& f, int k, float degrees) {
  Value(x, k) = degrees;
  f.text[static_cast<std::size_t>(k)] = FormatAngle(degrees);
  f.filled[static_cast<std::size_t>(k)] = true;
}

// NaN fails both branches, because comparisons with it are false. An edge of exactly 1000 and an
// angle of exactly 0 or 180 are refused.
bool InRange(int k, double v) { return k < 3 ? (v >= kMinCellEdge && v < 1000) : (v > 0 && v < 180); }

// V'² of the cell of three angles [degrees]; positive for a cell with volume.
double VolumeSquare(double alpha, double beta, double gamma) {
  // Three right angles give 1 and three of 60 degrees give 1 - 0.75 + 0.25 = 0.5, while three of
  // 120 give 1 - 0.75 - 0.25 = 0, a flat cell.
  const double d = std::numbers::pi / 180;
  const double ca = std::cos(alpha * d), cb = std::cos(beta * d), cg = std::cos(gamma * d);
  return 1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg;
}

// Trigonal groups on rhombohedral axes (the picker sets the setting only where the group's
// record has one).
bool RhombohedralAxes(int spaceGroup, bool originChoice2) {
  return originChoice2 && spaceGroup >= 143 && spaceGroup <= 167;
}

}  // namespace

std::string FormatEdge(float value) {
  char text[64];
  platform::FormatInto(text, sizeof text, "%.4f", static_cast<double>(value));
  return text;
}

std::string FormatAngle(float value) {
  char text[64];
  platform::FormatInto(text, sizeof text, "%.2f", static_cast<double>(value));
  return text;
}

bool GroupHasSetting(int spaceGroup) {
  const auto record = GetSpaceGroupRecord(spaceGroup);
  if (!record) return false;
  const auto parsed = ParseSpaceGroupRecord(record->c_str());
  return parsed && parsed->hasSetting;
}

TEdgeLink LinkOfGroup(int n, bool originChoice2) {
  // Group 225 gives kABC, 194 gives kAB and 62 gives kNone; 160 gives kABC on rhombohedral axes,
  // otherwise kAB.
  if (n > 194 || RhombohedralAxes(n, originChoice2)) return TEdgeLink::kABC;
  if (n > 74) return TEdgeLink::kAB;
  return TEdgeLink::kNone;
}

void ApplySpaceGroupRules(Xtal& x, TCellFields& f) {
  const int n = x.spaceGroup;
  const bool rhombohedral = RhombohedralAxes(n, x.originChoice2);
  if (n > 2 && !rhombohedral) WriteAngle(x, f, 3, 90.0f);
  // On rhombohedral axes alpha is free, so beta follows it only once it is filled; for the other
  // groups the line above has just filled it with 90.
  if (n > 15 && f.filled[3]) WriteAngle(x, f, 4, x.alpha);
  if (n > 194 || (n >= 16 && n <= 142)) {
    WriteAngle(x, f, 5, 90.0f);
  } else if (n >= 143 && n <= 194 && !rhombohedral) {
    WriteAngle(x, f, 5, 120.0f);
  } else if (rhombohedral && f.filled[3]) {
    WriteAngle(x, f, 4, x.alpha);
    WriteAngle(x, f, 5, x.alpha);
  }
  f.link = TEdgeLink::kNone;
  // An empty a field has nothing to copy, so the link stays kNone here even for a group that ties
  // its edges.
  if (!f.filled[0]) return;
  if (n > 74) {
    f.text[1] = f.text[0];
    f.filled[1] = true;
    x.b = x.a;
    f.link = TEdgeLink::kAB;
  }
  // Comes after the a = b step and widens its link, so a cubic group ends with kABC.
  if (n > 194 || rhombohedral) {
    f.text[2] = f.text[0];
    f.filled[2] = true;
    x.c = x.a;
    f.link = TEdgeLink::kABC;
  }
}

void FieldTyped(Xtal& x, TCellFields& f, int k) {
  if (k < 0 || k > 5) return;
  const auto uk = static_cast<std::size_t>(k);
  f.filled[uk] = !f.text[uk].empty();
  // Text that is not a number leaves the record's previous value standing, although the field
  // already counts as filled.
  if (const std::optional<double> v = ReadFieldNumber(f.text[uk])) Value(x, k) = static_cast<float>(*v);
  if (k > 2) return;
  auto copyTo = [&](int j) {
    const auto uj = static_cast<std::size_t>(j);
    f.text[uj] = f.text[uk];
    f.filled[uj] = f.filled[uk];
    if (f.filled[uk]) Value(x, j) = Value(x, k);
  };
  // 1 - k swaps a and b; typing c under this link copies nothing.
  if (f.link == TEdgeLink::kAB && k < 2) copyTo(1 - k);
  if (f.link == TEdgeLink::kABC)
    for (int j = 0; j < 3; ++j)
      if (j != k) copyTo(j);
}

TCellCheck VerifyCrystalData(Xtal& x, const TCellFields& f) {
  if (x.numBasis() < 1) return {20, "No Data for the Atomic Basis Has Been Entered"};
  double values[6];
  for (int k = 0; k < 6; ++k) {
    const auto uk = static_cast<std::size_t>(k);
    const std::optional<double> v = ReadFieldNumber(f.text[uk]);
    // The first bad field ends the check, with the fields before it already stored in the record.
    if (!v || !InRange(k, *v)) return {kCellFieldItems[uk], kNoEntry[k]};
    Value(x, k) = static_cast<float>(*v);
    values[k] = *v;
  }
  // Angles that each lie in range may still close no cell (120, 120, 120): gamma takes the blame.
  if (VolumeSquare(values[3], values[4], values[5]) <= 1e-6) return {17, kNoEntry[5]};
  return {};
}

TCellCheck CheckCellValues(const Xtal& x) {
  for (int k = 0; k < 6; ++k)
    if (!InRange(k, ValueOf(x, k))) return {kCellFieldItems[static_cast<std::size_t>(k)], kNoEntry[k]};
  if (VolumeSquare(x.alpha, x.beta, x.gamma) <= 1e-6) return {17, kNoEntry[5]};
  return {};
}

bool RebuildDefinedCrystal(TBuilderState& state, TCrystalId id) {
  Xtal& x = state.Slot(id).xtal;
  // The later steps work on the expanded cell, so a failed expansion ends the rebuild before them.
  if (!ApplySymops(state, x)) return false;
  RebuildTypeList(&x);
  ResetInterfaceAfterCrystalChange(state);
  CreateBonds(x);
  x.recipLattice = std::make_unique<TBuilderRecipLattice>(state.matrixPrecipitate);
  return true;
}

}  // namespace qrvs::builder

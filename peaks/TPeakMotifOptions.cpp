#include "peaks/TPeakMotifOptions.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
float gLatticeFractionalTolerance = 0.2f;
}  // namespace

float TPeakMotifOptions::SaturationLevelFor(float maximum) {
  if (maximum <= 255) return 255;
  if (maximum <= 32767) return 32767;
  if (maximum <= 65535) return 65535;
  return maximum + 1;
}

float ReturnLatticeTol() { return gLatticeFractionalTolerance; }
void SetLatticeTol(float tolerance) { gLatticeFractionalTolerance = tolerance; }

const std::array<const char*, 22> gAlternatePlaneGroup = {
    "p1",          "p2 (p211)",   "pm (p1m1)", "p11m", "pg (p1g1)", "p11g", "cm( c1m1)", "c11m",
    "pmm (p2mm)",  "pmg (p2mg)",  "p2gm",      "pgg (p2gg)", "cmm (c2mm)", "p4", "p4m (p4mm)", "p4g (p4gm)",
    "p4mg",        "p3",          "p3m1",      "p31m", "p6",        "p6m (p6mm)"};

const std::array<const char*, 22> gPlaneGroupSymbols = {
    "p1  ", "p2  ", "pm  ", "p11m", "p1g1", "p11g", "c1m1", "c11m", "p2mm", "p2mg", "p2gm",
    "p2gg", "c2mm", "p4  ", "p4mm", "p4mg", "p4gm", "p3  ", "p3m1", "p31m", "p6  ", "p6mm"};

std::array<bool, 22> PlaneGroupsSuitingLattice(double ux, double uy, double vx, double vy) {
  const double lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
  const double dot = ux * vx + uy * vy;
  const double gamma = dot == 0 || lu == 0 || lv == 0
                           ? 90.0
                           : std::acos(std::clamp(dot / (lu * lv), -1.0, 1.0)) * 180 / std::numbers::pi;
  const double mean = (lu + lv) / 2;
  const double delta = mean > 0 ? std::fabs((lu - lv) / mean) : 0;
  const bool rectangular = std::fabs(90 - gamma) < 4, square = rectangular && delta < 0.03,
             hexagonal = std::fabs(60 - gamma) < 4;
  std::array<bool, 22> suits{};
  for (int code = 1; code <= 22; ++code) {
    bool on = true;
    if (code >= 3 && code <= 13) on = rectangular;
    if (code >= 14 && code <= 17) on = square;
    if (code >= 18) on = hexagonal;
    suits[std::size_t(code - 1)] = on;
  }
  return suits;
}

#pragma once
// What the STEM parameter dialog computes besides drawing: the values it writes into the record
// when it opens, the probe-size steps of its arrow keys, and the scan geometry on the projected
// cell (screen rectangle, scan fractions, an area and a line brought inside the cell).
//
// The projected cell on the screen is the parallelogram (left, top), (right − s, top),
// (right, bottom), (left + s, bottom) with t = tan(γ − 90°), H = bottom − top and s = near(H t);
// its left edge at row y lies at left + (y − top) t, its right edge at right − (bottom − y) t.

#include <cstdint>

struct STEMRecord;

// Opening values: focus −√|Cs λ| (0 for Cs < 0), aperture 1410 |λ/Cs|^¼ mrad when Cs ≠ 0, inner
// detector angle 1000 λ / 0.45 mrad, probe extent N × sampling.
void ApplySTEMDialogOpeningDefaults(STEMRecord& record);

// The probe size after an arrow step: halved (left, not below 2) or doubled (right, not above
// 2048); unchanged when the step would leave that range.
long StepProbeSize(long size, bool right);
// Typed values the dialog accepts: probe sizes 32 … 2048, scan steps ≥ 1, sub-slices 1 … 5000.
bool AcceptProbeSize(long size);
bool AcceptScanStep(long step);
bool AcceptSubSliceCount(long count);

struct TProjectedCell {
  int left = 0, top = 0, right = 0, bottom = 0;
  double t = 0;  // tan(γ − 90°)
  double gammaDegrees = 90;

  TProjectedCell(int l, int tp, int r, int b, double gamma);
  int Height() const { return bottom - top; }
  // W = (right − left) − H t: the width of the parallelogram along a.
  double Width() const;
  double FractionY(double y) const { return (y - top) / double(Height()); }
  double FractionX(double x, double y) const { return (x - left - t * (y - top)) / Width(); }
  bool Contains(double x, double y) const;
};

struct TScanFractions {
  float top = 0, left = 0, bottom = 1, right = 1;
};

// The fractions of a screen rectangle brought inside the cell (top not above the cell, bottom
// not below it, left edge not left of the cell at the top row, right edge not right of it at
// the bottom row).
TScanFractions ScanAreaFractions(const TProjectedCell& cell, int left, int top, int right, int bottom);
// Scan points along a span of `pixels` cell pixels from fraction f0 to f1 in steps of `step`
// (at least 1): k with near(pixels f0) + k step < pixels f1.
long ScanPointsAlong(long pixels, double f0, double f1, long step);
// A line's ends brought onto the cell: each end outside is moved to the first valid crossing
// with the top, bottom, then side edges; the ends are ordered by x.
void ClipScanLine(const TProjectedCell& cell, int& x1, int& y1, int& x2, int& y2);

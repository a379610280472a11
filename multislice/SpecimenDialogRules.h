#pragma once
// What the tilt-series and specimen-bounds dialogs decide, apart from their controls: the output
// choices of a tilt series, running the series a dialog defined, and the bound fractions of the
// mono layer that the typed box sizes give.

#include <array>
#include <string>

#include "numeric/TMatrix.h"

class TSimulation;
class TSpecimen;
struct TTiltSeriesRecord;
struct TTiltSeriesResult;

// The data types of a tilt series' outputs, item numbers 1 to 10 of the data-type pop-up.
inline constexpr int kTiltDataTypeCount = 10;
extern const std::array<const char*, kTiltDataTypeCount> kTiltDataTypeNames;

// What choosing an output kind (0 potentials, 1 complex exit waves, 2 amplitudes, 3 phases,
// 4 images, 5 STEM images) sets in the tilt-series dialog.
struct TTiltOutputChoice {
  bool stemButton = false;          // the STEM-parameter button is offered
  std::string scale, offset;        // shown in the scale and offset fields
  bool scaleEditable = false;
  bool dataTypeMenu = true;         // the data-type pop-up can be used
  std::array<bool, kTiltDataTypeCount> dataTypes{};  // which items may be chosen
  int dataType = 7;                 // the item shown
};
// `singleStack`: all results go into one MRC stack, which holds signed 8-bit, signed 16-bit and
// 4-byte float values only.
TTiltOutputChoice TiltOutputChoice(int kind, bool singleStack);

// Runs the series the record describes on the simulation, with the document specimen's atoms as
// they are now (turned by hand in the dialog); the simulation's own atoms are put back after.
// False (said) for STEM images, which this version does not compute, and when the run fails.
bool RunTiltSeries(TSimulation& simulation, const TTiltSeriesRecord& record, TTiltSeriesResult& result);

// The half extents of a box of the given sizes [Å] as fractions of the cell edges a, b, c (both
// columns, rows x, y, z), or nothing when a size or an edge is not positive.
struct TBoxFractions {
  float lower[3] = {0.5f, 0.5f, 0.5f}, upper[3] = {0.5f, 0.5f, 0.5f};
};
bool BoxFractionsOfSizes(const float sizes[3], const float edges[3], TBoxFractions& out);
// The specimen's bound fractions from the dialog's fractions of the cell edges and the slab's
// extents [Å]: row i is edge·fraction/extent; the first column holds 0.5. False, nothing
// changed, for an extent that is not positive.
bool SpecimenBoundsOf(const TBoxFractions& box, const float edges[3], const float extents[3], TMatrix& bounds);

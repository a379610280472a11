#pragma once
// What the specimen and the microscope ask of the windows and of the simulation, reached through
// hooks that the application connects at start-up (tests install their own): the dialogs of the
// minimum beam intensity, the unit-cell drawing and the slicing direction, and the calculation
// state of the current simulation. Until connected, the dialogs answer Cancel and the state is
// left alone.

#include <cstdint>
#include <functional>
#include <optional>

#include "numeric/TVector.h"

class TCrystal;
class TSimulation;
class TSpecimen;

// What the unit-cell drawing dialog edits.
struct TUnitCellDrawing {
  std::int32_t mViewMode = 2;  // 0 parent crystal, 1 parent's cross-section, 2 specimen cell
  TVector mDirection{0, 0, 1, 0};   // viewing direction, indices
  float mWidth = 20, mThickness = 0;  // of a cross-section [Å]
  float mPerspectiveDistance = 0;     // [Å]; not edited
  float mWindowFraction = 0.6f;       // not edited
};

struct TSpecimenUserHooks {
  // Modal "LensInt" dialog: the new exponent on OK, nothing on Cancel.
  std::function<std::optional<float>(float current)> editLensIntensity;
  // Modal "DisplayCrystal" dialog: the options chosen on OK, nothing on Cancel.
  std::function<std::optional<TUnitCellDrawing>(const TSpecimen&, const TUnitCellDrawing&)> editUnitCellDrawing;
  // Modal "SliceCell" dialog: on OK writes the direction, the slice count and whether the slices'
  // potentials are computed too, and returns true; false on Cancel with nothing written.
  std::function<bool(const TSpecimen&, TVector& direction, std::int16_t& count, bool& potentials)>
      slicingParameters;
  // The modal specimen-bounds dialog: edits the specimen's mono-layer bounds; true when
  // confirmed.
  std::function<bool(TSpecimen&)> changeSpecimenBounds;
  // The modal tilt-series dialog on the specimen; on OK runs the simulation's tilt series and
  // returns true, false on Cancel.
  std::function<bool(TSpecimen&, TSimulation*)> defineTiltSeries;
  // Puts the crystal (or specimen) on the display window as its shown object.
  std::function<void(TCrystal&)> showOnDisplay;
  // Keeps only the bits of the current simulation's calculation state that are set in the mask.
  std::function<void(std::uint16_t keepMask)> maskCalculationState;
};

// Installs new hooks and returns the previous ones.
TSpecimenUserHooks InstallSpecimenUserHooks(TSpecimenUserHooks hooks);

std::optional<float> EditLensIntensity(float current);
std::optional<TUnitCellDrawing> EditUnitCellDrawing(const TSpecimen& specimen, const TUnitCellDrawing& current);
bool AskSlicingParameters(const TSpecimen& specimen, TVector& direction, std::int16_t& count, bool& potentials);
void MaskCalculationState(std::uint16_t keepMask);
bool ChangeSpecimenBounds(TSpecimen& specimen);
bool DefineTiltSeries(TSpecimen& specimen, TSimulation* simulation);
void ShowOnDisplay(TCrystal& crystal);

// Calculation-state masks: a change that affects only the images, and one that affects the exit
// waves too.
inline constexpr std::uint16_t kKeepAllButImages = 0xffe7;
inline constexpr std::uint16_t kKeepStructureAndPotentials = 0xffe3;

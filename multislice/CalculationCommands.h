#pragma once
// The simulation's commands that repeat the multislice or show its results differently: weak
// phase object ('cwpo'), frozen phonons ('phni'), incoherent sums ('ichi'), the integrated
// diffraction pattern ('indp'; with Option the displacement diagnostic) and the display options
// of its images ('mont', 'magn', 'iscl'). Each asks for its parameters through a dialog, runs the
// engine and shows the results as simulated images.
//
// The dialogs and the display window are reached through hooks that the window code installs at
// start-up; until then every dialog is cancelled and nothing is placed on the display window.

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/Geometry.h"

class TArray;
class TImage;
class TObject;
class TSimulation;
class TSImage;
struct TDisplaySettings;
struct TFrozenPhononSettings;
struct TIncoherentSettings;
struct TDiffractionPatternRecord;
struct TMontageOrder;

// What the incoherent-sum dialog asks besides the sampling: the repeats of each image.
struct TIncoherentRepeats {
  short across = 1, down = 1;
};

struct TCalculationCommandHooks {
  // The dialogs; each returns true when accepted, with the answers in its argument. The
  // weak-phase-object dialog edits TWPOCalculation's settings.
  std::function<bool()> runWeakPhaseObjectDialog;
  std::function<bool(TFrozenPhononSettings&)> runFrozenPhononDialog;
  std::function<bool(TIncoherentSettings&, TIncoherentRepeats&)> runIncoherentDialog;
  std::function<bool(TDiffractionPatternRecord&)> runDiffractionPatternDialog;
  std::function<bool(TDisplaySettings&, TMontageOrder&, int thicknesses, int foci)> runMontageDialog;
  std::function<bool(TDisplaySettings&)> runMagnificationDialog;
  std::function<bool(TDisplaySettings&)> runIntensityScalingDialog;
  // The display window: place an object (it then owns it), its erase mode, erase it, its page.
  std::function<void(std::unique_ptr<TObject>)> addDisplayObject;
  std::function<bool()> eraseMode;
  std::function<void(bool)> setEraseMode;
  std::function<void()> eraseDisplay;
  std::function<platform::Rect()> displayPage;
  // Whether the Option key is held now.
  std::function<bool()> optionKeyDown;
};
TCalculationCommandHooks InstallCalculationCommandHooks(TCalculationCommandHooks hooks);
const TCalculationCommandHooks& CalculationCommandHooks();

// Takes the command when it is one of these; false for any other id. `enabled` is always true
// for them.
bool IsCalculationCommand(long id);
bool DoCalculationCommand(TSimulation& simulation, long id);

// The commands' bodies, for scripts and tests: each runs its dialog (through the hooks) and
// then its calculation; false when cancelled, refused or stopped.
bool RunWeakPhaseObjectCommand(TSimulation& simulation);
bool RunFrozenPhononCommand(TSimulation& simulation);
bool RunIncoherentSumCommand(TSimulation& simulation);
bool RunIntegratedDiffractionCommand(TSimulation& simulation);

// A simulated image of a result of nx × ny over the projected cell of the simulation's
// specimen (a·sin β by b·sin α): calibrated in Å, sheared to rectangular, resampled to equal
// sampling and flipped so that y grows upwards, named.
std::unique_ptr<TSImage> SimulatedResultImage(const TSimulation& simulation, const TArray& array, const char* name);
// Calibrates the image in Å over the simulation's projected cell (a·sin β by b·sin α).
void CalibrateResultImage(TImage& image, const TSimulation& simulation);

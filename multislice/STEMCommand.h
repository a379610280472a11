#pragma once
// The simulation's 'stem' command: the STEM parameter dialog on the program-wide record, then a
// Ronchigram (Option held), the probe propagation (one probe position) or an area or line scan,
// and the results shown as images, graphs or in the STEM output window.
//
// The dialogs and the output window are reached through hooks that the window code installs at
// start-up; until then the parameter dialog counts as cancelled, a scan that needs the memory
// dialog is refused and radial profiles are shown as stacks of their bins.

#include <functional>
#include <memory>

#include "multislice/STEMRecord.h"

class TArray;
class TImage;
class TSimulation;
struct TSTEMResult;
struct TSTEMRunOptions;

struct TSTEMCommandHooks {
  // The STEM parameter dialog on the record; true when accepted.
  std::function<bool(TSimulation&, STEMRecord&)> runParameterDialog;
  // The memory dialog: fills the choice; false for Cancel.
  std::function<bool(const STEM_RAM_Need&, TSTEMMemoryChoice&)> runMemoryDialog;
  // The output window of a scan with radial profiles; it takes over the result's volumes.
  std::function<void(TSimulation&, STEMRecord&, TSTEMResult&)> showOutputWindow;
  // Whether the Option key is held now.
  std::function<bool()> optionKeyDown;
};
TSTEMCommandHooks InstallSTEMCommandHooks(TSTEMCommandHooks hooks);
const TSTEMCommandHooks& STEMCommandHooks();

// The whole command on gSTEMRecord; false when cancelled, refused or stopped. `options` (when
// given) sets threads, seed and memory limits of the scans; its askMemory is the memory dialog's
// hook when unset.
bool RunSTEMCommand(TSimulation& simulation, const TSTEMRunOptions* options = nullptr);

// The image of the detector sums of one thickness of an area or line scan as the run shows it:
// oversampled by the record's factor; an area calibrated over its scanned extent, at the cell's
// angle with y growing upwards, repeated, angle-corrected when asked and resampled to square
// pixels; a line as a profile along the line [Å].
// `gamma` is the cell angle [radians].
std::unique_ptr<TImage> STEMResultImage(double gamma, const STEMRecord& record, const TSTEMResult& result,
                                        const TArray& sums, const std::string& name);

// Shows every result of a scan: images or line graphs per thickness, the detector aperture, and
// the radial profiles in the output window (through its hook).
void ShowSTEMResult(TSimulation& simulation, STEMRecord& record, TSTEMResult& result);

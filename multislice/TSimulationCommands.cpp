// The simulation's command ids, their actions on the calculation-state word and their enabling.

#include <cstdint>

#include "app/UserMessages.h"
#include "specimen/TSpecimen.h"
#include "multislice/CalculationCommands.h"
#include "multislice/STEMCommand.h"
#include "multislice/TSimulation.h"
#include "multislice/TSimulationDocument.h"

namespace {

// Turns four-letter command ids into actions on the simulation and keeps mCalculationState, a word
// of result bits, in step with what has been computed. DoCommand offers an id to the calculation
// and kinematical handlers first, then to its own branches. The potential, exit-wave and image
// steps go through RunPipelineStep, and a state bit is set only after its step succeeds.
// GetCommandStatus reads the same bits to decide which steps are enabled, so both must agree on
// them. User hooks supply the variants and the saving.
constexpr long SimulationCommandId(const char (&id)[5]) {
  return (long(std::uint8_t(id[0])) << 24) | (long(std::uint8_t(id[1])) << 16) | (long(std::uint8_t(id[2])) << 8) |
         long(std::uint8_t(id[3]));
}

// The function-local static is built on the first call, so hooks can be installed even while other
// static objects are still being initialised.
TSimulationUserHooks& SimulationHooks() {
  static TSimulationUserHooks hooks;
  return hooks;
}

// With no hook installed the steps run on default-constructed variants.
TSimulationVariants ReadSimulationVariants() {
  auto& hooks = SimulationHooks();
  return hooks.readVariants ? hooks.readVariants() : TSimulationVariants{};
}

void SaveSimulationDocument() {
  auto& hooks = SimulationHooks();
  if (hooks.saveSimulationFile) hooks.saveSimulationFile();
}

// Indexed by the step number of RunPipelineStep, so the order must stay potential, exit waves,
// images.
const char* const kStepFailureMessages[] = {"An Error occurred while calculating the Potential",
                                            "An Error occurred while calculating the Exit Waves",
                                            "An Error occurred while calculating the Images"};

}  // namespace

const TSimulationUserHooks& SimulationUserHooks() { return SimulationHooks(); }

// The swap leaves the previous hooks in the parameter, so the caller gets them back and can
// reinstall them later.
TSimulationUserHooks InstallSimulationUserHooks(TSimulationUserHooks hooks) {
  std::swap(SimulationHooks(), hooks);
  return hooks;
}

// The step must be 0, 1 or 2: the switch sends other values to the images, but the number also
// indexes the failure messages. The calculation state is left to the caller.
bool TSimulation::RunPipelineStep(int step, const TSimulationVariants& variants) {
  bool ok = false;
  switch (step) {
    case 0: ok = CalculatePotential(true, variants); break;
    case 1: ok = CalculateExitWaveFunctions(true, variants); break;
    default: ok = CalculateImages(true, variants); break;
  }
  if (!ok) {
    PutMessage(kStepFailureMessages[step]);
    WriteStatus("IDLE");
  }
  return ok;
}

// Sets handled to true for an id it recognises, before the work runs, so a failed calculation
// still counts as handled. For an unknown id the flag is not touched, and the caller must
// initialise it.
void TSimulation::DoCommand(long id, bool* handled) {
  if (IsCalculationCommand(id)) {
    if (handled) *handled = true;
    DoCalculationCommand(*this, id);
    return;
  }
  if (DoKinematicalPatternCommand(id)) {
    if (handled) *handled = true;
    return;
  }
  if (id == SimulationCommandId("stem")) {
    if (handled) *handled = true;
    RunSTEMCommand(*this);
    return;
  }
  if (id == SimulationCommandId("tilt")) {
    if (handled) *handled = true;
    RunTiltSeriesCommand();
    return;
  }
  if (id == SimulationCommandId("cbed")) {
    if (handled) *handled = true;
    CalculateCBEDPattern();
    return;
  }
  const long calc = SimulationCommandId("calc"), clpp = SimulationCommandId("clpp"),
             clxw = SimulationCommandId("clxw"), clim = SimulationCommandId("clim"), ipwf = SimulationCommandId("ipwf");
  if (id == calc || id == clpp || id == clxw || id == clim || id == ipwf) {
    if (handled) *handled = true;
    // Read once per command, so all the steps of one 'calc' use the same choices.
    const TSimulationVariants variants = ReadSimulationVariants();
    if (id == calc) {
      bool ran = false;
      bool failed = false;
      if (!(mCalculationState & calcstate::kPotential)) {
        if (RunPipelineStep(0, variants)) {
          // Assigned rather than or-ed: a new potential drops the exit-wave and image bits, so the
          // two tests below find them clear and run those steps too.
          mCalculationState = calcstate::kSetUp | calcstate::kPotential;
          ran = true;
        } else {
          failed = true;
        }
      }
      if (!failed && !(mCalculationState & calcstate::kExitWaves)) {
        if (RunPipelineStep(1, variants)) {
          mCalculationState = static_cast<std::int16_t>(mCalculationState | calcstate::kExitWaves);
          ran = true;
        } else {
          failed = true;
        }
      }
      if (!failed && !(mCalculationState & calcstate::kImages)) {
        if (RunPipelineStep(2, variants)) {
          mCalculationState = static_cast<std::int16_t>(mCalculationState | calcstate::kImages);
          ran = true;
        } else {
          failed = true;
        }
      }
      // A failure part way keeps the bits of the finished steps but skips the save. If the
      // potential succeeds and the exit waves fail, the next 'calc' starts at the exit waves.
      if (!failed && ran) SaveSimulationDocument();
    } else if (id == clpp) {
      if (RunPipelineStep(0, variants)) {
        mCalculationState = calcstate::kSetUp | calcstate::kPotential;
        SaveSimulationDocument();
      }
    } else if (id == clxw) {
      if (RunPipelineStep(1, variants)) {
        mCalculationState = calcstate::kSetUp | calcstate::kPotential | calcstate::kExitWaves;
        SaveSimulationDocument();
      }
    } else if (id == clim) {
      if (RunPipelineStep(2, variants)) {
        mCalculationState = calcstate::kSetUp | calcstate::kPotential | calcstate::kExitWaves | calcstate::kImages;
        SaveSimulationDocument();
      }
    } else if (id == ipwf) {
      if (CalculateImagePlaneWaveFunctions()) {
        mCalculationState =
            calcstate::kSetUp | calcstate::kPotential | calcstate::kExitWaves | calcstate::kImagePlaneWaves;
        SaveSimulationDocument();
      }
    }
  }
}

// Returns false for an id it doesn't know and then leaves enabled unwritten. With only the
// potential bit set, 'calc' and 'clxw' are on while 'clpp' and 'clim' are off.
bool TSimulation::GetCommandStatus(long id, bool* enabled, bool* marked) {
  (void)marked;
  const std::int16_t s = mCalculationState;
  const bool potential = s & calcstate::kPotential, waves = s & calcstate::kExitWaves, images = s & calcstate::kImages;
  bool on;
  if (id == SimulationCommandId("calc"))
    on = !(potential && waves && images);
  else if (id == SimulationCommandId("clpp"))
    on = !potential;
  else if (id == SimulationCommandId("clxw"))
    on = potential && !waves;
  else if (id == SimulationCommandId("clim"))
    on = potential && waves && !images;
  else if (id == SimulationCommandId("ipwf"))
    on = potential && waves && !(s & calcstate::kImagePlaneWaves);
  else if (id == SimulationCommandId("tilt"))
    on = mSpecimen.source != nullptr && mSpecimen.source->mMonoLayer;
  else if (IsCalculationCommand(id) || id == SimulationCommandId("stem"))
    on = true;
  else if (id == SimulationCommandId("sadp") || id == SimulationCommandId("ring") || id == SimulationCommandId("kcbd") ||
           id == SimulationCommandId("cbed"))
    on = mDocument != nullptr && mDocument->Crystal() != nullptr;
  else
    return false;
  if (enabled) *enabled = on;
  return true;
}

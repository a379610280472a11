// The commands of a layered simulation: exit waves and images from the stacked layers' potentials
// (there is no potential step), the incoherent sums, the integrated pattern and the display
// options. The older numeric ids of the same commands are answered too.

#include <cstdint>

#include "app/UserMessages.h"
#include "platform/Geometry.h"
#include "multislice/CalculationCommands.h"
#include "multislice/STEMCommand.h"
#include "multislice/TLayeredSimulation.h"

namespace {

// Being constexpr, the result can serve as a case label in the switches below. The parameter type
// takes exactly four characters and the closing null, so a literal of another length doesn't
// compile.
constexpr long LayeredCommandId(const char (&id)[5]) { return long(platform::FourChar(id)); }

// The command a numeric id of the older menus stands for; the id itself otherwise.
long LayeredCommandOf(long id) {
  // DoCommand and GetCommandStatus both translate through this switch, so an older menu item
  // follows the same rules as its four-character twin: 601 is enabled and run as 'calc'. An id
  // that is already four characters long passes through unchanged.
  switch (id) {
    case 601: return LayeredCommandId("calc");
    case 602: return LayeredCommandId("clpp");
    case 603: return LayeredCommandId("clxw");
    case 604: return LayeredCommandId("clim");
    case 605: return LayeredCommandId("cwpo");
    case 606: return LayeredCommandId("ipwf");
    case 305: return LayeredCommandId("mont");
    case 306: return LayeredCommandId("iscl");
    case 307: return LayeredCommandId("magn");
    default: return id;
  }
}

// With no save hook installed this does nothing, and the command that called it still counts as
// done.
void SaveLayeredDocument() {
  if (const auto& save = SimulationUserHooks().saveSimulationFile) save();
}

}  // namespace

// Ids without a case leave *handled as the caller set it, because it is only ever written with
// true. That includes 602 and 605, which translate to 'clpp' and 'cwpo' but are not run here.
void TLayeredSimulation::DoCommand(long id, bool* handled) {
  const long command = LayeredCommandOf(id);
  const bool emptySequence = mLayers.SequenceLength() == 0;
  // Called before the work starts, so a command that is refused or fails is still reported as
  // handled. The caller may pass a null pointer.
  auto take = [handled] {
    if (handled) *handled = true;
  };
  switch (command) {
    case LayeredCommandId("calc"): {
      take();
      bool ran = false;
      // Runs just the stages whose bits are missing. If the exit waves succeed and the images then
      // fail, the break skips the save but kExitWaves stays set, so the next 'calc' goes straight
      // to the images.
      if (!(mCalculationState & calcstate::kExitWaves)) {
        if (emptySequence) {
          PutMessage("No phase-grating sequence has been specified");
          break;
        }
        if (!CalculateExitWaveFunctions(true)) break;
        mCalculationState = std::int16_t(mCalculationState | calcstate::kSetUp | calcstate::kPotential |
                                         calcstate::kExitWaves);
        ran = true;
      }
      if (!(mCalculationState & calcstate::kImages)) {
        if (!CalculateImages(true)) break;
        mCalculationState = std::int16_t(mCalculationState | calcstate::kImages);
        ran = true;
      }
      // When both stages were already done nothing has run, and the document is not saved again.
      if (ran) SaveLayeredDocument();
      break;
    }
    case LayeredCommandId("clxw"):
      take();
      if (emptySequence) {
        PutMessage("No phase-grating sequence has been specified");
      } else if (CalculateExitWaveFunctions(true)) {
        // The state is assigned here, not or-ed as in 'calc': images and image-plane waves made
        // from the earlier exit waves must no longer count as done.
        mCalculationState = calcstate::kSetUp | calcstate::kPotential | calcstate::kExitWaves;
        SaveLayeredDocument();
      }
      break;
    case LayeredCommandId("clim"):
      take();
      if (CalculateImages(true)) {
        mCalculationState = calcstate::kSetUp | calcstate::kPotential | calcstate::kExitWaves | calcstate::kImages;
        SaveLayeredDocument();
      }
      break;
    case LayeredCommandId("ipwf"):
      take();
      if (CalculateImagePlaneWaveFunctions()) {
        mCalculationState =
            calcstate::kSetUp | calcstate::kPotential | calcstate::kExitWaves | calcstate::kImagePlaneWaves;
        SaveLayeredDocument();
      }
      break;
    case LayeredCommandId("ichi"):
      take();
      RunIncoherentSumCommand(*this);
      break;
    case LayeredCommandId("indp"):
      take();
      if (emptySequence)
        PutMessage("No phase-grating sequence has been specified");
      else
        RunIntegratedDiffractionCommand(*this);
      break;
    case LayeredCommandId("stem"):
      take();
      if (emptySequence)
        PutMessage("No phase-grating sequence has been specified");
      else
        RunSTEMCommand(*this);
      break;
    case LayeredCommandId("mont"):
    case LayeredCommandId("iscl"):
    case LayeredCommandId("magn"):
      take();
      // Passes the translated command, so a menu id of 305 arrives as 'mont'.
      DoCalculationCommand(*this, command);
      break;
    default: break;
  }
}

// Returns false for an id it doesn't know and leaves *enabled alone. The query can also write
// mCalculationState: a state of exactly kSetUp gains kPotential before the bits are read.
bool TLayeredSimulation::GetCommandStatus(long id, bool* enabled, bool* marked) {
  (void)marked;
  // The potentials come from the layers' files: the potential counts as done.
  if (mCalculationState == calcstate::kSetUp) mCalculationState = calcstate::kSetUp | calcstate::kPotential;
  const std::int16_t s = mCalculationState;
  const bool waves = s & calcstate::kExitWaves, images = s & calcstate::kImages;
  bool on = false;
  switch (LayeredCommandOf(id)) {
    case LayeredCommandId("iscl"):
    case LayeredCommandId("mont"):
    case LayeredCommandId("magn"):
    case LayeredCommandId("ichi"):
    case LayeredCommandId("stem"): on = true; break;
    // These ids are known but disabled: the answer is true with *enabled false, which a caller can
    // tell apart from an unknown id.
    case LayeredCommandId("clpp"):
    case LayeredCommandId("sadp"):
    case LayeredCommandId("indp"):
    case LayeredCommandId("kcbd"):
    case LayeredCommandId("cwpo"): on = false; break;
    // With exit waves but no images, 'calc' and 'clim' are on and 'clxw' is off. Once the images
    // exist too, all three are off.
    case LayeredCommandId("calc"): on = !(waves && images); break;
    case LayeredCommandId("clxw"): on = !waves; break;
    case LayeredCommandId("clim"): on = waves && !images; break;
    case LayeredCommandId("ipwf"): on = waves && !(s & calcstate::kImagePlaneWaves); break;
    default: return false;
  }
  if (enabled) *enabled = on;
  return true;
}

/*
 * Fills the specimen's user hooks with functions that run the modal dialogs, and registers a
 * command that shows the microscope list.
 */
#include "specimen/ui/SpecimenDialogs.h"

#include "specimen/SpecimenUserHooks.h"
#include "specimen/TSpecimen.h"
#include "specimen/ui/TDrawUnitCellDialog.h"
#include "specimen/ui/TLensIntensityDialog.h"
#include "specimen/ui/TMicroscopeListDialog.h"
#include "app/ui/ApplicationCommands.h"
#include "platform/Geometry.h"
#include "specimen/ui/TSliceCellDialog.h"

void InstallSpecimenDialogs() {
  // Installing an empty set hands back the hooks in force. The three below are replaced in that
  // set and it is installed again, so hooks set earlier by others survive.
  TSpecimenUserHooks hooks = InstallSpecimenUserHooks({});
  hooks.editLensIntensity = [](float exponent) { return TLensIntensityDialog::Ask(exponent); };
  hooks.editUnitCellDrawing = [](const TSpecimen&, const TUnitCellDrawing& drawing) {
    return TDrawUnitCellDialog::Ask(drawing);
  };
  hooks.slicingParameters = [](const TSpecimen& specimen, TVector& direction, std::int16_t& count,
                               bool& potentials) {
    TSliceCellDialog dialog(direction, specimen.mMonoLayer);
    // The caller's values are written after OK only; on any other result they keep what they had.
    if (dialog.DoModal() != 1) return false;
    direction = dialog.mDirection;
    count = dialog.mCount;
    potentials = dialog.mPotentials;
    return true;
  };
  InstallSpecimenUserHooks(hooks);
  InstallApplicationCommand(platform::FourChar("shmi"), [] { TMicroscopeListDialog::ShowUserMicroscopes(); });
}

/*
 * Answers the specimen code's questions with dialogs and ties the microscope list to an
 * application command. The installer edits the current callback table and puts it back, so entries
 * not set here survive.
 */
#include "crystal/ui/SpecimenDialogs.h"

#include "crystal/SpecimenUserHooks.h"
#include "crystal/TSpecimen.h"
#include "crystal/ui/TDrawUnitCellDialog.h"
#include "crystal/ui/TLensIntensityDialog.h"
#include "crystal/ui/TMicroscopeListDialog.h"
#include "app/ui/ApplicationCommands.h"
#include "platform/Geometry.h"
#include "crystal/ui/TSliceCellDialog.h"

void InstallSpecimenDialogs() {
  TSpecimenUserHooks hooks = InstallSpecimenUserHooks({});
  hooks.editLensIntensity = [](float exponent) { return TLensIntensityDialog::Ask(exponent); };
  hooks.editUnitCellDrawing = [](const TSpecimen&, const TUnitCellDrawing& drawing) {
    return TDrawUnitCellDialog::Ask(drawing);
  };
  hooks.slicingParameters = [](const TSpecimen& specimen, TVector& direction, std::int16_t& count,
                               bool& potentials) {
    TSliceCellDialog dialog(direction, specimen.mMonoLayer);
    // Any result but OK returns before direction, count and potentials are assigned, so the caller
    // may use them as answers only when true comes back.
    if (dialog.DoModal() != 1) return false;
    direction = dialog.mDirection;
    count = dialog.mCount;
    potentials = dialog.mPotentials;
    return true;
  };
  InstallSpecimenUserHooks(hooks);
  InstallApplicationCommand(platform::FourChar("shmi"), [] { TMicroscopeListDialog::ShowUserMicroscopes(); });
}

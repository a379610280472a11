/*
 * Lets the user trade memory against options before a STEM run. Each command recomputes the total
 * from the controls through Choice, and the same fit test drives both the OK button and
 * VerifyInput, so the two cannot disagree on one choice.
 */
#include "multislice/ui/TSTEMMemoryDialog.h"

#include "app/EncodeNumber.h"
#include "platform/ui/Commands.h"
#include "platform/ui/PlatformWindow.h"

TSTEMMemoryDialog::TSTEMMemoryDialog(const STEM_RAM_Need& need)
    : TNibDialog("Parameters", "StemSizeOptions"), mNeed(need) {
  SetControlValue(2, need.radialProfiles ? 1 : 0);
  SetControlValue(3, need.useScratchFiles ? 2 : 1);
  // An option the run does not need is off and disabled. Without frozen phonons both potentials
  // and their heading are disabled.
  if (need.frozenPhonons) {
    SetControlValue(4, need.averagePotential ? 1 : 0);
    SetControlValue(5, need.slicePotentials ? 1 : 0);
    if (!need.averagePotential) DisableControlByID(platform::QrvsId(4));
    if (!need.slicePotentials) DisableControlByID(platform::QrvsId(5));
  } else {
    SetControlValue(4, 0);
    SetControlValue(5, 0);
    DisableControlByID(platform::QrvsId(4));
    DisableControlByID(platform::QrvsId(5));
    DisableControlByID(platform::QrvsId(6));
  }
  ShowTotal();
}

TSTEMMemoryChoice TSTEMMemoryDialog::Choice() const {
  TSTEMMemoryChoice choice;
  choice.radialProfiles = GetControlValue(2) != 0;
  choice.scratchFiles = GetControlValue(3) == 2;
  // The potentials count only with frozen phonons, whatever their controls show.
  choice.averagePotential = mNeed.frozenPhonons && GetControlValue(4) != 0;
  choice.slicePotentials = mNeed.frozenPhonons && GetControlValue(5) != 0;
  return choice;
}

void TSTEMMemoryDialog::ShowTotal() {
  const TSTEMMemoryChoice choice = Choice();
  SetDialogItemText(1, EncodeNumber(STEMMemoryTotalGB(mNeed, choice)));
  if (STEMMemoryChoiceFits(mNeed, choice))
    EnableControlByID(platform::QrvsId(100));
  else
    DisableControlByID(platform::QrvsId(100));
}

// Zero accepts the input; 3 is the item of the storage pop-up.
short TSTEMMemoryDialog::VerifyInput() { return STEMMemoryChoiceFits(mNeed, Choice()) ? 0 : 3; }

bool TSTEMMemoryDialog::DoDialogCommand(std::uint32_t cmd) {
  (void)cmd;
  ShowTotal();
  return true;
}

bool RunSTEMMemoryDialog(const STEM_RAM_Need& need, TSTEMMemoryChoice& choice) {
  TSTEMMemoryDialog dialog(need);
  // On any other ending the caller's choice stays as it was.
  if (dialog.DoModal() != 1) return false;
  choice = dialog.Choice();
  return true;
}

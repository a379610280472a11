/*
 * Lets the user choose between half-tone and shaded atoms with two radio items, and gives the
 * answer to the document's crystal and, if there is one, its specimen. The answer is read from the
 * radio items after DoDialog returns, so the dialog object has to outlive that call.
 */
#include "document/ui/TAtomShadingDialog.h"

#include "crystal/TCrystal.h"
#include "specimen/TSpecimen.h"
#include "platform/ui/PlatformWindow.h"
#include "document/TQuorvalisDataObject.h"

TAtomShadingDialog::TAtomShadingDialog(bool shaded) : TDialog(6006) {
  mCancelAllowed = false;
  if (PlatformWindow() == nullptr) return;
  PlatformWindow()->SetControlValue(platform::ItemId(2), shaded ? 0 : 1);
  PlatformWindow()->SetControlValue(platform::ItemId(3), shaded ? 1 : 0);
}

void TAtomShadingDialog::ProcessDialogHit(short item) {
  // Other items change nothing; the two radios are written as a pair so that one is on and the
  // other off.
  if (PlatformWindow() == nullptr || (item != 2 && item != 3)) return;
  PlatformWindow()->SetControlValue(platform::ItemId(2), item == 2 ? 1 : 0);
  PlatformWindow()->SetControlValue(platform::ItemId(3), item == 3 ? 1 : 0);
}

bool TAtomShadingDialog::Shaded() const {
  return PlatformWindow() != nullptr && PlatformWindow()->GetControlValue(platform::ItemId(3)) != 0;
}

void SetAtomShading(TQuorvalisDataObject& document) {
  if (!document.mCrystal) return;
  TAtomShadingDialog dialog(document.mCrystal->mShadedAtoms != 0);
  dialog.DoDialog();
  // There is no cancel result to test, so whatever the radios show is taken.
  const std::uint8_t shaded = dialog.Shaded() ? 1 : 0;
  document.mCrystal->mShadedAtoms = shaded;
  if (document.GetSpecimen() != nullptr) document.GetSpecimen()->mShadedAtoms = shaded;
}

/*
 * Runs the pop-up menus shared by the parameter dialogs and applies the item picked to the
 * document, the dialog's fields or both. Each chooser reads the current value, opens its menu at
 * the point given, acts on the answer and then sets the box title from the document, so the title
 * is right even when nothing was picked.
 */
#include "document/ui/ParameterPopUps.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/ui/TNibDialog.h"
#include "app/ui/TUserMicroscope.h"
#include "specimen/TMicroscope.h"
#include "specimen/TPhasePlate.h"
#include "specimen/TSpecimen.h"
#include "specimen/ui/MicroscopeMenu.h"
#include "platform/ui/Menus.h"
#include "platform/ui/PlatformWindow.h"
#include "document/TQuorvalisDataObject.h"
#include "document/ui/TAbsorptionDialog.h"
#include "platform/FormatText.h"

const char* AbsorptionBoxTitle(int type) {
  switch (type) {
    case 2: return "Percentage";
    case 3: return "Complex";
    // Type 1 and any unlisted type read as "None".
    default: return "None";
  }
}

platform::Point PopUpPointOfBox(const TNibDialog& dialog, int id) {
  const platform::TPlatformWindow* window = dialog.PlatformWindow();
  if (window == nullptr) return {};
  const platform::Rect box = window->ControlBounds(platform::QrvsId(id));
  return window->LocalToGlobal(platform::Point{box.left, box.top});
}

void ChooseAbsorptionFromPopUp(TQuorvalisDataObject& document, TNibDialog& dialog, platform::Point where) {
  TSpecimen& s = *document.GetSpecimen();
  // Types 2 and 3 share item 2, since the dialog behind it tells them apart.
  const int item = platform::PopUpMenu("main", "AbsorptionMenu", s.mAbsorptionType == 1 ? 1 : 2, where);
  if (item == 1)
    document.SetAbsorption(1, s.mAbsorptionPercent, s.mInelasticAbsorption);
  else if (item == 2)
    RunAbsorptionDialog(document);
  dialog.SetControlTitle(50, AbsorptionBoxTitle(s.mAbsorptionType));
}

void ChooseUserMicroscopeFromPopUp(TQuorvalisDataObject& document, TNibDialog& dialog, platform::Point where) {
  TMicroscope& m = *document.GetMicroscope();
  SetMicroscopeName(where, m.mName);
  const int index = GetMicroscopeByName(m.mName.c_str());
  // A name not found in the list leaves the fields, the voltage and gWhichMicroscope as they were.
  if (index >= 0) {
    const TUserMicroscope& entry = gUserMicroscope[index];
    dialog.SetDialogItemText(61, platform::FormatText("%.3f", entry.mCsMm));
    dialog.SetDialogItemText(125, platform::FormatText("%.1f", 0.0));
    dialog.SetDialogItemText(65, platform::FormatText("%.2f", entry.mFocusSpread));
    dialog.SetDialogItemText(63, platform::FormatText("%.2f", entry.mConvergenceMrad));
    // A voltage of 0 in the list stands for 400 kV.
    const float kilovolts = entry.mVoltage > 0 ? entry.mVoltage : 400.0f;
    dialog.SetDialogItemText(59, platform::FormatText("%.2f", kilovolts));
    // Stored counting from 1: the first entry, index 0, becomes 1.
    gWhichMicroscope = static_cast<std::int16_t>(index + 1);
    // The voltage (and with it the wavelength) changes at once; the other values go through the
    // fields when OK is verified.
    m.SetVoltage(kilovolts);
  }
  dialog.SetControlTitle(57, m.mName.empty() ? "Unknown" : m.mName);
}

void ChoosePhasePlateStateFromPopUp(TQuorvalisDataObject& document, TNibDialog& dialog, platform::Point where) {
  TMicroscope& m = *document.GetMicroscope();
  if (!m.mPhasePlate) return;
  const int item = platform::PopUpMenu("main", "PhasePlateStateMenu", m.mPhasePlate->mActive ? 2 : 1, where);
  // Picking the present state again, or no item, keeps the computed images valid.
  if ((item == 1 || item == 2) && (item == 2) != m.mPhasePlate->mActive) {
    m.mPhasePlate->mActive = item == 2;
    document.mModified = true;
    // The mask clears bits 3 and 4 and keeps the rest: a state of 31 becomes 7.
    document.SetCalculationState(static_cast<std::int16_t>(document.mCalculationState & 0xffe7));
  }
  dialog.SetControlTitle(214, m.mPhasePlate->mActive ? "Active" : "Inactive");
}

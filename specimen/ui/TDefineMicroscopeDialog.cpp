/*
 * Adds and edits entries of the global microscope list through one modal dialog. The constructor
 * sets the limits and, for an existing entry, fills the fields and remembers their texts.
 * CollectDialogInput copies the fields into mTexts, which the two static methods read once DoModal
 * has returned 1. They then write to the list and set gChangedMicroscope.
 */
#include "specimen/ui/TDefineMicroscopeDialog.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "app/FieldNumber.h"
#include "app/UserMessages.h"

namespace {

// What the microscope dialogs of the simulation take: a voltage whose wavelength single precision
// holds, and lens values of real instruments.
void RequireMicroscopeNumbers(TNibDialog& dialog) {
  // min() is the smallest normal positive float, so a voltage of 0 is refused while the bound
  // stays inclusive.
  dialog.RequireNumber(6, std::numeric_limits<float>::min(), 10000,
                       "The voltage must be greater than 0 kV and at most 10000 kV");
  dialog.RequireNumber(8, -1000, 1000, "The spherical aberration must lie from -1000 to 1000 mm");
  dialog.RequireNumber(10, 0, 100000, "The spread of focus must lie from 0 to 100000 \u00c5");
  dialog.RequireNumber(12, 0, 1000, "The convergence must lie from 0 to 1000 mrad");
}

// Text that cannot be read as a number counts as 0.
float Number(const std::string& text) { return static_cast<float>(ReadFieldNumber(text).value_or(0)); }

}  // namespace

TDefineMicroscopeDialog::TDefineMicroscopeDialog(const TUserMicroscope* entry) : TNibDialog("main", "DefineMicroscope") {
  RequireMicroscopeNumbers(*this);
  // A new entry leaves the fields empty, but the limits above apply to it as well.
  if (entry == nullptr) return;
  char text[5][64];
  std::snprintf(text[0], sizeof text[0], "%.31s", entry->mName);
  std::snprintf(text[1], sizeof text[1], "%.0f", double(entry->mVoltage));
  std::snprintf(text[2], sizeof text[2], "%.2f", double(entry->mCsMm));
  std::snprintf(text[3], sizeof text[3], "%.2f", double(entry->mFocusSpread));
  std::snprintf(text[4], sizeof text[4], "%.2f", double(entry->mConvergenceMrad));
  for (int i = 0; i < 5; ++i) {
    // The formatted text is kept, not the value, so that ShowSelectedMicroscope can tell an edit
    // from mere rounding: 1.234 appears as "1.23", and leaving it alone is no change.
    mShown[i] = text[i];
    SetDialogItemText(kTextItems[i], text[i]);
  }
  SelectDialogItemText(4);
}

void TDefineMicroscopeDialog::CollectDialogInput() {
  for (int i = 0; i < 5; ++i) mTexts[i] = GetDialogItemText(kTextItems[i]).value_or("");
}

bool TDefineMicroscopeDialog::DefineMicroscope() {
  // A full list is reported before the dialog opens, so nobody types an entry that cannot be
  // stored.
  if (TUserMicroscope::mNumUserMicroscopes >= kMaxUserMicroscopes) {
    PutMessage("The list holds twenty microscopes: delete one before adding another.");
    return false;
  }
  TDefineMicroscopeDialog dialog(nullptr);
  if (dialog.DoModal() != 1) return false;
  const std::string* t = dialog.mTexts;
  if (!AddUserMicroscope(t[0].c_str(), Number(t[1]), Number(t[2]), Number(t[3]), Number(t[4]))) return false;
  gChangedMicroscope = true;
  return true;
}

bool TDefineMicroscopeDialog::ShowSelectedMicroscope(int index) {
  if (index < 0 || index >= TUserMicroscope::mNumUserMicroscopes || index >= kMaxUserMicroscopes) return false;
  TUserMicroscope& entry = gUserMicroscope[index];
  TDefineMicroscopeDialog dialog(&entry);
  if (dialog.DoModal() != 1) return false;
  const std::string* t = dialog.mTexts;
  const std::string name = t[0].empty() ? "200CX" : t[0];
  // Clearing the array and copying at most its size less one leaves a terminator after any name,
  // with a longer one cut short.
  std::memset(entry.mName, 0, sizeof entry.mName);
  std::strncpy(entry.mName, name.c_str(), sizeof entry.mName - 1);
  entry.mVoltage = Number(t[1]);
  entry.mCsMm = Number(t[2]);
  entry.mFocusSpread = Number(t[3]);
  entry.mConvergenceMrad = Number(t[4]);
  bool changed = false;
  // Texts are compared, not numbers: "200" retyped as "200.0" counts as a change.
  for (int i = 0; i < 5; ++i) changed = changed || t[i] != dialog.mShown[i];
  if (changed) gChangedMicroscope = true;
  return changed;
}

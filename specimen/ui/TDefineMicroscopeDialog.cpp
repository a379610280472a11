#include "specimen/ui/TDefineMicroscopeDialog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/UserMessages.h"

TDefineMicroscopeDialog::TDefineMicroscopeDialog(const TUserMicroscope* entry) : TNibDialog("main", "DefineMicroscope") {
  if (entry == nullptr) return;
  char text[5][64];
  std::snprintf(text[0], sizeof text[0], "%.31s", entry->mName);
  std::snprintf(text[1], sizeof text[1], "%.0f", double(entry->mVoltage));
  std::snprintf(text[2], sizeof text[2], "%.2f", double(entry->mCsMm));
  std::snprintf(text[3], sizeof text[3], "%.2f", double(entry->mFocusSpread));
  std::snprintf(text[4], sizeof text[4], "%.2f", double(entry->mConvergenceMrad));
  for (int i = 0; i < 5; ++i) {
    mShown[i] = text[i];
    SetDialogItemText(kTextItems[i], text[i]);
  }
  SelectDialogItemText(4);
}

void TDefineMicroscopeDialog::CollectDialogInput() {
  for (int i = 0; i < 5; ++i) mTexts[i] = GetDialogItemText(kTextItems[i]).value_or("");
}

bool TDefineMicroscopeDialog::DefineMicroscope() {
  if (TUserMicroscope::mNumUserMicroscopes >= kMaxUserMicroscopes) {
    PutMessage("The list holds twenty microscopes: delete one before adding another.");
    return false;
  }
  TDefineMicroscopeDialog dialog(nullptr);
  if (dialog.DoModal() != 1) return false;
  const std::string* t = dialog.mTexts;
  if (!AddUserMicroscope(t[0].c_str(), std::strtof(t[1].c_str(), nullptr), std::strtof(t[2].c_str(), nullptr),
                         std::strtof(t[3].c_str(), nullptr), std::strtof(t[4].c_str(), nullptr)))
    return false;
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
  std::memset(entry.mName, 0, sizeof entry.mName);
  std::strncpy(entry.mName, name.c_str(), sizeof entry.mName - 1);
  entry.mVoltage = std::strtof(t[1].c_str(), nullptr);
  entry.mCsMm = std::strtof(t[2].c_str(), nullptr);
  entry.mFocusSpread = std::strtof(t[3].c_str(), nullptr);
  entry.mConvergenceMrad = std::strtof(t[4].c_str(), nullptr);
  bool changed = false;
  for (int i = 0; i < 5; ++i) changed = changed || t[i] != dialog.mShown[i];
  if (changed) gChangedMicroscope = true;
  return changed;
}

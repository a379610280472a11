#pragma once
// The option dialogs of computed diffraction patterns, from the nib file "options": the
// simulation's defaults ("DiffPattOptions") and one pattern's own options
// ("EditDiffPattOptions", with the requests for a rendered image or a reflection table). They
// write the record only when confirmed.

#include <cstdint>

#include "diffraction/ui/TPatternOptionDialog.h"

struct TDPDataObject;

class TDPDialog : public TPatternOptionDialog {
public:
  explicit TDPDialog(TDPDataObject* record) : TDPDialog("DiffPattOptions", record) {}
  bool DoDialogCommand(std::uint32_t cmd) override;
  // Camera length, spot size and g ranges positive, the image side 1 to 8192: else says which
  // and returns its item.
  short VerifyInput() override;
  void CollectDialogInput() override;

protected:
  TDPDialog(const char* windowName, TDPDataObject* record);
  // The record as the controls show it.
  TDPDataObject ReadControls() const;
  virtual bool IsEditDialog() const { return false; }
  TDPDataObject* mRecord;
};

class TEditDPDialog : public TDPDialog {
public:
  explicit TEditDPDialog(TDPDataObject* record);

protected:
  bool IsEditDialog() const override { return true; }
};

// Runs the defaults dialog on the record; the record changes only when it is confirmed.
bool RunDPDefaultsDialog(TDPDataObject& record);
// Runs a pattern's own dialog; true when confirmed.
bool RunEditDPDialog(TDPDataObject& record);
// Connects computed diffraction patterns to the windows (dialog, drawing, redraws, mouse).
void InstallDiffractionPatternWindowHooks();

class TDiffractionPattern;
struct TDPFileOptions;
// The reflection file's choices from the diffraction output options.
TDPFileOptions DPFileOptionsFromOutputOptions();

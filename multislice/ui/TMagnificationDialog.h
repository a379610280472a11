#pragma once
// The magnification dialog ("options" / "FixedMag"): fixed magnification (control 3) at the
// magnification of item 4 (typing it chooses fixed magnification) and fitting a single image to
// the window (7).

#include "app/ui/TNibDialog.h"

struct TDisplaySettings;

class TMagnificationDialog : public TNibDialog {
public:
  explicit TMagnificationDialog(TDisplaySettings& settings);
  bool DoDialogCommand(std::uint32_t cmd) override;
  // Typing into field 4 acts as its command 'dg04'.
  void DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) override;
  void CollectDialogInput() override;

private:
  TDisplaySettings& mSettings;
};

bool RunMagnificationDialog(TDisplaySettings& settings);

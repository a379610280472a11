#pragma once
// The contrast and brightness editor of a simulation's display settings (classic dialog 1017):
// the contrast curve plotted in its box (item 19), bars of the contrast (18) and the brightness
// (17), steps up and down of each (3, 4 and 6, 7), inversion (16), reset (20) and a curve set
// by two clicked points (8). OK keeps the values; Cancel puts back those it opened with.

#include "app/ui/TDialog.h"
#include "platform/Geometry.h"

struct TDisplaySettings;

class TContrastEditorDialog : public TDialog {
public:
  explicit TContrastEditorDialog(TDisplaySettings& settings);
  void ProcessDialogHit(short item) override;
  void Draw() override;
  // Runs the editor; true on OK.
  bool Run();
  // The curve from two clicks in the curve box, prompted in the message area.
  void SetBlackAndWhiteLimits();
  // The screen point of the curve at x (0 … 1), as it is drawn in the box.
  platform::Point CurvePoint(float x) const;

private:
  void DrawCurveAndBars();
  void ShowMessage(const char* text);
  TDisplaySettings& mSettings;
  float mSavedContrast, mSavedBrightness;
};

// Runs the editor on the settings; true when OK kept new values.
bool AdjustContrastAndBrightness(TDisplaySettings& settings);

#include "diffraction/ui/TPeakMotifDialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/UserMessages.h"
#include "platform/Geometry.h"
#include "platform/FormatText.h"

TPeakMotifDialog::TPeakMotifDialog(TPeakMotifOptions* options) : TNibDialog("Processing2", "DPAnalysisOptions") {
  const TPeakMotifOptions& o = *options;
  SetDialogItemText(1, platform::FormatText("%.2f", o.mPeakIsSaturated));
  SetDialogItemText(2, platform::FormatText("%.2f", std::sqrt(std::max(0.0f, o.mPeakOffTol))));
  SetDialogItemText(3, platform::FormatText("%.3f", o.mPeakTooLow));
  SetDialogItemText(4, platform::FormatText("%.3f", o.mPsizer));
  SetDialogItemText(5, platform::FormatText("%.3f", o.mRadSize));
  SetDialogItemText(6, platform::FormatText("%.3f", o.mBtune));
  SetControlValue(8, o.mQuadraticFit ? 1 : 0);
  SetControlValue(9, o.mCubicFit ? 1 : 0);
  SetControlValue(10, o.mZeroBack ? 1 : 0);
  SetControlValue(11, o.mUseBiweight ? 1 : 0);
}

bool TPeakMotifDialog::ReadItem(int item, double& value) const {
  const auto text = GetDialogItemText(item);
  if (!text || text->empty()) return false;
  char* end = nullptr;
  value = std::strtod(text->c_str(), &end);
  return end != text->c_str() && std::isfinite(value);
}

short TPeakMotifDialog::VerifyInput() {
  struct TCheck {
    int item;
    bool positive;  // else not negative
    const char* what;
  };
  static constexpr TCheck kChecks[] = {{1, true, "The saturation level"},    {2, false, "The offset tolerance"},
                                       {3, false, "The lowest peak height"}, {4, true, "The peak size factor"},
                                       {5, true, "The radius size factor"},  {6, true, "The biweight tuning constant"}};
  for (const TCheck& c : kChecks) {
    double v = 0;
    if (!ReadItem(c.item, v) || (c.positive ? !(v > 0) : v < 0)) {
      PutMessage(std::string(c.what) + (c.positive ? " must be a number above 0" : " must be a number of 0 or more"));
      return static_cast<short>(c.item);
    }
  }
  return 0;
}

void TPeakMotifDialog::GetDialogData(void* record) {
  auto& o = *static_cast<TPeakMotifOptions*>(record);
  double v = 0;
  if (ReadItem(1, v)) o.mPeakIsSaturated = static_cast<float>(v);
  if (ReadItem(2, v)) o.mPeakOffTol = static_cast<float>(v * v);
  if (ReadItem(3, v)) o.mPeakTooLow = static_cast<float>(v);
  if (ReadItem(4, v)) o.mPsizer = static_cast<float>(v);
  if (ReadItem(5, v)) o.mRadSize = static_cast<float>(v);
  if (ReadItem(6, v)) o.mBtune = static_cast<float>(v);
  o.mQuadraticFit = GetControlValue(8) != 0;
  o.mCubicFit = GetControlValue(9) != 0;
  o.mZeroBack = GetControlValue(10) != 0;
  o.mUseBiweight = GetControlValue(11) != 0;
}

bool RunPeakMotifDialog(TPeakMotifOptions& options) {
  TPeakMotifDialog dialog(&options);
  if (dialog.DoModal() == 0) return false;
  dialog.GetDialogData(&options);
  return true;
}

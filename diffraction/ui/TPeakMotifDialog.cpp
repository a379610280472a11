/*
 * Lets the user edit a TPeakMotifOptions through text items and check boxes. The constructor fills
 * the items, VerifyInput tests the numbers against the table kChecks, and GetDialogData writes the
 * items back. The constructor only reads the record it is given; RunPeakMotifDialog collects the
 * values into it after a confirmed dialog.
 */
#include "diffraction/ui/TPeakMotifDialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "app/FieldNumber.h"

#include "app/UserMessages.h"
#include "platform/Geometry.h"
#include "platform/FormatText.h"

namespace {

struct TCheck {
  int item;
  bool positive;  // else not negative
  const char* what;
};
// The constructor and VerifyInput both go through this table, so an item has the same message in
// both places.
constexpr TCheck kChecks[] = {{1, true, "The saturation level"},    {2, false, "The offset tolerance"},
                              {3, false, "The lowest peak height"}, {4, true, "The peak size factor"},
                              {5, true, "The radius size factor"},  {6, true, "The biweight tuning constant"}};

std::string CheckMessage(const TCheck& c) {
  return std::string(c.what) + (c.positive ? " must be a number above 0" : " must be a number of 0 or more");
}

}  // namespace

TPeakMotifDialog::TPeakMotifDialog(TPeakMotifOptions* options) : TNibDialog("Processing2", "DPAnalysisOptions") {
  const TPeakMotifOptions& o = *options;
  SetDialogItemText(1, platform::FormatText("%.2f", o.mPeakIsSaturated));
  // Shown as the root of the stored square: 2.25 appears as 1.50, and GetDialogData squares it
  // back to 2.25. A negative stored value is raised to 0, as its root would be NaN.
  SetDialogItemText(2, platform::FormatText("%.2f", std::sqrt(std::max(0.0f, o.mPeakOffTol))));
  SetDialogItemText(3, platform::FormatText("%.3f", o.mPeakTooLow));
  SetDialogItemText(4, platform::FormatText("%.3f", o.mPsizer));
  SetDialogItemText(5, platform::FormatText("%.3f", o.mRadSize));
  SetDialogItemText(6, platform::FormatText("%.3f", o.mBtune));
  SetControlValue(8, o.mQuadraticFit ? 1 : 0);
  SetControlValue(9, o.mCubicFit ? 1 : 0);
  SetControlValue(10, o.mZeroBack ? 1 : 0);
  SetControlValue(11, o.mUseBiweight ? 1 : 0);
  // VerifyInput says which values lie out of range; here each field must hold a number.
  for (const TCheck& c : kChecks)
    RequireNumber(c.item, -std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), CheckMessage(c));
}

// Leaves value alone when the text does not read, so callers have to look at the result first.
bool TPeakMotifDialog::ReadItem(int item, double& value) const {
  const auto text = GetDialogItemText(item);
  const std::optional<double> typed =
      text ? ReadFieldNumber(*text, -std::numeric_limits<float>::max(), std::numeric_limits<float>::max())
           : std::nullopt;
  if (typed) value = *typed;
  return typed.has_value();
}

short TPeakMotifDialog::VerifyInput() {
  for (const TCheck& c : kChecks) {
    double v = 0;
    // Zero is refused for item 1 but accepted for item 2.
    if (!ReadItem(c.item, v) || (c.positive ? !(v > 0) : v < 0)) {
      PutMessage(CheckMessage(c));
      return static_cast<short>(c.item);
    }
  }
  return 0;
}

// The record must really be a TPeakMotifOptions, as the cast cannot check it. A number that does
// not read leaves its old setting in place.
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

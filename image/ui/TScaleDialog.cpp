#include "image/ui/TScaleDialog.h"

#include "image/ui/DialogFields.h"
#include "numeric/Rounding.h"
#include "platform/FormatText.h"

namespace {

// The percentage of a pixel count: in double, then single precision, as it is shown.
double Percent(long n, std::int32_t of) {
  return of != 0 ? static_cast<float>(static_cast<double>(n) * 100.0 / of) : 0.0;
}

long Pixels(std::int32_t of, double percent) {
  return numeric::near(static_cast<float>(of * percent / 100.0));
}

}  // namespace

TScaleDialog::TScaleDialog(TScaleDialogRecord* record)
    : TNibDialog("Processing2", "ScaleImage"), mRecord(record) {
  SetFieldInteger(*this, 8, mRecord->width);
  SetFieldInteger(*this, 9, mRecord->height);
  SetDialogItemText(10, platform::FormatText("%.2f", mRecord->widthPercent));
  SetDialogItemText(11, platform::FormatText("%.2f", mRecord->heightPercent));
  SelectDialogItemText(8);
  SetControlValue(12, 1);
  mAspectRatio = mRecord->width != 0 ? static_cast<float>(mRecord->height) / mRecord->width : 1.0f;
}

void TScaleDialog::DoKeyDownInControl(int controlId, const platform::TKeyEvent&) {
  switch (controlId) {
    case 8: {
      const long n = FieldInteger(*this, 8);
      const double p = Percent(n, mRecord->width);
      SetDialogItemText(10, platform::FormatText("%.2f", p));
      if (mKeepAspect) {
        SetFieldInteger(*this, 9, numeric::near(static_cast<float>(n) * mAspectRatio));
        SetDialogItemText(11, platform::FormatText("%.2f", p));
      }
      break;
    }
    case 9: {
      const long n = FieldInteger(*this, 9);
      const double p = Percent(n, mRecord->height);
      SetDialogItemText(11, platform::FormatText("%.2f", p));
      if (mKeepAspect) {
        SetFieldInteger(*this, 8, numeric::near(static_cast<float>(n) / mAspectRatio));
        SetDialogItemText(10, platform::FormatText("%.2f", p));
      }
      break;
    }
    case 10: {
      const double p = FieldNumber(*this, 10);
      SetFieldInteger(*this, 8, Pixels(mRecord->width, p));
      if (mKeepAspect) {
        SetDialogItemText(11, platform::FormatText("%.2f", p));
        SetFieldInteger(*this, 9, Pixels(mRecord->height, p));
      }
      break;
    }
    case 11: {
      const double p = FieldNumber(*this, 11);
      SetFieldInteger(*this, 9, Pixels(mRecord->height, p));
      if (mKeepAspect) {
        SetDialogItemText(10, platform::FormatText("%.2f", p));
        SetFieldInteger(*this, 8, Pixels(mRecord->width, p));
      }
      break;
    }
    default:
      break;
  }
}

bool TScaleDialog::DoDialogCommand(std::uint32_t cmd) {
  if (cmd != platform::FourChar("dg12")) return false;
  mKeepAspect = GetControlValue(12) != 0;
  return true;
}

void TScaleDialog::CollectDialogInput() {
  mRecord->widthPercent = static_cast<float>(FieldNumber(*this, 10));
  mRecord->heightPercent = static_cast<float>(FieldNumber(*this, 11));
}

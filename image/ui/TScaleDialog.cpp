#include "image/ui/TScaleDialog.h"

#include "image/ui/DialogFields.h"
#include "app/FieldNumber.h"
#include "app/UserMessages.h"
#include "numeric/Rounding.h"
#include "platform/FormatText.h"

#include <limits>
#include <utility>

namespace {

constexpr long kLargestSide = 65536;  // [pixels]
// Beyond this a percentage makes no image of kLargestSide or less, whatever the size.
constexpr double kLargestPercent = 100.0 * kLargestSide;
constexpr const char* kPixelsMessage = "The new size must be a whole number of pixels from 1 to 65536";
constexpr const char* kPercentMessage = "The new size must lie from 1 to 65536 pixels";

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

std::optional<long> TScaleDialog::TypedPixels(int item) const {
  return ReadFieldInteger(GetDialogItemText(item).value_or(""), 1, kLargestSide);
}

std::optional<double> TScaleDialog::TypedPercent(int item) const {
  return ReadFieldNumber(GetDialogItemText(item).value_or(""), std::numeric_limits<float>::min(), kLargestPercent);
}

// A field whose text is not yet a size (a half-typed or mistyped number) leaves the others as
// they are: OK then says what is wrong with it.
void TScaleDialog::DoKeyDownInControl(int controlId, const platform::TKeyEvent&) {
  switch (controlId) {
    case 8: {
      const std::optional<long> n = TypedPixels(8);
      if (!n) break;
      const double p = Percent(*n, mRecord->width);
      SetDialogItemText(10, platform::FormatText("%.2f", p));
      if (mKeepAspect) {
        SetFieldInteger(*this, 9, numeric::near(static_cast<float>(*n) * mAspectRatio));
        SetDialogItemText(11, platform::FormatText("%.2f", p));
      }
      break;
    }
    case 9: {
      const std::optional<long> n = TypedPixels(9);
      if (!n) break;
      const double p = Percent(*n, mRecord->height);
      SetDialogItemText(11, platform::FormatText("%.2f", p));
      if (mKeepAspect) {
        SetFieldInteger(*this, 8, numeric::near(static_cast<float>(*n) / mAspectRatio));
        SetDialogItemText(10, platform::FormatText("%.2f", p));
      }
      break;
    }
    case 10: {
      const std::optional<double> p = TypedPercent(10);
      if (!p) break;
      SetFieldInteger(*this, 8, Pixels(mRecord->width, *p));
      if (mKeepAspect) {
        SetDialogItemText(11, platform::FormatText("%.2f", *p));
        SetFieldInteger(*this, 9, Pixels(mRecord->height, *p));
      }
      break;
    }
    case 11: {
      const std::optional<double> p = TypedPercent(11);
      if (!p) break;
      SetFieldInteger(*this, 9, Pixels(mRecord->height, *p));
      if (mKeepAspect) {
        SetDialogItemText(10, platform::FormatText("%.2f", *p));
        SetFieldInteger(*this, 8, Pixels(mRecord->width, *p));
      }
      break;
    }
    default:
      break;
  }
}

// The percentages are what the image is scaled by: each must make a side of 1 to 65536 pixels.
// They are looked at first, as typing links the pixel fields to them; a pixel field that holds
// no size is refused after them.
short TScaleDialog::VerifyInput() {
  const std::pair<int, std::int32_t> sides[] = {{10, mRecord->width}, {11, mRecord->height}};
  for (const auto& [item, side] : sides) {
    const std::optional<double> p =
        TypedNumber(*this, item, std::numeric_limits<float>::min(), kLargestPercent, false, kPercentMessage);
    if (!p) return static_cast<short>(item);
    const long n = Pixels(side, *p);
    if (n >= 1 && n <= kLargestSide) continue;
    PutMessage(kPercentMessage);
    SelectDialogItemText(item);
    return static_cast<short>(item);
  }
  for (int item : {8, 9})
    if (!TypedNumber(*this, item, 1, kLargestSide, true, kPixelsMessage)) return static_cast<short>(item);
  return 0;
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

/*
 * Edits a record holding the size, pixel type and fill value of a new image, and builds the image
 * from such a record. The constructor fills the controls and registers the accepted range of each
 * field, CollectDialogInput writes the controls back, and MakeCalculatorImage checks the size
 * again before it creates anything.
 */
#include "imagewindow/TNewImageDialog.h"

#include "app/FieldNumber.h"
#include "app/UserMessages.h"
#include "image/NewImage.h"
#include "image/TImage.h"
#include "numeric/TArray.h"
#include "platform/FormatText.h"

#include <cstdio>
#include <limits>

TNewImageDialogRecord gNewImageDialogRecord;

namespace {

// Tests the long before MakeCalculatorImage narrows it to 32 bits, so no oversized side can wrap
// into a valid one.
bool NewImageSideFits(long side) { return side >= 1 && side <= kLargestNewImageSide; }

}  // namespace

// The dialog keeps the pointer and writes through it in CollectDialogInput, so the record must
// outlive the dialog.
TNewImageDialog::TNewImageDialog(TNewImageDialogRecord* edited)
    : TNibDialog("Processing1", "NewImage"), record(edited) {
  SetDialogItemText(8, std::to_string(record->width));
  SetDialogItemText(9, std::to_string(record->height));
  SetDialogItemText(10, platform::FormatText("%.2f", record->realValue));
  SetDialogItemText(11, platform::FormatText("%.2f", record->imaginaryValue));
  SetControlValue(3, record->isReal ? 1 : 0);
  SetControlValue(4, record->isReal ? 0 : 1);
  for (const int field : {8, 9}) {
    char text[128];
    std::snprintf(text, sizeof text, "The %s must be a whole number from 1 to %ld.", field == 8 ? "width" : "height",
                  kLargestNewImageSide);
    RequireWholeNumber(field, 1, kLargestNewImageSide, text);
  }
  // Fields are read as double but stored as float; this range keeps the later cast from
  // overflowing.
  constexpr double kFloat = std::numeric_limits<float>::max();
  for (const int field : {10, 11})
    RequireNumber(field, -kFloat, kFloat, "A pixel value must lie within the range of a float");
}

bool TNewImageDialog::DoDialogCommand(std::uint32_t id) {
  if (id == platform::FourChar("dg03")) {
    SetControlValue(3, 1);
    SetControlValue(4, 0);
    return true;
  }
  if (id == platform::FourChar("dg04")) {
    SetControlValue(4, 1);
    SetControlValue(3, 0);
    return true;
  }
  return false;
}

void TNewImageDialog::CollectDialogInput() {
  const auto side = [this](int item) {
    // A side that cannot be read becomes 0, which NewImageSideFits rejects, so MakeCalculatorImage
    // then returns null rather than an image of some default size.
    return ReadFieldInteger(GetDialogItemText(item).value_or(""), 1, kLargestNewImageSide).value_or(0);
  };
  const auto value = [this](int item) {
    return static_cast<float>(ReadFieldNumber(GetDialogItemText(item).value_or("")).value_or(0));
  };
  record->width = side(8);
  record->height = side(9);
  record->realValue = value(10);
  record->imaginaryValue = value(11);
  // Button 3 alone is enough, since DoDialogCommand keeps button 4 its opposite.
  record->isReal = GetControlValue(3) != 0;
}

std::unique_ptr<TImage> MakeCalculatorImage(const TNewImageDialogRecord& r) {
  if (!NewImageSideFits(r.width) || !NewImageSideFits(r.height)) return nullptr;
  CreateNewImageRec constant;
  constant.width = static_cast<std::int32_t>(r.width);
  constant.height = static_cast<std::int32_t>(r.height);
  constant.kind = 1;
  constant.complex = !r.isReal;
  constant.value = r.realValue;
  constant.imaginaryValue = r.imaginaryValue;
  return MakeNewImage(constant);
}

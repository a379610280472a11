#include "imagewindow/TNewImageDialog.h"

#include "app/UserMessages.h"
#include "image/NewImage.h"
#include "image/TImage.h"
#include "numeric/TArray.h"
#include "platform/FormatText.h"

#include <cstdio>
#include <cstdlib>

TNewImageDialogRecord gNewImageDialogRecord;

namespace {

bool NewImageSideFits(long side) { return side >= 1 && side <= kLargestNewImageSide; }

}  // namespace

TNewImageDialog::TNewImageDialog(TNewImageDialogRecord* edited)
    : TNibDialog("Processing1", "NewImage"), record(edited) {
  SetDialogItemText(8, std::to_string(record->width));
  SetDialogItemText(9, std::to_string(record->height));
  SetDialogItemText(10, platform::FormatText("%.2f", record->realValue));
  SetDialogItemText(11, platform::FormatText("%.2f", record->imaginaryValue));
  SetControlValue(3, record->isReal ? 1 : 0);
  SetControlValue(4, record->isReal ? 0 : 1);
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

short TNewImageDialog::VerifyInput() {
  for (const short field : {8, 9}) {
    const long side = std::atol(GetDialogItemText(field).value_or("").c_str());
    if (!NewImageSideFits(side)) {
      char text[128];
      std::snprintf(text, sizeof text, "The %s must be a whole number from 1 to %ld.", field == 8 ? "width" : "height",
                    kLargestNewImageSide);
      PutMessage(text);
      return field;
    }
  }
  return 0;
}

void TNewImageDialog::CollectDialogInput() {
  record->width = std::atol(GetDialogItemText(8).value_or("").c_str());
  record->height = std::atol(GetDialogItemText(9).value_or("").c_str());
  record->realValue = static_cast<float>(std::atof(GetDialogItemText(10).value_or("").c_str()));
  record->imaginaryValue = static_cast<float>(std::atof(GetDialogItemText(11).value_or("").c_str()));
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

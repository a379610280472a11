/*
 * Asks for the size, number type and content of a new image, then makes it and shows it in a new
 * window. The dialog edits a record: the constructor fills the fields from it and
 * CollectDialogInput writes them back. CreateNewImage uses the global record, so the confirmed
 * values are the next dialog's starting values.
 */
#include "image/ui/TCreateNewImageDialog.h"

#include "image/ui/DialogFields.h"
#include "image/ImageDisplayHooks.h"
#include "image/TImage.h"
#include "app/EncodeNumber.h"
#include "platform/ui/PlatformWindow.h"

#include <cstdint>
#include <limits>

TCreateNewImageDialog::TCreateNewImageDialog(CreateNewImageRec* record)
    : TNibDialog("Processing1", "CreateNewImage"), mRecord(record) {
  SetFieldInteger(*this, 3, mRecord->width);
  SetFieldInteger(*this, 4, mRecord->height);
  // Control 5 counts its items from 1: 1 is real and 2 is complex, which CollectDialogInput turns
  // back into a bool.
  SetControlValue(5, mRecord->complex ? 2 : 1);
  SetControlValue(6, mRecord->kind);
  SetDialogItemText(7, EncodeNumber(mRecord->value));
  SetDialogItemText(8, EncodeNumber(mRecord->imaginaryValue));
  SetDialogItemText(9, EncodeNumber(mRecord->amplitude));
  SetDialogItemText(10, EncodeNumber(mRecord->sigma));
  SetFieldInteger(*this, 11, mRecord->xSpacing);
  SetFieldInteger(*this, 12, mRecord->ySpacing);
  if (PlatformWindow() != nullptr) PlatformWindow()->FocusControl(platform::QrvsId(3));
  // The limits match the types of the record, so the casts in CollectDialogInput cannot overflow.
  constexpr long kLargest = std::numeric_limits<std::int32_t>::max();
  constexpr double kFloat = std::numeric_limits<float>::max();
  for (int item : {3, 4})
    RequireWholeNumber(item, 1, kLargest, "A new image needs a width and a height of at least 1 pixel");
  for (int item : {7, 8, 9}) RequireNumber(item, -kFloat, kFloat, "A pixel value must lie within the range of a float");
  RequireNumber(10, std::numeric_limits<float>::min(), kFloat, "The width of the Gaussian must be above 0 pixels");
  for (int item : {11, 12})
    RequireWholeNumber(item, 1, kLargest, "The spacing of the points must be a whole number of at least 1 pixel");
}

// Typing a parameter selects the kind of content it belongs to: 7 and 8 the plain value, 9 and 10
// the Gaussian, 11 and 12 the spaced points.
void TCreateNewImageDialog::DoKeyDownInControl(int controlId, const platform::TKeyEvent&) {
  if (controlId == 7 || controlId == 8)
    SetControlValue(6, 1);
  else if (controlId == 9 || controlId == 10)
    SetControlValue(6, 2);
  else if (controlId == 11 || controlId == 12)
    SetControlValue(6, 3);
}

// Every field is stored whatever kind is chosen, so the parameters of the other kinds are kept
// too.
void TCreateNewImageDialog::CollectDialogInput() {
  mRecord->width = static_cast<std::int32_t>(FieldInteger(*this, 3));
  mRecord->height = static_cast<std::int32_t>(FieldInteger(*this, 4));
  mRecord->xSpacing = static_cast<std::int32_t>(FieldInteger(*this, 11));
  mRecord->ySpacing = static_cast<std::int32_t>(FieldInteger(*this, 12));
  mRecord->value = static_cast<float>(FieldNumber(*this, 7));
  mRecord->imaginaryValue = static_cast<float>(FieldNumber(*this, 8));
  mRecord->amplitude = static_cast<float>(FieldNumber(*this, 9));
  mRecord->sigma = static_cast<float>(FieldNumber(*this, 10));
  mRecord->complex = GetControlValue(5) != 1;
  mRecord->kind = static_cast<std::int16_t>(GetControlValue(6));
}

void CreateNewImage() {
  {
    // The inner block destroys the dialog before the image is made and its window opens. Any
    // result of DoModal other than 1 ends the command without an image.
    TCreateNewImageDialog dialog(&gCreateNewImageRec);
    if (dialog.DoModal() != 1) return;
  }
  DisplayInNewWindow(MakeNewImage(gCreateNewImageRec));
}

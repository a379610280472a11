/*
 * Checks a numbered series of files and has it gathered into a stack. VerifyInput puts the count
 * and step into the record before CheckNumberedSeries looks at it, and derives the last file
 * number once that check passes. CollectDialogInput stores the typed values again, and
 * CreateImageStack then works from the global record.
 */
#include "reconstruction/ui/TRunCreateImageStackDialog.h"

#include "app/UserMessages.h"
#include "reconstruction/SeriesAlignment.h"
#include "reconstruction/TIERecord.h"

#include <algorithm>

TRunCreateImageStackDialog::TRunCreateImageStackDialog(TIERecord* record)
    : TSeriesRunDialog("CreateImageStack", record, SeriesDialogKind::kCreateStack) {}

short TRunCreateImageStackDialog::VerifyInput() {
  TIERecord& r = *mRecord;
  r.baseName = GetDialogItemText(13).value_or("");
  const int n = FieldInteger(20);
  if (n < 1 || n > 32767) {
    PutMessage("The number of images must lie between 1 and 32767");
    return 20;
  }
  r.numberOfImages = static_cast<std::int16_t>(n);
  r.numberIncrement = static_cast<std::int16_t>(std::clamp(FieldInteger(41), 1, 32767));
  if (const short item = CheckNumberedSeries(r, n); item != 0) return item;
  r.numberOfImagesToUse = r.numberOfImages;
  // The first image counts as step zero: 4 images from number 5 with step 2 are 5, 7, 9 and 11, so
  // the last is 5 + 3 × 2 = 11.
  r.lastNumber = static_cast<std::int16_t>(r.firstNumber + (n - 1) * r.numberIncrement);
  return 0;
}

void TRunCreateImageStackDialog::CollectDialogInput() {
  TIERecord& r = *mRecord;
  r.baseName = GetDialogItemText(13).value_or("");
  // The clamp keeps the value within the 16-bit field.
  r.numberOfImages = static_cast<std::int16_t>(std::clamp(FieldInteger(20), 1, 32767));
  r.numberIncrement = static_cast<std::int16_t>(std::clamp(FieldInteger(41), 1, 32767));
}

void SelectImageStackSeries() {
  short result = 0;
  {
    TRunCreateImageStackDialog dialog(&gTIERecord);
    result = dialog.DoModal();
  }
  if (result != 0) CreateImageStack(gTIERecord);
}

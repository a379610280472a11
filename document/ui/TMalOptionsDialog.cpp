/*
 * Shows the focal-series output options held in a MalOptionsRecord and writes them back when the
 * dialog is accepted. The constructor fills the controls and registers the limits of the numbers,
 * DoDialogCommand keeps the size radios and the byte-order pop-up in step with the clicks, and
 * CollectDialogInput copies the controls into the caller's record.
 */
#include "document/ui/TMalOptionsDialog.h"

#include <limits>

#include "image/ui/DialogFields.h"
#include "platform/FormatText.h"

namespace {

constexpr int kSize256 = 11, kSize512 = 1, kSize1024 = 2;
constexpr int kSampling = 3, kFirstLabel = 4, kWriteFile = 5, kFileName = 6, kFirstNumber = 7, kByteOrder = 8;

}  // namespace

TMalOptionsDialog::TMalOptionsDialog(MalOptionsRecord* record)
    : TNibDialog("Processing2", "MALOptions"), mRecord(record) {
  // A size other than 256 or 512 selects the 1024 radio, so one radio is on from the start; a
  // record holding 300 would come back from OK as 1024.
  const int size = record->imageSize == 256 ? kSize256 : record->imageSize == 512 ? kSize512 : kSize1024;
  for (int radio : {kSize256, kSize512, kSize1024}) SetControlValue(radio, radio == size ? 1 : 0);
  SetDialogItemText(kSampling, platform::FormatText("%f", double(record->sampling)));
  SetControlValue(kWriteFile, record->writeParameterFile ? 1 : 0);
  SetControlValue(kByteOrder, record->pcByteOrder ? 1 : 2);
  ActivateItem(*this, kByteOrder, record->writeParameterFile);
  SetDialogItemText(kFileName, record->seriesName + ".mal");
  SetDialogItemText(kFirstNumber, platform::FormatText("%.0f", double(record->firstImageNumber)));
  if (record->severalImages) {
    ActivateItem(*this, kFirstLabel, false);
    ActivateItem(*this, kFirstNumber, false);
  }
  // numeric_limits<float>::min() is the smallest positive normal float, not the most negative
  // number, so 0 and below are refused.
  RequireNumber(kSampling, std::numeric_limits<float>::min(), std::numeric_limits<float>::max(),
                "Improper Value for the sampling: it must be above 0 nm per pixel");
  // The upper limit is the largest value of the 16-bit integer that CollectDialogInput casts the
  // number to.
  RequireWholeNumber(kFirstNumber, 0, 32767, "The first image number must be a whole number from 0 to 32767");
}

bool TMalOptionsDialog::DoDialogCommand(std::uint32_t cmd) {
  using platform::FourChar;
  int chosen = 0;
  if (cmd == FourChar("dg11")) chosen = kSize256;
  if (cmd == FourChar("dg01")) chosen = kSize512;
  if (cmd == FourChar("dg02")) chosen = kSize1024;
  // The radio ids are 11, 1 and 2, which leaves 0 free to mean that no size was clicked.
  if (chosen != 0) {
    for (int radio : {kSize256, kSize512, kSize1024}) SetControlValue(radio, radio == chosen ? 1 : 0);
    return true;
  }
  if (cmd == FourChar("dg05")) {
    ActivateItem(*this, kByteOrder, GetControlValue(kWriteFile) != 0);
    return true;
  }
  return false;
}

void TMalOptionsDialog::CollectDialogInput() {
  mRecord->imageSize = GetControlValue(kSize256) != 0 ? 256 : GetControlValue(kSize512) != 0 ? 512 : 1024;
  mRecord->sampling = float(FieldNumber(*this, kSampling));
  mRecord->firstImageNumber = std::int16_t(FieldInteger(*this, kFirstNumber));
  mRecord->writeParameterFile = GetControlValue(kWriteFile) != 0;
  mRecord->pcByteOrder = GetControlValue(kByteOrder) == 1;
}

bool GetMalOptions(MalOptionsRecord& record) {
  TMalOptionsDialog dialog(&record);
  return dialog.DoModal() == 1;
}

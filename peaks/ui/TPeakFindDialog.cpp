/*
 * Asks for the criteria of a peak search and runs the search with them. FindPeaksInImage hands the
 * shared gPeakCriteraRecord to the dialog, whose constructor fills the fields from it or from the
 * image's own value range. CollectDialogInput writes the fields back, and FindPeaks then works
 * from the same record. The record thus carries settings from one search to the next, and its
 * image pointer decides whether they are shown again. Image and record are held by reference and
 * must outlive the dialog.
 */
#include "peaks/ui/TPeakFindDialog.h"

#include "app/FieldNumber.h"
#include "app/UserMessages.h"
#include "image/TImage.h"
#include "numeric/TArray.h"
#include "peaks/PlateauPeakSearch.h"
#include "peaks/TPeakList.h"
#include "platform/FormatText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <limits>

namespace {

std::string FormatInt(long v) { return std::to_string(v); }

// The image's minimum and maximum of the shown values (moduli of complex pixels).
void Range(const TImage& image, float& lo, float& hi) {
  // Complex pixels lie as pairs of floats, so element i starts at 2 * i, and the pair (3, 4)
  // counts as 5. The first element seeds both limits, which lets an all-negative image report a
  // negative maximum; an empty array gives 0 and 0.
  const TArray& a = *image.mData;
  lo = hi = 0;
  for (long i = 0; i < a.mCount; ++i) {
    const float v = a.mIsComplex ? std::hypot(a.mData[2 * i], a.mData[2 * i + 1]) : a.mData[i];
    if (i == 0 || v < lo) lo = v;
    if (i == 0 || v > hi) hi = v;
  }
}

}  // namespace

TPeakFindDialog::TPeakFindDialog(const TImage& image, PeakCriteraRecord& record)
    : TNibDialog("Processing2", "PeakFind"), mImage(image), mRecord(record), mOldMin(record.minValue),
      mOldMax(record.maxValue) {
  float lo = 0, hi = 0;
  Range(image, lo, hi);
  // Images are told apart by address, not by content.
  if (record.image == &image) {
    SetControlValue(3, record.findMaxima ? 1 : 0);
    SetControlValue(4, record.findMaxima ? 0 : 1);
    SetControlValue(7, record.useCMRadius ? 1 : 0);
    SetDialogItemText(8, platform::FormatText("%.3f", record.minValue));
    SetDialogItemText(9, platform::FormatText("%.3f", record.maxValue));
    SetDialogItemText(10, FormatInt(record.border));
    SetDialogItemText(11, FormatInt(record.cmRadius));
    SetDialogItemText(12, FormatInt(record.minDistance));
  } else {
    SetControlValue(3, 1);
    SetControlValue(4, 0);
    SetControlValue(7, 0);
    // For a maximum of 200 the proposed range is 160.000 to 202.000, so the highest pixel lies
    // inside it and not on its edge.
    SetDialogItemText(8, platform::FormatText("%.3f", 0.8 * double(hi)));
    SetDialogItemText(9, platform::FormatText("%.3f", 1.01 * double(hi)));
    SetDialogItemText(10, "0");
    SetDialogItemText(11, "0");
    SetDialogItemText(12, "0");
  }
  SetControlValue(6, record.showBinaryImage ? 1 : 0);
  SetDialogItemText(17, platform::FormatText("%.3f", lo));
  SetDialogItemText(18, platform::FormatText("%.3f", hi));
  SelectDialogItemText(8);
  for (int item : {8, 9})
    RequireNumber(item, -std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                  "The lowest and highest values must be numbers");
  // The shorter side sets one limit for all three fields: an image of 512 by 300 pixels allows at
  // most 150.
  const long half = std::min(mImage.mData->mWidth / 2, mImage.mData->mHeight / 2);
  RequireWholeNumber(10, 0, half, "The border must be a whole number of pixels from 0 to half the width (or height) of the Image");
  RequireWholeNumber(
      11, 0, half, "The C.M. Refinement Radius must have a value between 0 and half the width (or height) of the Image");
  RequireWholeNumber(
      12, 0, half, "The Minimum Distance between Peaks must be between 0 and half the width (or height) of the Image");
}

void TPeakFindDialog::DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) {
  // The base class handles the key first, so that the text read below is the one the key has left.
  TNibDialog::DoKeyDownInControl(controlId, key);
  if (controlId != 11) return;
  // A radius typed turns the refinement on, 0 or an empty field off; a text that is not yet a
  // number leaves the choice as it is.
  const std::string text = GetDialogItemText(11).value_or("");
  if (text.find_first_not_of(" \t") == std::string::npos)
    SetControlValue(7, 0);
  else if (const std::optional<double> radius = ReadFieldNumber(text))
    SetControlValue(7, *radius != 0 ? 1 : 0);
}

// Items 3 and 4 are the choice between maxima and minima. Each command clears the other control,
// because collecting reads item 3 alone and the two must agree. Switching item 7 on moves the
// selection to the radius it needs. The result tells whether the command was handled here.
bool TPeakFindDialog::DoDialogCommand(std::uint32_t cmd) {
  switch (cmd) {
    case platform::FourChar("dg03"): SetControlValue(4, 0); SetControlValue(3, 1); return true;
    case platform::FourChar("dg04"): SetControlValue(3, 0); SetControlValue(4, 1); return true;
    case platform::FourChar("dg07"):
      if (GetControlValue(7) != 0) SelectDialogItemText(11);
      return true;
    default: return false;
  }
}

void TPeakFindDialog::CollectDialogInput() {
  // Unreadable text falls back to the value the record had on opening. That value is also kept
  // when the text lies within 0.001 of it, because the fields show three decimals: 0.12345 appears
  // as 0.123, and storing the text would lose the remaining digits.
  const auto read = [&](int item, float old) {
    const double v = ReadFieldNumber(GetDialogItemText(item).value_or("")).value_or(double(old));
    return std::fabs(v - double(old)) < 0.001 ? old : static_cast<float>(v);
  };
  mRecord.minValue = read(8, mOldMin);
  mRecord.maxValue = read(9, mOldMax);
  // Text that is not a whole number from 0 to 32767 becomes 0, so the cast to 16 bits can't
  // overflow.
  const auto whole = [this](int item) {
    return static_cast<std::int16_t>(ReadFieldInteger(GetDialogItemText(item).value_or(""), 0, 32767).value_or(0));
  };
  mRecord.cmRadius = whole(11);
  mRecord.minDistance = whole(12);
  mRecord.border = whole(10);
  mRecord.useCMRadius = GetControlValue(7) != 0;
  mRecord.findMaxima = GetControlValue(3) != 0;
  mRecord.showBinaryImage = GetControlValue(6) != 0;
  // Ties the record to this image, so that the next dialog on it shows these settings instead of a
  // new proposal.
  mRecord.image = &mImage;
}

bool GetPeakCriteria(const TImage& image, PeakCriteraRecord& criteria) {
  TPeakFindDialog dialog(image, criteria);
  return dialog.DoModal() != 0;
}

std::unique_ptr<TPeakList> FindPeaksInImage(const TImage& image, const platform::Rect* area) {
  if (!GetPeakCriteria(image, gPeakCriteraRecord)) return nullptr;
  return FindPeaks(image, gPeakCriteraRecord, area);
}

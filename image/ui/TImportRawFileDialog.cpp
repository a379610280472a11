/*
 * Keeps width, height, header length and pixel type in step with the length of a raw file while
 * the user edits them. mDataBytes is the file less its header and mPixelCount that number divided
 * by the bytes of one value. A new header length or type recomputes the count and may guess a new
 * size, while typing one side derives the other. VerifyInput tests the final combination, and
 * CollectDialogInput fills the caller's record and the globals that preset the next dialog.
 */
#include "image/ui/TImportRawFileDialog.h"

#include "image/ui/DialogFields.h"
#include "app/FieldNumber.h"
#include "app/UserMessages.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/FormatText.h"

#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

// These four are written together on each confirmed import. The size serves as the key, so a
// different file of the same length also opens with these values.
std::int32_t gImportFileWidth = 0;
std::int32_t gImportFileHeight = 0;
std::int32_t gImportFileSize = 0;
float gImportFileAngle = 0;

namespace {

constexpr int kWidth = 5;
constexpr int kHeight = 6;
constexpr int kOffset = 11;
constexpr int kAngle = 61;
constexpr int kDataTypePopup = 4;

// The bytes of one value of the type; 0 for types the dialog does not offer.
constexpr auto ElementBytes = RawImportElementBytes;

TSimulationSamplingSource& SimulationSamplingSource() {
  // A static inside the function exists from the first call on, so a source can be installed
  // whatever the order in which global objects are set up.
  static TSimulationSamplingSource source;
  return source;
}

}  // namespace

void InstallSimulationSamplingSource(TSimulationSamplingSource source) {
  SimulationSamplingSource() = std::move(source);
}

TImportRawFileDialog::TImportRawFileDialog(RawImageFileRecord* record)
    : TNibDialog("Quantitative", "ImportData"),
      mRecord(record),
      mBytesPerElement(record->bytesPerElement),
      mFileSize(record->fileSize),
      mHeaderOffset(record->headerOffset),
      mDataType(record->dataType) {
  // An offered type decides the element size; for any other type the size given in the record
  // stays.
  if (const std::int16_t bytes = ElementBytes(mDataType); bytes != 0) mBytesPerElement = bytes;
  if (PlatformWindow() != nullptr) {
    // The pop-up's value is cast straight to and from ImageDataType, so the order of gRawDataTypes
    // must match the numbering of that type.
    std::vector<std::string> types(gRawDataTypes.begin(), gRawDataTypes.end());
    PlatformWindow()->SetPopupItems(platform::QrvsId(kDataTypePopup), types);
  }
  SetControlValue(kDataTypePopup, static_cast<int>(mDataType));
  mDataBytes = mFileSize - mHeaderOffset;
  // A file of 131584 bytes with a header of 512 and 2 bytes per value has 131072 data bytes and
  // 65536 pixels, which GuessSize shows as 256 by 256. An element size of 0 gives no pixels
  // instead of a division by zero.
  mPixelCount = mBytesPerElement > 0 ? mDataBytes / mBytesPerElement : 0;
  float angle = 90.0f;
  if (mFileSize == gImportFileSize) {
    SetFieldInteger(*this, kWidth, gImportFileWidth);
    SetFieldInteger(*this, kHeight, gImportFileHeight);
    angle = gImportFileAngle;
  } else {
    // The record's size is shown first because GuessSize leaves the fields alone when there are no
    // pixels.
    SetFieldInteger(*this, kWidth, record->width);
    SetFieldInteger(*this, kHeight, record->height);
    GuessSize();
  }
  SetDialogItemText(45, "Import from: " + record->name);
  SetFieldInteger(*this, 3, mFileSize);
  SetFieldInteger(*this, kOffset, mHeaderOffset);
  SetControlValue(12, record->swapBytes ? 1 : 0);
  // The sampling of the open structure's simulated images, the angle as the image shows it
  // (y downwards): 0, 0 and 90 without a simulation.
  const TSimulationSamplingSource& source = SimulationSamplingSource();
  // Both a source that was not installed and one that returns nothing end in the default sampling.
  const TSimulationSampling simulation = (source ? source() : std::nullopt).value_or(TSimulationSampling{});
  SetFieldInteger(*this, 58, simulation.width);
  SetFieldInteger(*this, 59, simulation.height);
  // Turning y downwards changes the angle to its supplement: a cell angle of 60 is shown as
  // 120.00.
  SetDialogItemText(60, platform::FormatText("%.2f", 180.0 - simulation.cellAngle));
  SetDialogItemText(kAngle, platform::FormatText("%.2f", angle));
  if (PlatformWindow() != nullptr) PlatformWindow()->FocusControl(platform::QrvsId(kWidth));
  constexpr long kLargest = std::numeric_limits<std::int32_t>::max();
  for (int item : {kWidth, kHeight})
    RequireWholeNumber(item, 1, kLargest, "The width and height of the image must be at least 1 pixel");
  RequireWholeNumber(kOffset, 0, kLargest, "The header length must be a whole number of bytes, not negative");
  // A cell of 0 or 180 degrees has no area.
  RequireNumber(kAngle, 0.01, 179.99, "The cell angle must lie between 0 and 180 degrees");
}

void TImportRawFileDialog::GuessSize() {
  // Besides keeping the fields, this makes the root at least 1, so the division below cannot be by
  // zero.
  if (mPixelCount <= 0) return;
  // Both steps round down: 1000 pixels give a width of 31 and a height of 32, which use 992 of
  // them.
  const auto width = static_cast<long>(std::sqrt(static_cast<double>(mPixelCount)));
  SetFieldInteger(*this, kWidth, width);
  SetFieldInteger(*this, kHeight, mPixelCount / width);
}

// A field whose text is no whole number (yet) leaves the others as they are.
void TImportRawFileDialog::DoKeyDownInControl(int controlId, const platform::TKeyEvent&) {
  // Width and height are read with a lowest value of 1 because they become divisors; a header
  // length may be 0.
  const auto typed = [this](int item, long lowest) {
    return ReadFieldInteger(GetDialogItemText(item).value_or(""), lowest, std::numeric_limits<std::int32_t>::max());
  };
  if (controlId == kHeight) {
    // With 1000 pixels a typed height of 10 sets the width to 100. The quotient is rounded down,
    // so the product does not exceed the pixel count.
    if (const std::optional<long> h = typed(kHeight, 1)) SetFieldInteger(*this, kWidth, mPixelCount / *h);
  } else if (controlId == kWidth) {
    if (const std::optional<long> w = typed(kWidth, 1)) SetFieldInteger(*this, kHeight, mPixelCount / *w);
  } else if (controlId == kOffset) {
    const std::optional<long> offset = typed(kOffset, 0);
    if (!offset) return;
    // The order matters: the header length gives the data bytes, these give the pixel count, and
    // GuessSize works from the count. A header as long as the file or longer leaves no pixels, and
    // the size stays.
    mHeaderOffset = *offset;
    if (const std::int16_t bytes = ElementBytes(mDataType); bytes != 0) mBytesPerElement = bytes;
    mDataBytes = mFileSize - mHeaderOffset;
    mPixelCount = mBytesPerElement > 0 ? mDataBytes / mBytesPerElement : 0;
    GuessSize();
  }
}

bool TImportRawFileDialog::DoDialogCommand(std::uint32_t cmd) {
  if (cmd == platform::FourChar("dg04")) {
    mDataType = static_cast<ImageDataType>(GetControlValue(kDataTypePopup));
    if (const std::int16_t bytes = ElementBytes(mDataType); bytes != 0) mBytesPerElement = bytes;
    const long count = mBytesPerElement > 0 ? mDataBytes / mBytesPerElement : 0;
    // Two types with equally large values give the same count, so switching between them keeps a
    // width and height the user has typed.
    if (count != mPixelCount) {
      mPixelCount = count;
      GuessSize();
    }
  }
  return false;
}

short TImportRawFileDialog::VerifyInput() {
  // The fields' own ranges were set in the constructor; this tests them together against the file
  // size. The message is shown first, then the item number of the field at fault is returned, with
  // the width standing for any fault not listed.
  const TRawImportCheck check =
      CheckRawImportSize(FieldInteger(*this, kWidth), FieldInteger(*this, kHeight),
                         FieldInteger(*this, kOffset), mDataType, mFileSize);
  if (check.fault == RawImportFault::kNone) return 0;
  PutMessage(check.message);
  switch (check.fault) {
    case RawImportFault::kHeight: return kHeight;
    case RawImportFault::kHeaderOffset: return kOffset;
    case RawImportFault::kDataType: return kDataTypePopup;
    default: return kWidth;
  }
}

void TImportRawFileDialog::CollectDialogInput() {
  mRecord->dataType = static_cast<ImageDataType>(GetControlValue(kDataTypePopup));
  mRecord->width = static_cast<std::int32_t>(FieldInteger(*this, kWidth));
  mRecord->height = static_cast<std::int32_t>(FieldInteger(*this, kHeight));
  mRecord->headerOffset = static_cast<std::int32_t>(FieldInteger(*this, kOffset));
  mRecord->swapBytes = GetControlValue(12) != 0;
  mRecord->angle = static_cast<float>(FieldNumber(*this, kAngle));
  gImportFileWidth = mRecord->width;
  gImportFileHeight = mRecord->height;
  gImportFileSize = mRecord->fileSize;
  gImportFileAngle = mRecord->angle;
}

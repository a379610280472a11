#pragma once
// Asks how to read a file of raw pixels: size, pixel type, header length, byte order and cell
// angle, guessing a square size from the file's length.

#include "app/ui/TNibDialog.h"
#include "image/RawImageFileRecord.h"

// The last confirmed import of the run; a file of the same size opens with its size and angle.
extern std::int32_t gImportFileWidth;
extern std::int32_t gImportFileHeight;
extern std::int32_t gImportFileSize;
extern float gImportFileAngle;

class TImportRawFileDialog : public TNibDialog {
public:
  explicit TImportRawFileDialog(RawImageFileRecord* record);
  void DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) override;
  bool DoDialogCommand(std::uint32_t cmd) override;
  // Refuses sizes below 1, a negative header, a type without a size and sizes whose pixels, after
  // the header, do not fit in the file (CheckRawImportSize).
  short VerifyInput() override;
  void CollectDialogInput() override;

private:
  // A square guess from the pixel count; a file with no pixels keeps the present size.
  void GuessSize();

  RawImageFileRecord* mRecord;
  std::int16_t mBytesPerElement;
  long mPixelCount = 0;
  long mFileSize;
  long mDataBytes = 0;
  long mHeaderOffset;
  ImageDataType mDataType;
};

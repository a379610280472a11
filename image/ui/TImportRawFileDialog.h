#pragma once
// Asks how to read a file of raw pixels: size, pixel type, header length, byte order and cell
// angle, guessing a square size from the file's length.

#include "app/ui/TNibDialog.h"
#include "image/ui/RawImageFileRecord.h"

class TImportRawFileDialog : public TNibDialog {
public:
  explicit TImportRawFileDialog(RawImageFileRecord* record);
  void DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) override;
  bool DoDialogCommand(std::uint32_t cmd) override;
  // Refuses sizes below 1 and sizes whose pixels, after the header, do not fit in the file.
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

#pragma once
// Asks for the size, the pixel type (real or complex) and the constant fill value of a new
// image for the image calculator. The values of the run live in gNewImageDialogRecord.

#include "app/ui/TNibDialog.h"

#include <memory>

class TImage;

struct TNewImageDialogRecord {
  long width = 128;
  long height = 128;
  float realValue = 1.0f;
  float imaginaryValue = 0.0f;
  bool isReal = true;
};

extern TNewImageDialogRecord gNewImageDialogRecord;

// The largest width or height the dialog accepts.
inline constexpr long kLargestNewImageSide = 16384;

class TNewImageDialog : public TNibDialog {
public:
  explicit TNewImageDialog(TNewImageDialogRecord* record);
  // The two pixel-type buttons act as one radio group.
  bool DoDialogCommand(std::uint32_t id) override;
  short VerifyInput() override { return RefuseMistypedNumbers(); }
  // A size below 1 or above the largest side is refused with a message (the field's id).
  void CollectDialogInput() override;

private:
  TNewImageDialogRecord* record;
};

// The image the record describes: every pixel the fill value; null for a size out of range.
std::unique_ptr<TImage> MakeCalculatorImage(const TNewImageDialogRecord& record);

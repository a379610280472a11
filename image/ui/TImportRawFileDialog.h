#pragma once
// Asks how to read a file of raw pixels: size, pixel type, header length, byte order and cell
// angle, guessing a square size from the file's length.

#include <functional>
#include <optional>

#include "app/ui/TNibDialog.h"
#include "image/RawImageFileRecord.h"

// The sampling of the images of the current simulation, shown beside the raw file's own for
// comparison: their width and height [pixels] and the cell angle between x and y [degrees].
struct TSimulationSampling {
  long width = 0;
  long height = 0;
  float cellAngle = 90;
};
// Gives the current simulation's sampling, or nothing without one.
using TSimulationSamplingSource = std::function<std::optional<TSimulationSampling>()>;
// Installed at start-up by the program, which knows the simulations; without it the dialog shows
// no simulation.
void InstallSimulationSamplingSource(TSimulationSamplingSource source);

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

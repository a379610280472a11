#pragma once
// What the dialogs of a series share: the record they edit in place, the choice of the first
// image (button 18: its name in item 19, the base name in 13, the count in 20, the pixel size in
// 23, an existing MAL file's voltage and focus step in 8 and 7) and the look through the series
// (button 99, once the series checks).

#include "app/ui/TNibDialog.h"
#include "reconstruction/SeriesSelection.h"

struct TIERecord;

class TSeriesRunDialog : public TNibDialog {
public:
  TSeriesRunDialog(const std::string& windowName, TIERecord* record, SeriesDialogKind kind);
  bool DoDialogCommand(std::uint32_t cmd) override;

  // Takes the file as the first image and shows what it gave; false when it was refused.
  bool TakeFirstImage(const std::filesystem::path& path);

protected:
  float FieldNumber(int item) const;
  int FieldInteger(int item) const;
  void EnableSeriesButtons(bool on);
  // Runs the phase-plate editor on the record's microscope; a change that leaves no plate puts
  // the plate geometry back to its defaults.
  void SetPhasePlate();

  TIERecord* mRecord;
  SeriesDialogKind mKind;
  // Where a MAL file's voltage and focus step are shown.
  int mVoltageItem = 8;
  int mFocusStepItem = 7;
};

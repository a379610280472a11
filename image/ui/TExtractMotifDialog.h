#pragma once
// The motif-averaging dialog: which image to average, around its peaks with a template's size
// (template mode) or over the unit cells of its lattice (unit-cell mode), and the options of each.
// It edits the caller's record on OK.

#include "image/ui/TTwoImageDialog.h"

class TImageWindow;
class TLattice;
class TPeakList;
class TWindowList;

struct ExtractMotifRecord {
  long mode = 0;  // 0 template, 1 unit cell
  TImageWindow* templateWindow = nullptr;  // its image gives the template size
  TImageWindow* imageWindow = nullptr;     // the image averaged
  bool useOwnSize = false;                 // template size typed in the dialog
  bool makeSigma = false;
  short width = 0, height = 0;  // template size [pixels]
  float uLength = 0, vLength = 0;  // lattice vector lengths [pixels], rounded
  bool cellMakeSigma = false;
  bool resample = true;  // one resampled cell, else a block of cells
  short resampledWidth = 0, resampledHeight = 0;
  short cellsAlongU = 1, cellsAlongV = 1;
  bool latticePointsOnly = false;
  TPeakList* peakList = nullptr;
  TLattice* lattice = nullptr;
  const TWindowList* windowList = nullptr;  // the application's when null
};

class TExtractMotifDialog : public TTwoImageDialog {
public:
  explicit TExtractMotifDialog(ExtractMotifRecord* record);
  void DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) override;
  bool DoDialogCommand(std::uint32_t cmd) override;
  short VerifyInput() override;
  void CollectDialogInput() override;

private:
  void EnableTemplateMode(bool on);
  void ShowTemplateSize();

  ExtractMotifRecord* mRecord;
};

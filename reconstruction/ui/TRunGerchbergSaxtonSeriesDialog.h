#pragma once
// Reconstruction ▸ Gerchberg-Saxton…: the imaging conditions, the series (a numbered series, a
// multi-image file, a MAL file, a parameter file or a stack open in a window), the starting wave,
// the phase plate, the areas and the options of the focal-series reconstruction. It edits the
// record in place: the choosers, the series check, the starting wave and the phase plate at once,
// the other controls on OK.

#include "reconstruction/ui/TSeriesRunDialog.h"

#include <vector>

class TRunGerchbergSaxtonSeriesDialog : public TSeriesRunDialog {
public:
  explicit TRunGerchbergSaxtonSeriesDialog(TIERecord* record);
  bool DoDialogCommand(std::uint32_t cmd) override;
  void DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) override;
  void Draw() override;
  short VerifyInput() override;
  void CollectDialogInput() override;

  // Routes a chosen file to its chooser by its name: multi-image files first, then MAL files,
  // then parameter files ("Reconstruction" … ".txt"), else the first image of a numbered series.
  // Every control then shows the record. False when the chooser refused the file.
  bool ChooseInput(const std::filesystem::path& path);
  // Takes the stack shown in the window of that title as the series (a volume: its sections).
  bool ChooseStackWindow(const std::string& title);
  // The titles the stack pop-up lists (windows showing an image of a stack or a section of a
  // volume, in the order of the window list).
  const std::vector<std::string>& StackWindowTitles() const { return mStackTitles; }

private:
  void ShowRecord();
  void ShowFocus();
  void ShowRange();
  void EnableAverageItems();
  void SetEnabled(int item, bool on);
  void SelectExitWave();
  void CustomizeReconstruction();

  std::vector<std::string> mStackTitles;
};

// The command's function: the dialog on gTIERecord, then the run when it was accepted.
void SelectGerchbergSaxtonSeries();

#pragma once
// Asks how to run the Schiske filter: the series (18: a numbered series, a multi-image file, a
// MAL file or, by name, a parameter file; 'd320' a parameter file of any name), the imaging
// conditions (3 voltage, 4 Cs and 42 C5 [mm], 5 starting focus and 22 focus step [Å], 6 focus
// spread [Å], 7 convergence [mrad], 28 aperture [1/Å], 23 pixel size [Å]), the regularisation
// constant (8), the pre- and post-filters (9/10, 48/49, 26, 45/46), whether the images are
// simulated (25) and aligned (34, method 31, band limit 33), the images of a stack used
// (701 to 703), the areas (99) and the phase plate (215, edited; 214, whether one is active).

#include "reconstruction/ui/TSeriesRunDialog.h"

class TRunShiskeFilterDialog : public TSeriesRunDialog {
public:
  explicit TRunShiskeFilterDialog(TIERecord* record);
  bool DoDialogCommand(std::uint32_t cmd) override;
  void DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) override;
  short VerifyInput() override;
  void CollectDialogInput() override;

  // Reads the parameter file into the record and shows what it gave; false when it was refused.
  bool TakeParameterFile(const std::filesystem::path& path);

private:
  void ShowRecord();
  // Item 214: "Active" while the microscope has a plate that acts, else "None".
  void ShowPhasePlate();
};

// Reconstruction ▸ Schiske Filter…: the dialog on gTIERecord, then the potential.
void SelectShiskeFilterSeries();

#pragma once
// Confirms the sampling of an exit-wave image and the microscope of the reconstruction before the
// image's aberrations are corrected. The phase plate is edited on a copy of the microscope, which
// the caller's microscope takes only on OK; Cancel changes neither the image nor the microscope.
//
// Units as the dialog shows them: sampling [Å/pixel], high tension [kV], Cs and Cs5 [mm], spread
// of focus [Å], convergence [mrad], aperture radius [1/Å].

#include "app/ui/TNibDialog.h"
#include "specimen/TMicroscope.h"

#include <functional>

class TImage;

class TAberrationMicroscopeSettingsDialog : public TNibDialog {
public:
  // `sampling` [Å/pixel] is proposed for an image calibrated in pixels and receives the typed
  // sampling on OK.
  TAberrationMicroscopeSettingsDialog(TImage* image, TMicroscope* microscope, float* sampling);

  // 'dg21': the phase-plate editor on the working copy.
  bool DoDialogCommand(std::uint32_t cmd) override;
  void CollectDialogInput() override;
  void SetPhasePlate();
  // "None" or "Active" for the working copy's plate.
  void ShowPhasePlateState();

private:
  TImage* mImage;
  TMicroscope* mMicroscope;
  float* mSampling;
  TMicroscope mWorking;
};

// The phase-plate editor run on a microscope; true when the user accepted. The layer that owns
// the editor installs it; without one the button says that no editor is available.
using TPhasePlateEditor = std::function<bool(TMicroscope& microscope)>;
TPhasePlateEditor InstallPhasePlateEditor(TPhasePlateEditor editor);

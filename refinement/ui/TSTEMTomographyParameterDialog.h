#pragma once
// The STEM-tomography dialog ("Parameters" / "STEMTomography") that a STEM tilt series asks
// before it runs: the probe (defocus, sampling, size, aperture, astigmatisms, coma), the annular
// detector, the scan step and multiplier and the slices per layer, edited in the STEM record in
// place. The probe these give is shown live (pane 1) with the profile of its middle row and a
// read-out graph marker (pane 2; a click on the profile places it, a click just beside the
// profile takes it away); the specimen's cell is shown with shaded balls (pane 3). The left and
// right arrow keys step the parameter of the selected radio button (5, 7, ... 23). Holding Option
// while the probe is computed builds it from its radial profile instead.

#include <memory>

#include "app/ui/TNibDialog.h"
#include "platform/Geometry.h"
#include "refinement/STEMTomographySettings.h"

class CCrystal;
class TArray;
class TGraphMarker;
class TImage;
class TSpecimen;
struct STEMRecord;

class TSTEMTomographyParameterDialog : public TNibDialog {
public:
  TSTEMTomographyParameterDialog(TSpecimen* specimen, STEMRecord& record);
  ~TSTEMTomographyParameterDialog() override;

  short VerifyInput() override;
  void CollectDialogInput() override;
  bool DoDialogCommand(std::uint32_t cmd) override;
  void DoKeyDown(const platform::TKeyEvent& key) override;
  void DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) override;
  bool DoMouseDownInContent(const platform::TMouseEvent& event) override;
  void Draw() override;

  void ComputeProbe();
  void DrawNewProbe();
  void DrawProbeProfile();
  void DrawSpecimenDisplay();

  const TArray* Probe() const { return mProbe.get(); }
  const TImage* ProbeImage() const { return mProbeImage.get(); }
  int ArrowTarget() const { return mArrowTarget; }
  int DisplayKind() const { return mDisplayKind; }
  // The read-out marker on the profile, null when there is none.
  const TGraphMarker* Marker() const { return mMarker.get(); }
  const CCrystal* CrystalView() const { return mCrystal.get(); }

private:
  void SelectArrowTarget(int radio);
  void ShowProbeSizes();
  void ShowDetector();
  void ScanUpdate();
  void ProbeChanged();

  TSpecimen* mSpecimen;
  STEMRecord& mRecord;
  TSTEMTomographySettings mSettings;
  int mDisplayKind = 0;
  int mArrowTarget = 5;
  std::unique_ptr<TArray> mProbe;
  std::unique_ptr<TImage> mProbeImage;
  std::unique_ptr<CCrystal> mCrystal;
  std::unique_ptr<TGraphMarker> mMarker;
};

// Runs the dialog modally on the specimen and the record; 1 on OK.
short RunSTEMTomographyParameterDialog(TSpecimen* specimen, STEMRecord& record);

#pragma once
// The STEM parameter dialog ("Parameters" / "STEM") on a simulation and the STEM record: the
// probe (defocus, sampling, size, aperture, astigmatisms, coma), the annular detector, the scan
// (area, line or one point, step, repeats, oversampling), frozen phonons and the potential
// options. Every accepted edit goes into the record at once; Cancel undoes nothing.
//
// Panes (placeholder controls whose bounds the dialog draws into): 1 the probe, 2 the profile
// of its middle row with a read-out marker, 3 the projected cell with its atoms and the scan
// area, line or point, which the user draws with the mouse. The left and right arrow keys step
// the parameter of the selected radio button (5, 7, … 23).

#include <memory>
#include <optional>

#include "app/ui/TNibDialog.h"
#include "platform/Geometry.h"
#include "multislice/STEMScanGeometry.h"

class CCrystal;
class CSelection;
class TArray;
class TImage;
class TSimulation;
struct STEMRecord;

class TSTEMParameterDialog : public TNibDialog {
public:
  TSTEMParameterDialog(TSimulation& simulation, STEMRecord& record);
  ~TSTEMParameterDialog() override;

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
  void SetScanSelection(long& nx, long& ny);
  void SetScanLine(long& n, long& one);
  void SetScanPosition();

  // Read-outs for the caller and tests.
  const TArray* Probe() const { return mProbe.get(); }
  int ArrowParameter() const { return mArrowRadio; }
  // The projected cell on the specimen pane (window coordinates).
  TProjectedCell CellOnScreen() const;
  // The scan geometry drawn so far (window coordinates).
  std::optional<platform::Rect> ScanArea() const;

private:
  void FillFields();
  void ShowProbeSizes();
  void ShowCounts();
  void SelectArrowRadio(int radio);
  void StepArrowParameter(bool right);
  void EnableDetectorGroup(bool on);
  void SetModeControls();
  bool SpecimenSubSlicing() const;
  void SetSpecimenSubSlicing(bool on);
  void CellRebuild();
  // The largest scattering angle the sampling allows [mrad].
  long LargestAngle() const;
  void TrackSpecimenPane(platform::Point where);
  void TrackProfile(platform::Point where);
  // The cell's corners: origin, end of a, end of b (window coordinates).
  void CellVectors(double& ox, double& oy, double& ax, double& ay, double& bx, double& by) const;

  TSimulation& mSimulation;
  STEMRecord& mRecord;
  int mDisplayMode = 0;
  int mArrowRadio = 5;
  int mScanMode = 0;
  std::unique_ptr<TArray> mProbe;
  std::unique_ptr<TImage> mProbeImage;
  // The area: drawn, moved and resized by the user; its drawing is ours, its tracking its own.
  std::unique_ptr<CSelection> mArea;
  std::optional<std::pair<platform::Point, platform::Point>> mLine;
  std::optional<platform::Point> mPoint;
  std::optional<int> mMarkerColumn;  // column of the probe's middle row under the marker
  // The specimen's cell with shaded balls on pane 3, when the simulation has a specimen.
  std::unique_ptr<CCrystal> mCrystal;
};

// Runs the dialog modally; true on OK.
bool RunSTEMParameterDialog(TSimulation& simulation, STEMRecord& record);

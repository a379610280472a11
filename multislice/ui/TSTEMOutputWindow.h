#pragma once
// The STEM output window ("Reconstruction" / "STEMImages"): the result of a scan that kept the
// diffraction intensity of every scan point in radial bins, one volume per thickness. It forms
// the image of any annular detector from the bins: the detector's circles are dragged over the
// panel (item 30), set with the sliders (100, 200) or typed (101, 201), and the image of the
// current thickness (pop-up 20) is remade at once. Mode 2 of pop-up 4 shows single bins (buttons
// 2 and 3 step through them). Images are blurred by the source (444), repeated (44, 45) and
// made rectangular (153) as the scan's images are. A line scan is shown as a graph pane that
// takes the window's clicks, wheel, keys and commands like a graph window.
//
// Angles: bin i stands for i·θmax/(nBins − 1) mrad; a detector from bin i to bin j adds the
// bins i ≤ b < j.

#include <filesystem>
#include <memory>
#include <optional>

#include "app/ui/TWindow.h"
#include "multislice/STEMImage.h"
#include "multislice/STEMRecord.h"

class TAnnularDetector;
class TGraphPane;
class TImage;
class TArray;
class TSimulation;

class TSTEMOutputWindow : public TWindow {
public:
  // Opens the window on the scan's volumes, which it takes over (the result keeps the rest).
  static TSTEMOutputWindow* Open(TSimulation& simulation, STEMRecord& record, TSTEMResult& result);
  ~TSTEMOutputWindow() override;

  void UpdateCurrentSTEMImage();
  void UpdateCurrentStackImage();
  void DrawImages();
  void DrawDetector();
  // Writes every bin of the current thickness, made as the window's images are, as one MRC stack
  // of STEM detector data; asks for the file when none is given. False when cancelled or not
  // written.
  bool SaveCurrentSTEMImageStack(std::optional<std::filesystem::path> file = std::nullopt);
  void SaveCurrentSTEMImage();
  // The detector's circles were dragged to these radii [panel pixels].
  void DetectorMoved(double innerRadius, double outerRadius);

  void Draw() override;
  bool DoMouseDownInContent(const platform::TMouseEvent& event) override;
  void DoWheelEvent(platform::Point where, long delta) override;
  void DoKeyDown(const platform::TKeyEvent& key) override;
  void DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) override;
  bool HandleCommand(std::uint32_t cmd) override;
  // File > Save writes the image shown.
  bool UpdateCommandStatus(std::uint32_t cmd) override;
  bool AttemptClose() override;
  // Its close always offers to keep the image set.
  bool HasUnsavedWork() const override { return true; }
  // 'aDet' from the detector ring: its radii [panel pixels] while a circle is dragged.
  bool ListenToMessage(TMessage& message) override;
  using TWindow::ListenToMessage;

  // Read-outs.
  int InnerBin() const { return mInnerBin; }
  int OuterBin() const { return mOuterBin; }
  double OuterAngle() const { return mOuterAngle; }
  int Bins() const { return mResult.bins; }
  int CurrentBin() const { return mBin; }
  TImage* ShownImage() const override { return mImage.get(); }
  TGraphPane* GraphPane() const { return mGraphPane.get(); }
  // The panel point of the potential's Fourier coefficient (h, k) of the cell.
  platform::Point PanelPointOf(long h, long k) const;
  // The radius of a detector angle [mrad] on the panel [pixels], and the panel's centre.
  double PanelRadius(double mrad) const;
  platform::Point PanelCentre() const;

private:
  TSTEMOutputWindow(TSimulation& simulation, STEMRecord& record, TSTEMResult& result);
  double BinStep() const;
  void SetBins(int inner, int outer);
  void ShowDetectorTexts();
  void ShowBinTexts();
  void EnableModeControls();
  void RemakeImage();
  std::unique_ptr<TImage> MakeShownImage(const TArray& sums, const std::string& name) const;
  std::unique_ptr<TImage> MakeShownImage(const TArray& sums, const std::string& name, const STEMRecord& record) const;

  STEMRecord& mRecord;
  TSTEMResult mResult;  // geometry of the scan and its volumes
  double mGamma = 0;    // cell angle [radians]
  int mMode = 0;        // 0 detector images, 1 single bins
  int mThickness = 0;
  int mBin = 0;
  int mInnerBin = 0, mOuterBin = 1;
  double mInnerAngle = 0, mOuterAngle = 0;  // [mrad]
  double mPanelScale = 1;                   // [1/Å per panel pixel]
  // The Fourier coefficients of the cell's projected potential (transform order), the panel's
  // background; null when they could not be made (the scan's mean ring intensities stand in).
  std::unique_ptr<TArray> mFactors;
  double mCellA = 0, mCellB = 0;  // [Å]
  std::unique_ptr<TImage> mImage;
  std::unique_ptr<TGraphPane> mGraphPane;
  // The ring over the panel, made when the panel is first drawn.
  std::unique_ptr<TAnnularDetector> mDetector;
};

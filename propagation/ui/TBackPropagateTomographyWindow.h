#pragma once
// The back-propagation tomography window ("Reconstruction" / "PropagateExitWave"): an exit wave
// propagated through focus into modulus and phase volumes, looked through section by section
// with x–z strips through a point, filtered, squared, blanked and saved; its 3-D maxima searched,
// picked, added and deleted by hand, thresholded by a peak motif, shown as histograms and turned
// into a maxima model. The window owns everything it shows.

#include "app/TObjectWindow.h"
#include "app/ui/TWindow.h"
#include "propagation/TBackPropagatedVolumes.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class TImage;
class TImage3D;
class TObject;
struct TMessage;

// Objects on the image pane (selection, line traces) map through the display rectangle: the
// window's object coordinates are the pixels of the section image.
class TBackPropagateTomographyWindow : public TWindow, public TObjectWindow {
public:
  // On a copy of the exit wave (a real image counts as a wave with zero imaginary parts).
  explicit TBackPropagateTomographyWindow(const TImage& exitWave);
  // On a volume, which the window takes as its modulus volume (a complex one gives the phase).
  explicit TBackPropagateTomographyWindow(std::unique_ptr<TImage3D> volume);
  ~TBackPropagateTomographyWindow() override;

  bool HandleCommand(std::uint32_t cmd) override;
  bool UpdateCommandStatus(std::uint32_t cmd) override;
  void Draw() override;
  bool DoMouseDownInContent(const platform::TMouseEvent& event) override;
  void DoKeyDown(const platform::TKeyEvent& key) override;
  void DoActivate(bool active) override;
  void SelectCursor() override;
  // 'adst' of the image control window for the section image: the strips take its settings.
  using TWindow::ListenToMessage;
  bool ListenToMessage(TMessage& message) override;
  platform::Rect GetImageWindowRect() const override;
  void GetImageSize(int& width, int& height) const override;

  // ---- Operations behind the buttons ------------------------------------------------------------
  void PropagateWave();                // 'dg20'
  void ApplyGSquareFilter();           // 'dg19'
  void ToggleModulusIntensity();       // 'dg21'
  void BlankNegativePhase();           // 'dg53'
  void SavePropagatedWave();           // 'dg17', through the save panel
  bool SavePropagatedWave(const std::filesystem::path& path);
  void FindMaxima();                   // 'dg30'
  void FindPeakMotif();                // 'dg42'
  void ThresholdPeaksWithMotif();      // 'dg44'
  void ShowMotifSideView();            // 'dg48'
  void CreateModel();                  // 'dg60'
  void CreateHistogram();              // 'dg75'
  void SetPalette(int choice);         // 'dg41': 1 grey, 2 rainbow, 3 black body

  // ---- Picking ----------------------------------------------------------------------------------
  // Adds the largest voxel within ±4 voxels of the image point in the current section's
  // neighbourhood as a peak, selects it and reports it on the status line.
  void AddPeakNear(long x, long y);
  // Selects the peak (reports it) or, with remove, deletes it.
  void PickPeak(TPeak3D* peak, bool remove);

  // ---- Mouse tools of the image pane (window coordinates) -----------------------------------------
  void DoPointerTool(const platform::TMouseEvent& event);
  void DoMagnifyingGlass(bool option, bool shift);
  void DoSelectionTool(platform::Point p);
  void DoPlotTool(platform::Point p);
  void DoHandTool(platform::Point p);
  // The line traces and other objects on the image pane, oldest first.
  const std::vector<std::unique_ptr<TObject>>& Objects() const { return mObjects; }

  // ---- Coordinates ------------------------------------------------------------------------------
  using TWindow::ObjectToScreenX;
  using TWindow::ObjectToScreenY;
  using TWindow::ScreenToObjectX;
  using TWindow::ScreenToObjectY;
  double ScreenToObjectX(double x) const override { return WindowToImageX(x); }
  double ScreenToObjectY(double y) const override { return WindowToImageY(y); }
  double ObjectToScreenX(double x) const override { return ImageToWindowX(x); }
  double ObjectToScreenY(double y) const override { return ImageToWindowY(y); }
  double WindowToImageX(double h) const;
  double WindowToImageY(double v) const;
  double ImageToWindowX(double x) const;
  double ImageToWindowY(double y) const;
  platform::Rect DisplayRect() const;

  TBackPropagatedVolumes& Volumes() { return mVolumes; }
  TPeak3D* SelectedPeak() const { return mSelectedPeak; }
  long CurrentSection() const;
  float ZoomFactor() const { return mZoom; }

  platform::Rect PortBounds() const override;
  void ObjectRenamed(TObject&, std::string_view) override {}
  void DetachAndClose(TObject&) override {}
  void ObjectDestroyed(TObject&) override {}

private:
  void InitialiseCommon();
  void LayOut(long w, long h);
  void Clear();
  void ShowModulusRange();
  void ShowThresholds();
  void EnableAfterPropagation();
  void EnableWithPeaks(bool on);
  void ShowSelectedPeakValues();
  void ReportPick(const TPeak3D& peak);
  // The number a field holds within [lowest, highest] (a whole one when asked); else, after
  // saying why and selecting the field, none.
  std::optional<float> Typed(int item, double lowest, double highest, const std::string& message, bool whole = false);
  std::optional<float> TypedSampling(int item);
  std::optional<float> TypedMotifWidth();
  TImage* ShownPicture() const;
  void DrawStrip(TImage* strip, int pane, bool modulus);
  void DrawPeaks();
  void DrawObjects(platform::TPort& port);
  // The section image (or the exit wave) shows its display settings in the image control window.
  void ShowDisplaySettings();
  // The shown picture belongs to this window, so objects drawn on it find the window.
  void AdoptShownPicture();
  platform::Rect StripRect(int pane) const;

  TBackPropagatedVolumes mVolumes;
  TPeak3D* mSelectedPeak = nullptr;
  bool mShowPeaks = true;
  bool mCurrentSectionOnly = false;
  float mRadius = 1.0f;
  float mMotifWidth = 1.0f;
  float mMotifThreshold = 0.8f;
  float mModelRadius = 0.2f;
  float mModelCutoff = 10.0f;
  int mPalette = 1;
  platform::Rect mImagePane{}, mStripPanes[2]{}, mMotifPane{};
  long mImageWidth = 0, mImageHeight = 0;
  int mCentreH = 0, mCentreV = 0;
  float mZoom = 1.0f;
  std::vector<std::unique_ptr<TObject>> mObjects;
};

// The 'BprT' command of image windows: the window on the volume of a section image, on the
// selected area, or on the image.
void InstallBackPropagationTomography();

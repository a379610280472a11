#pragma once
// The geometric phase analysis of a lattice image: the analysed area, its Fourier transform and a
// list of named derived images (the area, its power spectrum, phase, amplitude, Moiré and
// unwrapped phase images, displacement, strain and lattice maps), one of them shown in the image
// pane with its colour bar. The user marks G1 and G2 on the power spectrum with the G tools and
// starts the computations with the buttons; each asks for its options first.
//
// Coordinates: image pixels of the shown image (x the column, y the row downwards) convert to port
// points through the display rectangle D: X = x / W · (D.right − D.left) + D.left, and back.
// Spectrum positions (mG1X …) are absolute pixels of the centred spectrum, zero frequency at
// (W div 2, H div 2).

#include "app/ToolTypes.h"
#include "app/ui/TWindow.h"
#include "platform/ui/PlatformWindow.h"
#include "gpa/ui/TGeometricPhaseImage.h"
#include "numeric/FloatBlock.h"
#include "numeric/Rect.h"

#include <functional>
#include <initializer_list>
#include <utility>
#include <optional>
#include <array>
#include <memory>
#include <span>
#include <string>
#include <vector>

class TImage;

class TGeometricPhaseAnalysisWindow : public TWindow {
public:
  // Works on a copy of the image, or of the rectangle of it (image pixels) when one is given; the
  // image itself is not kept. Shows the window with the power spectrum current and the G1 tool.
  TGeometricPhaseAnalysisWindow(const TImage& image, const numeric::Rect* area);
  ~TGeometricPhaseAnalysisWindow() override;

  bool HandleCommand(std::uint32_t cmd) override;
  bool DoMouseDownInContent(const platform::TMouseEvent& event) override;
  void DoKeyDown(const platform::TKeyEvent& key) override;
  void SelectCursor() override;
  // The pixel read-out follows the mouse over the pane whichever window is in front.
  void DoMouseMoved(platform::Point where) override;
  void Draw() override;
  void DoUpdate() override;
  void Resized() override;
  platform::Rect GetImageWindowRect() const override { return mImageArea; }
  void GetImageSize(int& width, int& height) const override;
  void ResetPanAndZoom() override;

  // ---- Entries ----
  // The newest entry of that name, or null; index gets its item number (1 the oldest), or 0.
  TGeometricPhaseImage* FindGeometricPhaseImage(const std::string& name, short* index = nullptr);
  TGeometricPhaseImage* CurrentEntry() { return mCurrentEntry; }
  int EntryCount() const { return static_cast<int>(mEntries.size()); }
  int CurrentItem() const { return mCurrentItem; }
  // Makes the newest entry of that name current; unknown names change nothing.
  void SetCurrentImage(const std::string& name);
  // Appends the entry and makes it current.
  void AddImage(std::unique_ptr<TGeometricPhaseImage> entry);

  // ---- Reflections ----
  float G1X() const { return mG1X; }
  float G1Y() const { return mG1Y; }
  float G2X() const { return mG2X; }
  float G2Y() const { return mG2Y; }
  // The G circles live on the power spectrum; null when not set (or deleted).
  TGSelectionCircle* GCircle(int which);
  int CurrentTool() const { return mCurrentTool; }

  // ---- Coordinates ----
  // Object coordinates are image pixels of the shown image; the objects on it convert through these.
  using TWindow::ObjectToScreenX;
  using TWindow::ObjectToScreenY;
  using TWindow::ScreenToObjectX;
  using TWindow::ScreenToObjectY;
  double ObjectToScreenX(double x) const override;
  double ObjectToScreenY(double y) const override;
  double ScreenToObjectX(double h) const override;
  double ScreenToObjectY(double v) const override;
  void ImagePtToPortPt(float x, float y, float& h, float& v) const;
  void PortPtToImagePt(float h, float v, float& x, float& y) const;
  platform::Point ZoomCentre() const { return {mCenterH, mCenterV}; }
  float Zoom() const { return mZoom; }
  // Shows the pixel (x, y) and its value in fields 34 and 35 when it lies inside the border.
  void DrawCursorInfo(const platform::Point* p);
  // The read-out of the pixel under the port point, when it lies over the pane.
  void ShowCursorInfoAt(platform::Point port);

  // ---- Operations of the buttons ----
  void CalculatePhaseImage();
  void RefineGVector();
  void CreateMoireImage();
  void UnwrapPhase(bool rowsFirst);
  void CalculateDisplacements();
  void CalculateStrain();
  void CalculateLocalLattice();
  void AddPhase();
  // Enables the controls by the current entry, the working g-vector and the entries that exist.
  void UpdateControls(std::uint32_t command);

private:
  void FetchImageArea();
  void ComputeDisplayRect();
  void DrawImage(bool frame);
  void DrawColorBar(const TImage& image);
  void UpdateImageSelector();
  void SelectEntry(TGeometricPhaseImage* entry);
  // True when the click opened a window (a line profile's graph).
  bool DoMouseDownInImage(platform::Point where, const platform::TMouseEvent& event);
  // The steps of a click in the image, one for each tool.
  void PointerDown(platform::Point where, float x, float y, const platform::TMouseEvent& event);
  void MoveSelection(TGSelection& s, platform::Point where, float x, float y);
  void PointAtTrace(platform::Point p, const platform::TMouseEvent& event);
  void ZoomClick(const platform::TMouseEvent& event);
  void SelectArea(platform::Point where, float x, float y);
  void Pan(platform::Point where);
  bool DrawProfile(float x, float y);
  // The window's commands, a table of them and what each does.
  struct TCommand;
  static std::span<const TCommand> Commands();
  void ChooseEntry(std::uint32_t cmd);
  void MakePhaseImage(std::uint32_t cmd);
  void RefineBothG(std::uint32_t cmd);
  // Offers the new entries in the selector and shows `show` (none when empty).
  void ShowCalculated(std::uint32_t cmd, const std::string& show);
  void MakeMoire(std::uint32_t cmd);
  void MakeDisplacements(std::uint32_t cmd);
  void MakeStrain(std::uint32_t cmd);
  void MakeLocalLattice(std::uint32_t cmd);
  void Unwrap(std::uint32_t cmd);
  void DuplicateCurrent(std::uint32_t cmd);
  void AddPhaseAndShow(std::uint32_t cmd);
  void ChooseWorkingG(std::uint32_t cmd);
  void ApplyRadiusField(std::uint32_t cmd);
  void MakeVectorMap(std::uint32_t cmd);
  void SetUnwrappedAsPhase(std::uint32_t cmd);
  void ChooseGTool(std::uint32_t cmd);
  void ChooseTool(std::uint32_t cmd);
  void ChoosePalette(std::uint32_t cmd);
  // Takes the tool newly chosen on the tool palette: selection, zoom, line profile or hand.
  void FollowToolPalette();
  // Moves the circle and the g-vector it marks, with its fields.
  void MoveCircle(TGSelectionCircle& circle, float dx, float dy);
  // Follows the mouse pressed at `from` (port) until the button goes up, drawing the shape for
  // each mouse position in exclusive-or over the pane and erasing it again; the place of the
  // release.
  platform::Point TrackXor(platform::Point from, const std::function<void(platform::TPort&, platform::Point)>& drawAt);
  // Resizes (from a handle) or moves the circle with the mouse pressed at `from` (port), its
  // outline in exclusive-or.
  void TrackCircle(TGSelectionCircle& circle, bool resize, platform::Point from);
  void SetGVector(int which, float x, float y);
  void SetTool(int tool);
  void ApplyRadius(int which);
  void CopySelection(const numeric::Rect& rect, TGeometricPhaseImage* to, bool addNew);
  int WorkingG() const;
  // Stores pixels under the name: an existing entry takes them in place (replace), else a new
  // entry with display limits from the central part (fraction margin) is added and made current.
  void StoreResult(const std::string& name, std::unique_ptr<TImage> image, bool replace, float margin);
  std::unique_ptr<TImage> NewMap(const float* pixels) const;
  // "Phase Image 1" and "Phase Image 2", or nothing after saying which is missing.
  std::optional<std::pair<TGeometricPhaseImage*, TGeometricPhaseImage*>> BothPhaseImages();
  // G1 and G2 as (g1x, g1y, g2x, g2y) from the centre of the transform, scaled by (sx, sy) on
  // the axes of the spectrum, in the image's frame (x along the image's a).
  std::array<double, 4> ScaledGVectors(double sx, double sy) const;
  // The maps, calibrated as `cal` says, stored under their names (signed maps get their limits).
  void StoreCalibratedMaps(std::initializer_list<std::pair<const char*, std::vector<float>*>> maps, int outputUnit,
                           float outputScale, bool signedMaps, float margin);
  void EnableControls(std::initializer_list<int> ids, bool enable);

  std::vector<std::unique_ptr<TGeometricPhaseImage>> mEntries;  // oldest first
  TGeometricPhaseImage* mCurrentEntry = nullptr;
  TFloatVector mTransform;  // the area's unnormalised transform, interleaved complex
  long mWidth = 0, mHeight = 0;   // of the analysed area
  platform::Rect mImageArea{}, mDisplayRect{}, mColorBarRect{};
  int mSourceCalibrationUnit = 0;
  float mSourceScale = 1, mSourceYScale = 1;
  std::int32_t mCursorH = -9999, mCursorV = -9999;
  int mCurrentItem = 0;
  int mCurrentTool = 0;
  ToolType mPaletteTool = kPointerTool;  // the palette's tool the window last followed
  std::int32_t mCenterH = 0, mCenterV = 0;
  float mZoom = 1;
  float mG1X = 0, mG1Y = 0, mG2X = 0, mG2Y = 0;
  float mReciprocalScaleX = 1, mReciprocalScaleY = 1;
  double mCosGammaStar = 0;  // of the spectrum's axes
  int mActiveG = 0;
};

// The cursor shape of a cursor resource of the window (2000 arrow, 2001 cross, 2004 and 3004
// zoom in and out, 2009 hand, 2011 spot marker).
platform::CursorShape GpaCursorShape(int resourceId);

// Gives the image windows' 'GphA' its action: the analysis of the image shown, or of its
// selected rectangle.
void InstallGeometricPhaseCommand();

#include "propagation/ui/TBackPropagateTomographyWindow.h"

#include "app/TMessage.h"
#include "app/TObject.h"
#include "app/UserMessages.h"
#include "app/ui/CSelection.h"
#include "app/ui/TImageControlWindow.h"
#include "app/ui/FilePanels.h"
#include "app/ui/TNibDialog.h"
#include "app/ui/TProgressDialog.h"
#include "app/ui/TSelection.h"
#include "app/ui/ToolPalette.h"
#include "image/ImageDisplayHooks.h"
#include "image/ImageServices.h"
#include "image/TImage.h"
#include "image/TImage3D.h"
#include "image/TPalette.h"
#include "image/TSectionImage.h"
#include "imagewindow/ImageCommandTable.h"
#include "imagewindow/TImageWindow.h"
#include "imagewindow/TLineTrace.h"
#include "multislice/TSimulation.h"
#include "numeric/KeptWorkspaces.h"
#include "numeric/Rounding.h"
#include "numeric/TArray.h"
#include "numeric/TArray3D.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/TickClock.h"
#include "platform/ui/Port.h"
#include "propagation/PeakMotif.h"
#include "propagation/TBigBangObject.h"
#include "propagation/TPropagateWaveRecord.h"
#include "propagation/ThreeDMaxima.h"
#include "propagation/VolumeAccess.h"
#include "propagation/ui/PeakHistograms.h"
#include "propagation/ui/TBigBangWindow.h"
#include "app/StopRequests.h"
#include "platform/FormatText.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdio>
#include <cstdlib>

using platform::FourChar;
using platform::QrvsId;

namespace {

// The previous pick [Å], shared by every tomography window.
float gLastX = 0, gLastY = 0, gLastZ = 0;

constexpr int kControlsWithPeaks[] = {28, 31, 32, 300, 42, 44, 48, 60, 75};

// A focus beyond 10 um either way leaves the range of any focus series (and the propagator's phase
// the precision of a float).
constexpr double kFarthestFocus = 100000;
constexpr double kFloat = std::numeric_limits<float>::max();

}  // namespace

TBackPropagateTomographyWindow::TBackPropagateTomographyWindow(const TImage& exitWave)
    : TWindow("Reconstruction", "PropagateExitWave") {
  InitialiseCommon();
  mVolumes.mVoltage = 300;
  // With a simulation open, its microscope and thickness range give the voltage and the range.
  if (gCurrentSimulation != nullptr) {
    mVolumes.mVoltage = gCurrentSimulation->mMicroscope.voltage;
    mVolumes.mF1 = gCurrentSimulation->mThicknessEnd;
    mVolumes.mF0 = 0;
  }
  mVolumes.mExitWave = std::make_unique<TImage>(exitWave);
  TImage& wave = *mVolumes.mExitWave;
  const float k = wave.mCalibrationUnit == CalibrationUnit::kNanometre ? 10.0f : 1.0f;
  if (wave.mCalibrationUnit == CalibrationUnit::kAngstrom || wave.mCalibrationUnit == CalibrationUnit::kNanometre) {
    mVolumes.mDx = wave.mXScale * k;
    mVolumes.mDy = wave.mYScale * k;
  }
  SetDialogItemText(11, platform::FormatText("%.5f", mVolumes.mDx));
  SetDialogItemText(12, platform::FormatText("%.5f", mVolumes.mDy));
  SetDialogItemText(13, std::to_string(mVolumes.mSections));
  SetDialogItemText(14, platform::FormatText("%.2f", mVolumes.mF1));
  SetDialogItemText(15, platform::FormatText("%.2f", mVolumes.mF0));
  SetDialogItemText(10, platform::FormatText("%.1f", mVolumes.mVoltage));
  mVolumes.mGMax = 0.25f * std::min(0.5f / mVolumes.mDx, 0.5f / mVolumes.mDy);
  SetDialogItemText(29, platform::FormatText("%.2f", mVolumes.mGMax));
  SetDialogItemText(26, "");
  SetDialogItemText(27, "");
  ShowThresholds();
  for (int id : {17, 200, 28, 31, 32, 40, 300, 42, 44, 48, 19, 21, 53, 30, 60, 75}) DisableControlByID(QrvsId(id));
  LayOut(wave.mWidth, wave.mHeight);
  AdoptShownPicture();
  if (gImageControlWindow != nullptr) AttachToCommander(gImageControlWindow);
  Show();
  ShowDisplaySettings();
  DoUpdate();
}

TBackPropagateTomographyWindow::TBackPropagateTomographyWindow(std::unique_ptr<TImage3D> volume)
    : TWindow("Reconstruction", "PropagateExitWave") {
  InitialiseCommon();
  mVolumes.TakeVolume(std::move(volume));
  SetDialogItemText(11, platform::FormatText("%.5f", mVolumes.mDx));
  SetDialogItemText(12, platform::FormatText("%.5f", mVolumes.mDy));
  SetDialogItemText(13, std::to_string(mVolumes.mSections));
  SetDialogItemText(15, platform::FormatText("%.2f", mVolumes.mF0));
  SetDialogItemText(14, platform::FormatText("%.2f", mVolumes.mF1));
  SetDialogItemText(70, platform::FormatText("%.2f", mVolumes.mF1));
  SetDialogItemText(71, platform::FormatText("%.2f", mVolumes.mF0));
  SetDialogItemText(10, platform::FormatText("%.1f", mVolumes.mVoltage));
  mVolumes.mGMax = 0.25f * std::min(0.5f / mVolumes.mDx, 0.5f / mVolumes.mDy);
  SetDialogItemText(29, platform::FormatText("%.2f", mVolumes.mGMax));
  ShowModulusRange();
  ShowThresholds();
  DisableControlByID(QrvsId(20));
  for (int id : {200, 17, 19, 21, 30}) EnableControlByID(QrvsId(id));
  for (int id : {31, 28, 32, 40, 48, 300, 42, 44, 60, 75}) DisableControlByID(QrvsId(id));
  if (mVolumes.mPhase) EnableControlByID(QrvsId(53));
  else DisableControlByID(QrvsId(53));
  if (mVolumes.mModulus) LayOut(mVolumes.mModulus->mWidth, mVolumes.mModulus->mHeight);
  AdoptShownPicture();
  if (gImageControlWindow != nullptr) AttachToCommander(gImageControlWindow);
  Show();
  ShowDisplaySettings();
  DoUpdate();
}

TBackPropagateTomographyWindow::~TBackPropagateTomographyWindow() {
  mObjects.clear();
  SetSelection(nullptr);
  // The propagation's and the maxima search's work blocks, kept for their next run, go with it.
  numeric::ReleaseKeptWorkspaces();
}

void TBackPropagateTomographyWindow::AdoptShownPicture() {
  if (TImage* picture = ShownPicture()) picture->SetWindow(this);
}

void TBackPropagateTomographyWindow::ShowDisplaySettings() {
  if (TImage* picture = ShownPicture()) DrawImageDisplaySettings(picture, true);
}

platform::Rect TBackPropagateTomographyWindow::PortBounds() const {
  return PlatformWindow() ? PlatformWindow()->Port().Bounds() : mImagePane;
}

void TBackPropagateTomographyWindow::InitialiseCommon() {
  const TPropagateWaveRecord& r = gPropagateWaveRecord;
  mRadius = r.maximaRadius;
  mModelRadius = r.modelRadius;
  mModelCutoff = r.modelCutoff;
  SetControlValue(24, r.flag24 ? 1 : 0);
  SetControlValue(31, 1);
  SetControlValue(28, 0);
  SetControlValue(32, 0);
  SetDialogItemText(45, platform::FormatText("%.2f", mMotifThreshold));
  SetDialogItemText(43, platform::FormatText("%.2f", mMotifWidth));
  SetDialogItemText(25, platform::FormatText("%.2f", mRadius));
  SetDialogItemText(51, platform::FormatText("%.2f", mModelRadius));
  SetDialogItemText(52, platform::FormatText("%.1f", mModelCutoff));
  if (platform::TPlatformWindow* w = PlatformWindow()) {
    mImagePane = w->ControlBounds(QrvsId(1));
    mStripPanes[0] = w->ControlBounds(QrvsId(2));
    mStripPanes[1] = w->ControlBounds(QrvsId(3));
    mMotifPane = w->ControlBounds(QrvsId(46));
  }
}

void TBackPropagateTomographyWindow::LayOut(long w, long h) {
  mImageWidth = std::max(1L, w);
  mImageHeight = std::max(1L, h);
  mCentreH = (mImagePane.left + mImagePane.right) / 2;
  mCentreV = (mImagePane.top + mImagePane.bottom) / 2;
  mZoom = 1.0f;
}

std::optional<float> TBackPropagateTomographyWindow::Typed(int item, double lowest, double highest,
                                                           const std::string& message, bool whole) {
  const std::optional<double> v = TypedNumber(*this, item, lowest, highest, whole, message);
  return v ? std::optional<float>(static_cast<float>(*v)) : std::nullopt;
}

std::optional<float> TBackPropagateTomographyWindow::TypedMotifWidth() {
  return Typed(43, std::numeric_limits<float>::min(), kFloat, "The motif width must be above 0 Å");
}

std::optional<float> TBackPropagateTomographyWindow::TypedSampling(int item) {
  return Typed(item, std::numeric_limits<float>::min(), kFloat, "The samplings must be larger than 0.");
}

void TBackPropagateTomographyWindow::ShowModulusRange() {
  SetDialogItemText(26, platform::FormatText("%f", mVolumes.mMinimum));
  SetDialogItemText(27, platform::FormatText("%f", mVolumes.mMaximum));
}

void TBackPropagateTomographyWindow::ShowThresholds() {
  SetDialogItemText(23, platform::FormatText("%.5f", mVolumes.mLowerThreshold));
  SetDialogItemText(22, platform::FormatText("%.5f", mVolumes.mUpperThreshold));
}

long TBackPropagateTomographyWindow::CurrentSection() const {
  return mVolumes.mModulus ? mVolumes.mModulus->mCurrentSection : 0;
}

void TBackPropagateTomographyWindow::Clear() {
  mVolumes.mPeaks.reset();
  mSelectedPeak = nullptr;
  DisableControlByID(QrvsId(75));
  SetSelection(nullptr);
  mObjects.clear();
}

void TBackPropagateTomographyWindow::EnableWithPeaks(bool on) {
  for (int id : kControlsWithPeaks) {
    if (on) EnableControlByID(QrvsId(id));
    else DisableControlByID(QrvsId(id));
  }
}

// ---- Propagation and the modulus volume -----------------------------------------------------------

void TBackPropagateTomographyWindow::PropagateWave() {
  const char* const focus = "The start and end focus must lie from -100000 to 100000 Å";
  const std::optional<float> voltage =
      Typed(10, std::numeric_limits<float>::min(), 10000, "The voltage must be greater than 0 kV and at most 10000 kV");
  if (!voltage) return;
  const std::optional<float> dx = TypedSampling(11);
  if (!dx) return;
  const std::optional<float> dy = TypedSampling(12);
  if (!dy) return;
  const std::optional<float> sections =
      Typed(13, 1, 100000, "The number of sections must be a whole number from 1 to 100000", true);
  if (!sections) return;
  const std::optional<float> f1 = Typed(14, -kFarthestFocus, kFarthestFocus, focus);
  if (!f1) return;
  const std::optional<float> f0 = Typed(15, -kFarthestFocus, kFarthestFocus, focus);
  if (!f0) return;
  Clear();
  EnableWithPeaks(false);
  mVolumes.mF0 = *f0;
  mVolumes.mF1 = *f1;
  mVolumes.mSections = static_cast<long>(*sections);
  mVolumes.mDx = *dx;
  mVolumes.mDy = *dy;
  mVolumes.mVoltage = *voltage;
  const bool mask = GetControlValue(16) != 0;
  std::string phaseMessage, error;
  {
    TProgressDialog progress("Propagating Exit Wave...");
    error = mVolumes.PropagateWave(mask, [&](double p) { progress.ShowProgress(float(p), "", -1); }, &phaseMessage);
  }
  if (!error.empty()) {
    // Refused items leave the volumes as they were; a failed allocation leaves none.
    PutMessage(error);
    if (!mVolumes.mModulus)
      for (int id : {17, 200, 19, 21, 30, 53}) DisableControlByID(QrvsId(id));
    DoUpdate();
    return;
  }
  if (!phaseMessage.empty()) PutMessage(phaseMessage);
  ShowModulusRange();
  ShowThresholds();
  SetControlValue(41, 1);
  mPalette = 1;
  SetDialogItemText(71, platform::FormatText("%.2f", mVolumes.mF0));
  SetDialogItemText(70, platform::FormatText("%.2f", mVolumes.mF1));
  for (int id : {17, 200, 19, 21, 30}) EnableControlByID(QrvsId(id));
  if (mask || !mVolumes.mPhase) DisableControlByID(QrvsId(53));
  else EnableControlByID(QrvsId(53));
  SetControlTitle(21, mVolumes.mModulusState == 2 ? "Square Modulus" : "Square Root Intensity");
  LayOut(mVolumes.mModulus->mWidth, mVolumes.mModulus->mHeight);
  AdoptShownPicture();
  ShowDisplaySettings();
  DoUpdate();
}

void TBackPropagateTomographyWindow::ApplyGSquareFilter() {
  if (!mVolumes.mModulus) return;
  const std::optional<float> gMax =
      Typed(29, std::numeric_limits<float>::min(), kFloat, "The filter limit must be above 0 1/Å");
  if (!gMax) return;
  Clear();
  EnableWithPeaks(false);
  if (!mVolumes.ApplyGSquareFilter(*gMax)) return;
  mVolumes.mModulus->SetCurrentPosition(CurrentSection());
  ShowModulusRange();
  ShowThresholds();
  // The filtered volume has negative voxels: no roots until the next propagation.
  DisableControlByID(QrvsId(21));
  ShowDisplaySettings();
  DoUpdate();
}

void TBackPropagateTomographyWindow::ToggleModulusIntensity() {
  if (!mVolumes.mModulus) return;
  Clear();
  if (!mVolumes.ToggleModulusIntensity()) return;
  SetControlTitle(21, mVolumes.mModulusState == 2 ? "Square Modulus" : "Square Root Intensity");
  ShowModulusRange();
  for (int id : {32, 40, 42, 44, 48, 300}) DisableControlByID(QrvsId(id));
  SetControlValue(41, 1);
  ShowDisplaySettings();
  DoUpdate();
}

void TBackPropagateTomographyWindow::BlankNegativePhase() {
  if (!mVolumes.mModulus) return;
  Clear();
  mVolumes.SetModulusToZeroForNegativePhase();
  DisableControlByID(QrvsId(53));
  ShowDisplaySettings();
  DoUpdate();
}

bool TBackPropagateTomographyWindow::SavePropagatedWave(const std::filesystem::path& path) {
  return mVolumes.mModulus && mVolumes.mModulus->Save(path);
}

void TBackPropagateTomographyWindow::SavePropagatedWave() {
  if (!mVolumes.mModulus) return;
  const auto path = ChooseSaveFile("Save as MRC File:", "untitled.mrc", FourChar("MRC "), FourChar("IMOD"));
  if (path) SavePropagatedWave(*path);
}

// ---- Maxima, motif, model -----------------------------------------------------------------------------

void TBackPropagateTomographyWindow::FindMaxima() {
  const std::stop_token runStop = CurrentStop();
  if (!mVolumes.mModulus) {
    Clear();
    EnableWithPeaks(false);
    return;
  }
  const char* const thresholds = "The thresholds must be numbers";
  const std::optional<float> sx = TypedSampling(11), sy = sx ? TypedSampling(12) : std::nullopt;
  const std::optional<float> lower = sy ? Typed(23, -kFloat, kFloat, thresholds) : std::nullopt;
  const std::optional<float> upper = lower ? Typed(22, -kFloat, kFloat, thresholds) : std::nullopt;
  const std::optional<float> radius = upper ? Typed(25, 0, kFloat, "The radius must be 0 or more.") : std::nullopt;
  if (!radius) return;
  Clear();
  EnableWithPeaks(false);
  TPlaneMaximaSettings s;
  s.sx = *sx;
  s.sy = *sy;
  s.sz = mVolumes.mDz;
  s.minValue = *lower;
  s.maxValue = *upper;
  s.radius = mRadius = *radius;
  s.xyBorder = 2;
  s.phase = mVolumes.mPhase.get();
  if (const TSelection* selection = Selection()) {
    s.restrictXY = true;
    s.left = selection->mSelectionRect.left;
    s.top = selection->mSelectionRect.top;
    s.right = selection->mSelectionRect.right;
    s.bottom = selection->mSelectionRect.bottom;
  }
  std::string error;
  std::unique_ptr<TListArray<TPeak3D>> list;
  {
    TProgressDialog progress("Starting 3D Peak Finding... Allocating Memory");
    s.poll = [&](double p, const char* message) {
      progress.ShowProgress(float(p), message ? message : "", -1);
      ProcessEvents();
      return !runStop.stop_requested();
    };
    list = PlaneMaximaSearch(*mVolumes.mModulus, s, &error);
  }
  SetSelection(nullptr);
  if (!list) {
    if (!error.empty()) PutMessage(error);
    DoUpdate();
    return;
  }
  mVolumes.mPeaks = std::move(list);
  EnableWithPeaks(true);
  DoUpdate();
}

void TBackPropagateTomographyWindow::FindPeakMotif() {
  if (!mVolumes.mModulus || !mVolumes.mPeaks) return;
  const std::optional<float> width = TypedMotifWidth();
  if (!width) return;
  mVolumes.mMotif.reset();
  mVolumes.mMotifVolume.reset();
  mMotifWidth = *width;
  TMotifArea area;
  if (const TSelection* selection = Selection()) {
    area.restrict = true;
    area.left = selection->mSelectionRect.left;
    area.top = selection->mSelectionRect.top;
    area.right = selection->mSelectionRect.right;
    area.bottom = selection->mSelectionRect.bottom;
  }
  TPeakMotifs motifs = ::FindPeakMotif(*mVolumes.mModulus, *mVolumes.mPeaks, mMotifWidth, mVolumes.mDx, mVolumes.mDz, area);
  if (!motifs.motif) {
    PutMessage("The motif width or the focus step cannot be used for a motif.");
    return;
  }
  mVolumes.mMotif = std::move(motifs.motif);
  mVolumes.mMotifVolume = std::move(motifs.volume);
  EnableControlByID(QrvsId(44));
  DoUpdate();
}

void TBackPropagateTomographyWindow::ThresholdPeaksWithMotif() {
  if (!mVolumes.mModulus || !mVolumes.mPeaks || !mVolumes.mMotif) return;
  const std::optional<float> threshold = Typed(45, -kFloat, kFloat, "The motif threshold must be a number");
  if (!threshold) return;
  const std::optional<float> width = TypedMotifWidth();
  if (!width) return;
  mMotifThreshold = *threshold;
  mMotifWidth = *width;
  mSelectedPeak = nullptr;
  mVolumes.mPeaks = ::ThresholdPeaksWithMotif(*mVolumes.mModulus, *mVolumes.mPeaks, *mVolumes.mMotif,
                                              mVolumes.mMotifVolume.get(), GetControlValue(47) != 0, mMotifWidth,
                                              mVolumes.mDz, mMotifThreshold);
  DoUpdate();
}

void TBackPropagateTomographyWindow::ShowMotifSideView() {
  if (!mVolumes.mMotifVolume) return;
  auto copy = std::make_unique<TImage3D>(*mVolumes.mMotifVolume, nullptr);
  copy->mXScale = mVolumes.mDx;
  copy->mYScale = mVolumes.mDy;
  copy->mZScale = mVolumes.mDz > 0 ? mVolumes.mDz : 1.0f;
  copy->mCalibrationUnit = CalibrationUnit::kAngstrom;
  copy->UpdateCalibrationUnitString();
  copy->RotateAboutX(90.0f);
  copy->mName = "3D Peak Motif Side View";
  copy->AdjustSampling(true);
  copy->ResetData();
  TImage3D::Display(copy, nullptr);
}

void TBackPropagateTomographyWindow::CreateModel() {
  if (!mVolumes.mModulus || !mVolumes.mPeaks) return;
  const std::optional<float> radius =
      Typed(51, std::numeric_limits<float>::min(), kFloat, "The radius of the model's slices must be above 0");
  if (!radius) return;
  const std::optional<float> cutoff = Typed(52, 0, 100, "The cutoff of the model's slices must lie from 0 to 100 %");
  if (!cutoff) return;
  mModelRadius = *radius;
  mModelCutoff = *cutoff;
  const TImage3D& v = *mVolumes.mModulus;
  // The cell is the propagated volume's: its x and y extents and its depth n·dz.
  auto model = std::make_unique<TBigBangObject>(mVolumes.mPeaks.get(), float(v.mWidth) * mVolumes.mDx,
                                                float(v.mHeight) * mVolumes.mDy, float(v.mDepth) * mVolumes.mDz);
  model->SetSlices(v, mModelCutoff / 100.0f, mModelRadius);
  DisplayMaximaModel(std::move(model));
}

void TBackPropagateTomographyWindow::CreateHistogram() {
  if (mVolumes.mPeaks) ::CreateHistogram(mVolumes.mPeaks.get());
}

void TBackPropagateTomographyWindow::SetPalette(int choice) {
  if (choice < 1 || choice > 3) return;
  mPalette = choice;
  auto apply = [choice](TImage* image) {
    if (image == nullptr) return;
    if (choice == 1) SetGrayScalePalette(image);
    else if (choice == 2) SetRainbowPalette(image);
    else SetBlackBodyPalette(image);
  };
  if (mVolumes.mModulus) {
    apply(mVolumes.mModulus->Section());
    apply(mVolumes.mModulusStrip.get());
    apply(mVolumes.mPhaseStrip.get());
  } else {
    apply(mVolumes.mExitWave.get());
  }
  ShowDisplaySettings();
  DoUpdate();
}

// ---- Commands -------------------------------------------------------------------------------------------

bool TBackPropagateTomographyWindow::HandleCommand(std::uint32_t cmd) {
  switch (cmd) {
    case FourChar("dg20"): PropagateWave(); return true;
    case FourChar("dg19"): ApplyGSquareFilter(); return true;
    case FourChar("dg21"): ToggleModulusIntensity(); return true;
    case FourChar("dg53"): BlankNegativePhase(); return true;
    case FourChar("dg17"): SavePropagatedWave(); return true;
    case FourChar("dg30"): FindMaxima(); return true;
    case FourChar("dg42"): FindPeakMotif(); return true;
    case FourChar("dg44"): ThresholdPeaksWithMotif(); return true;
    case FourChar("dg48"): ShowMotifSideView(); return true;
    case FourChar("dg60"): CreateModel(); return true;
    case FourChar("dg75"): CreateHistogram(); return true;
    case FourChar("dg28"):
      mCurrentSectionOnly = GetControlValue(28) != 0;
      DoUpdate();
      return true;
    case FourChar("dg31"):
      mShowPeaks = GetControlValue(31) != 0;
      DoUpdate();
      return true;
    case FourChar("dg41"): SetPalette(GetControlValue(41)); return true;
    case FourChar("dg40"): return true;
    default: return TWindow::HandleCommand(cmd);
  }
}

bool TBackPropagateTomographyWindow::UpdateCommandStatus(std::uint32_t cmd) { return TWindow::UpdateCommandStatus(cmd); }

// ---- Coordinates --------------------------------------------------------------------------------------

platform::Rect TBackPropagateTomographyWindow::DisplayRect() const {
  const float pw = float(mImagePane.right - mImagePane.left), ph = float(mImagePane.bottom - mImagePane.top);
  const float s = std::min(ph / float(mImageHeight), pw / float(mImageWidth));
  const long c = numeric::near(float(mImageWidth) * s * mZoom), d = numeric::near(float(mImageHeight) * s * mZoom);
  const std::int32_t left = std::int32_t(mCentreH - c / 2), top = std::int32_t(mCentreV - d / 2);
  return platform::Rect{top, left, std::int32_t(top + d), std::int32_t(left + c)};
}

double TBackPropagateTomographyWindow::WindowToImageX(double h) const {
  const platform::Rect r = DisplayRect();
  return (h - r.left) / double(r.right - r.left) * double(mImageWidth);
}
double TBackPropagateTomographyWindow::WindowToImageY(double v) const {
  const platform::Rect r = DisplayRect();
  return (v - r.top) / double(r.bottom - r.top) * double(mImageHeight);
}
double TBackPropagateTomographyWindow::ImageToWindowX(double x) const {
  const platform::Rect r = DisplayRect();
  return x / double(mImageWidth) * double(r.right - r.left) + r.left;
}
double TBackPropagateTomographyWindow::ImageToWindowY(double y) const {
  const platform::Rect r = DisplayRect();
  return y / double(mImageHeight) * double(r.bottom - r.top) + r.top;
}

platform::Rect TBackPropagateTomographyWindow::GetImageWindowRect() const { return mImagePane; }

void TBackPropagateTomographyWindow::GetImageSize(int& width, int& height) const {
  width = int(mImageWidth);
  height = int(mImageHeight);
}

platform::Rect TBackPropagateTomographyWindow::StripRect(int pane) const {
  const platform::Rect& p = mStripPanes[pane];
  const long n = std::max(1L, mVolumes.mModulus ? mVolumes.mModulus->mDepth : mVolumes.mSections);
  const float k = std::min(float(p.right - p.left) / 21.0f, float(p.bottom - p.top) / float(n));
  const int cx = (p.left + p.right) / 2, cy = (p.top + p.bottom) / 2;
  const int hw = int(21.0f * k) / 2, hh = int(float(n) * k) / 2;
  return platform::Rect{cy - hh, cx - hw, cy + hh, cx + hw};
}

// ---- Drawing ---------------------------------------------------------------------------------------------

TImage* TBackPropagateTomographyWindow::ShownPicture() const {
  if (mVolumes.mModulus) return mVolumes.mModulus->Section();
  return mVolumes.mExitWave.get();
}

void TBackPropagateTomographyWindow::Draw() {
  TWindow::Draw();
  platform::TPlatformWindow* window = PlatformWindow();
  if (window == nullptr) return;
  platform::TPort& port = window->Port();
  auto frame = [&](const platform::Rect& r) {
    port.ForeColor({0, 0, 0});
    port.FrameRect(platform::Rect{r.top - 1, r.left - 1, r.bottom + 1, r.right + 1});
  };
  frame(mImagePane);
  port.EraseRect(mImagePane);
  frame(mStripPanes[0]);
  frame(mStripPanes[1]);
  frame(mMotifPane);
  if (TImage* picture = ShownPicture()) {
    port.ClipRect(mImagePane);
    picture->Draw(port, DisplayRect(), false);
    // Objects on the picture (line traces) read its rectangle in object coordinates: pixels.
    picture->SetObjectRect(0, 0, int(picture->mWidth), int(picture->mHeight));
    DrawObjects(port);
    port.ClipWideOpen();
  }
  DrawStrip(mVolumes.mModulusStrip.get(), 0, true);
  DrawStrip(mVolumes.mPhaseStrip.get(), 1, false);
  DrawPeaks();
  if (mVolumes.mMotif) {
    port.EraseRect(mMotifPane);
    mVolumes.mMotif->Draw(port, mMotifPane, false);
  }
}

void TBackPropagateTomographyWindow::DrawStrip(TImage* strip, int pane, bool modulus) {
  platform::TPort& port = PlatformWindow()->Port();
  port.EraseRect(mStripPanes[pane]);
  if (strip == nullptr) return;
  const platform::Rect r = StripRect(pane);
  strip->Draw(port, r, false);
  if (!mVolumes.mModulus || mVolumes.mModulus->mDepth < 1) return;
  const int y = r.top + int(numeric::near(float(r.bottom - r.top) / float(mVolumes.mModulus->mDepth) * float(CurrentSection())));
  port.ForeColor({65535, 0, 0});
  if (modulus) {
    port.MoveTo(r.left - 8, y);
    port.LineTo(r.left - 2, y);
  }
  port.MoveTo(r.right + 8, y);
  port.LineTo(r.right + 2, y);
  port.MoveTo(r.left, y);
  port.LineTo(r.right, y);
  port.ForeColor({0, 0, 0});
}

void TBackPropagateTomographyWindow::DrawPeaks() {
  if (!mShowPeaks || !mVolumes.mPeaks) return;
  platform::TPort& port = PlatformWindow()->Port();
  platform::RGBColor peak{65535, 0, 0}, highlight{0, 65535, 0};
  if (mPalette == 2) peak = {0, 0, 0}, highlight = {65535, 65535, 65535};
  if (mPalette == 3) peak = {0, 0, 0};
  port.PenSize(2, 2);
  const std::vector<TPeak3D*> entries = PeakEntries(*mVolumes.mPeaks);
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    const TPeak3D& p = **it;
    if (mCurrentSectionOnly && numeric::near(p.z) != CurrentSection()) continue;
    const int h = int(numeric::near(float(ImageToWindowX(p.x)))), v = int(numeric::near(float(ImageToWindowY(p.y))));
    const platform::Rect square{v - 4, h - 4, v + 4, h + 4};
    const bool atCross = p.x == mVolumes.mCrossX && p.y == mVolumes.mCrossY;
    port.ClipRect(mImagePane);
    if (!atCross) {
      if (square.left >= mImagePane.left && square.right <= mImagePane.right && square.top >= mImagePane.top &&
          square.bottom <= mImagePane.bottom) {
        port.ForeColor(peak);
        port.FrameRect(square);
      }
      continue;
    }
    port.ForeColor(peak);
    port.FrameRect(square);
    port.ForeColor(highlight);
    port.FrameRect(platform::Rect{v - 6, h - 6, v + 6, h + 6});
    port.ClipWideOpen();
    for (int pane = 0; pane < 2; ++pane) {
      if ((pane == 0 ? mVolumes.mModulusStrip : mVolumes.mPhaseStrip) == nullptr) continue;
      const platform::Rect r = StripRect(pane);
      const long n = std::max(1L, mVolumes.mModulus ? mVolumes.mModulus->mDepth : 1L);
      const int sh = r.left + (21 / 2 + 1) * (r.right - r.left) / 21, sv = r.top + int(float(r.bottom - r.top) * p.z / float(n));
      port.ForeColor(peak);
      port.FrameRect(platform::Rect{sv - 4, sh - 4, sv + 4, sh + 4});
      if (&p == mSelectedPeak) {
        port.ForeColor(highlight);
        port.FrameRect(platform::Rect{sv - 6, sh - 6, sv + 6, sh + 6});
      }
    }
  }
  port.PenNormal();
  port.ForeColor({0, 0, 0});
  port.ClipWideOpen();
}

// ---- Picking --------------------------------------------------------------------------------------------

void TBackPropagateTomographyWindow::ReportPick(const TPeak3D& peak) {
  const float X = peak.x * mVolumes.mDx, Y = peak.y * mVolumes.mDy, Z = peak.z * mVolumes.mDz + mVolumes.mF0;
  const float d = std::sqrt((X - gLastX) * (X - gLastX) + (Y - gLastY) * (Y - gLastY) + (Z - gLastZ) * (Z - gLastZ));
  char text[128];
  std::snprintf(text, sizeof text, "Peak at %.2f, %.2f, %.2f, dist = %.2f", X, Y, Z, d);
  WriteStatus(text);
  gLastX = X;
  gLastY = Y;
  gLastZ = Z;
}

void TBackPropagateTomographyWindow::ShowSelectedPeakValues() {
  if (!mSelectedPeak) return;
  SetDialogItemText(33, platform::FormatText("%f", mSelectedPeak->value));
  if (mVolumes.mPhase) {
    const long x = numeric::near(mSelectedPeak->x), y = numeric::near(mSelectedPeak->y), z = numeric::near(mSelectedPeak->z);
    const TImage3D& ph = *mVolumes.mPhase;
    if (x >= 0 && x < ph.mWidth && y >= 0 && y < ph.mHeight && z >= 0 && z < ph.mDepth)
      SetDialogItemText(34, platform::FormatText("%f", VoxelValue(ph, x, y, z)));
  }
}

void TBackPropagateTomographyWindow::AddPeakNear(long X, long Y) {
  if (!mVolumes.mModulus || !mVolumes.mPeaks) return;
  const TImage3D& v = *mVolumes.mModulus;
  const long Z = CurrentSection();
  float best = -1e20f;
  long bx = -1, by = -1, bz = -1;
  for (long z = std::max(0L, Z - 4); z <= std::min(v.mDepth - 1, Z + 4); ++z)
    for (long y = std::max(0L, Y - 4); y <= std::min(v.mHeight - 1, Y + 4); ++y)
      for (long x = std::max(0L, X - 4); x <= std::min(v.mWidth - 1, X + 4); ++x)
        if (VoxelValue(v, x, y, z) > best) {
          best = VoxelValue(v, x, y, z);
          bx = x;
          by = y;
          bz = z;
        }
  if (bx < 0) return;
  auto* peak = new TPeak3D{float(bx), float(by), float(bz), best};
  mVolumes.mPeaks->AddEntry(peak);
  EnableControlByID(QrvsId(75));
  mSelectedPeak = peak;
  mVolumes.mCrossX = peak->x;
  mVolumes.mCrossY = peak->y;
  mVolumes.CreateCrossSectionModulus(peak->x, peak->y);
  if (mVolumes.mPhase) mVolumes.CreateCrossSectionPhase(peak->x, peak->y);
  ShowSelectedPeakValues();
  ReportPick(*peak);
  DoUpdate();
}

void TBackPropagateTomographyWindow::PickPeak(TPeak3D* peak, bool remove) {
  if (peak == nullptr || !mVolumes.mPeaks) return;
  if (remove) {
    if (peak == mSelectedPeak) mSelectedPeak = nullptr;
    mVolumes.mPeaks->DeleteEntry(peak);
    DoUpdate();
    return;
  }
  mSelectedPeak = peak;
  mVolumes.mCrossX = peak->x;
  mVolumes.mCrossY = peak->y;
  mVolumes.CreateCrossSectionModulus(peak->x, peak->y);
  if (mVolumes.mPhase) mVolumes.CreateCrossSectionPhase(peak->x, peak->y);
  ShowSelectedPeakValues();
  ReportPick(*peak);
  DoUpdate();
}

bool TBackPropagateTomographyWindow::DoMouseDownInContent(const platform::TMouseEvent& event) {
  if (!IsFrontDocumentWindow()) {
    Select();
    ShowDisplaySettings();
    return true;
  }
  const platform::Point p = event.where;
  auto inside = [&](const platform::Rect& r) { return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom; };
  const bool option = event.modifiers.option, shift = event.modifiers.shift;
  if (inside(mImagePane) && inside(DisplayRect())) {
    switch (GetCurrentTool()) {
      case kPointerTool: DoPointerTool(event); break;
      case kMagnifyingGlassTool: DoMagnifyingGlass(option, shift); break;
      case kSelectionTool: DoSelectionTool(p); break;
      case kPlotTool:
        DoPlotTool(p);
        SetCurrentTool(kPointerTool);
        break;
      case kHandTool: DoHandTool(p); break;
      default: break;
    }
  } else if (mShowPeaks && mVolumes.mPeaks) {
    for (int pane = 0; pane < 2; ++pane) {
      if (!inside(mStripPanes[pane]) || (pane == 1 && !mVolumes.mPhase)) continue;
      const platform::Rect r = StripRect(pane);
      const long n = std::max(1L, mVolumes.mModulus ? mVolumes.mModulus->mDepth : 1L);
      for (TPeak3D* peak : PeakEntries(*mVolumes.mPeaks)) {
        if (mCurrentSectionOnly && numeric::near(peak->z) != CurrentSection()) continue;
        if (peak->x != mVolumes.mCrossX || peak->y != mVolumes.mCrossY) continue;
        const int sh = r.left + (21 / 2 + 1) * (r.right - r.left) / 21, sv = r.top + int(float(r.bottom - r.top) * peak->z / float(n));
        if (std::abs(p.h - sh) > 4 || std::abs(p.v - sv) > 4) continue;
        if (option) PickPeak(peak, true);
        else if (peak != mSelectedPeak) PickPeak(peak, false);
        break;
      }
    }
  }
  mPrevClickTime = event.ticks;
  return true;
}

void TBackPropagateTomographyWindow::DoPointerTool(const platform::TMouseEvent& event) {
  const platform::Point p = event.where;
  platform::Point ip = p;
  ScreenToObject(ip);
  bool changed = false;
  // The selection: a click inside lets it follow the mouse; outside deselects it.
  if (TSelection* selection = Selection()) {
    if (selection->IsInside(ip) || selection->IsInSelection(p)) {
      selection->Select(true);
      selection->Modify(p);
      for (const auto& object : mObjects) object->Select(false);
      DoUpdate();
      return;
    }
    if (selection->IsSelected()) {
      selection->Select(false);
      changed = true;
    }
  }
  // Objects on the pane, in image coordinates.
  const bool doubleClick = event.ticks - mPrevClickTime < platform::DoubleClickTicks() / 2;
  for (const auto& object : mObjects) {
    if (object->InObject(ip)) {
      if (object->DoMouseDown(ip, kPointerTool, doubleClick)) {
        object->Select(true);
        DoUpdate();
        return;
      }
      object->Select(true);
      changed = true;
    } else if (object->IsSelected()) {
      object->Select(false);
      changed = true;
    }
  }
  // Peaks.
  if (mShowPeaks && mVolumes.mPeaks) {
    if (event.modifiers.option && event.modifiers.shift) {
      AddPeakNear(numeric::near(float(WindowToImageX(p.h))), numeric::near(float(WindowToImageY(p.v))));
      return;
    }
    const std::vector<TPeak3D*> entries = PeakEntries(*mVolumes.mPeaks);
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
      TPeak3D* peak = *it;
      if (mCurrentSectionOnly && numeric::near(peak->z) != CurrentSection()) continue;
      const double h = ImageToWindowX(peak->x), v = ImageToWindowY(peak->y);
      if (std::fabs(p.h - h) <= 6 && std::fabs(p.v - v) <= 6) {
        PickPeak(peak, event.modifiers.option);
        return;
      }
    }
  }
  if (changed) DoUpdate();
}

void TBackPropagateTomographyWindow::DoMagnifyingGlass(bool option, bool shift) {
  const float a = option ? (shift ? 2.0f : 1.1f) : (shift ? 0.5f : 1.0f / 1.1f);
  mZoom /= a;
  const int pcx = (mImagePane.left + mImagePane.right) / 2, pcy = (mImagePane.top + mImagePane.bottom) / 2;
  mCentreH = int(float(pcx) + float(mCentreH - pcx) / a);
  mCentreV = int(float(pcy) + float(mCentreV - pcy) / a);
  DoUpdate();
}

void TBackPropagateTomographyWindow::DoSelectionTool(platform::Point p) {
  TSelection* present = Selection();
  if (present == nullptr || !present->IsInSelection(p)) {
    const platform::Rect limit{mImagePane.top + 1, mImagePane.left + 1, mImagePane.bottom - 1, mImagePane.right - 1};
    SetSelection(std::make_unique<TSelection>(this, &limit));
    present = Selection();
  }
  present->DoMouseDown(p);
  if (present->IsNullSelection()) SetSelection(nullptr);
  SetCurrentTool(kPointerTool);
  DoUpdate();
}

void TBackPropagateTomographyWindow::DoPlotTool(platform::Point p) {
  TImage* picture = mVolumes.mModulus ? mVolumes.mModulus->Section() : nullptr;
  if (picture == nullptr) return;
  ScreenToObject(p);
  for (const auto& object : mObjects) object->Select(false);
  picture->SetObjectRect(0, 0, int(picture->mWidth), int(picture->mHeight));
  // The line stays on the picture as the pane shows it (window coordinates).
  const platform::Rect d = DisplayRect();
  const platform::Rect bounds{std::max(d.top, mImagePane.top), std::max(d.left, mImagePane.left),
                              std::min(d.bottom, mImagePane.bottom), std::min(d.right, mImagePane.right)};
  auto trace = std::make_unique<TLineTrace>(p, picture, &bounds, true);
  if (!trace->isValid) return;
  mObjects.push_back(std::move(trace));
  DoUpdate();
  gEventCreatedNewWindow = true;
}

void TBackPropagateTomographyWindow::DoHandTool(platform::Point p) {
  platform::Point previous = p;
  TrackMouseMoves(this, [&](platform::Point mouse) {
    mCentreH += mouse.h - previous.h;
    mCentreV += mouse.v - previous.v;
    previous = mouse;
    DoUpdate();
  });
}

void TBackPropagateTomographyWindow::DrawObjects(platform::TPort& port) {
  for (const auto& object : mObjects)
    if (object->GetObjectType() != TSelection::kRectangleType) object->Draw(port, false);
  if (TSelection* selection = Selection()) selection->DrawSelection(port, false);
}

void TBackPropagateTomographyWindow::DoKeyDown(const platform::TKeyEvent& key) {
  if (!mVolumes.mModulus) return;
  if (key.modifiers.command) {
    if (key.charCode == '.') RequestStop();
    return;
  }
  const bool erase = key.charCode == 8 || key.charCode == 'x';
  int dh = 0, dv = 0;
  switch (key.charCode) {
    case 28: dh = -1; break;
    case 29: dh = 1; break;
    case 30: dv = -1; break;
    case 31: dv = 1; break;
    default: break;
  }
  const bool arrow = dh != 0 || dv != 0;
  bool acted = false;
  if (TSelection* selection = Selection(); selection != nullptr && selection->IsSelected() && (erase || arrow)) {
    if (erase) SetSelection(nullptr);
    else selection->Shift(dh, dv);
    acted = true;
  }
  if (erase || arrow) {
    for (auto it = mObjects.begin(); it != mObjects.end();) {
      if (!(*it)->IsSelected()) {
        ++it;
        continue;
      }
      acted = true;
      if (erase) {
        it = mObjects.erase(it);
      } else {
        (*it)->Shift(dh, dv);
        ++it;
      }
    }
  }
  if (acted) {
    DoUpdate();
    return;
  }
  if (TSectionImage* section = mVolumes.mModulus->Section()) section->DoKeyDown(key);
  for (const auto& object : mObjects)
    if (auto* trace = dynamic_cast<TLineTrace*>(object.get())) trace->SetTraceData();
  DoUpdate();
}

void TBackPropagateTomographyWindow::SelectCursor() {
  platform::TPlatformWindow* window = PlatformWindow();
  if (window == nullptr) return;
  const platform::Point mouse = platform::GetMouse(*window);
  const bool inPane = mouse.h >= mImagePane.left && mouse.h < mImagePane.right && mouse.v >= mImagePane.top &&
                      mouse.v < mImagePane.bottom;
  if (!inPane) {
    window->SetCursor(platform::CursorShape::Arrow);
    return;
  }
  switch (GetCurrentTool()) {
    case kPointerTool:
    case kLineTool: window->SetCursor(platform::CursorShape::Arrow); break;
    case kTextTool: window->SetCursor(platform::CursorShape::IBeam); break;
    case kMagnifyingGlassTool:
      window->SetCursor(platform::OptionKeyDown() ? platform::CursorShape::ZoomOut : platform::CursorShape::ZoomIn);
      break;
    case kSelectionTool:
    case kPlotTool:
    case kRulerTool:
    case kRotateTool:
    case kHistogramTool: window->SetCursor(platform::CursorShape::Cross); break;
    case kPickerTool: window->SetCursor(platform::CursorShape::PointingHand); break;
    case kHandTool: window->SetCursor(platform::CursorShape::OpenHand); break;
    case kEraserTool: window->SetCursor(platform::CursorShape::MarkSpot); break;
    default: break;
  }
}

void TBackPropagateTomographyWindow::DoActivate(bool active) {
  if (active && mVolumes.mModulus) DrawImageDisplaySettings(mVolumes.mModulus->Section(), true);
}

bool TBackPropagateTomographyWindow::ListenToMessage(TMessage& message) {
  if (message.mId != long(TImageControlWindow::kAdjustSettings) || message.mData == nullptr) return false;
  const auto* settings = static_cast<const TImageDisplaySettingsMessage*>(message.mData);
  if (!mVolumes.mModulus || settings->image == nullptr || settings->image != mVolumes.mModulus->Section()) return false;
  for (TImage* strip : {mVolumes.mModulusStrip.get(), mVolumes.mPhaseStrip.get()}) {
    if (strip == nullptr) continue;
    // The palette first: applying one remakes the picture with default limits, which the
    // settings then replace.
    if (mPalette == 2) SetRainbowPalette(strip);
    else if (mPalette == 3) SetBlackBodyPalette(strip);
    else SetGrayScalePalette(strip);
    strip->UpdateLUT(settings->contrast, settings->brightness, settings->blackLimit, settings->whiteLimit);
  }
  DoUpdate();
  return true;
}

// ---- The image window's command -------------------------------------------------------------------------

void InstallBackPropagationTomography() {
  TImageDisplayHooks sinks = InstallImageDisplayHooks({});
  sinks.peakHistogram = [](TListArray<TPeak3D>& peaks) { ::CreateHistogram(&peaks); };
  InstallImageDisplayHooks(std::move(sinks));
  InstallImageCommand(FourChar("BprT"), [](TImageWindow& window) {
    TImage* image = window.Image();
    if (image == nullptr) return true;
    if (image->GetObjectType() == TSectionImage::kSectionType) {
      if (TImage3D* volume = static_cast<TSectionImage*>(image)->Volume()) {
        new TBackPropagateTomographyWindow(std::make_unique<TImage3D>(*volume, nullptr));
        return true;
      }
    }
    if (const TSelection* selection = window.Selection()) {
      numeric::Rect r{selection->mSelectionRect.top, selection->mSelectionRect.left, selection->mSelectionRect.bottom,
                      selection->mSelectionRect.right};
      TImage area(*image, &r);
      new TBackPropagateTomographyWindow(area);
      return true;
    }
    new TBackPropagateTomographyWindow(*image);
    return true;
  });
}

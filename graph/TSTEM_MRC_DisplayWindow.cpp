/*
 * Sums a range of volume sections into an annular detector image, or picks out one section, then
 * calibrates, tiles and paints the result. Commands and typed fields first bring the sliders and
 * the stored angles up to date, then recompute; the sum itself reads the slider values, not the
 * angles. Each recomputation starts again from the volume, so blur and tiling do not build up.
 * DrawImages also leaves behind the rectangle that later decides whether a double click hit the
 * image.
 */
#include "graph/TSTEM_MRC_DisplayWindow.h"

#include "app/FieldNumber.h"
#include "app/UserMessages.h"
#include "app/ui/TUserMicroscope.h"
#include "numeric/ElectronConstants.h"
#include "specimen/TMicroscope.h"
#include "image/ImageDisplayHooks.h"
#include "image/TImage.h"
#include "image/TImage3D.h"
#include "image/TImageStack.h"
#include "numeric/Rounding.h"
#include "numeric/TArray.h"
#include "numeric/TArray3D.h"
#include "platform/TickClock.h"
#include "platform/ui/Events.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "platform/FormatText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <optional>

namespace {

// Bounds typed numbers so that the conversion from double to float stays in range.
constexpr double kFloatLimit = std::numeric_limits<float>::max();

using platform::QrvsId;

// The most pixels a tiled detector image may have: 64 Mi floats (256 MB).
constexpr double kMaxTiledPixels = 64.0 * 1024 * 1024;

std::string StemLongText(long value) {
  char text[32];
  std::snprintf(text, sizeof text, "%ld", value);
  return text;
}

// The resolution λ / tan θ [Å] of a detector angle [mrad], or "-" at 0.
std::string ResolutionText(float wavelength, float angle) {
  // The division by 1000 turns mrad into radians: a wavelength of 0.02 at 10 mrad gives 2.00.
  const double t = std::tan(angle / 1000.0);
  if (t == 0) return "-";
  return platform::FormatText("%.2f", wavelength / t);
}

// The wavelength [Å] the data were made with, else the current microscope's.
float StemWavelength(const TImage3D& volume) {
  if (volume.mWavelength > 0) return static_cast<float>(volume.mWavelength);
  // Stands when the chosen microscope index is out of range or its voltage is not positive; the
  // index is tested before it is used on the table.
  float kilovolts = 400;
  if (gWhichMicroscope >= 0 && gWhichMicroscope < kMaxUserMicroscopes &&
      gUserMicroscope[gWhichMicroscope].mVoltage > 0)
    kilovolts = gUserMicroscope[gWhichMicroscope].mVoltage;
  return static_cast<float>(ElectronWavelength(kilovolts));
}

}  // namespace

// The checks come before construction because the constructor and Setup read the voxels and
// section 0 without asking again.
TSTEM_MRC_DisplayWindow* TSTEM_MRC_DisplayWindow::Open(std::unique_ptr<TImage3D> volume) {
  if (!volume || !volume->mData || volume->mDepth < 1 || volume->mWidth < 1 || volume->mHeight < 1) {
    PutMessage("The STEM detector data hold no sections");
    return nullptr;
  }
  if (volume->mIsComplex) {
    PutMessage("STEM detector sections must be real: this volume is complex");
    return nullptr;
  }
  return new TSTEM_MRC_DisplayWindow(std::move(volume));
}

// Size and calibration come from the first image alone. The finished volume goes through the other
// overload, so both ways in share its checks.
TSTEM_MRC_DisplayWindow* TSTEM_MRC_DisplayWindow::Open(TImageStack& stack) {
  const long n = stack.ImageCount();
  TImage* first = n > 0 ? stack.GetImage(0) : nullptr;
  if (first == nullptr) {
    PutMessage("The STEM detector data hold no sections");
    return nullptr;
  }
  if (first->mIsComplex) {
    PutMessage("STEM detector sections must be real: this stack is complex");
    return nullptr;
  }
  auto volume = std::make_unique<TImage3D>(first->mWidth, first->mHeight, n);
  volume->mXScale = first->mXScale;
  volume->mYScale = first->mYScale;
  volume->mXUnit = first->mXUnit;
  volume->mYUnit = first->mYUnit;
  volume->mCalibrationUnit = first->mCalibrationUnit;
  // The constructor reads the z scale back as the angle step per section.
  volume->mZScale = stack.mAngleStep;
  volume->mWavelength = stack.mWavelength;
  volume->mImageKind = 8;
  volume->mName = stack.mName;
  for (long z = 0; z < n; ++z) {
    TImage* image = stack.GetImage(static_cast<std::int32_t>(z));
    // Leaving here also frees the partly filled volume, as its unique_ptr goes out of scope.
    if (image == nullptr) return nullptr;  // reported by the stack
    volume->SetImage(*image, z);
  }
  return Open(std::move(volume));
}

// The step, largest angle and wavelength must be set before Setup, which derives the slider angles
// and resolution texts from them.
TSTEM_MRC_DisplayWindow::TSTEM_MRC_DisplayWindow(std::unique_ptr<TImage3D> volume)
    : TWindow("Reconstruction", "STEMImages2"), mVolume(std::move(volume)) {
  // The data's own angle step: one section spans one step, so nz sections reach nz · step,
  // also for a single section.
  const long nz = SectionCount();
  // A step of 0 or less becomes 1, as typed angles are later divided by it. With step 2 and 40
  // sections the largest angle is 80.
  mAngleStep = mVolume->mZScale > 0 ? mVolume->mZScale : 1.0f;
  mMaxAngle = mAngleStep * static_cast<float>(nz);
  // Section 0 only provides an image object to start from; the first sum replaces its data.
  // Without it UpdateCurrentSTEMImage returns at once.
  mSTEMImage = mVolume->GetImage(0);
  mWavelength = StemWavelength(*mVolume);
  if (PlatformWindow() != nullptr) PlatformWindow()->SetTitle(mVolume->mName);
  Setup();
  Show();
}

TSTEM_MRC_DisplayWindow::~TSTEM_MRC_DisplayWindow() = default;

long TSTEM_MRC_DisplayWindow::SectionCount() const { return mVolume ? mVolume->mDepth : 0; }
long TSTEM_MRC_DisplayWindow::CurrentSection() const { return mVolume ? mVolume->mCurrentSection : 0; }

void TSTEM_MRC_DisplayWindow::CalibrateFromVolume(TImage& image) const {
  image.mXScale = mVolume->mXScale;
  image.mYScale = mVolume->mYScale;
  image.mXUnit = mVolume->mXUnit;
  image.mYUnit = mVolume->mYUnit;
  image.mCalibrationUnit = mVolume->mCalibrationUnit;
}

// Puts the window back to the sum view, one tile and the outer half of the detector. The sliders
// must be set before the closing update, which reads them.
void TSTEM_MRC_DisplayWindow::Setup() {
  mDisplayMode = 0;
  mLayerImage.reset();
  mDisplayArea = PlatformWindow() != nullptr ? PlatformWindow()->ControlBounds(QrvsId(1)) : platform::Rect{};
  mZoom = 1;
  mCentre = {(mDisplayArea.left + mDisplayArea.right) / 2, (mDisplayArea.top + mDisplayArea.bottom) / 2};
  mSourceSize = 0.7f;
  mTilesX = mTilesY = 1;
  const auto nz = static_cast<int>(SectionCount());
  if (PlatformWindow() != nullptr) {
    for (int id : {100, 200}) {
      PlatformWindow()->SetControlMinimum(QrvsId(id), 0);
      // The maximum is nz, not nz - 1, because the sliders mark boundaries between sections, and
      // nz is the far side of the last one.
      PlatformWindow()->SetControlMaximum(QrvsId(id), nz);
    }
  }
  SetControlValue(100, nz / 2);
  SetControlValue(200, nz);
  // The same integer division as for the slider keeps angle and index together: 41 sections give
  // inner index 20 and outer index 41, so sections 20 to 40 are added.
  mInnerAngle = static_cast<float>(nz / 2) * mAngleStep;
  mOuterAngle = static_cast<float>(nz) * mAngleStep;
  SetDetectorTexts(100);
  SetDetectorTexts(200);
  SetDialogItemText(444, platform::FormatText("%.2f", mSourceSize));
  SetDialogItemText(44, StemLongText(mTilesX));
  SetDialogItemText(45, StemLongText(mTilesY));
  EnableModeControls();
  UpdateCurrentSTEMImage();
}

// Each slider's texts have the ids that follow its own: 101 and 102 for the inner angle, 201 and
// 202 for the outer. The angle is shown as a whole number, while the resolution uses the unrounded
// value.
void TSTEM_MRC_DisplayWindow::SetDetectorTexts(int sliderId) {
  const float angle = sliderId == 100 ? mInnerAngle : mOuterAngle;
  SetDialogItemText(sliderId + 1, StemLongText(numeric::near(angle)));
  SetDialogItemText(sliderId + 2, ResolutionText(mWavelength, angle));
}

// Sections count from 0 inside and from 1 on screen: section 4 with step 2 shows as number 5,
// spanning 8.0 to 10.0. The sum view has no current section and shows dashes.
void TSTEM_MRC_DisplayWindow::ShowSectionTexts() {
  const long cur = CurrentSection();
  if (mDisplayMode == 0) {
    for (int id : {7, 8, 51, 53}) SetDialogItemText(id, "-");
    return;
  }
  SetDialogItemText(7, StemLongText(cur + 1));
  SetDialogItemText(8, StemLongText(SectionCount()));
  SetDialogItemText(51, platform::FormatText("%0.1f", mAngleStep * static_cast<double>(cur)));
  SetDialogItemText(53, platform::FormatText("%0.1f", mAngleStep * static_cast<double>(cur) + mAngleStep));
}

// The section controls and the detector sliders are enabled in opposite modes, so mDisplayMode
// must be set before this is called.
void TSTEM_MRC_DisplayWindow::EnableModeControls() {
  const bool sections = mDisplayMode == 1;
  for (int id : {2, 3, 7, 8, 50, 51, 52, 53, 54, 60, 61})
    sections ? EnableControlByID(QrvsId(id)) : DisableControlByID(QrvsId(id));
  for (int id : {100, 200}) sections ? DisableControlByID(QrvsId(id)) : EnableControlByID(QrvsId(id));
  ShowSectionTexts();
}

bool TSTEM_MRC_DisplayWindow::TilingFits(long nx, long ny) const {
  // Multiplied as doubles, so large tile counts cannot overflow an integer. Sections of 1024 x
  // 1024 allow 64 tiles: 8 x 8 passes and 8 x 9 is refused.
  const double pixels = static_cast<double>(nx) * static_cast<double>(ny) * static_cast<double>(mVolume->mWidth) *
                        static_cast<double>(mVolume->mHeight);
  if (pixels <= kMaxTiledPixels) return true;
  PutMessage("The tiled image would be too large: " + StemLongText(nx) + " x " + StemLongText(ny) +
             " tiles of " + StemLongText(mVolume->mWidth) + " x " + StemLongText(mVolume->mHeight) + " pixels");
  return false;
}

// Rebuilds the sum in a fixed order: add, calibrate, blur, tile, then draw. The blur needs the
// calibration for its pixel sizes, and runs on a single tile because its wrap-around at the edges
// matches the repetition that follows.
void TSTEM_MRC_DisplayWindow::UpdateCurrentSTEMImage() {
  if (!mVolume || !mSTEMImage) return;
  const long nx = mVolume->mWidth, ny = mVolume->mHeight, nz = SectionCount();
  // Clamping both ends to 0..nz keeps the loop inside the voxel buffer whatever the controls
  // report.
  const long lo = std::clamp<long>(GetControlValue(100), 0, nz);
  const long hi = std::clamp<long>(GetControlValue(200), 0, nz);
  TArray sum(nx, ny);
  const TArray3D& voxels = *mVolume->mData;
  // The outer index is excluded: 2 and 5 add sections 2, 3 and 4. Equal indices add nothing and
  // leave the sum at zero.
  for (long z = lo; z < hi; ++z) {
    const float* section = voxels.mData + z * nx * ny;
    for (long i = 0; i < nx * ny; ++i) sum.mData[i] += section[i];
  }
  // Data and size go back to one untiled section, so that Repeat below does not tile an already
  // tiled image.
  mSTEMImage->mData = std::make_unique<TArray>(std::move(sum));
  mSTEMImage->mWidth = nx;
  mSTEMImage->mHeight = ny;
  mSTEMImage->mIsComplex = false;
  CalibrateFromVolume(*mSTEMImage);
  if (mSourceSize > 0) ApplySTEMPointSpreadFunction(*mSTEMImage);
  mSTEMImage->Repeat(mTilesX, mTilesY);
  mSTEMImage->Update(true);
  mSTEMImage->SetSurveyMode(SurveyMode::kEntireImage);
  DrawImages();
}

// Works in place on the image's array. An empty or complex array, or a source size that is not
// positive, leaves it untouched.
void TSTEM_MRC_DisplayWindow::ApplySTEMPointSpreadFunction(TImage& image) const {
  TArray& a = *image.mData;
  const long w = a.mWidth, h = a.mHeight;
  if (w < 1 || h < 1 || a.mIsComplex || !(mSourceSize > 0)) return;
  const double dx = image.mXScale, dy = image.mYScale;
  // exp(−4 ln2 r² / s²) has full width at half maximum s.
  const double c = 4.0 * std::log(2.0) / (static_cast<double>(mSourceSize) * mSourceSize);
  TArray kernel(w, h);
  double sum = 0;
  for (long k = 0; k < h; ++k) {
    // Indices past the middle stand for negative offsets: with h = 8, rows 0 to 4 are 0 to 4 and
    // rows 5 to 7 are -3 to -1. The peak thus sits on element 0 and the blur does not shift the
    // image.
    const double y = k <= h / 2 ? static_cast<double>(k) : static_cast<double>(k - h);
    for (long j = 0; j < w; ++j) {
      const double x = j <= w / 2 ? static_cast<double>(j) : static_cast<double>(j - w);
      const double u = ((x * dx) * (x * dx) + (y * dy) * (y * dy)) * c;
      // Beyond u = 25 the weight is under 2e-11 of the peak and is set to zero.
      const float v = u < 25 ? static_cast<float>(std::exp(-u)) : 0.0f;
      kernel.mData[j + k * w] = v;
      // Element 0 contributes exp(0) = 1, so the later division by the sum is not by zero.
      sum += v;
    }
  }
  a.FFT();
  kernel.FFT();
  // Multiplying the two transforms convolves the images. Both arrays have the same size, which the
  // element by element product needs.
  a *= kernel;
  a.IFFT(false, true);
  // Makes the kernel's weights count as if they added up to 1, so a uniform image keeps its level.
  a /= static_cast<float>(sum);
  a.ResetStatistics();
}

// Takes a new copy of the current section each time, so a changed tiling applies to the plain
// section and not to the last tiled one.
void TSTEM_MRC_DisplayWindow::UpdateCurrentStackImage() {
  if (!mVolume) return;
  mLayerImage = mVolume->GetImage(CurrentSection());
  if (!mLayerImage) return;
  CalibrateFromVolume(*mLayerImage);
  mLayerImage->Repeat(mTilesX, mTilesY);
  mLayerImage->SetSurveyMode(SurveyMode::kEntireImage);
  mLayerImage->Update(true);
  DrawImages();
}

// Sizes the frame from the summed image in both modes, so a missing sum image means nothing is
// drawn, even in section mode.
void TSTEM_MRC_DisplayWindow::DrawImages() {
  if (!mSTEMImage) return;
  double gamma = mSTEMImage->mGamma;
  // An obtuse cell angle is replaced by its supplement, which keeps the cosine from going
  // negative. A cell of 100 by 100 at 120 degrees counts as 60 and needs a box 150 wide and 86
  // high.
  if (gamma > 90) gamma = 180 - gamma;
  gamma *= std::numbers::pi / 180.0;
  const double w = static_cast<double>(mSTEMImage->mWidth), h = static_cast<double>(mSTEMImage->mHeight);
  const auto W = static_cast<std::int32_t>(w + h * std::cos(gamma));
  const auto H = static_cast<std::int32_t>(h * std::sin(gamma));
  mImageRect = platform::MakeRect(0, 0, W, H);
  const double areaW = mDisplayArea.right - mDisplayArea.left, areaH = mDisplayArea.bottom - mDisplayArea.top;
  // The smaller ratio lets the whole image fit: a 150 x 100 image in a 300 x 400 area is scaled by
  // 2, not 4. An empty image takes 1, avoiding a division by zero.
  const double scale = W > 0 && H > 0 ? std::min(areaW / W, areaH / H) : 1.0;
  const auto dw = static_cast<std::int32_t>(numeric::near(static_cast<float>(W * scale * mZoom)));
  const auto dh = static_cast<std::int32_t>(numeric::near(static_cast<float>(H * scale * mZoom)));
  // The far edges are near edge plus size, so an odd size is not cut: dw = 5 runs from centre - 2
  // to centre + 3.
  mDrawRect = platform::MakeRect(mCentre.h - dw / 2, mCentre.v - dh / 2, mCentre.h - dw / 2 + dw, mCentre.v - dh / 2 + dh);
  if (PlatformWindow() == nullptr) return;
  TImage* shown = mSTEMImage.get();
  if (mDisplayMode == 1) {
    // Fetches the section on demand when section mode is drawn before a layer image exists.
    if (!mLayerImage) {
      mLayerImage = mVolume->GetImage(CurrentSection());
      if (mLayerImage) CalibrateFromVolume(*mLayerImage);
    }
    shown = mLayerImage.get();
  }
  if (shown == nullptr) return;
  platform::TPort& port = PlatformWindow()->Port();
  platform::TPortSaver saver(&port);
  port.EraseRect(mDisplayArea);
  shown->Draw(port, mImageRect, mDrawRect, false);
}

void TSTEM_MRC_DisplayWindow::Draw() {
  if (PlatformWindow() == nullptr) return;
  platform::TPort& port = PlatformWindow()->Port();
  platform::TPortSaver saver(&port);
  port.EraseRect(mDisplayArea);
  DrawImages();
  // The frame goes on last because DrawImages erases the same area again.
  port.FrameRect(mDisplayArea);
}

// The sum is saved as it stands, blurred and tiled. A section is fetched anew from the volume, so
// it is saved as a single untiled section.
void TSTEM_MRC_DisplayWindow::SaveCurrentSTEMImage() {
  if (mDisplayMode == 0) {
    if (!mSTEMImage) return;
    mSTEMImage->SetName("STEM Image");
    mSTEMImage->SaveAs();
    return;
  }
  if (std::unique_ptr<TImage> section = mVolume->GetImage(CurrentSection())) {
    CalibrateFromVolume(*section);
    section->SaveAs();
  }
}

bool TSTEM_MRC_DisplayWindow::UpdateCommandStatus(std::uint32_t cmd) {
  return UpdateSaveImageStatus(cmd, mDisplayMode != 0 || mSTEMImage != nullptr) || TWindow::UpdateCommandStatus(cmd);
}

// Used by the typed fields, which can change a value in either mode.
void TSTEM_MRC_DisplayWindow::RecomputeShownImage() {
  if (mDisplayMode == 0)
    UpdateCurrentSTEMImage();
  else
    UpdateCurrentStackImage();
  Draw();
}

bool TSTEM_MRC_DisplayWindow::HandleCommand(std::uint32_t cmd) {
  using platform::FourChar;
  const long nz = SectionCount();
  switch (cmd) {
    case FourChar("d100"): {
      // The inner index stays below the outer one.
      int i = GetControlValue(100);
      // The slider being moved gives way, not the other one: with outer at 10, an inner slider
      // dragged to 12 returns to 9.
      if (i >= GetControlValue(200)) {
        i = GetControlValue(200) - 1;
        SetControlValue(100, i);
      }
      mInnerAngle = static_cast<float>(i) * mAngleStep;
      SetDetectorTexts(100);
      UpdateCurrentSTEMImage();
      return true;
    }
    case FourChar("d200"): {
      int i = GetControlValue(200);
      // The mirror case: with inner at 6, an outer slider dragged to 4 goes to 7, so the range
      // holds at least one section.
      if (i <= GetControlValue(100)) {
        i = GetControlValue(100) + 1;
        SetControlValue(200, i);
      }
      mOuterAngle = static_cast<float>(i) * mAngleStep;
      SetDetectorTexts(200);
      UpdateCurrentSTEMImage();
      return true;
    }
    case FourChar("dg02"):
    case FourChar("dg03"): {
      // Without sections the modulo below would divide by zero.
      if (nz < 1) return true;
      long cur = CurrentSection();
      // Stepping wraps at both ends: with 10 sections, next from 9 gives 0 and previous from 0
      // gives 9.
      cur = cmd == FourChar("dg02") ? (cur + 1) % nz : (cur == 0 ? nz - 1 : cur - 1);
      // The position is kept in the volume and must move first, as the image and the texts both
      // read it from there.
      mVolume->SetCurrentPosition(cur);
      UpdateCurrentStackImage();
      ShowSectionTexts();
      return true;
    }
    case FourChar("dg04"):
      // The control counts its choices from 1: choice 2 shows sections, and anything else shows
      // the sum.
      mDisplayMode = GetControlValue(4) - 1 == 1 ? 1 : 0;
      EnableModeControls();
      if (mDisplayMode == 1) UpdateCurrentStackImage();
      Draw();
      return true;
    case FourChar("save"):
      if (platform::OptionKeyDown()) {
        // With Option held, the whole volume is opened in a display of its own, working on copied
        // voxels.
        TArray3D copyData(*mVolume->mData);
        auto copy = std::make_unique<TImage3D>(copyData);
        copy->mName = "The Images";
        copy->mXScale = mVolume->mXScale;
        copy->mYScale = mVolume->mYScale;
        copy->mZScale = mVolume->mZScale;
        TImage3D::Display(copy, nullptr);
      } else {
        SaveCurrentSTEMImage();
      }
      return true;
    case FourChar("clos"): OnCommandClose(); return true;
    default: return TWindow::HandleCommand(cmd);
  }
}

// Reads the field's whole text, not the key, and acts only on values that keep the window's state
// valid.
void TSTEM_MRC_DisplayWindow::DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) {
  (void)key;
  const std::string text = GetDialogItemText(controlId).value_or("");
  switch (controlId) {
    // Taken as typed once the field holds a whole number in range; a text on its way to one
    // (a cut exponent, a stray character) changes nothing.
    case 101: {
      const std::optional<double> typed = ReadFieldNumber(text, 0, kFloatLimit);
      if (!typed) break;
      const auto v = static_cast<float>(*typed);
      const long index = numeric::near(v / mAngleStep);
      // The inner index must stay below the outer one.
      if (v >= 0 && v < mOuterAngle && index < GetControlValue(200)) {
        mInnerAngle = v;
        SetControlValue(100, static_cast<int>(index));
        RecomputeShownImage();
      }
      break;
    }
    case 201: {
      const std::optional<double> typed = ReadFieldNumber(text, 0, kFloatLimit);
      if (!typed) break;
      const auto v = static_cast<float>(*typed);
      const long index = numeric::near(v / mAngleStep);
      // The largest angle itself is allowed, since its index nz is a valid outer end.
      if (v > mInnerAngle && v <= mMaxAngle && index > GetControlValue(100)) {
        mOuterAngle = v;
        SetControlValue(200, static_cast<int>(index));
        RecomputeShownImage();
      }
      break;
    }
    case 44:
    case 45: {
      const std::optional<long> typed = ReadFieldInteger(text, 1, 999);
      if (!typed) break;
      const long n = *typed;
      // Only the edited direction changes; the check then covers the pair before either is stored.
      const long nx = controlId == 44 ? n : mTilesX, ny = controlId == 45 ? n : mTilesY;
      if (!TilingFits(nx, ny)) break;  // the old tiling stays
      mTilesX = static_cast<int>(nx);
      mTilesY = static_cast<int>(ny);
      RecomputeShownImage();
      break;
    }
    case 444: {
      // The source size in A, as the STEM dialog takes it.
      const std::optional<double> typed = ReadFieldNumber(text, 0, kFloatLimit);
      if (!typed) break;
      mSourceSize = static_cast<float>(*typed);
      RecomputeShownImage();
      break;
    }
    default: break;
  }
}

// A click on a window behind others only brings it forward. In front, a double click inside the
// drawn image opens a copy of it in a new window; other clicks return false.
bool TSTEM_MRC_DisplayWindow::DoMouseDownInContent(const platform::TMouseEvent& event) {
  if (!IsFrontWindow()) {
    Select();
    return false;
  }
  const platform::Point p = event.where;
  const bool inside = p.h >= mDrawRect.left && p.h < mDrawRect.right && p.v >= mDrawRect.top && p.v < mDrawRect.bottom;
  if (!inside || mClickTime - mPrevClickTime >= platform::DoubleClickTicks()) return false;
  const TImage* shown = mDisplayMode == 0 ? mSTEMImage.get() : mLayerImage.get();
  if (shown == nullptr) return false;
  // The new window gets its own image, so later recomputations here do not reach it.
  std::unique_ptr<TImage> copy(shown->Copy());
  copy->SetName(mDisplayMode == 0 ? "STEM Image" : "Dark Field Image");
  copy->SetSurveyMode(SurveyMode::kEntireImage);
  DisplayInNewWindow(std::move(copy));
  return true;
}

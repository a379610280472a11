/*
 * Runs a geometric phase analysis in one window: it starts from an image area and its power
 * spectrum and keeps the maps derived from them as named entries. HandleCommand looks a command up
 * in a table and runs a method that computes, stores images through StoreResult and updates the
 * controls. A phase image needs a G circle on the spectrum; displacements, strain and lattice need
 * both phase images. Entries and circles are found by name, so their names are part of the logic.
 * G positions count from the spectrum's corner; the vector is the position less half the size.
 */
#include "gpa/ui/TGeometricPhaseAnalysisWindow.h"

#include "app/FieldNumber.h"
#include "app/UserMessages.h"
#include "app/ui/TNibDialog.h"
#include "app/ui/Prompts.h"
#include "app/ui/ToolPalette.h"
#include "app/ui/TSelection.h"
#include "gpa/GeometricPhase.h"
#include "gpa/ui/TCalculateGeometricPhaseDialog.h"
#include "gpa/ui/TCalculateGeometricPhaseDisplacementDialog.h"
#include "gpa/ui/TCalculateGeometricPhaseLatticeDialog.h"
#include "gpa/ui/TCalculateGeometricPhaseStrainDialog.h"
#include "image/ImageServices.h"
#include "image/ImageTransforms.h"
#include "image/PhaseUnwrapping.h"
#include "image/TImage.h"
#include "image/TPalette.h"
#include "image/ui/VectorMap.h"
#include "imagewindow/ImageCommandTable.h"
#include "imagewindow/TImageWindow.h"
#include "numeric/KeptWorkspaces.h"
#include "numeric/TReciprocalCell2D.h"
#include "numeric/Rounding.h"
#include "numeric/TArray.h"
#include "peaks/CentreOfMassPeak.h"
#include "platform/ui/Events.h"
#include "platform/ui/Port.h"
#include "platform/ui/SystemBeep.h"
#include "platform/FormatText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <numbers>
#include <span>
#include <string>

namespace {

using platform::FourChar;

// Typed numbers are held to this range so that the later cast to float cannot overflow.
constexpr double kFloatRange = std::numeric_limits<float>::max();

constexpr platform::RGBColor kRed{65535, 0, 0};
constexpr platform::RGBColor kBlue{0, 0, 65535};
constexpr platform::RGBColor kGreen{0, 65535, 0};

// These names are lookup keys as well as titles. They must agree with the literals used in
// UpdateControls, RefineBothG and the other methods that search for a phase image or a circle.
const char* PhaseName(int which) { return which == 0 ? "Phase Image 1" : "Phase Image 2"; }
const char* CircleName(int which) { return which == 0 ? "G1" : "G2"; }

// The real pixels of an image (the real parts of a complex one).
std::vector<float> RealPixels(const TImage& image) {
  const long n = image.mData->mWidth * image.mData->mHeight;
  std::vector<float> v(static_cast<std::size_t>(n));
  // A complex pixel takes two floats with the real part first, hence the stride of 2.
  const long stride = image.mData->mIsComplex ? 2 : 1;
  for (long i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = image.Pixels()[i * stride];
  return v;
}

// Minimum and maximum inside the central part of the image, a margin (fraction) on every side.
std::pair<float, float> CentralRange(const TImage& image, float margin) {
  const long W = image.mData->mWidth, H = image.mData->mHeight;
  // With a margin of 0.25 and a width of 200, columns 50 to 149 are read. The maximum keeps at
  // least one column and row for tiny images, and the loops stop at the image's edge.
  const long x0 = static_cast<long>(margin * W), x1 = std::max(x0 + 1, static_cast<long>((1 - margin) * W));
  const long y0 = static_cast<long>(margin * H), y1 = std::max(y0 + 1, static_cast<long>((1 - margin) * H));
  float lo = INFINITY, hi = -INFINITY;
  for (long y = y0; y < std::min(y1, H); ++y)
    for (long x = x0; x < std::min(x1, W); ++x) {
      const float v = image.Pixels()[y * W + x];
      // A single infinite or undefined pixel would otherwise spoil the whole display range.
      if (!std::isfinite(v)) continue;
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  // The limits are still crossed when no finite pixel was found; the range then becomes 0 to 0.
  if (lo > hi) lo = hi = 0;
  return {lo, hi};
}

// The colour of the G1 or G2 circle, and of its swatch beside the G fields.
platform::RGBColor GColour(int which) { return which == 0 ? kRed : kBlue; }

// Pixels in the margin have no influence on the contrast. The picture is dropped so that the next
// drawing uses the new limits.
void SetLimits(TImage& image, float margin) {
  const auto [lo, hi] = CentralRange(image, margin);
  image.SetBlackAndWhiteLimits(lo, hi);
  image.DisposePicture();
}

}  // namespace

// The pointer's number 2000, like any number not listed, gives the arrow.
platform::CursorShape GpaCursorShape(int resourceId) {
  switch (resourceId) {
    case 2001: return platform::CursorShape::Cross;
    case 2004: return platform::CursorShape::ZoomIn;
    case 3004: return platform::CursorShape::ZoomOut;
    case 2009: return platform::CursorShape::OpenHand;
    case 2011: return platform::CursorShape::MarkSpot;
    default: return platform::CursorShape::Arrow;
  }
}

// The area is cut out first because its size, not that of the source image, fixes the reciprocal
// scales and the transform. The controls are set up last, since they depend on the entries and the
// tool chosen before them.
TGeometricPhaseAnalysisWindow::TGeometricPhaseAnalysisWindow(const TImage& image, const numeric::Rect* area)
    : TWindow("Processing2", "GeometricPhase") {
  numeric::Rect r = area != nullptr ? *area : numeric::Rect{};
  auto hrtem = std::make_unique<TImage>(image, area != nullptr ? &r : nullptr);
  mWidth = hrtem->mData->mWidth;
  mHeight = hrtem->mData->mHeight;
  // The area's spectrum on the image's reciprocal metric: a* and b* meet at 180° − γ.
  const auto sine = static_cast<float>(CellAngleSine(image.mGamma));
  // The size of one spectrum pixel along each axis: 512 pixels of 0.02 at a right angle give 1 /
  // 10.24, about 0.098.
  mReciprocalScaleX = 1.0f / (static_cast<float>(mWidth) * image.mXScale * sine);
  mReciprocalScaleY = 1.0f / (static_cast<float>(mHeight) * image.mYScale * sine);
  // For γ = 60° this is −0.5, for a right angle 0. Calculations that need cos γ itself pass
  // −mCosGammaStar.
  mCosGammaStar = -CellAngleCosine(image.mGamma);
  mSourceCalibrationUnit = static_cast<int>(image.mCalibrationUnit);
  mSourceScale = image.mXScale;
  mSourceYScale = image.mYScale;
  const std::vector<float> pixels = RealPixels(*hrtem);
  // The phase images are computed from this transform of the untouched pixels. The mean removal
  // and the damping below affect only the spectrum on view.
  mTransform = gpa::ForwardTransform(pixels.data(), mWidth, mHeight);

  // The power spectrum of the area, its mean removed and its edges damped by a sine window, in
  // centred order.
  double mean = 0;
  for (float v : pixels) mean += v;
  mean /= static_cast<double>(pixels.size());
  std::vector<float> windowed(pixels.size());
  const double pi = std::numbers::pi;
  for (long y = 0; y < mHeight; ++y)
    for (long x = 0; x < mWidth; ++x) {
      // The factor is 0 at the first and last column and largest in the middle. A size of 1 would
      // divide by zero, so it goes undamped.
      const double wx = mWidth > 1 ? std::sin(pi * static_cast<double>(x) / static_cast<double>(mWidth - 1)) : 1.0;
      const double wy = mHeight > 1 ? std::sin(pi * static_cast<double>(y) / static_cast<double>(mHeight - 1)) : 1.0;
      windowed[static_cast<std::size_t>(y * mWidth + x)] = static_cast<float>((pixels[static_cast<std::size_t>(y * mWidth + x)] - mean) * wx * wy);
    }
  const TFloatVector spectrum = gpa::ForwardTransform(windowed.data(), mWidth, mHeight);
  std::vector<float> power(pixels.size());
  for (long y = 0; y < mHeight; ++y)
    for (long x = 0; x < mWidth; ++x) {
      // Zero frequency lands on column mWidth / 2. Adding the size before the second remainder
      // brings negative offsets back into range: for a width of 8, column 1 gives −3 and then
      // index 5.
      const long i = ((y - mHeight / 2) % mHeight + mHeight) % mHeight * mWidth + ((x - mWidth / 2) % mWidth + mWidth) % mWidth;
      // An empty transform is shown as zero power instead of being read out of bounds.
      const float re = spectrum.empty() ? 0 : spectrum[static_cast<std::size_t>(2 * i)];
      const float im = spectrum.empty() ? 0 : spectrum[static_cast<std::size_t>(2 * i + 1)];
      power[static_cast<std::size_t>(y * mWidth + x)] = re * re + im * im;
    }
  auto ps = std::make_unique<TImage>(mWidth, mHeight, power.data());
  ps->mLogDisplay = true;

  // The spectrum is added second and so becomes the current entry, ready for G1 to be marked with
  // tool 0.
  AddImage(std::make_unique<TGeometricPhaseImage>("HRTEM Image", std::move(hrtem)));
  AddImage(std::make_unique<TGeometricPhaseImage>("PowerSpectrum", std::move(ps)));
  mCurrentTool = 0;
  // Remembering the palette's present tool keeps FollowToolPalette from replacing the G1 tool at
  // the first click; only a later choice in the palette counts.
  mPaletteTool = GetCurrentTool();
  SetControlValue(400, 1);
  SetControlValue(15, 1);
  Show();
  // This comes after the entries are added, because the display rectangle is computed from the
  // size of the current one.
  FetchImageArea();
  EnableControls({250, 203}, false);
  UpdateImageSelector();
  UpdateControls(0);
  Draw();
}

TGeometricPhaseAnalysisWindow::~TGeometricPhaseAnalysisWindow() {
  // The analysis's work blocks, kept for its next phase image, go with it.
  numeric::ReleaseKeptWorkspaces();
}

void TGeometricPhaseAnalysisWindow::EnableControls(std::initializer_list<int> ids, bool enable) {
  for (int id : ids) enable ? EnableControlByID(platform::QrvsId(id)) : DisableControlByID(platform::QrvsId(id));
}

void TGeometricPhaseAnalysisWindow::FetchImageArea() {
  if (platform::TPlatformWindow* w = PlatformWindow()) {
    mImageArea = w->ControlBounds(platform::QrvsId(2));
    mColorBarRect = w->ControlBounds(platform::QrvsId(600));
  }
  // The view is centred again, so a resize of the window undoes any panning; the zoom factor
  // stays.
  mCenterH = (mImageArea.left + mImageArea.right) / 2;
  mCenterV = (mImageArea.top + mImageArea.bottom) / 2;
  ComputeDisplayRect();
}

void TGeometricPhaseAnalysisWindow::Resized() {
  FetchImageArea();
  TWindow::Resized();
  // The pane and the colour bar may have moved: what was drawn at their old places goes.
  if (platform::TPlatformWindow* w = PlatformWindow()) w->Port().EraseRect(w->Port().Bounds());
  Draw();
}

// Without a current entry both sizes are 0, which ComputeDisplayRect and ImagePtToPortPt test
// before they divide.
void TGeometricPhaseAnalysisWindow::GetImageSize(int& width, int& height) const {
  width = mCurrentEntry ? static_cast<int>(mCurrentEntry->Image().mData->mWidth) : 0;
  height = mCurrentEntry ? static_cast<int>(mCurrentEntry->Image().mData->mHeight) : 0;
}

// ---- Entries --------------------------------------------------------------------------------

TGeometricPhaseImage* TGeometricPhaseAnalysisWindow::FindGeometricPhaseImage(const std::string& name, short* index) {
  // The search runs from the newest entry back, because strain and lattice maps are added again
  // under the same names at each run and the latest should be found. The index counts from 1 like
  // the pop-up menu, and 0 stands for no match.
  for (std::size_t i = mEntries.size(); i-- > 0;)
    if (mEntries[i]->Name() == name) {
      if (index != nullptr) *index = static_cast<short>(i + 1);
      return mEntries[i].get();
    }
  if (index != nullptr) *index = 0;
  return nullptr;
}

void TGeometricPhaseAnalysisWindow::AddImage(std::unique_ptr<TGeometricPhaseImage> entry) {
  // The pointer is taken before the move empties the parameter. It stays good as the list grows,
  // since the list moves only the owning pointers and not the entries.
  mCurrentEntry = entry.get();
  mEntries.push_back(std::move(entry));
  UpdateImageSelector();
}

void TGeometricPhaseAnalysisWindow::UpdateImageSelector() {
  std::vector<std::string> names;
  for (const auto& e : mEntries) names.push_back(e->Name());
  // The menu is put on the last entry, whichever entry is on view. A caller that wants another one
  // shown must therefore call SelectEntry after this, not before.
  mCurrentItem = static_cast<int>(mEntries.size());
  if (platform::TPlatformWindow* w = PlatformWindow()) {
    w->SetPopupItems(platform::QrvsId(1), names);
    w->SetControlValue(platform::QrvsId(1), mCurrentItem);
  }
}

void TGeometricPhaseAnalysisWindow::SelectEntry(TGeometricPhaseImage* entry) {
  // A null entry is ignored, so asking SetCurrentImage for a name that does not exist leaves the
  // view as it is.
  if (entry == nullptr) return;
  mCurrentEntry = entry;
  short item = 0;
  FindGeometricPhaseImage(entry->Name(), &item);
  mCurrentItem = item;
  SetControlValue(1, item);
}

void TGeometricPhaseAnalysisWindow::SetCurrentImage(const std::string& name) { SelectEntry(FindGeometricPhaseImage(name)); }

// The circle is looked up at each use because the user can delete it. Null means that this G is
// not marked.
TGSelectionCircle* TGeometricPhaseAnalysisWindow::GCircle(int which) {
  TGeometricPhaseImage* ps = FindGeometricPhaseImage("PowerSpectrum");
  return ps != nullptr ? ps->Circle(CircleName(which)) : nullptr;
}

// The answer is 0 for G1 and 1 for G2, read from button 15 alone; code that switches the working G
// for a moment does so by setting that button.
int TGeometricPhaseAnalysisWindow::WorkingG() const { return GetControlValue(15) != 0 ? 0 : 1; }

std::unique_ptr<TImage> TGeometricPhaseAnalysisWindow::NewMap(const float* pixels) const {
  return std::make_unique<TImage>(mWidth, mHeight, pixels);
}

// With replace set, an entry of this name takes the new pixels but keeps its place, selection and
// traces, and the current entry does not change. Otherwise a new entry is appended and becomes the
// current one, even if the name is already in the list.
void TGeometricPhaseAnalysisWindow::StoreResult(const std::string& name, std::unique_ptr<TImage> image, bool replace,
                                                float margin) {
  if (replace) {
    if (TGeometricPhaseImage* existing = FindGeometricPhaseImage(name)) {
      // The assignment goes into the existing image object, because the traces hold its address.
      // RefreshTraces then brings their profiles in line with the new pixels.
      existing->Image() = *image;
      existing->Image().SetName(name);
      SetLimits(existing->Image(), margin);
      existing->RefreshTraces();
      return;
    }
  }
  auto entry = std::make_unique<TGeometricPhaseImage>(name, std::move(image));
  SetLimits(entry->Image(), margin);
  AddImage(std::move(entry));
}

// ---- Coordinates and drawing ------------------------------------------------------------------

void TGeometricPhaseAnalysisWindow::ComputeDisplayRect() {
  int W = 0, H = 0;
  GetImageSize(W, H);
  if (W < 1 || H < 1 || mImageArea.IsEmpty()) return;
  // The largest scale at which the whole image fits, before zooming: a 200 × 100 image in a 400 ×
  // 400 pane fits at 2 and is shown 400 × 200 about the centre point.
  const float fit = std::min(static_cast<float>(mImageArea.Width()) / static_cast<float>(W),
                             static_cast<float>(mImageArea.Height()) / static_cast<float>(H));
  const auto w = static_cast<std::int32_t>(static_cast<float>(W) * fit * mZoom);
  const auto h = static_cast<std::int32_t>(static_cast<float>(H) * fit * mZoom);
  mDisplayRect = platform::Rect{mCenterV - h / 2, mCenterH - w / 2, mCenterV + h / 2, mCenterH + w / 2};
}

// Nothing is clamped or rounded here, so points beyond the image map to places outside the display
// rectangle.
void TGeometricPhaseAnalysisWindow::ImagePtToPortPt(float x, float y, float& h, float& v) const {
  int W = 0, H = 0;
  GetImageSize(W, H);
  h = W > 0 ? x / static_cast<float>(W) * static_cast<float>(mDisplayRect.Width()) + static_cast<float>(mDisplayRect.left) : 0;
  v = H > 0 ? y / static_cast<float>(H) * static_cast<float>(mDisplayRect.Height()) + static_cast<float>(mDisplayRect.top) : 0;
}

// The inverse of ImagePtToPortPt. A position outside the display rectangle gives coordinates below
// 0 or beyond the size, so callers check or clamp the result.
void TGeometricPhaseAnalysisWindow::PortPtToImagePt(float h, float v, float& x, float& y) const {
  int W = 0, H = 0;
  GetImageSize(W, H);
  x = mDisplayRect.Width() > 0 ? (h - static_cast<float>(mDisplayRect.left)) / static_cast<float>(mDisplayRect.Width()) * static_cast<float>(W) : 0;
  y = mDisplayRect.Height() > 0 ? (v - static_cast<float>(mDisplayRect.top)) / static_cast<float>(mDisplayRect.Height()) * static_cast<float>(H) : 0;
}

void TGeometricPhaseAnalysisWindow::Draw() {
  TWindow::Draw();
  DrawImage(true);
}

// Besides drawing the window, this passes the current image to the display settings, which Draw
// alone does not do.
void TGeometricPhaseAnalysisWindow::DoUpdate() {
  Draw();
  if (mCurrentEntry != nullptr) DrawImageDisplaySettings(&mCurrentEntry->Image(), true);
}

void TGeometricPhaseAnalysisWindow::DrawImage(bool frame) {
  platform::TPlatformWindow* w = PlatformWindow();
  if (w == nullptr || mImageArea.IsEmpty() || mCurrentEntry == nullptr) return;
  platform::TPort& port = w->Port();
  // The rectangle is computed at each drawing because zooming, panning and a change of entry alter
  // its inputs without updating it.
  ComputeDisplayRect();
  // The clip keeps a zoomed image and its overlays inside the pane. It is opened again before the
  // frame, the swatches and the colour bar, which lie outside the pane.
  port.ClipRect(mImageArea);
  port.EraseRect(mImageArea);
  TImage& image = mCurrentEntry->Image();
  image.Draw(port, mDisplayRect, false);
  const auto toPort = [&](float x, float y) {
    float h = 0, v = 0;
    ImagePtToPortPt(x, y, h, v);
    return platform::Point{static_cast<std::int32_t>(numeric::near(h)), static_cast<std::int32_t>(numeric::near(v))};
  };
  const auto handle = [&](float x, float y) {
    const platform::Point c = toPort(x, y);
    port.ForeColor(kGreen);
    // The squares measure 8 port pixels at every zoom, since only their centre is converted from
    // image pixels.
    port.PaintRect(platform::Rect{c.v - 4, c.h - 4, c.v + 4, c.h + 4});
  };
  for (const auto& c : mCurrentEntry->mCircles) {
    const platform::Rect r = c->ObjectRect();
    const platform::Point a = toPort(static_cast<float>(r.left), static_cast<float>(r.top));
    const platform::Point b = toPort(static_cast<float>(r.right), static_cast<float>(r.bottom));
    port.ForeColor(c->mColour);
    port.FrameOval(platform::Rect{a.v, a.h, b.v, b.h});
    if (c->mSelected) {
      handle(c->mX - c->mRadius, c->mY);
      handle(c->mX + c->mRadius, c->mY);
      handle(c->mX, c->mY - c->mRadius * c->mAspect);
      handle(c->mX, c->mY + c->mRadius * c->mAspect);
    }
  }
  for (const auto& t : mCurrentEntry->mTraces) t->Draw(port, false);
  if (const TGSelection* s = mCurrentEntry->GetSelection()) {
    const platform::Point a = toPort(static_cast<float>(s->rect.left), static_cast<float>(s->rect.top));
    const platform::Point b = toPort(static_cast<float>(s->rect.right), static_cast<float>(s->rect.bottom));
    port.ForeColor(s->selected ? kGreen : kRed);
    port.FrameRect(platform::Rect{a.v, a.h, b.v, b.h});
  }
  port.ForeColor(platform::kBlack);
  port.ClipRect(port.Bounds());
  // The frame lies one pixel outside the pane, beyond what the erasing above touches, so Pan can
  // leave it out while dragging.
  if (frame) {
    platform::Rect f = mImageArea;
    f.left -= 1, f.top -= 1, f.right += 1, f.bottom += 1;
    port.FrameRect(f);
  }
  for (const auto& [id, colour] : {std::pair{20, GColour(0)}, std::pair{30, GColour(1)}}) {
    platform::Rect swatch = w->ControlBounds(platform::QrvsId(id));
    if (swatch.IsEmpty()) continue;
    port.ForeColor(platform::kBlack);
    port.PaintRect(swatch);
    swatch.left += 2, swatch.top += 2, swatch.right -= 2, swatch.bottom -= 2;
    port.ForeColor(colour);
    port.FrameOval(swatch);
  }
  port.ForeColor(platform::kBlack);
  // Palette kinds 1, 5 and 6 are items 1, 2 and 3 of the menu, the same items that ChoosePalette
  // applies. For any other kind the menu stays where it was.
  if (image.mPaletteKind == 1) SetControlValue(700, 1);
  if (image.mPaletteKind == 5) SetControlValue(700, 2);
  if (image.mPaletteKind == 6) SetControlValue(700, 3);
  DrawColorBar(image);
  port.Flush();
}

void TGeometricPhaseAnalysisWindow::DrawColorBar(const TImage& image) {
  platform::TPlatformWindow* w = PlatformWindow();
  if (w == nullptr || mColorBarRect.IsEmpty()) return;
  platform::TPort& port = w->Port();
  const platform::ColorTable& colours = image.DisplayColors();
  platform::RGBColor colour = platform::kBlack;
  const int rows = std::min(512, mColorBarRect.Height());
  for (int k = 0; k < rows; ++k) {
    // The bar runs through levels 0 to 127: with 256 rows, rows 0 and 1 show level 0 and row 255
    // shows level 127.
    const int level = k * 128 / std::max(1, rows);
    const auto c = static_cast<std::size_t>(image.mLut[static_cast<std::size_t>(level)]);
    // An index of 192 or more, or one past the table, repeats the colour of the row above; the
    // first row falls back to black.
    if (c < 192 && c < colours.size()) colour = colours[c];
    port.ForeColor(colour);
    port.MoveTo(mColorBarRect.left, mColorBarRect.top + k);
    port.LineTo(mColorBarRect.right, mColorBarRect.top + k);
  }
  port.ForeColor(platform::kBlack);
  port.FrameRect(platform::Rect{mColorBarRect.top, mColorBarRect.left, mColorBarRect.bottom + 1, mColorBarRect.right + 1});
  const double lo = image.mBlackLimit, hi = image.mWhiteLimit;
  // Five labels stand at quarter steps between the limits: −2 and 2 give −2, −1, 0, 1 and 2.
  for (int i = 0; i < 5; ++i)
    SetDialogItemText(601 + i, platform::FormatText("%g", static_cast<float>(lo + 0.25 * i * (hi - lo))));
}

void TGeometricPhaseAnalysisWindow::ResetPanAndZoom() {
  mZoom = 1;
  mCenterH = (mImageArea.left + mImageArea.right) / 2;
  mCenterV = (mImageArea.top + mImageArea.bottom) / 2;
  Draw();
}

// A null point repeats the read-out at the last position, and −9999 in mCursorH means there is
// none to repeat. A point equal to the last one is skipped, so its text is not written again.
void TGeometricPhaseAnalysisWindow::DrawCursorInfo(const platform::Point* p) {
  if (mCurrentEntry == nullptr) return;
  platform::Point where{mCursorH, mCursorV};
  if (p == nullptr) {
    if (mCursorH == -9999) return;
  } else {
    if (p->h == mCursorH && p->v == mCursorV) return;
    where = *p;
  }
  const TImage& image = mCurrentEntry->Image();
  const long W = image.mData->mWidth, H = image.mData->mHeight;
  // The outermost pixels are left out: on a width of 100, columns 1 to 98 are reported. The last
  // position is kept when the mouse is beyond them.
  if (where.h < 1 || where.h >= W - 1 || where.v < 1 || where.v >= H - 1) return;
  mCursorH = where.h;
  mCursorV = where.v;
  const long i = where.v * W + where.h;
  const float value = image.mData->mIsComplex ? std::hypot(image.Pixels()[2 * i], image.Pixels()[2 * i + 1]) : image.Pixels()[i];
  SetDialogItemText(34, std::to_string(where.h) + "," + std::to_string(where.v));
  SetDialogItemText(35, platform::FormatText("%.4f", value));
}

void TGeometricPhaseAnalysisWindow::SelectCursor() {
  platform::TPlatformWindow* w = PlatformWindow();
  if (w == nullptr) return;
  const platform::Point mouse = platform::GetMouse(*w);
  if (!mImageArea.Contains(mouse)) return w->SetCursor(platform::CursorShape::Arrow);
  int id = 2000;
  switch (mCurrentTool) {
    case 0:
    case 1: id = 2011; break;
    // The cursor follows the Option key because ZoomClick zooms out while that key is held.
    case 3: id = platform::OptionKeyDown() ? 3004 : 2004; break;
    case 4:
    case 6: id = 2001; break;
    case 5: id = 2009; break;
    default: id = 2000; break;
  }
  w->SetCursor(GpaCursorShape(id));
  ShowCursorInfoAt(mouse);
}

void TGeometricPhaseAnalysisWindow::DoMouseMoved(platform::Point where) {
  TWindow::DoMouseMoved(where);
  ShowCursorInfoAt(where);
}

void TGeometricPhaseAnalysisWindow::ShowCursorInfoAt(platform::Point port) {
  if (!mImageArea.Contains(port)) return;
  float x = 0, y = 0;
  PortPtToImagePt(static_cast<float>(port.h), static_cast<float>(port.v), x, y);
  const platform::Point p{static_cast<std::int32_t>(numeric::near(x)), static_cast<std::int32_t>(numeric::near(y))};
  DrawCursorInfo(&p);
}

// ---- Commands -----------------------------------------------------------------------------------

void TGeometricPhaseAnalysisWindow::SetTool(int tool) {
  // The buttons are numbered 400 plus the tool. The old one is released only when the tool
  // changes.
  if (tool != mCurrentTool) SetControlValue(400 + mCurrentTool, 0);
  mCurrentTool = tool;
  SetControlValue(400 + tool, 1);
}

void TGeometricPhaseAnalysisWindow::CopySelection(const numeric::Rect& rect, TGeometricPhaseImage* to, bool addNew) {
  if (to == nullptr) return;
  // A new selection goes to the front of the list; without addNew the front one is overwritten, or
  // created if there is none. A null target is accepted above, so callers can pass a phase image
  // that may not exist.
  if (addNew || to->mSelections.empty()) to->mSelections.insert(to->mSelections.begin(), TGSelection{rect, true});
  else to->mSelections.front().rect = rect;
}

void TGeometricPhaseAnalysisWindow::ApplyRadius(int which) {
  const std::string text = GetDialogItemText(which == 0 ? 36 : 37).value_or("");
  // An empty field is passed over without a message.
  if (text.empty()) return;
  // A radius of 2 pixels or less, or of 300 or more, leaves the circle as it is.
  const std::optional<double> typed =
      TypedNumber(*this, which == 0 ? 36 : 37, -kFloatRange, kFloatRange, false, "The radius must be a number");
  if (!typed) return;
  const auto r = static_cast<float>(*typed);
  TGSelectionCircle* circle = GCircle(which);
  if (circle != nullptr && r > 2.0f && r < 300.0f) circle->mRadius = r;
  DoUpdate();
}

// ---- Commands ------------------------------------------------------------------------------------

void TGeometricPhaseAnalysisWindow::ChooseEntry(std::uint32_t cmd) {
  // Menu items count from 1 and entries from 0; a value outside the list keeps the current entry.
  const int n = GetControlValue(1);
  if (n >= 1 && n <= EntryCount()) SelectEntry(mEntries[static_cast<std::size_t>(n - 1)].get());
  UpdateControls(cmd);
  DoUpdate();
}

// The phase image is shown after the calculation even if the options were cancelled, provided an
// earlier one exists. CalculatePhaseImage sets mActiveG before it can return, so the names looked
// up here belong to the working G.
void TGeometricPhaseAnalysisWindow::MakePhaseImage(std::uint32_t cmd) {
  CalculatePhaseImage();
  UpdateImageSelector();
  UpdateControls(cmd);
  // Tool 4 draws the reference area that RefineGVector will ask for.
  HandleCommand(FourChar("d404"));
  TGeometricPhaseImage* p = FindGeometricPhaseImage(PhaseName(mActiveG));
  TGeometricPhaseImage* q = FindGeometricPhaseImage(PhaseName(1 - mActiveG));
  if (p != nullptr) {
    SelectEntry(p);
    if (q != nullptr && q->GetSelection() != nullptr) {
      // The new phase image takes over the area already drawn on the other one, so that both
      // g-vectors are refined on the same part of the specimen image.
      CopySelection(q->GetSelection()->rect, p, true);
      EnableControls({4}, true);
    }
  }
  UpdateControls(0);
  DoUpdate();
}

void TGeometricPhaseAnalysisWindow::RefineBothG(std::uint32_t cmd) {
  TGeometricPhaseImage* p1 = FindGeometricPhaseImage("Phase Image 1");
  TGeometricPhaseImage* p2 = FindGeometricPhaseImage("Phase Image 2");
  // RefineGVector takes its G from button 15 and records it in mActiveG. For the second run the
  // button is switched and then put back, so the user's choice of G survives; mActiveG is left at
  // the second one.
  RefineGVector();
  if (mActiveG == 0 && p2 != nullptr) {
    SetControlValue(15, 0);
    RefineGVector();
    SetControlValue(15, 1);
  } else if (mActiveG == 1 && p1 != nullptr) {
    SetControlValue(15, 1);
    RefineGVector();
    SetControlValue(15, 0);
  }
  UpdateControls(cmd);
  // The area on the phase image in view is copied to the other. If that one does not exist,
  // CopySelection ignores the null target.
  if ((mCurrentEntry == p1 || mCurrentEntry == p2) && mCurrentEntry != nullptr && mCurrentEntry->GetSelection() != nullptr)
    CopySelection(mCurrentEntry->GetSelection()->rect, mCurrentEntry == p1 ? p2 : p1, false);
  DoUpdate();
}

// The menu is refreshed before the named image is selected, because the refresh puts it on the
// last entry. An empty name, or one that no entry has, keeps the current entry.
void TGeometricPhaseAnalysisWindow::ShowCalculated(std::uint32_t cmd, const std::string& show) {
  UpdateImageSelector();
  UpdateControls(cmd);
  if (!show.empty()) SetCurrentImage(show);
  DoUpdate();
}

void TGeometricPhaseAnalysisWindow::MakeMoire(std::uint32_t cmd) {
  CreateMoireImage();
  // The name is chosen after the calculation because CreateMoireImage sets mActiveG.
  ShowCalculated(cmd, mActiveG == 0 ? "Moire Image-G1" : "Moire Image-G2");
}

void TGeometricPhaseAnalysisWindow::MakeDisplacements(std::uint32_t cmd) {
  CalculateDisplacements();
  ShowCalculated(cmd, "ux");
}

void TGeometricPhaseAnalysisWindow::MakeStrain(std::uint32_t cmd) {
  CalculateStrain();
  UpdateImageSelector();
  UpdateControls(cmd);
  // Drawn with the Image Control palette, which then shows the strain map in view.
  DoUpdate();
}

void TGeometricPhaseAnalysisWindow::MakeLocalLattice(std::uint32_t cmd) {
  CalculateLocalLattice();
  ShowCalculated(cmd, "ax");
}

void TGeometricPhaseAnalysisWindow::Unwrap(std::uint32_t cmd) {
  // Command dg09 leads to UnwrapPhaseXY and dg10 to UnwrapPhaseYX.
  UnwrapPhase(cmd == FourChar("dg09"));
  ShowCalculated(cmd, "");
}

void TGeometricPhaseAnalysisWindow::DuplicateCurrent(std::uint32_t) {
  if (mCurrentEntry == nullptr) return;
  auto copy = std::make_unique<TImage>(&mCurrentEntry->Image(), nullptr);
  copy->SetName(mCurrentEntry->Name());
  // Ownership is given up here: after release() nothing in this method deletes the copy.
  copy.release()->Display(nullptr, nullptr);
}

void TGeometricPhaseAnalysisWindow::AddPhaseAndShow(std::uint32_t) {
  AddPhase();
  DoUpdate();
}

void TGeometricPhaseAnalysisWindow::ChooseWorkingG(std::uint32_t cmd) {
  // Both buttons are set before UpdateControls, which reads the working G from button 15 and may
  // select the spectrum and a marking tool.
  SetControlValue(15, cmd == FourChar("dg15") ? 1 : 0);
  SetControlValue(16, cmd == FourChar("dg16") ? 1 : 0);
  UpdateControls(cmd);
}

void TGeometricPhaseAnalysisWindow::ApplyRadiusField(std::uint32_t cmd) { ApplyRadius(cmd == FourChar("dg38") ? 0 : 1); }

void TGeometricPhaseAnalysisWindow::MakeVectorMap(std::uint32_t) {
  TGeometricPhaseImage* ux = FindGeometricPhaseImage("ux");
  TGeometricPhaseImage* uy = FindGeometricPhaseImage("uy");
  if (ux == nullptr || uy == nullptr) {
    PutMessage("Calculate the displacements ux and uy first");
    return;
  }
  // Steps below 1 and grids beyond the images are refused where the map is drawn.
  const char* stepMessage = "The steps of the vector map must be whole numbers of pixels";
  // The fields are read one at a time, and the first refusal ends the command before anything is
  // drawn. The limit of 1e9 keeps the casts to long in range even where long has 32 bits.
  const std::optional<double> stepX = TypedNumber(*this, 200, -1e9, 1e9, true, stepMessage);
  if (!stepX) return;
  const std::optional<double> stepY = TypedNumber(*this, 201, -1e9, 1e9, true, stepMessage);
  if (!stepY) return;
  const std::optional<double> typedScale =
      TypedNumber(*this, 202, -kFloatRange, kFloatRange, false, "The scale of the vector map must be a number");
  if (!typedScale) return;
  const auto sx = static_cast<long>(*stepX), sy = static_cast<long>(*stepY);
  const auto scale = static_cast<float>(*typedScale);
  TGeometricPhaseImage* hrtem = FindGeometricPhaseImage("HRTEM Image");
  // Box 204 asks for the arrows over the source area; without that entry the plain form is used.
  if (GetControlValue(204) != 0 && hrtem != nullptr)
    CreateVectorMap(hrtem->Image(), ux->Image(), uy->Image(), sx, sy, scale);
  else
    CreateVectorMap(ux->Image(), uy->Image(), sx, sy, scale);
}

void TGeometricPhaseAnalysisWindow::SetUnwrappedAsPhase(std::uint32_t) {
  TGeometricPhaseImage* p1 = FindGeometricPhaseImage("Phase Image 1");
  TGeometricPhaseImage* p2 = FindGeometricPhaseImage("Phase Image 2");
  const std::string current = mCurrentEntry != nullptr ? mCurrentEntry->Name() : std::string();
  // Any other name counts as the second phase image. That relies on UpdateControls, which enables
  // control 250 only while an unwrapped entry is on view.
  const bool first = current == "Unwrapped Phase Image 1";
  TGeometricPhaseImage* target = first ? p1 : p2;
  if (target != nullptr && mCurrentEntry != nullptr) {
    // The pixels are assigned into the existing entry, which keeps its selection and traces. The
    // name is then set again, so the image goes by its phase name and not by that of the unwrapped
    // one.
    target->Image() = mCurrentEntry->Image();
    target->Image().SetName(PhaseName(first ? 0 : 1));
    target->Image().DisposePicture();
    target->RefreshTraces();
    SelectEntry(target);
  }
  DoUpdate();
}

// The marking tool and the working G change together, so the next click marks the G that the
// buttons show. Nothing changes when that tool is already chosen.
void TGeometricPhaseAnalysisWindow::ChooseGTool(std::uint32_t cmd) {
  const int tool = cmd == FourChar("d400") ? 0 : 1;
  if (mCurrentTool == tool) return;
  SetTool(tool);
  SetControlValue(15, tool == 0 ? 1 : 0);
  SetControlValue(16, tool == 1 ? 1 : 0);
}

// The codes differ only in their last character, so subtracting d400 gives the tool number: d405
// is tool 5.
void TGeometricPhaseAnalysisWindow::ChooseTool(std::uint32_t cmd) { SetTool(static_cast<int>(cmd - FourChar("d400"))); }

void TGeometricPhaseAnalysisWindow::ChoosePalette(std::uint32_t) {
  if (mCurrentEntry != nullptr) {
    const int item = GetControlValue(700);
    TImage* image = &mCurrentEntry->Image();
    if (item == 1) SetGrayScalePalette(image);
    if (item == 2) SetBlackBodyPalette(image);
    if (item == 3) SetRainbowPalette(image);
  }
  DoUpdate();
}

// One command of the window's buttons and menus; each takes the command it answers.
struct TGeometricPhaseAnalysisWindow::TCommand {
  std::uint32_t id;
  void (TGeometricPhaseAnalysisWindow::*run)(std::uint32_t);
};

// The table is static, so the returned span stays valid after the call. A new command needs a row
// here and a method that takes the command code, even if it has no use for it.
std::span<const TGeometricPhaseAnalysisWindow::TCommand> TGeometricPhaseAnalysisWindow::Commands() {
  using W = TGeometricPhaseAnalysisWindow;
  // clang-format off
  static constexpr TCommand kCommands[] = {
    {FourChar("dg01"), &W::ChooseEntry},
    {FourChar("dg03"), &W::MakePhaseImage},
    {FourChar("dg04"), &W::RefineBothG},
    {FourChar("dg05"), &W::MakeMoire},
    {FourChar("dg06"), &W::MakeDisplacements},
    {FourChar("dg07"), &W::MakeStrain},
    {FourChar("dg08"), &W::MakeLocalLattice},
    {FourChar("dg09"), &W::Unwrap},
    {FourChar("dg10"), &W::Unwrap},
    {FourChar("dg11"), &W::DuplicateCurrent},
    {FourChar("dg12"), &W::AddPhaseAndShow},
    {FourChar("dg15"), &W::ChooseWorkingG},
    {FourChar("dg16"), &W::ChooseWorkingG},
    {FourChar("dg38"), &W::ApplyRadiusField},
    {FourChar("dg39"), &W::ApplyRadiusField},
    {FourChar("d203"), &W::MakeVectorMap},
    {FourChar("d250"), &W::SetUnwrappedAsPhase},
    {FourChar("d400"), &W::ChooseGTool},
    {FourChar("d401"), &W::ChooseGTool},
    {FourChar("d402"), &W::ChooseTool},
    {FourChar("d403"), &W::ChooseTool},
    {FourChar("d404"), &W::ChooseTool},
    {FourChar("d405"), &W::ChooseTool},
    {FourChar("d406"), &W::ChooseTool},
    {FourChar("d700"), &W::ChoosePalette},
  };
  // clang-format on
  return kCommands;
}

// Methods of the window also call this to act as though a button had been pressed. Codes without a
// row go to TWindow.
bool TGeometricPhaseAnalysisWindow::HandleCommand(std::uint32_t cmd) {
  const std::span<const TCommand> commands = Commands();
  const auto row = std::find_if(commands.begin(), commands.end(), [cmd](const TCommand& c) { return c.id == cmd; });
  if (row == commands.end()) return TWindow::HandleCommand(cmd);
  (this->*row->run)(cmd);
  return true;
}

// Enables what the current entry allows and, after a G command, leads the user to mark a G that is
// missing. A command of 0 only refreshes the controls.
void TGeometricPhaseAnalysisWindow::UpdateControls(std::uint32_t command) {
  std::string name = mCurrentEntry != nullptr ? mCurrentEntry->Name() : std::string();
  // This happens even if the calculation was cancelled; MakeVectorMap checks for ux and uy itself.
  if (command == FourChar("dg06")) EnableControls({203}, true);
  if (name == "PowerSpectrum") {
    EnableControls({400, 401}, true);
    // ChooseGTool, which this command runs, does not call UpdateControls, so there is no endless
    // recursion.
    if (command == FourChar("dg15") && GCircle(0) == nullptr) HandleCommand(FourChar("d400"));
    if (command == FourChar("dg16") && GCircle(1) == nullptr) HandleCommand(FourChar("d401"));
    EnableControls({38}, GCircle(0) != nullptr);
    EnableControls({39}, GCircle(1) != nullptr);
  } else {
    EnableControls({38, 39, 400, 401}, false);
  }
  if (name == "Phase Image 1" || name == "Phase Image 2") {
    EnableControls({404, 12, 9, 10}, true);
    // Choosing a G on a phase image returns to the spectrum, where G is marked. The local name
    // changes with it, so that the test for control 3 further down sees the spectrum.
    if (command == FourChar("dg15") || command == FourChar("dg16")) {
      if (TGeometricPhaseImage* ps = FindGeometricPhaseImage("PowerSpectrum")) {
        SelectEntry(ps);
        name = "PowerSpectrum";
      }
      const int which = command == FourChar("dg15") ? 0 : 1;
      if (GCircle(which) == nullptr) HandleCommand(FourChar(which == 0 ? "d400" : "d401"));
      Draw();
    } else {
      // For other commands the working G follows the phase image on view.
      SetControlValue(15, name == "Phase Image 1" ? 1 : 0);
      SetControlValue(16, name == "Phase Image 2" ? 1 : 0);
    }
    EnableControls({4}, mCurrentEntry != nullptr && mCurrentEntry->GetSelection() != nullptr);
  } else if (name == "Moire Image-G1" || name == "Moire Image-G2") {
    EnableControls({404, 12, 9, 10}, true);
  } else if (name.rfind("Unwrapped", 0) == 0) {
    EnableControls({9, 10}, true);
    SetControlTitle(250, name == "Unwrapped Phase Image 1" ? "Set As Phase Image 1" : "Set As Phase Image 2");
    EnableControls({250}, true);
    EnableControls({404, 12}, false);
  } else {
    EnableControls({9, 10}, false);
    SetControlTitle(250, "Set As Phase Image");
    EnableControls({250, 404, 12}, false);
  }
  // Read only now, because the branches above may have switched the G buttons. Without a circle
  // for this G, none of the calculations can start.
  const int which = WorkingG();
  if (GCircle(which) == nullptr) {
    EnableControls({3, 4, 5, 6, 7, 8}, false);
    return;
  }
  EnableControls({3}, name == "PowerSpectrum");
  // The moiré image needs the phase image of the working G only; displacements, strain and lattice
  // need the other one as well.
  if (FindGeometricPhaseImage(PhaseName(which)) != nullptr) {
    EnableControls({5}, true);
    EnableControls({6, 7, 8}, FindGeometricPhaseImage(PhaseName(1 - which)) != nullptr);
  } else {
    EnableControls({5}, false);
  }
}

// ---- Mouse and keys -------------------------------------------------------------------------------

bool TGeometricPhaseAnalysisWindow::DoMouseDownInContent(const platform::TMouseEvent& event) {
  if (mCurrentEntry != nullptr) DrawImageDisplaySettings(&mCurrentEntry->Image(), true);
  if (!mImageArea.Contains(event.where)) return TWindow::DoMouseDownInContent(event);
  // A new line profile opens its graph window, which the click must not reach.
  return DoMouseDownInImage(event.where, event);
}

// The current entry must be the power spectrum, which DoMouseDownInImage has checked. The earlier
// circle of this name is removed first, so a second click moves G instead of adding another
// circle.
void TGeometricPhaseAnalysisWindow::SetGVector(int which, float x, float y) {
  TImage& image = mCurrentEntry->Image();
  mCurrentEntry->RemoveCircle(CircleName(which));
  // The click need only be near the reflection: x and y are used from here on as the centre found.
  FindPeakNear(*image.mData, x, y, 3, 3);
  Report(platform::FormatText("\n Center of spot is %.2f", x) + platform::FormatText(",%.2f", y));
  (which == 0 ? mG1X : mG2X) = x;
  (which == 0 ? mG1Y : mG2Y) = y;
  // Whole-number halves, to match the centred order of the spectrum: for a width of 512, zero
  // frequency is column 256.
  const float W = static_cast<float>(image.mData->mWidth / 2), H = static_cast<float>(image.mData->mHeight / 2);
  const float dx = x - W, dy = y - H;
  const float k = mReciprocalScaleY / mReciprocalScaleX;
  // Half the length of the g-vector, with the vertical part brought to horizontal pixels by k. For
  // dx = 30, dy = 40 and k = 1 the radius is 25.
  float radius = static_cast<float>(numeric::near(0.5f * std::sqrt(dx * dx + k * dy * k * dy)));
  if (TGSelectionCircle* other = mCurrentEntry->Circle(CircleName(1 - which))) {
    // An existing circle hands on its radius without the fraction, so both masks start out alike.
    radius = std::trunc(other->mRadius);
    other->mSelected = false;
  }
  SetDialogItemText(which == 0 ? 21 : 31, platform::FormatText("%.2f", dx));
  // Rows count downwards, so the sign is turned to show an upward g-vector as positive.
  SetDialogItemText(which == 0 ? 22 : 32, platform::FormatText("%.2f", -dy));
  // The circle sits on the nearest whole pixel while mG1X and its fellows keep the fraction of the
  // peak. Its aspect is the inverse of k, and its place at the front means that PointerDown tries
  // it first.
  mCurrentEntry->mCircles.insert(mCurrentEntry->mCircles.begin(),
                                 std::make_unique<TGSelectionCircle>(static_cast<float>(numeric::near(x)), static_cast<float>(numeric::near(y)),
                                                                     radius, mReciprocalScaleX / mReciprocalScaleY,
                                                                     GColour(which), CircleName(which)));
  SetDialogItemText(which == 0 ? 36 : 37, platform::FormatText("%.1f", radius));
  HandleCommand(FourChar("d402"));
  UpdateControls(0);
  Draw();
}

bool TGeometricPhaseAnalysisWindow::DoMouseDownInImage(platform::Point where, const platform::TMouseEvent& event) {
  if (mCurrentEntry == nullptr) return false;
  float x = 0, y = 0;
  PortPtToImagePt(static_cast<float>(where.h), static_cast<float>(where.v), x, y);
  const TImage& image = mCurrentEntry->Image();
  // The pane can be larger than the image, so a press inside the pane may still miss the image; it
  // only beeps.
  if (x < 0 || y < 0 || x > static_cast<float>(image.mData->mWidth - 1) || y > static_cast<float>(image.mData->mHeight - 1)) {
    platform::Beep();
    return false;
  }
  FollowToolPalette();
  switch (mCurrentTool) {
    case 0:
    case 1:
      // A tool stays chosen when another entry is selected, so the entry has to be tested at the
      // click.
      if (mCurrentEntry->Name() != "PowerSpectrum") {
        PutMessage("Trying to set G1 or G2 only works on the Power Spectrum of the HRTEM Image");
        return false;
      }
      SetGVector(mCurrentTool, x, y);
      return false;
    case 2:
      PointerDown(where, x, y, event);
      Draw();
      return false;
    case 3:
      ZoomClick(event);
      Draw();
      return false;
    case 4: SelectArea(where, x, y); return false;
    case 5: Pan(where); return false;
    case 6: return DrawProfile(x, y);
    default: return false;
  }
}

// Circles are tried first, then the selection, then the traces, so a circle wins where objects
// overlap. InObject has also set the hit mode that decides here between resizing and moving.
void TGeometricPhaseAnalysisWindow::PointerDown(platform::Point where, float x, float y, const platform::TMouseEvent& event) {
  TGSelectionCircle* hit = nullptr;
  for (auto& c : mCurrentEntry->mCircles)
    if (c->InObject(x, y)) {
      hit = c.get();
      break;
    }
  TGSelection* s = mCurrentEntry->GetSelection();
  if (hit != nullptr) {
    mCurrentEntry->DeselectAll();
    hit->mSelected = true;
    TrackCircle(*hit, hit->mHitMode == TGSelectionCircle::Hit::kHandle, where);
  } else if (s != nullptr && x >= s->rect.left && x < s->rect.right && y >= s->rect.top && y < s->rect.bottom) {
    MoveSelection(*s, where, x, y);
  } else {
    PointAtTrace(platform::Point{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)}, event);
  }
}

void TGeometricPhaseAnalysisWindow::MoveSelection(TGSelection& s, platform::Point where, float x, float y) {
  // A drag moves the rectangle (kept on the image); the other phase image follows.
  mCurrentEntry->DeselectAll();
  s.selected = true;
  float left = 0, top = 0, right = 0, bottom = 0;
  ImagePtToPortPt(static_cast<float>(s.rect.left), static_cast<float>(s.rect.top), left, top);
  ImagePtToPortPt(static_cast<float>(s.rect.right), static_cast<float>(s.rect.bottom), right, bottom);
  // The outline keeps the size it had at the press and is shifted by the mouse's way in port
  // pixels; the selection itself changes only after the button goes up.
  const platform::Point end = TrackXor(where, [&](platform::TPort& port, platform::Point m) {
    const std::int32_t dh = m.h - where.h, dv = m.v - where.v;
    port.PenPattern(platform::kGrayPattern);
    port.FrameRect(platform::Rect{static_cast<std::int32_t>(top) + dv, static_cast<std::int32_t>(left) + dh,
                                  static_cast<std::int32_t>(bottom) + dv, static_cast<std::int32_t>(right) + dh});
  });
  float ex = 0, ey = 0;
  PortPtToImagePt(static_cast<float>(end.h), static_cast<float>(end.v), ex, ey);
  const TImage& image = mCurrentEntry->Image();
  const long W = image.mData->mWidth, H = image.mData->mHeight;
  // The shift is limited, not the corners, so the rectangle keeps its size at an edge. With left
  // 10 and right 60 on a width of 100, dx runs from −10 to 40.
  const auto dx = static_cast<std::int32_t>(std::clamp<long>(std::lround(ex - x), -s.rect.left, W - s.rect.right));
  const auto dy = static_cast<std::int32_t>(std::clamp<long>(std::lround(ey - y), -s.rect.top, H - s.rect.bottom));
  s.rect = numeric::Rect{s.rect.top + dy, s.rect.left + dx, s.rect.bottom + dy, s.rect.right + dx};
  TGeometricPhaseImage* p1 = FindGeometricPhaseImage("Phase Image 1");
  TGeometricPhaseImage* p2 = FindGeometricPhaseImage("Phase Image 2");
  // The other phase image follows only if it already has a selection; a move does not create one
  // there.
  if (mCurrentEntry == p1 && p2 != nullptr && p2->GetSelection() != nullptr) CopySelection(s.rect, p2, false);
  if (mCurrentEntry == p2 && p1 != nullptr && p1->GetSelection() != nullptr) CopySelection(s.rect, p1, false);
}

void TGeometricPhaseAnalysisWindow::PointAtTrace(platform::Point p, const platform::TMouseEvent& event) {
  TGLineTrace* trace = nullptr;
  for (auto& t : mCurrentEntry->mTraces)
    if (t->InObject(p)) {
      trace = t.get();
      break;
    }
  if (trace == nullptr) {
    // A press that hits nothing clears the selection of objects.
    mCurrentEntry->DeselectAll();
  } else if (trace->InHandles(p)) {
    // A handle can be dragged at once, even on an unselected trace, whereas the body of the trace
    // must be selected by an earlier click before it moves.
    mCurrentEntry->DeselectAll();
    trace->Select(true);
    trace->DoMouseDown(p);
  } else {
    // An unselected profile is only selected; a selected one moves with the mouse.
    if (!trace->IsSelected()) mCurrentEntry->DeselectAll();
    if (trace->DoMouseDown(p, kPointerTool, event.clickCount >= 2)) {
      mCurrentEntry->DeselectAll();
      trace->Select(true);
    }
  }
}

void TGeometricPhaseAnalysisWindow::ZoomClick(const platform::TMouseEvent& event) {
  // A double click returns to the fitted, centred view, which also undoes the zoom step of its
  // first click.
  if (event.clickCount >= 2) {
    mZoom = 1;
    mCenterH = (mImageArea.left + mImageArea.right) / 2;
    mCenterV = (mImageArea.top + mImageArea.bottom) / 2;
    return;
  }
  const bool option = event.modifiers.option, shift = event.modifiers.shift;
  // The zoom is divided by d: a plain click enlarges by 1.1 and Shift doubles, while Option
  // reduces by 1.1 and Option with Shift halves.
  const float d = option && shift ? 2.0f : option ? 1.1f : shift ? 0.5f : 0.90909094f;
  mZoom /= d;
  const float ch = static_cast<float>((mImageArea.left + mImageArea.right) / 2);
  const float cv = static_cast<float>((mImageArea.top + mImageArea.bottom) / 2);
  // The offset of the image's centre from the middle of the pane is scaled like the image, so the
  // point in the middle stays put: an offset of 40 at d = 0.5 becomes 80.
  mCenterH = static_cast<std::int32_t>(ch + (static_cast<float>(mCenterH) - ch) / d);
  mCenterV = static_cast<std::int32_t>(cv + (static_cast<float>(mCenterV) - cv) / d);
}

void TGeometricPhaseAnalysisWindow::SelectArea(platform::Point where, float x, float y) {
  const platform::Point end = TrackXor(where, [&](platform::TPort& port, platform::Point m) {
    port.PenPattern(platform::kGrayPattern);
    port.FrameRect(platform::Rect{std::min(where.v, m.v), std::min(where.h, m.h), std::max(where.v, m.v) + 1, std::max(where.h, m.h) + 1});
  });
  float ex = 0, ey = 0;
  PortPtToImagePt(static_cast<float>(end.h), static_cast<float>(end.v), ex, ey);
  const TImage& image = mCurrentEntry->Image();
  const long W = image.mData->mWidth, H = image.mData->mHeight;
  const auto clampX = [&](float v) { return static_cast<std::int32_t>(std::clamp(v, 0.0f, static_cast<float>(W))); };
  const auto clampY = [&](float v) { return static_cast<std::int32_t>(std::clamp(v, 0.0f, static_cast<float>(H))); };
  // The corners are sorted, so the drag may go in any direction, and cut to whole pixels on the
  // image. From (30.6, 20.2) to (10.4, 5.9) gives left 10, top 5, right 30 and bottom 20.
  const numeric::Rect r{clampY(std::min(y, ey)), clampX(std::min(x, ex)), clampY(std::max(y, ey)), clampX(std::max(x, ex))};
  mCurrentEntry->DeselectAll();
  // The old selection goes before the new one is tested, so a click without a drag removes it. The
  // other phase image then keeps its own.
  mCurrentEntry->mSelections.clear();
  if (r.right > r.left && r.bottom > r.top) {
    mCurrentEntry->mSelections.push_back(TGSelection{r, true});
    TGeometricPhaseImage* p1 = FindGeometricPhaseImage("Phase Image 1");
    TGeometricPhaseImage* p2 = FindGeometricPhaseImage("Phase Image 2");
    if (mCurrentEntry == p1) CopySelection(r, p2, false);
    if (mCurrentEntry == p2) CopySelection(r, p1, false);
  }
  // The pointer tool takes over, so the next press can move the new area instead of starting
  // another.
  HandleCommand(FourChar("d402"));
  UpdateControls(0);
  Draw();
}

void TGeometricPhaseAnalysisWindow::Pan(platform::Point where) {
  platform::TPlatformWindow* w = PlatformWindow();
  if (w == nullptr) return;
  platform::Point last = where;
  // The read-out follows the mouse through the drag too.
  platform::TrackMouse(*w, [&](platform::Point p) {
    ShowCursorInfoAt(p);
    if (p.h == last.h && p.v == last.v) return;
    // Only the centre changes; DrawImage derives the display rectangle from it.
    mCenterH += p.h - last.h;
    mCenterV += p.v - last.v;
    last = p;
    DrawImage(false);
  });
}

bool TGeometricPhaseAnalysisWindow::DrawProfile(float x, float y) {
  // An entry shows one profile at a time: the old ones go first, even when the new line turns out
  // too short.
  mCurrentEntry->mTraces.clear();
  mCurrentEntry->DeselectAll();
  std::unique_ptr<TGLineTrace> trace = TGLineTrace::DrawOut(x, y, &mCurrentEntry->Image(), this);
  // This is noted before the trace is moved into the list and the local pointer becomes null. It
  // tells the caller that a graph window has opened.
  const bool opened = trace != nullptr && trace->graphWindow != nullptr;
  if (trace != nullptr) mCurrentEntry->mTraces.insert(mCurrentEntry->mTraces.begin(), std::move(trace));
  HandleCommand(FourChar("d402"));
  Draw();
  return opened;
}

void TGeometricPhaseAnalysisWindow::DoKeyDown(const platform::TKeyEvent& key) {
  if (mCurrentEntry == nullptr || !mCurrentEntry->IsAnyObjectSelected()) return;
  int dx = 0, dy = 0;
  switch (key.charCode) {
    // Codes 28 to 31 stand for one pixel to the left, to the right, up and down.
    case 28: dx = -1; break;
    case 29: dx = 1; break;
    case 30: dy = -1; break;
    case 31: dy = 1; break;
    case 8:
    case 127:
    case 'x':
      // A deleted G circle is gone from the spectrum's list, which is where the window looks
      // for it: nothing keeps pointing at it.
      mCurrentEntry->DeleteSelectedObjects();
      UpdateControls(0);
      Draw();
      return;
    default: return;
  }
  // Circles go through MoveCircle so that the g-vector used in the calculations takes the same
  // step.
  for (auto& c : mCurrentEntry->mCircles)
    if (c->mSelected) MoveCircle(*c, static_cast<float>(dx), static_cast<float>(dy));
  for (auto& s : mCurrentEntry->mSelections)
    if (s.selected) s.rect = numeric::Rect{s.rect.top + dy, s.rect.left + dx, s.rect.bottom + dy, s.rect.right + dx};
  for (auto& t : mCurrentEntry->mTraces)
    if (t->IsSelected()) t->Shift(dx, dy);
  Draw();
}

void TGeometricPhaseAnalysisWindow::FollowToolPalette() {
  // The palette hands the window its tool only when the user picked another one there, so the
  // window's own buttons keep working while the palette stays put.
  const ToolType palette = GetCurrentTool();
  // Comparing with the tool last seen tells a new choice in the palette from one already acted on.
  if (palette == mPaletteTool) return;
  mPaletteTool = palette;
  switch (palette) {
    case kSelectionTool: SetTool(4); break;
    case kMagnifyingGlassTool: SetTool(3); break;
    case kPlotTool: SetTool(6); break;
    case kHandTool: SetTool(5); break;
    default: break;
  }
}

void TGeometricPhaseAnalysisWindow::MoveCircle(TGSelectionCircle& circle, float dx, float dy) {
  circle.mX += dx;
  circle.mY += dy;
  // The circle marks the reflection the computations use: the g-vector moves with it.
  const int which = circle.mName == "G1" ? 0 : circle.mName == "G2" ? 1 : -1;
  // A circle with any other name moves without touching a g-vector.
  if (which < 0) return;
  float& gx = which == 0 ? mG1X : mG2X;
  float& gy = which == 0 ? mG1Y : mG2Y;
  gx += dx;
  // The g-vector takes the same step as the circle and so keeps its fraction. The fields show the
  // vector from the centre: 300 on a width of 512 reads 44.00.
  gy += dy;
  const TImage& image = mCurrentEntry->Image();
  SetDialogItemText(which == 0 ? 21 : 31,
                    platform::FormatText("%.2f", gx - static_cast<float>(image.mData->mWidth / 2)));
  SetDialogItemText(which == 0 ? 22 : 32,
                    platform::FormatText("%.2f", -(gy - static_cast<float>(image.mData->mHeight / 2))));
}

// For a given point drawAt must repeat exactly the same shape, since the second drawing is what
// removes the first. Without a platform window the starting point comes back, which callers see as
// no movement.
platform::Point TGeometricPhaseAnalysisWindow::TrackXor(platform::Point from,
                                                       const std::function<void(platform::TPort&, platform::Point)>& drawAt) {
  platform::TPlatformWindow* w = PlatformWindow();
  if (w == nullptr) return from;
  // Drawn twice, a shape is gone again: the pane needs no redraw while the mouse moves.
  platform::TPort& port = w->Port();
  const auto saved = port.SaveState();
  port.ClipRect(mImageArea);
  port.PenMode(platform::TransferMode::Xor);
  platform::Point last = from;
  drawAt(port, last);
  platform::TrackMouse(*w, [&](platform::Point m) {
    ShowCursorInfoAt(m);  // the read-out follows the mouse through the drag
    if (m == last) return;
    drawAt(port, last);
    last = m;
    drawAt(port, last);
  });
  // This removes the last outline before the state is restored, while the pen still works by
  // exclusive-or.
  drawAt(port, last);
  port.RestoreState(*saved);
  return last;
}

void TGeometricPhaseAnalysisWindow::TrackCircle(TGSelectionCircle& circle, bool resize, platform::Point from) {
  const TImage& image = mCurrentEntry->Image();
  const float W = static_cast<float>(image.mData->mWidth);
  const float magnification = W > 0 ? static_cast<float>(mDisplayRect.Width()) / W : 1.0f;
  float ch = 0, cv = 0;
  ImagePtToPortPt(circle.mX, circle.mY, ch, cv);
  // The radius stays one pixel short of half the width: at most 255 spectrum pixels on a width of
  // 512.
  const float largest = (W / 2 - 1) * magnification;
  const auto radiusAt = [&](platform::Point m) {
    // The vertical distance is divided by the aspect, so that the ellipse drawn with this radius
    // passes through the mouse.
    const float dh = static_cast<float>(m.h) - ch, dv = (static_cast<float>(m.v) - cv) / circle.mAspect;
    return std::min(largest, std::sqrt(dh * dh + dv * dv));
  };
  // A resize follows the distance of the mouse from the centre, a move the mouse's way from the
  // press.
  const auto outlineAt = [&](platform::TPort& port, platform::Point m) {
    const float r = resize ? radiusAt(m) : circle.mRadius * magnification;
    const float h = resize ? ch : ch + static_cast<float>(m.h - from.h);
    const float v = resize ? cv : cv + static_cast<float>(m.v - from.v);
    port.ForeColor(circle.mColour);
    port.FrameOval(platform::Rect{static_cast<std::int32_t>(v - r * circle.mAspect), static_cast<std::int32_t>(h - r),
                                  static_cast<std::int32_t>(v + r * circle.mAspect), static_cast<std::int32_t>(h + r)});
    if (resize) SetDialogItemText(circle.mName == "G1" ? 36 : 37, platform::FormatText("%.1f", r / magnification));
  };
  const platform::Point end = TrackXor(from, outlineAt);
  if (resize) {
    // The drag is measured in port pixels and the radius kept in spectrum pixels, hence the
    // division.
    circle.mRadius = radiusAt(end) / magnification;
    SetDialogItemText(circle.mName == "G1" ? 36 : 37, platform::FormatText("%.1f", circle.mRadius));
    return;
  }
  // Whole pixels of the spectrum, kept on it.
  float x = 0, y = 0;
  PortPtToImagePt(ch + static_cast<float>(end.h - from.h), cv + static_cast<float>(end.v - from.v), x, y);
  const float H = static_cast<float>(image.mData->mHeight);
  // The centre is kept between 0 and the last column: for a centre at 5 on a width of 100, dx runs
  // from −5 to 94. Rounding keeps the steps whole.
  const float dx = std::clamp(std::round(x - circle.mX), -circle.mX, W - 1 - circle.mX);
  const float dy = std::clamp(std::round(y - circle.mY), -circle.mY, H - 1 - circle.mY);
  if (dx != 0 || dy != 0) MoveCircle(circle, dx, dy);
}

// The two axes are converted independently, so the other coordinate can be 0. The same holds for
// the three conversions that follow.
double TGeometricPhaseAnalysisWindow::ObjectToScreenX(double x) const {
  float h = 0, v = 0;
  ImagePtToPortPt(static_cast<float>(x), 0, h, v);
  return h;
}

double TGeometricPhaseAnalysisWindow::ObjectToScreenY(double y) const {
  float h = 0, v = 0;
  ImagePtToPortPt(0, static_cast<float>(y), h, v);
  return v;
}

double TGeometricPhaseAnalysisWindow::ScreenToObjectX(double h) const {
  float x = 0, y = 0;
  PortPtToImagePt(static_cast<float>(h), 0, x, y);
  return x;
}

double TGeometricPhaseAnalysisWindow::ScreenToObjectY(double v) const {
  float x = 0, y = 0;
  PortPtToImagePt(0, static_cast<float>(v), x, y);
  return y;
}

// ---- Computations -----------------------------------------------------------------------------------

void TGeometricPhaseAnalysisWindow::CalculatePhaseImage() {
  const int which = WorkingG();
  // Set before any return, because MakePhaseImage reads it afterwards to choose the image to show.
  mActiveG = which;
  TGSelectionCircle* circle = GCircle(which);
  if (circle == nullptr) {
    PutMessage("Mark the g-vector on the power spectrum first");
    return;
  }
  TCalculateGeometricPhaseData options;
  // The circle on the spectrum supplies the radius that the dialog first shows. The circle itself
  // is not changed by what the user types there.
  options.maskRadius = circle->mRadius;
  {
    TCalculateGeometricPhaseDialog dialog(&options);
    if (dialog.DoModal() == 0) return;
  }
  const float Gx = which == 0 ? mG1X : mG2X, Gy = which == 0 ? mG1Y : mG2Y;
  const float gx = Gx - static_cast<float>(mWidth / 2), gy = Gy - static_cast<float>(mHeight / 2);
  Report(platform::FormatText("\n G used for calculating phase image G (Gx,Gy) : (%.2f", gx) +
         platform::FormatText(",%.2f) \n", gy));
  // The positions passed here count from the spectrum's corner; the centred gx and gy above serve
  // the report only.
  auto images = gpa::CalculatePhaseImages(mTransform, mWidth, mHeight, Gx, Gy, mReciprocalScaleY / mReciprocalScaleX, options);
  if (!images) return;
  const std::string n = which == 0 ? "1" : "2";
  // Amplitude and Bragg images take the unit and scales of the source area. The phase and the G
  // maps go through NewMap without them.
  const auto calibrated = [&](const TFloatVector& v) {
    auto image = NewMap(v.data());
    TGeometricPhaseImage* hrtem = FindGeometricPhaseImage("HRTEM Image");
    if (hrtem != nullptr) {
      image->mCalibrationUnit = hrtem->Image().mCalibrationUnit;
      image->mXScale = hrtem->Image().mXScale;
      image->mYScale = hrtem->Image().mYScale;
      image->UpdateCalibrationUnitString();
    }
    return image;
  };
  // Results are stored in place, so a phase image computed again keeps its selection and traces.
  // The individual maps are read only if their option is set.
  if (options.makePhaseImage) StoreResult(PhaseName(which), NewMap(images->phase.data()), true, 0.15f);
  if (options.makeGImages) {
    StoreResult("G" + n + "x", NewMap(images->gx.data()), true, 0.15f);
    StoreResult("G" + n + "y", NewMap(images->gy.data()), true, 0.15f);
  }
  if (options.makeAmplitudeImage) StoreResult("Amplitude Image " + n, calibrated(images->amplitude), true, 0.15f);
  if (options.makeBraggFilteredImage) StoreResult("Bragg Filtered Image " + n, calibrated(images->bragg), true, 0.15f);
}

void TGeometricPhaseAnalysisWindow::RefineGVector() {
  const int which = WorkingG();
  mActiveG = which;
  TGeometricPhaseImage* p = FindGeometricPhaseImage(PhaseName(which));
  if (p == nullptr) {
    PutMessage("You must first create a phase image from one of the selected g-vectors");
    return;
  }
  const TGSelection* s = p->GetSelection();
  if (s == nullptr) {
    PutMessage(std::string("Draw a selection on ") + PhaseName(which) + " to refine its g-vector");
    return;
  }
  const float gx = (which == 0 ? mG1X : mG2X) - static_cast<float>(mWidth / 2);
  const float gy = (which == 0 ? mG1Y : mG2Y) - static_cast<float>(mHeight / 2);
  // The phase pixels are changed in place, and r holds the change of G that belongs to them. Both
  // must be applied together, or the phase image would no longer match its g-vector.
  auto r = gpa::RefineGVector(p->Image().Pixels(), p->Image().mData->mWidth, p->Image().mData->mHeight, s->rect);
  if (!r) return;
  Report(platform::FormatText("\nAverage of ximage = %f\n", r->meanX));
  Report(platform::FormatText("\nAverage of yimage = %f\n", r->meanY));
  Report(platform::FormatText("\bx = %f\n", r->slopeX));
  Report(platform::FormatText("\by = %f\n", r->slopeY));
  Report(platform::FormatText("\nOld (gx,gy) = %f", gx) + platform::FormatText(" , %f\n", gy));
  Report(platform::FormatText("\nNew (gx,gy) = %f", gx + r->dGx) + platform::FormatText(" , %f\n", gy + r->dGy));
  (which == 0 ? mG1X : mG2X) += r->dGx;
  (which == 0 ? mG1Y : mG2Y) += r->dGy;
  // The flattened phase is shown on its own range, as a new phase image would be.
  SetLimits(p->Image(), 0.15f);
  p->RefreshTraces();
  // gx and gy still hold the old vector, so the change is added again for display. The circle on
  // the spectrum stays where it was.
  SetDialogItemText(which == 0 ? 21 : 31, platform::FormatText("%.2f", gx + r->dGx));
  SetDialogItemText(which == 0 ? 22 : 32, platform::FormatText("%.2f", -(gy + r->dGy)));
}

void TGeometricPhaseAnalysisWindow::CreateMoireImage() {
  const int which = WorkingG();
  mActiveG = which;
  TGeometricPhaseImage* p = FindGeometricPhaseImage(PhaseName(which));
  if (p == nullptr) {
    PutMessage("You must first create a phase image from one of the selected g-vectors");
    return;
  }
  // The g-vector as a fraction of the image size, that is in cycles per pixel: position 300 on a
  // width of 512 gives 44 / 512, about 0.086.
  const auto fx = static_cast<float>(((which == 0 ? mG1X : mG2X) - static_cast<float>(mWidth / 2)) * (1.0 / static_cast<double>(mWidth)));
  const auto fy = static_cast<float>(((which == 0 ? mG1Y : mG2Y) - static_cast<float>(mHeight / 2)) * (1.0 / static_cast<double>(mHeight)));
  const auto m = static_cast<float>(PromptInteger("Enter Moiré Magnification", 10));
  // A copy of the phase image serves as the target, so the phase itself is not overwritten. If the
  // calculation fails, the copy is dropped and no entry changes.
  auto out = std::make_unique<TImage>(&p->Image(), nullptr);
  if (!gpa::CreateMoireImage(p->Image().Pixels(), mWidth, mHeight, fx, fy, m, out->Pixels())) return;
  StoreResult(which == 0 ? "Moire Image-G1" : "Moire Image-G2", std::move(out), true, 0.15f);
  if (TGeometricPhaseImage* e = FindGeometricPhaseImage(which == 0 ? "Moire Image-G1" : "Moire Image-G2")) SetLimits(e->Image(), 0.15f);
}

void TGeometricPhaseAnalysisWindow::UnwrapPhase(bool rowsFirst) {
  if (mCurrentEntry == nullptr) return;
  const TImage& image = mCurrentEntry->Image();
  const long W = image.mData->mWidth, H = image.mData->mHeight;
  long x0 = W / 2, y0 = H / 2;
  Prompt2Integers("Starting x,y position", W / 2, H / 2, &x0, &y0);
  // The start point is checked after the prompt, because the user can type any whole numbers over
  // the proposed centre.
  if (x0 < 0 || x0 >= W) {
    PutMessage("X-Position is outside the image");
    return;
  }
  if (y0 < 0 || y0 >= H) {
    PutMessage("Y-Position is outside the image");
    return;
  }
  const float tolerance = PromptFloat("Toleranse in Phase jumps ?", 0.4f);
  auto result = rowsFirst ? UnwrapPhaseXY(image, x0, y0, tolerance) : UnwrapPhaseYX(image, x0, y0, tolerance);
  if (result == nullptr) return;
  const std::string name = mCurrentEntry->Name();
  // A phase image is left as it is and its result goes to a separate entry. An entry that is
  // already unwrapped is overwritten, so a second run continues from the first.
  if (name == "Phase Image 1" || name == "Phase Image 2") {
    const std::string target = "Unwrapped " + name;
    StoreResult(target, std::move(result), true, 0.1f);
    TGeometricPhaseImage* e = FindGeometricPhaseImage(target);
    SetLimits(e->Image(), 0.1f);
    // The menu refresh must come before SelectEntry, since it puts the menu on the last entry and
    // the result may have replaced an earlier one.
    UpdateImageSelector();
    SelectEntry(e);
  } else if (name.rfind("Unwrapped", 0) == 0) {
    mCurrentEntry->Image() = *result;
    mCurrentEntry->Image().SetName(name);
    SetLimits(mCurrentEntry->Image(), 0.1f);
    mCurrentEntry->RefreshTraces();
  }
}

// A returned pair holds no null pointer, so callers use both images without a test; otherwise the
// message names the first one that is absent.
std::optional<std::pair<TGeometricPhaseImage*, TGeometricPhaseImage*>> TGeometricPhaseAnalysisWindow::BothPhaseImages() {
  TGeometricPhaseImage* p1 = FindGeometricPhaseImage("Phase Image 1");
  if (p1 == nullptr) return PutMessage("Phase Image 1 does not exist"), std::nullopt;
  TGeometricPhaseImage* p2 = FindGeometricPhaseImage("Phase Image 2");
  if (p2 == nullptr) return PutMessage("Phase Image 2 does not exist"), std::nullopt;
  return std::pair{p1, p2};
}

std::array<double, 4> TGeometricPhaseAnalysisWindow::ScaledGVectors(double sx, double sy) const {
  const float cx = static_cast<float>(mWidth / 2), cy = static_cast<float>(mHeight / 2);
  // The metric includes the angle between the reciprocal axes, so the vectors also hold for a cell
  // that is not rectangular. The results come in the order g1x, g1y, g2x, g2y, which callers
  // unpack by position.
  const TReciprocalCell2D<double> metric{sx, sy, mCosGammaStar};
  const std::array<double, 2> g1 = metric.ImageVector(mG1X - cx, mG1Y - cy);
  const std::array<double, 2> g2 = metric.ImageVector(mG2X - cx, mG2Y - cy);
  return {g1[0], g1[1], g2[0], g2[1]};
}

// The flag signedMaps also decides on replacement: displacement maps overwrite those of the last
// run, while lattice maps are added as new entries each time. Width and height share one output
// scale.
void TGeometricPhaseAnalysisWindow::StoreCalibratedMaps(
    std::initializer_list<std::pair<const char*, std::vector<float>*>> maps, int outputUnit, float outputScale,
    bool signedMaps, float margin) {
  for (const auto& [name, pixels] : maps) {
    auto image = NewMap(pixels->data());
    image->mCalibrationUnit = static_cast<CalibrationUnit>(outputUnit);
    image->mXScale = image->mYScale = outputScale;
    image->UpdateCalibrationUnitString();
    image->mSignedMap = signedMaps;
    StoreResult(name, std::move(image), signedMaps, margin);
    if (signedMaps) SetLimits(FindGeometricPhaseImage(name)->Image(), margin);
  }
}

void TGeometricPhaseAnalysisWindow::CalculateDisplacements() {
  TCalculateGeometricPhaseDisplacementData options;
  {
    TCalculateGeometricPhaseDisplacementDialog dialog(&options);
    // A cancelled dialog ends here, before the phase images are looked for. The braces close the
    // dialog before the calculation starts.
    if (dialog.DoModal() == 0) return;
  }
  const auto phases = BothPhaseImages();
  if (!phases) return;
  TGeometricPhaseImage* const p1 = phases->first;
  TGeometricPhaseImage* const p2 = phases->second;
  // The last argument is the sine of the reciprocal angle, from its cosine: −0.5 gives 0.866.
  const gpa::TGpaCalibration cal =
      gpa::GpaCalibration(mSourceCalibrationUnit, mSourceScale, mWidth, mHeight, mReciprocalScaleX, mReciprocalScaleY,
                          std::sqrt(1 - double(mCosGammaStar) * mCosGammaStar));
  auto [g1x, g1y, g2x, g2y] = ScaledGVectors(cal.sx, cal.sy);
  if (options.displacementMode == 1) {
    // In this mode the typed indices replace the measured vectors altogether.
    g1x = options.indices.h1, g1y = options.indices.k1, g2x = options.indices.h2, g2y = options.indices.k2;
  }
  std::vector<float> ux(static_cast<std::size_t>(mWidth * mHeight)), uy(ux.size());
  // If the calculation fails, the maps of an earlier run stay untouched.
  if (!gpa::CalculateDisplacements(p1->Image().Pixels(), p2->Image().Pixels(), mWidth, mHeight, g1x, g1y, g2x, g2y, ux.data(), uy.data()))
    return;
  StoreCalibratedMaps({{"ux", &ux}, {"uy", &uy}}, cal.outputUnit, cal.outputScale, true, 0.1f);
}

void TGeometricPhaseAnalysisWindow::CalculateStrain() {
  TCalculateGeometricPhaseStrainData options;
  {
    TCalculateGeometricPhaseStrainDialog dialog(&options);
    if (dialog.DoModal() == 0) return;
  }
  const auto phases = BothPhaseImages();
  if (!phases) return;
  TGeometricPhaseImage* const p1 = phases->first;
  TGeometricPhaseImage* const p2 = phases->second;
  const double inverseW = 1.0 / static_cast<double>(mWidth), inverseH = 1.0 / static_cast<double>(mHeight);
  // The vectors are given in cycles per pixel, without the calibration that displacements and
  // lattice need; the shape of a pixel enters through the aspect.
  const double f1x = (mG1X - static_cast<float>(mWidth / 2)) * inverseW, f1y = (mG1Y - static_cast<float>(mHeight / 2)) * inverseH;
  const double f2x = (mG2X - static_cast<float>(mWidth / 2)) * inverseW, f2y = (mG2Y - static_cast<float>(mHeight / 2)) * inverseH;
  // Pixel height over pixel width: scales of 0.02 down and 0.01 across give 2. A scale that is not
  // positive counts as square pixels.
  const double aspect = mSourceScale > 0 && mSourceYScale > 0 ? static_cast<double>(mSourceYScale) / mSourceScale : 1.0;
  auto s = gpa::CalculateStrain(p1->Image().Pixels(), p2->Image().Pixels(), mWidth, mHeight, f1x, f1y, f2x, f2y, aspect,
                                -mCosGammaStar, options);
  if (!s) return;
  const auto add = [&](const char* name, const TFloatVector& v) {
    // A map that comes back empty makes no entry.
    if (v.empty()) return;
    auto image = std::make_unique<TImage>(&p1->Image(), nullptr);
    std::copy(v.begin(), v.end(), image->Pixels());
    image->mSignedMap = true;
    // Strain maps are added and never replaced, so the results of earlier runs stay in the list
    // for comparison.
    StoreResult(name, std::move(image), false, 0.1f);
  };
  // The order decides what is seen afterwards: the last map added becomes the current entry, and
  // MakeStrain selects no other.
  add("Dxx", s->dxx);
  add("Dxy", s->dxy);
  add("Dyx", s->dyx);
  add("Dyy", s->dyy);
  add("exx'", s->exx);
  add("exy'", s->exy);
  add("eyy'", s->eyy);
  add("Rigid Rotation Angle [rad]", s->rotation);
  add("Principal Strain Orientation Angle [rad]", s->angle);
  add("e1", s->e1);
  add("e2", s->e2);
}

void TGeometricPhaseAnalysisWindow::CalculateLocalLattice() {
  TCalculateGeometricPhaseLatticeData options;
  {
    TCalculateGeometricPhaseLatticeDialog dialog(&options);
    if (dialog.DoModal() == 0) return;
  }
  const auto phases = BothPhaseImages();
  if (!phases) return;
  TGeometricPhaseImage* const p1 = phases->first;
  TGeometricPhaseImage* const p2 = phases->second;
  const gpa::TGpaCalibration cal =
      gpa::GpaCalibration(mSourceCalibrationUnit, mSourceScale, mWidth, mHeight, mReciprocalScaleX, mReciprocalScaleY,
                          std::sqrt(1 - double(mCosGammaStar) * mCosGammaStar));
  const auto [g1x, g1y, g2x, g2y] = ScaledGVectors(cal.sx, cal.sy);
  const auto n = static_cast<std::size_t>(mWidth * mHeight);
  std::vector<float> ax(n), ay(n), bx(n), by(n);
  // The four maps are filled together from both phase images, and none is stored if the
  // calculation fails. Here the indices accompany the measured vectors instead of replacing them.
  if (!gpa::CalculateLocalLattice(p1->Image().Pixels(), p2->Image().Pixels(), mWidth, mHeight, g1x, g1y, g2x, g2y,
                                  cal.perPixelX, cal.perPixelY, -mCosGammaStar, options.indices, ax.data(), ay.data(),
                                  bx.data(), by.data()))
    return;
  StoreCalibratedMaps({{"ax", &ax}, {"ay", &ay}, {"bx", &bx}, {"by", &by}}, cal.outputUnit, cal.outputScale, false, 0.2f);
}

void TGeometricPhaseAnalysisWindow::AddPhase() {
  // The addition runs over one float per pixel, which fits real images only.
  if (mCurrentEntry == nullptr || mCurrentEntry->Image().mData->mIsComplex) return;
  const std::optional<double> typed =
      TypedNumber(*this, 33, -kFloatRange, kFloatRange, false, "The phase to add must be a number");
  if (!typed) return;
  const auto a = static_cast<float>(*typed);
  TImage& image = mCurrentEntry->Image();
  gpa::AddPhase(image.Pixels(), image.mData->mWidth * image.mData->mHeight, a);
  // The pixels have changed, so the picture is dropped and the profiles are sampled again. The
  // black and white limits stay as they were.
  image.DisposePicture();
  mCurrentEntry->RefreshTraces();
}

void InstallGeometricPhaseCommand() {
  InstallVectorMapWindows();
  // The handler returns true even without an image, when it opens nothing.
  InstallImageCommand(FourChar("GphA"), [](TImageWindow& window) {
    const TImage* image = window.Image();
    if (image == nullptr) return true;
    if (const TSelection* s = window.Selection()) {
      // The rectangle is a local variable; the window's constructor copies it, so it need not live
      // on. Its members go in the order top, left, bottom, right.
      const numeric::Rect r{s->mSelectionRect.top, s->mSelectionRect.left, s->mSelectionRect.bottom, s->mSelectionRect.right};
      new TGeometricPhaseAnalysisWindow(*image, &r);
    } else {
      // Without a selection the whole image is analysed. The pointer is not kept here; the
      // constructor itself shows the window.
      new TGeometricPhaseAnalysisWindow(*image, nullptr);
    }
    return true;
  });
}

/*
 * Lets the user index the diffraction pattern of a crystal image and passes the measured
 * reflections on to a motif window. Open masks and transforms a copy of the image. Clicks then
 * mark two spots and, if wanted, an aperture circle; typed indices turn the spots into a lattice,
 * which is refined against the peaks found along it; the motif command measures the reflections on
 * that lattice. The marks (mMarks), the lattice (mLattice) and the overlay objects (mObjects) are
 * the shared state; a redraw renders the overlays and the lattice into an offscreen world that is
 * then scaled into the window.
 */
#include "cip/ui/TCrystalImageProcessingWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <numbers>
#include <optional>
#include <string>

#include "imagewindow/ImageWindowGeometry.h"
#include "app/ToolTypes.h"
#include "app/FieldNumber.h"
#include "app/UserMessages.h"
#include "app/ui/ApplicationFunctions.h"
#include "cip/TDiffractionPeaks.h"
#include "cip/ui/LatticeGridDrawing.h"
#include "cip/ui/TMotifWindow.h"
#include "cip/ui/TShitfOriginDialog.h"
#include "image/ImageServices.h"
#include "image/ImageTypes.h"
#include "image/TImage.h"
#include "imagewindow/ImageCommandTable.h"
#include "imagewindow/TAnnotation.h"
#include "imagewindow/TImageWindow.h"
#include "numeric/Rounding.h"
#include "peaks/CentreOfMassPeak.h"
#include "peaks/LatticePeaks.h"
#include "peaks/TPeakArray.h"
#include "platform/ui/Events.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "platform/ui/SystemBeep.h"
#include "platform/FormatText.h"

namespace {

using platform::FourChar;

// The copy of the image, masked by the raised-cosine window and transformed in place as the
// image's own forward transform leaves it; its origin element cleared. Its mean stays in the
// transform's mMean.
std::unique_ptr<TImage> ProcessingTransform(const TImage& image) {
  auto copy = std::make_unique<TImage>(image);
  const double mean = copy->mData->Mean();
  copy->mMean = mean;
  copy->Mask(ImageMaskType::kHanningMask, 0, 0);
  copy->mData->FFT();
  copy->SetForwardTransformState();
  copy->mContrast = 1;
  copy->mBrightness = 0.5f;
  copy->mData->mData[0] = copy->mData->mData[1] = 0;
  return copy;
}

}  // namespace

TCrystalImageProcessingWindow* TCrystalImageProcessingWindow::Open(const TImage& image) {
  if (image.mData->IsEmpty() || image.mData->mIsComplex) {
    PutMessage("Crystallographic image processing needs a real image");
    return nullptr;
  }
  std::unique_ptr<TImage> transform;
  try {
    transform = ProcessingTransform(image);
  } catch (const std::bad_alloc&) {
    PutMessage("Allocation Failure");
    return nullptr;
  }
  return new TCrystalImageProcessingWindow(std::move(transform), static_cast<float>(image.mData->Mean()));
}

TCrystalImageProcessingWindow::TCrystalImageProcessingWindow(std::unique_ptr<TImage> transform, float meanOfZizerImage)
    : TWindow("Processing2", "CrystImagProc"), mTransform(std::move(transform)),
      mMeanOfZizerImage(meanOfZizerImage) {
  // Index entry (22) waits for two marked spots; the motif command (1), the lattice display (66)
  // and its removal (67) stay off until indices are accepted.
  EnableControls({1, 22, 66, 67}, false);
  SetControlValue(66, 0);
  Show();
  // Draw returns early on an empty image area, so the area has to be fetched first.
  FetchImageArea();
  Draw();
  DrawImageDisplaySettings(mTransform.get(), true);
}

TCrystalImageProcessingWindow::~TCrystalImageProcessingWindow() = default;

void TCrystalImageProcessingWindow::EnableControls(std::initializer_list<int> ids, bool enable) {
  for (int id : ids) enable ? EnableControlByID(platform::QrvsId(id)) : DisableControlByID(platform::QrvsId(id));
}

// Reads the image area from control 2 and centres the view on it. Resized comes through here, so a
// resize drops the panning; the magnification is not touched.
void TCrystalImageProcessingWindow::FetchImageArea() {
  if (platform::TPlatformWindow* w = PlatformWindow()) mImageArea = w->ControlBounds(platform::QrvsId(2));
  mCentreX = (mImageArea.left + mImageArea.right) / 2;
  mCentreY = (mImageArea.top + mImageArea.bottom) / 2;
  ComputeImageRect();
}

void TCrystalImageProcessingWindow::ResetPanAndZoom() {
  mMagnification = 1;
  mCentreX = (mImageArea.left + mImageArea.right) / 2;
  mCentreY = (mImageArea.top + mImageArea.bottom) / 2;
  TWindow::ResetPanAndZoom();
  Draw();
}

void TCrystalImageProcessingWindow::Activated() {
  TWindow::Activated();
  DrawImageDisplaySettings(mTransform.get(), true);
}

void TCrystalImageProcessingWindow::Select() {
  TWindow::Select();
  DrawImageDisplaySettings(mTransform.get(), true);
}

void TCrystalImageProcessingWindow::Resized() {
  FetchImageArea();
  TWindow::Resized();
  Draw();
}

void TCrystalImageProcessingWindow::ComputeImageRect() {
  if (const auto shown = imagewindow::FittedImageRect(mImageArea, mTransform->mData->mWidth, mTransform->mData->mHeight, mMagnification,
                                                      mCentreX, mCentreY))
    mImageRect = *shown;
}

void TCrystalImageProcessingWindow::ImagePtToPortPt(float x, float y, float& h, float& v) const {
  imagewindow::ImagePointInView(mImageRect, mTransform->mData->mWidth, mTransform->mData->mHeight, x, y, h, v);
}

void TCrystalImageProcessingWindow::PortPtToImagePt(float h, float v, float& x, float& y) const {
  imagewindow::ViewPointInImage(mImageRect, mTransform->mData->mWidth, mTransform->mData->mHeight, h, v, x, y);
}

// Draws transform, overlays and lattice at one world pixel per transform pixel, so the lattice
// needs no coordinate mapping and everything scales together when copied to the window. The world
// is made again just when the transform's size differs from its bounds.
void TCrystalImageProcessingWindow::RenderTransformWorld() {
  const std::int32_t W = std::int32_t(mTransform->mData->mWidth), H = std::int32_t(mTransform->mData->mHeight);
  const platform::Rect bounds{0, 0, H, W};
  if (!mTransformWorld || mTransformWorld->Bounds() != bounds)
    mTransformWorld = std::make_unique<platform::TOffscreenWorld>(bounds, 32);
  platform::TPort& port = mTransformWorld->Port();
  mTransform->Draw(port, bounds, false);
  for (int i = 0; i < mObjects.Count(); ++i) mObjects.GetObject(i)->Draw(port, true);
  if (mLattice && mShowLattice) {
    port.ForeColor(platform::RGBColor{65535, 65535, 0});
    DrawLatticeRows(port, *mLattice, float(W), float(H), [](float x, float y, float& h, float& v) { h = x, v = y; });
    port.ForeColor(platform::kBlack);
  }
}

void TCrystalImageProcessingWindow::Draw() {
  TWindow::Draw();
  platform::TPlatformWindow* w = PlatformWindow();
  if (!w || mImageArea.IsEmpty()) return;
  platform::TPort& port = w->Port();
  platform::Rect frame = mImageArea;
  // The frame sits one pixel outside the image area, so the erase and the copy below leave it
  // intact.
  frame.left -= 1, frame.top -= 1, frame.right += 1, frame.bottom += 1;
  port.ForeColor(platform::RGBColor{40000, 40000, 40000});
  port.FrameRect(frame);
  port.ForeColor(platform::kBlack);
  port.ClipRect(mImageArea);
  port.EraseRect(mImageArea);
  ComputeImageRect();
  RenderTransformWorld();
  platform::CopyBits(mTransformWorld->Port(), port, mTransformWorld->Bounds(), mImageRect, platform::TransferMode::Copy);
  port.ClipRect(port.Bounds());
}

// A tool picked in this window wins over the application's tool palette, which counts only while
// mTool is kNone.
TCrystalImageProcessingWindow::Tool TCrystalImageProcessingWindow::EffectiveTool() const {
  if (mTool != Tool::kNone) return mTool;
  switch (GetToolIndex()) {
    case kMagnifyingGlassTool: return Tool::kMagnify;
    case kHandTool: return Tool::kHand;
    default: return Tool::kNone;
  }
}

// Takes the pointer by reference to null the caller's field, which would otherwise point to the
// deleted object.
template <class Annotation>
void TCrystalImageProcessingWindow::RemoveOverlay(Annotation*& annotation) {
  if (annotation == nullptr) return;
  mObjects.RemoveObject(annotation);  // the list owns and deletes it
  annotation = nullptr;
}

// Marks spot 1 (which = 0) or spot 2 near a click. The old marker and its flag go first, so a
// failed search leaves that spot unmarked and the tool armed for another click. Success moves the
// tool on from spot 1 to spot 2, and from spot 2 to the aperture.
void TCrystalImageProcessingWindow::MarkSpot(int which, float x, float y) {
  if (!mMarks) mMarks.emplace();
  TAnnotationTextRect*& marker = which == 0 ? mMarks->spot1Marker : mMarks->spot2Marker;
  RemoveOverlay(marker);
  (which == 0 ? mMarks->spot1Marked : mMarks->spot2Marked) = false;
  // The peak of the transform's modulus within three pixels of the click (a weak spot among
  // strong ones counts too: no test against the mean); nothing there, or the square leaving the
  // transform, beeps.
  const long cx = numeric::near(x), cy = numeric::near(y);
  float px = float(cx), py = float(cy);
  const int savedForm = gPeakForm;
  // The peak form is a global shared with the other peak code, so it is set for this one search
  // and put back before the result is tested.
  gPeakForm = 4;
  const float value = FindPeakInRect(*mTransform->mData, cx - 3, cy - 3, cx + 3, cy + 3, px, py, false);
  gPeakForm = savedForm;
  if (value == 0) {
    platform::Beep();
    return;
  }
  const platform::RGBColor colour = which == 0 ? platform::RGBColor{65535, 0, 0} : platform::RGBColor{0, 0, 65535};
  marker = new TAnnotationTextRect(int(numeric::near(px - 4)), int(numeric::near(py - 4)), int(numeric::near(px + 4)),
                                   int(numeric::near(py + 4)), &colour, which == 0 ? "1" : "2");
  mObjects.AddObject(marker);
  if (which == 0) {
    mMarks->spot1X = px, mMarks->spot1Y = py, mMarks->spot1Marked = true;
    mTool = Tool::kMarkSpot2;
  } else {
    mMarks->spot2X = px, mMarks->spot2Y = py, mMarks->spot2Marked = true;
    mTool = Tool::kAperture;
  }
  if (mMarks->spot1Marked && mMarks->spot2Marked) EnableControls({22}, true);
}

bool TCrystalImageProcessingWindow::DoMouseDownInContent(const platform::TMouseEvent& event) {
  DrawImageDisplaySettings(mTransform.get(), true);
  const platform::Point where = event.where;
  if (!mImageArea.Contains(where)) return TWindow::DoMouseDownInContent(event);
  float x = 0, y = 0;
  PortPtToImagePt(float(where.h), float(where.v), x, y);
  const long W = mTransform->mData->mWidth, H = mTransform->mData->mHeight;
  switch (EffectiveTool()) {
    case Tool::kMarkSpot1:
    // The cast needs kMarkSpot1 to be 0, as MarkSpot takes 0 for the first spot. Reading mTool is
    // enough here, because the palette supplies just magnify, hand or none.
    case Tool::kMarkSpot2: MarkSpot(static_cast<int>(mTool), x, y); break;
    case Tool::kAperture: {
      if (!mMarks) mMarks.emplace();
      RemoveOverlay(mMarks->apertureCircle);
      // The radius is the click's distance from the transform's centre, cut to whole pixels: in a
      // 512 × 512 transform a click at (300, 260) gives dx = 44, dy = 4 and r = 44.
      const long dx = numeric::near(x) - W / 2, dy = numeric::near(y) - H / 2;
      const long r = long(std::sqrt(double(dx * dx + dy * dy)));
      const platform::RGBColor green{0, 65535, 0};
      mMarks->apertureCircle = new TAnnotationCircle(int(W / 2), int(H / 2), int(r), &green);
      mObjects.AddObject(mMarks->apertureCircle);
      SetDialogItemText(15, std::to_string(r));
      mTool = Tool::kNone;
      break;
    }
    case Tool::kMagnify: {
      const bool option = event.modifiers.option, shift = event.modifiers.shift;
      // q divides the magnification: a plain click enlarges by 1.1 and Shift by 2, while Option
      // shrinks by the same factors.
      const float q = option ? (shift ? 2.0f : 1.1f) : (shift ? 0.5f : 1 / 1.1f);
      const float old = mMagnification;
      mMagnification /= q;
      const int kx = (mImageArea.left + mImageArea.right) / 2, ky = (mImageArea.top + mImageArea.bottom) / 2;
      // The view centre's offset from the middle of the area scales by the same factor, which
      // keeps the image point in the middle where it is. An offset of 100 pixels becomes 200 for a
      // Shift click (q = 0.5).
      mCentreX = int(float(kx) + float(mCentreX - kx) / q);
      mCentreY = int(float(ky) + float(mCentreY - ky) / q);
      (void)old;
      break;
    }
    case Tool::kHand: {
      platform::Point last = where;
      if (platform::TPlatformWindow* w = PlatformWindow())
        platform::TrackMouse(*w, [&](platform::Point p) {
          mCentreX += p.h - last.h;
          mCentreY += p.v - last.v;
          last = p;
          Draw();
        });
      break;
    }
    case Tool::kNone: return true;
  }
  Draw();
  return true;
}

void TCrystalImageProcessingWindow::SelectCursor() {
  platform::TPlatformWindow* w = PlatformWindow();
  if (w == nullptr) return;
  const platform::Point mouse = platform::GetMouse(*w);
  if (!mImageArea.Contains(mouse)) return w->SetCursor(platform::CursorShape::Arrow);
  switch (EffectiveTool()) {
    case Tool::kMarkSpot1:
    case Tool::kMarkSpot2: w->SetCursor(platform::CursorShape::MarkSpot); break;
    case Tool::kAperture: w->SetCursor(platform::CursorShape::Cross); break;
    case Tool::kMagnify:
      w->SetCursor(platform::OptionKeyDown() ? platform::CursorShape::ZoomOut : platform::CursorShape::ZoomIn);
      break;
    case Tool::kHand: w->SetCursor(platform::CursorShape::OpenHand); break;
    case Tool::kNone: break;
  }
  float x = 0, y = 0;
  PortPtToImagePt(float(mouse.h), float(mouse.v), x, y);
  DrawCursorInfo(numeric::near(x), numeric::near(y));
}

void TCrystalImageProcessingWindow::DoMouseMoved(platform::Point where) {
  TWindow::DoMouseMoved(where);
  if (!mImageArea.Contains(where)) return;
  float x = 0, y = 0;
  PortPtToImagePt(float(where.h), float(where.v), x, y);
  DrawCursorInfo(numeric::near(x), numeric::near(y));
}

// Shows modulus and phase [degrees] of the 3 × 3 transform pixels around the pointer. The last
// position shown is remembered, so movement within one pixel does not rewrite the fields.
// Positions on the outermost pixels are ignored because the neighbourhood would leave the
// transform.
void TCrystalImageProcessingWindow::DrawCursorInfo(long x, long y) {
  const TArray& a = *mTransform->mData;
  if (!a.mIsComplex || (x == mCursorX && y == mCursorY)) return;
  const long W = a.mWidth, H = a.mHeight;
  if (x < 1 || x > W - 2 || y < 1 || y > H - 2) return;
  mCursorX = x, mCursorY = y;
  const double scale = 1000.0 / (double(W) * double(H));
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      // Pixel positions become indices relative to the centre: (W/2, H/2) is (0, 0). The middle of
      // the nine has n = 4 and fills items 32 and 41.
      const float* c = a.GetRealHK(x + i - 1 - W / 2, y + j - 1 - H / 2);
      const int n = 3 * j + i;
      SetDialogItemText(28 + n, platform::FormatText("%.0f", std::hypot(double(c[0]), double(c[1])) * scale));
      SetDialogItemText(37 + n,
                        platform::FormatText("%.0f", std::atan2(double(c[1]), double(c[0])) * 180 / std::numbers::pi));
    }
}

void TCrystalImageProcessingWindow::ShowLatticeTexts() {
  if (!mLattice) {
    for (int id : {17, 18, 23, 24, 21, 27}) SetDialogItemText(id, " -");
    return;
  }
  const TLattice& l = *mLattice;
  const double u = std::hypot(double(l.u.x), double(l.u.y)), v = std::hypot(double(l.v.x), double(l.v.y));
  // Rounding can push the cosine just past ±1, where acos gives NaN, hence the clamp.
  const double gammaStar =
      u > 0 && v > 0 ? std::acos(std::clamp((double(l.u.x) * l.v.x + double(l.u.y) * l.v.y) / (u * v), -1.0, 1.0)) : 0;
  const double s = std::sin(gammaStar);
  const double W = double(mTransform->mData->mWidth), H = double(mTransform->mData->mHeight);
  SetDialogItemText(17, platform::FormatText("%.2f", u));
  SetDialogItemText(18, platform::FormatText("%.2f", v));
  // The real-space edge is the transform size over the spacing of the lattice rows: a 512-wide
  // transform with u = 16 and γ* = 90° gives 512 / 16 = 32 pixels. Where the product is 0 the
  // field shows 0 instead of dividing by it.
  SetDialogItemText(23, platform::FormatText("%.2f", u * s > 0 ? W / (u * s) : 0));
  SetDialogItemText(24, platform::FormatText("%.2f", v * s > 0 ? H / (v * s) : 0));
  SetDialogItemText(21, platform::FormatText("%.2f", gammaStar * 180 / std::numbers::pi));
  // The real-space angle is the supplement of γ*.
  SetDialogItemText(27, platform::FormatText("%.2f", 180 - gammaStar * 180 / std::numbers::pi));
}

void TCrystalImageProcessingWindow::IndicesEntered() {
  long indices[4];
  for (int i = 0; i < 4; ++i) {
    const std::optional<double> typed = TypedNumber(
        *this, {11 + i, -1000, 1000, true, "The indices of g1 and g2 take whole numbers from -1000 to 1000"});
    if (!typed) return;
    indices[i] = static_cast<long>(*typed);
  }
  if (!mMarks) mMarks.emplace();
  mMarks->h1 = indices[0], mMarks->k1 = indices[1], mMarks->h2 = indices[2], mMarks->k2 = indices[3];
  const double g1 = std::hypot(double(mMarks->h1), double(mMarks->k1));
  const double g2 = std::hypot(double(mMarks->h2), double(mMarks->k2));
  // Rejects a (0, 0) pair and directions within about 2.6° of each other (cosine above 0.999).
  // Opposite directions pass here and are caught in DefineZIZERLattice.
  if (g1 == 0 || g2 == 0 ||
      std::fabs((double(mMarks->h1) * mMarks->h2 + double(mMarks->k1) * mMarks->k2) / (g1 * g2) - 1) < 0.001) {
    PutMessage("Invalid Indicies for g1 and g2");
    return;
  }
  EnableControls({66, 67, 1}, true);
  if (!DefineZIZERLattice()) return;
  ShowLatticeTexts();
  Draw();
}

// Replaces the lattice with the one that the two marked spots and their indices define, then
// refines it. On failure the earlier lattice is left as it was. If refinement finds no peaks, the
// unrefined lattice stands and true is still returned.
bool TCrystalImageProcessingWindow::DefineZIZERLattice() {
  if (!mMarks || !mMarks->spot1Marked || !mMarks->spot2Marked) {
    PutMessage("You haven't marked 2 independent diffraction spots yet");
    return false;
  }
  const TMarks& m = *mMarks;
  const double g1 = std::hypot(double(m.h1), double(m.k1)), g2 = std::hypot(double(m.h2), double(m.k2));
  const double cosine = g1 > 0 && g2 > 0 ? (double(m.h1) * m.h2 + double(m.k1) * m.k2) / (g1 * g2) : 1;
  const long angle = std::lround(std::acos(std::clamp(cosine, -1.0, 1.0)) * 180 / std::numbers::pi);
  const long D = m.h1 * m.k2 - m.k1 * m.h2;
  if (angle == 0 || angle == 180 || D == 0) {
    PutMessage("Indices indicate co-linear vectors. Check the indices!");
    return false;
  }
  const long W = mTransform->mData->mWidth, H = mTransform->mData->mHeight;
  const float cx = float(W / 2), cy = float(H / 2);
  const float s1x = m.spot1X - cx, s1y = m.spot1Y - cy, s2x = m.spot2X - cx, s2y = m.spot2Y - cy;
  TLattice l;
  l.origin.x = cx, l.origin.y = cy;
  // Solves s1 = h1·u + k1·v and s2 = h2·u + k2·v by Cramer's rule, D being the determinant. Spots
  // at (30, 20) and (30, −20) from the centre with indices (1, 1) and (1, −1) give D = −2, u =
  // (30, 0) and v = (0, 20).
  l.u.x = (float(m.k2) * s1x - float(m.k1) * s2x) / float(D);
  l.u.y = (float(m.k2) * s1y - float(m.k1) * s2y) / float(D);
  l.v.x = (float(m.h1) * s2x - float(m.h2) * s1x) / float(D);
  l.v.y = (float(m.h1) * s2y - float(m.h2) * s1y) / float(D);
  // This global bounds the reflections TDiffractionPeaks measures later, and it outlives the
  // circle, which is removed before the motif is sought. With no circle drawn, half the width is
  // the limit.
  gDiffractionAperture = m.apertureCircle ? float(m.apertureCircle->radius) : float(W / 2);
  mLattice = l;
  // Keeps the rough lattice off the screen should the window be redrawn during refinement.
  mShowLattice = false;
  RefineZIZERLattice();
  mShowLattice = true;
  SetControlValue(66, 1);
  return true;
}

void TCrystalImageProcessingWindow::RefineZIZERLattice() {
  if (!mLattice) return;
  gPeakForm = 4;
  const std::unique_ptr<TPeakList> found = FindPeaksAlongLattice(*mTransform->mData, *mLattice, true);
  if (!found) return;
  const TPeakArray peaks(*found);
  if (peaks.Count() > 0) {
    const float rms = mLattice->RefineUV(peaks, 0.05f);
    Report(platform::FormatText("rms-deviation for lattice = %f\n", rms));
  } else {
    PutMessage("Didn't succeed in creating peaks");
  }
}

// The overlays must go before mMarks is reset, since it holds the pointers needed to remove them
// from mObjects. Spots and typed indices go with it, so index entry is disabled again.
void TCrystalImageProcessingWindow::RemoveZIZERAnnotations() {
  if (mMarks) {
    RemoveOverlay(mMarks->spot1Marker);
    RemoveOverlay(mMarks->spot2Marker);
    RemoveOverlay(mMarks->apertureCircle);
  }
  mMarks.reset();
  EnableControls({22}, false);
  Draw();
}

void TCrystalImageProcessingWindow::FindMotif() {
  if (!mLattice) return;
  // Set again because TDiffractionPeaks measures under this global, which other code may have
  // changed since the refinement.
  gPeakForm = 4;
  const TDiffractionPeaks list(*mTransform->mData, *mLattice);
  new TMotifWindow(list, mTransform->mName, mMeanOfZizerImage);
}

bool TCrystalImageProcessingWindow::HandleCommand(std::uint32_t cmd) {
  switch (cmd) {
    case FourChar("clos"): OnCommandClose(); return true;
    case FourChar("dg08"): mTool = Tool::kMarkSpot1; return true;
    case FourChar("dg09"): mTool = Tool::kMarkSpot2; return true;
    case FourChar("dg10"): mTool = Tool::kAperture; return true;
    case FourChar("d108"): mTool = Tool::kMagnify; return true;
    case FourChar("d109"): mTool = Tool::kHand; return true;
    case FourChar("dg22"): IndicesEntered(); return true;
    case FourChar("dg66"):
      mShowLattice = GetControlValue(66) != 0;
      if (mLattice) Draw();
      return true;
    case FourChar("dg67"):
      // The marks stay, so the same spots can be indexed again after the lattice is removed.
      if (mLattice) {
        mLattice.reset();
        mShowLattice = false;
        SetControlValue(66, 0);
        EnableControls({66, 67, 1}, false);
        ShowLatticeTexts();
        Draw();
      }
      return true;
    case FourChar("dg01"):
      if (!mLattice) return false;
      // The marks can go first: FindMotif needs the lattice and the global aperture, and both
      // remain.
      RemoveZIZERAnnotations();
      FindMotif();
      return false;
    default: return TWindow::HandleCommand(cmd);
  }
}

// Adds two image-window commands: one opens this processing window on the image shown, the other
// sets the image's motif origin and redraws its window. Both return true even when the window has
// no image.
void InstallCrystalImageProcessingCommands() {
  InstallImageCommand(FourChar("xprc"), [](TImageWindow& window) {
    if (const TImage* image = window.Image()) TCrystalImageProcessingWindow::Open(*image);
    return true;
  });
  InstallImageCommand(FourChar("sior"), [](TImageWindow& window) {
    if (TImage* image = window.Image()) {
      SetMotifOrigin(*image);
      window.Draw();
    }
    return true;
  });
}

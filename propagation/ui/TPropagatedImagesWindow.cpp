/*
 * Scores an exit wave against its focus series by showing the current propagated amplitude beside
 * the measured one, with their correlation and chi-square. The constructor checks and copies the
 * input, sets up image formation when no simulated images come with it, and forms just the first
 * propagated image; the others are formed when stepped to or when their stack is opened. Commands
 * reach Step, AdjustFocus and OpenStack, which share mCurrent, mPropagated and mPropagatedFocus. A
 * selection on the left pane sets the comparison rectangle, after which both figures are computed
 * again.
 */
#include "propagation/ui/TPropagatedImagesWindow.h"

#include "app/UserMessages.h"
#include "app/ui/TSelection.h"
#include "app/ui/ToolPalette.h"
#include "image/ImageDisplayHooks.h"
#include "image/ImageMatching.h"
#include "image/TImage.h"
#include "image/TImageStack.h"
#include "multislice/PhasePlate.h"
#include "multislice/TSimulationSpecimen.h"
#include "platform/TickClock.h"
#include "platform/ui/Commands.h"
#include "platform/ui/Menus.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "reconstruction/ReconstructionHooks.h"
#include "platform/FormatText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using platform::FourChar;

namespace {

// The factors convert units: 1 mm is 1e7 Å, so an mCsA of 1.2e7 becomes a csMm of 1.2, and a
// convergence of 0.0005 rad becomes 0.5 mrad.
TImagingParameters ImagingOf(const TIERecord& record) {
  const TMicroscope& m = record.microscope;
  TImagingParameters p;
  p.sampling = record.sampling;
  p.voltage = m.mVoltage;
  p.focusSpread = m.mFocusSpread;
  p.csMm = m.mCsA * 1e-7f;
  p.c5Mm = m.mCs5A * 1e-7f;
  p.divergenceMrad = m.mConvergenceRad * 1000.0f;
  p.innerAperture = m.mInnerAperture;
  p.outerAperture = m.mAperture;
  return p;
}

// Rounds to the nearest integer with halves going away from zero, so 2.5 gives 3 and -0.5 gives
// -1; a plain cast would pull both towards zero.
std::int32_t Near(double x) { return static_cast<std::int32_t>(std::lround(x)); }

}  // namespace

// The order is top, left, bottom, right. A width of 1024 gives w = 768 and columns 128 to 896; the
// integer halves can cost an odd size a pixel, as a width of 101 gives w = 75 and columns 13 to
// 87.
numeric::Rect TPropagatedImagesWindow::DefaultComparisonRect(int width, int height) {
  const int w = (3 * width) / 4, h = (3 * height) / 4;
  return numeric::Rect{height / 2 - h / 2, width / 2 - w / 2, height / 2 + h / 2, width / 2 + w / 2};
}

// Each failed check leaves with mValid still false and the window not shown, so whoever creates it
// must test Valid() before use.
TPropagatedImagesWindow::TPropagatedImagesWindow(const TIERecord& record, const std::vector<const TImage*>& simulated,
                                                 const std::vector<const TImage*>& experimental,
                                                 std::unique_ptr<TImage> exitWave, bool simulatedGiven)
    : TWindow("Reconstruction", "PropagatedImages"), mRecord(record), mSimulatedGiven(simulatedGiven),
      mExitWave(std::move(exitWave)) {
  const std::size_t n = experimental.size();
  // The null test has to come before experimental[0] is read for the size that all the others are
  // held to.
  if (n == 0 || std::any_of(experimental.begin(), experimental.end(), [](const TImage* i) { return i == nullptr; })) {
    PutMessage("The propagated images need at least one experimental image.");
    return;
  }
  mWidth = static_cast<int>(experimental[0]->mWidth);
  mHeight = static_cast<int>(experimental[0]->mHeight);
  // Null counts as a wrong size, so the copying loop below can dereference every image that it
  // reads.
  const auto sameSize = [&](const TImage* i) { return i != nullptr && i->mWidth == mWidth && i->mHeight == mHeight; };
  if (!std::all_of(experimental.begin(), experimental.end(), sameSize) ||
      (simulatedGiven && (simulated.size() != n || !std::all_of(simulated.begin(), simulated.end(), sameSize)))) {
    PutMessage("The images of the focal series must all have one size.");
    return;
  }
  // The wave is checked only when images must be formed from it. With simulated images it may be
  // null, because no formation is built then and nothing reads it.
  if (!simulatedGiven && (mExitWave == nullptr || mExitWave->mWidth != mWidth || mExitWave->mHeight != mHeight ||
                          !mExitWave->mIsComplex)) {
    PutMessage("The exit wave must be complex and of the size of the focal series.");
    return;
  }
  // The three vectors grow together, one entry per experimental image, so a single index serves
  // them all. A null entry in mPropagated means that the image has not been formed yet.
  for (std::size_t k = 0; k < n; ++k) {
    mExperimental.push_back(std::make_unique<TImage>(*experimental[k]));
    mPropagated.push_back(simulatedGiven ? std::make_unique<TImage>(*simulated[k]) : nullptr);
    mPropagatedFocus.push_back(RecordFocus(static_cast<int>(k)));
  }
  mComparisonRect = DefaultComparisonRect(mWidth, mHeight);
  if (simulatedGiven) {
    // Items 8, 9 and 10 show, move and reset the focus of the propagated image, which is fixed
    // when the images are given.
    for (int id : {8, 9, 10, 12}) HideControlByID(platform::QrvsId(id));
  } else {
    std::unique_ptr<TArray> plate;
    // The plate is sampled in reciprocal space, with a pixel of 1 / (size × sampling): 512 pixels
    // at 0.2 Å give about 0.00977 per Å. The sampling test keeps this division from a zero, and
    // such a record goes on without a plate to the Valid check below.
    if (mRecord.microscope.mPhasePlate != nullptr && mRecord.sampling > 0)
      plate = PhasePlate(mWidth, mHeight, 1.0f / (static_cast<float>(mWidth) * mRecord.sampling),
                         1.0f / (static_cast<float>(mHeight) * mRecord.sampling), 90.0f,
                         PhasePlateShapeOf(*mRecord.microscope.mPhasePlate));
    mFormation = std::make_unique<TPropagatedImageFormation>(mWidth, mHeight, ImagingOf(mRecord), plate.get());
    if (!mFormation->Valid()) {
      PutMessage("The propagated images need a positive sampling and voltage.");
      return;
    }
  }
  // This must be set before the window is shown, since Draw paints no pane while it is false.
  mValid = true;
  Layout();
  SetDialogItemText(6, platform::FormatText("%.1f", RecordFocus(0)));
  if (!simulatedGiven) {
    SetDialogItemText(8, platform::FormatText("%.1f", RecordFocus(0)));
    // The first image has to exist before UpdateFigures, which would otherwise report 0 for both
    // figures.
    CalculateNewPropagatedImage(0, mPropagatedFocus[0]);
    SetControlValue(9, 0);
  }
  UpdateFigures(4);
  Show();
  DoUpdate();
}

TPropagatedImagesWindow::~TPropagatedImagesWindow() = default;

// The found focus is used where the record has an entry for k; a record with fewer entries than
// the series has images falls back to its default focus for the rest. AdjustFocus measures its
// offsets from this value.
float TPropagatedImagesWindow::RecordFocus(int k) const {
  if (k >= 0 && static_cast<std::size_t>(k) < mRecord.perImage.size())
    return mRecord.perImage[static_cast<std::size_t>(k)].foundFocus;
  return mRecord.DefaultFocus(k);
}

// Both panes share one zoom, the smaller ratio of pane 3 to the image, so the whole image fits
// with its proportions kept. A 1024 × 1024 image in a pane 400 wide and 300 high gets the zoom 300
// / 1024 and is drawn 300 × 300 about the pane's centre.
void TPropagatedImagesWindow::Layout() {
  platform::TPlatformWindow* window = PlatformWindow();
  if (window == nullptr) return;
  const platform::Rect pane3 = window->ControlBounds(platform::QrvsId(3));
  const platform::Rect pane4 = window->ControlBounds(platform::QrvsId(4));
  const float zoom = std::min(static_cast<float>(pane3.Width()) / static_cast<float>(mWidth),
                              static_cast<float>(pane3.Height()) / static_cast<float>(mHeight));
  const int halfWidth = static_cast<int>(static_cast<float>(mWidth) * zoom) / 2;
  const int halfHeight = static_cast<int>(static_cast<float>(mHeight) * zoom) / 2;
  const auto centred = [&](const platform::Rect& pane) {
    const int cv = (pane.top + pane.bottom) / 2, ch = (pane.left + pane.right) / 2;
    return platform::Rect{cv - halfHeight, ch - halfWidth, cv + halfHeight, ch + halfWidth};
  };
  mPropagatedRect = centred(pane3);
  mExperimentalRect = centred(pane4);
  mMagnification = zoom;
  mExperimentalOriginX = static_cast<float>(mExperimentalRect.left);
  mExperimentalOriginY = static_cast<float>(mExperimentalRect.top);
  // The base class gets the mapping of the left pane, because that is where selections are made.
  SetZoomAndPan(zoom, mPropagatedRect.left, mPropagatedRect.top);
}

// Does nothing when the simulated images were given, as there is no formation then. If the
// formation returns no image, the one already held for k stays in place.
void TPropagatedImagesWindow::CalculateNewPropagatedImage(int k, float defocus) {
  if (mFormation == nullptr) return;
  auto image = mFormation->CalculateNewPropagatedImage(*mExitWave, defocus);
  if (image) mPropagated[static_cast<std::size_t>(k)] = std::move(image);
}

float TPropagatedImagesWindow::CurrentCrossCorrelation() {
  TImage* p = mPropagated[static_cast<std::size_t>(mCurrent)].get();
  TImage* e = mExperimental[static_cast<std::size_t>(mCurrent)].get();
  // Zero stands for a missing propagated image as well as for a pair without correlation.
  if (p == nullptr) return 0;
  return ComputeCrossCorrelationCoefficient(p, e, &mComparisonRect);
}

float TPropagatedImagesWindow::CurrentChiSquare() {
  TImage* p = mPropagated[static_cast<std::size_t>(mCurrent)].get();
  TImage* e = mExperimental[static_cast<std::size_t>(mCurrent)].get();
  // Zero here means that there is no image to compare, not that the two match perfectly.
  if (p == nullptr) return 0;
  return ComputeImageChiSquare(p, e, &mComparisonRect);
}

// The precision applies to the correlation alone: with 4 decimals 0.987654 shows as 0.9877, while
// the chi-square keeps the six decimals of a plain %f.
void TPropagatedImagesWindow::UpdateFigures(int decimals) {
  SetDialogItemText(7, platform::FormatText("%.*f", decimals, double(CurrentCrossCorrelation())));
  SetDialogItemText(11, platform::FormatText("%f", CurrentChiSquare()));
}

// A step past either end leaves the current image alone but still brings the buttons up to date:
// with five images, Step(1) at index 4 is refused and Next is disabled.
void TPropagatedImagesWindow::Step(int by) {
  const int next = mCurrent + by;
  if (next >= 0 && next < ImageCount()) {
    mCurrent = next;
    const auto k = static_cast<std::size_t>(mCurrent);
    // Only the first visit forms the image. A later one finds it as it was left, including a focus
    // moved with the arrows.
    if (mPropagated[k] == nullptr) CalculateNewPropagatedImage(mCurrent, mPropagatedFocus[k]);
    DoUpdate();
    SetDialogItemText(6, platform::FormatText("%.1f", RecordFocus(mCurrent)));
    if (!mSimulatedGiven) SetDialogItemText(8, platform::FormatText("%.1f", mPropagatedFocus[k]));
    UpdateFigures(6);
    if (!mSimulatedGiven) SetControlValue(9, 0);
  }
  if (mCurrent >= ImageCount() - 1) DisableControlByID(platform::QrvsId(1));
  else EnableControlByID(platform::QrvsId(1));
  if (mCurrent <= 0) DisableControlByID(platform::QrvsId(2));
  else EnableControlByID(platform::QrvsId(2));
}

void TPropagatedImagesWindow::AdjustFocus() {
  if (mSimulatedGiven) return;
  const auto k = static_cast<std::size_t>(mCurrent);
  // The control holds an offset from the record's focus, not from the last focus used, so repeated
  // clicks do not add up twice: a record focus of -400 with the control at 5 gives -395.
  const float focus = static_cast<float>(GetControlValue(9)) + RecordFocus(mCurrent);
  mPropagatedFocus[k] = focus;
  CalculateNewPropagatedImage(mCurrent, focus);
  SetDialogItemText(8, platform::FormatText("%.1f", focus));
  UpdateFigures(6);
  // The name is set after the formation, since that puts a new image object in place of the named
  // one.
  if (mPropagated[k]) mPropagated[k]->SetName(platform::FormatText("Propagated Wave: F = %.1f", focus));
  DoUpdate();
}

void TPropagatedImagesWindow::OpenStack(bool propagated) {
  auto stack = std::make_unique<TImageStack>();
  const char* name = propagated ? "Propagated Waves" : "Image Amplitudes";
  stack->mName = name;
  for (int k = 0; k < ImageCount(); ++k) {
    const auto i = static_cast<std::size_t>(k);
    // Images of focus values not shown yet are formed first, so the stack is the whole series.
    if (propagated && mPropagated[i] == nullptr) CalculateNewPropagatedImage(k, mPropagatedFocus[i]);
    const TImage* source = propagated ? mPropagated[i].get() : mExperimental[i].get();
    // The stack receives copies, so changing the focus later does not alter it. If one image is
    // missing or refused, the partly filled stack is dropped and nothing opens.
    if (source == nullptr || !stack->AddImage(std::make_unique<TImage>(*source))) return;
  }
  if (TImage* shown = stack->GetImage(0)) shown->SetName(name);
  TImageStack::Display(stack);
}

bool TPropagatedImagesWindow::HandleCommand(std::uint32_t cmd) {
  switch (cmd) {
    case FourChar("dg01"): Step(1); return true;
    case FourChar("dg02"): Step(-1); return true;
    case FourChar("dg09"): AdjustFocus(); return true;
    case FourChar("dg10"):
      // The control must be zeroed first, because AdjustFocus reads it; the image then returns to
      // the record's focus.
      SetControlValue(9, 0);
      AdjustFocus();
      return true;
    case FourChar("dg51"): OpenStack(true); return true;
    case FourChar("dg52"): OpenStack(false); return true;
    default: return TWindow::HandleCommand(cmd);
  }
}

bool TPropagatedImagesWindow::UpdateCommandStatus(std::uint32_t cmd) {
  // Close stays enabled whatever the base class would decide; the other commands are left to it.
  if (cmd == FourChar("clos")) {
    platform::EnableMenuCommand(cmd, true);
    return true;
  }
  return TWindow::UpdateCommandStatus(cmd);
}

// The pane is erased first because the image may cover only part of it or be absent. The frame
// lies one pixel outside the pane, so it hides none of the image. The caller must have checked
// that the platform window exists.
void TPropagatedImagesWindow::DrawPane(TImage* image, int paneId, const platform::Rect& display) {
  platform::TPlatformWindow* window = PlatformWindow();
  platform::TPort& port = window->Port();
  const platform::Rect pane = window->ControlBounds(platform::QrvsId(paneId));
  port.EraseRect(pane);
  if (image != nullptr) image->Draw(port, display, false);
  port.ForeColor({0, 0, 0});
  port.FrameRect(platform::Rect{pane.top - 1, pane.left - 1, pane.bottom + 1, pane.right + 1});
}

void TPropagatedImagesWindow::Draw() {
  TWindow::Draw();
  // An invalid window can have empty image vectors, so indexing them must wait for this test.
  if (!mValid || PlatformWindow() == nullptr) return;
  const auto k = static_cast<std::size_t>(mCurrent);
  DrawPane(mPropagated[k].get(), 3, mPropagatedRect);
  DrawPane(mExperimental[k].get(), 4, mExperimentalRect);
  // The selection is drawn last, or the images would cover it.
  if (TSelection* selection = Selection()) selection->DrawSelection(PlatformWindow()->Port(), false);
}

// The image origin of the pane holding the window point: false in neither pane.
bool TPropagatedImagesWindow::PaneOrigin(const platform::Point& point, float& ox, float& oy) const {
  if (mPropagatedRect.Contains(point)) {
    ox = static_cast<float>(mPropagatedRect.left);
    oy = static_cast<float>(mPropagatedRect.top);
    return true;
  }
  if (mExperimentalRect.Contains(point)) {
    ox = mExperimentalOriginX;
    oy = mExperimentalOriginY;
    return true;
  }
  // The origin is left unset here, so callers must test the result before they read it.
  return false;
}

// Turns a window point into image pixels of the pane it lies in; with the image's left edge at 20
// and a magnification of 0.5, h = 120 becomes 200. A point in neither pane keeps its window
// coordinates.
void TPropagatedImagesWindow::ScreenToObject(platform::Point& point) const {
  float ox, oy;
  if (!PaneOrigin(point, ox, oy)) return;
  point.h = Near((point.h - ox) / mMagnification);
  point.v = Near((point.v - oy) / mMagnification);
}

void TPropagatedImagesWindow::ScreenToObject(platform::Rect& rect) const {
  float ox, oy;
  // The centre decides the pane for all four edges, so a rectangle reaching a little over the
  // border is still mapped with one origin.
  if (!PaneOrigin(platform::Point{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2}, ox, oy)) return;
  rect.left = Near((rect.left - ox) / mMagnification);
  rect.right = Near((rect.right - ox) / mMagnification);
  rect.top = Near((rect.top - oy) / mMagnification);
  rect.bottom = Near((rect.bottom - oy) / mMagnification);
}

void TPropagatedImagesWindow::GetImageSize(int& width, int& height) const {
  width = mWidth;
  height = mHeight;
}

// The pointer tool only changes a selection that exists and was hit, while the selection tool can
// also start a new one. Other tools return before the figures are touched.
void TPropagatedImagesWindow::DoMouseDownInPropagatedWave(const platform::Point& where) {
  const ToolType tool = GetCurrentTool();
  if (tool == kPointerTool) {
    TSelection* selection = Selection();
    if (selection == nullptr || !selection->IsInSelection(where)) return;
    selection->Modify(where);
  } else if (tool == kSelectionTool) {
    TSelection* selection = Selection();
    if (selection != nullptr && selection->IsInSelection(where)) {
      selection->DoMouseDown(where);
    } else {
      // A new selection replaces the old one and is confined to the displayed image, not to the
      // whole pane.
      const platform::Rect limit = mPropagatedRect;
      SetSelection(std::make_unique<TSelection>(this, &limit));
      Selection()->DoMouseDown(where);
    }
    // A selection that ends up null is dropped, which brings back the default comparison rectangle
    // below.
    if (Selection() != nullptr && Selection()->IsNullSelection()) SetSelection(nullptr);
    // The selection tool serves for one use, then the pointer takes over.
    SetCurrentTool(kPointerTool);
  } else {
    return;
  }
  // The comparison rectangle follows the selection, whichever tool changed it.
  if (TSelection* selection = Selection()) {
    const platform::Rect& r = selection->mSelectionRect;
    mComparisonRect = numeric::Rect{r.top, r.left, r.bottom, r.right};
  } else {
    mComparisonRect = DefaultComparisonRect(mWidth, mHeight);
  }
  UpdateFigures(6);
  DoUpdate();
}

bool TPropagatedImagesWindow::DoMouseDownInContent(const platform::TMouseEvent& event) {
  if (!mValid) return false;
  // A click on a window behind others only brings it forward, so it cannot alter the selection or
  // count towards a double click.
  if (!IsFrontDocumentWindow()) {
    Select();
    return true;
  }
  mClickTime = event.ticks;
  const bool inPropagated = mPropagatedRect.Contains(event.where);
  const bool inExperimental = mExperimentalRect.Contains(event.where);
  if (inPropagated) DoMouseDownInPropagatedWave(event.where);
  bool opened = false;
  // Two clicks count as double when they are less than half the system's interval apart: with 30
  // ticks, a gap of 14 opens the image and one of 15 does not.
  if (mClickTime - mPrevClickTime < platform::DoubleClickTicks() / 2 && (inPropagated || inExperimental)) {
    const auto k = static_cast<std::size_t>(mCurrent);
    const TImage* source = inPropagated ? mPropagated[k].get() : mExperimental[k].get();
    if (source != nullptr) {
      // The new window owns a copy, so stepping or refocusing here leaves it unchanged. Its name
      // carries the focus the image was formed at for the left pane, and the record's focus for
      // the right.
      auto copy = std::make_unique<TImage>(*source);
      copy->SetName(inPropagated ? platform::FormatText("Propagated Wave: F = %.1f", mPropagatedFocus[k])
                                 : platform::FormatText("Image Amplitude: F = %.1f", RecordFocus(mCurrent)));
      DisplayInNewWindow(std::move(copy));
      opened = true;
    }
  }
  mPrevClickTime = mClickTime;
  return inPropagated || inExperimental || opened;
}

void ShowPropagatedImages(const TIERecord& record, const std::vector<const TImage*>& simulated,
                          const std::vector<const TImage*>& experimental, std::unique_ptr<TImage> exitWave,
                          bool simulatedGiven) {
  auto* window = new TPropagatedImagesWindow(record, simulated, experimental, std::move(exitWave), simulatedGiven);
  // No pointer is kept here: a valid window stays open on its own, and one that failed its checks
  // is closed at once.
  if (!window->Valid()) window->Close();
}

void InstallPropagatedImagesWindow() {
  // The present hooks are read, one member is replaced and the whole set is put back, so hooks
  // installed earlier survive.
  TReconstructionHooks host = ReconstructionHooks();
  host.showPropagated = [](const TIERecord& record, const std::vector<std::unique_ptr<TImage>>& models,
                           const std::vector<std::unique_ptr<TImage>>& measured, std::unique_ptr<TImage> exitWave,
                           bool nonLinear) {
    // The window copies the images it is lent.
    std::vector<const TImage*> simulated, experimental;
    for (const auto& image : models) simulated.push_back(image.get());
    for (const auto& image : measured) experimental.push_back(image.get());
    // The run's nonLinear flag decides the source of the left pane: true shows the run's own model
    // images, false lets the window form them from the exit wave.
    ShowPropagatedImages(record, simulated, experimental, std::move(exitWave), nonLinear);
  };
  InstallReconstructionHooks(std::move(host));
}

/*
 * Shows the images of a STEM scan whose intensity was kept in angular bins, so that a new detector
 * needs only a new sum and no new scan. The detector is held twice, as angles in mrad and as the
 * bins from mInnerBin up to but not including mOuterBin; sliders, typed angles and the ring
 * dragged in the panel each update both. Mode 0 shows the sum over the detector's bins, mode 1 the
 * single bin mBin, in both cases from the volume of the chosen thickness. Each remade image then
 * gets the source-size blur and the record's display choices.
 */
#include "multislice/ui/TSTEMOutputWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include "app/FieldNumber.h"
#include "app/TMessage.h"
#include "app/TMessageList.h"
#include "app/UserMessages.h"
#include "app/ui/FilePanels.h"
#include "app/ui/Prompts.h"
#include "specimen/ProjectedPotential.h"
#include "graph/TGraphPane.h"
#include "image/ImageDisplayHooks.h"
#include "image/TImage.h"
#include "image/TImage3D.h"
#include "imagewindow/TAnnularDetector.h"
#include "numeric/Rounding.h"
#include "numeric/TArray.h"
#include "numeric/TArray3D.h"
#include "platform/ui/Events.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "multislice/STEMCommand.h"
#include "multislice/STEMDetectors.h"
#include "multislice/STEMProbe.h"
#include "multislice/TSimulation.h"
#include "platform/FormatText.h"

namespace {

using platform::QrvsId;

// The resolution of a scattering angle [mrad]: 1/k [Å], k = tan(θ)/λ; "-" for θ = 0.
std::string StemResolutionText(double mrad, double wavelength) {
  // At 20 mrad and a wavelength of 0.0197 Å, k is 1.015 1/Å and the text 0.98.
  const double k = std::tan(mrad * 0.001) / wavelength;
  return k > 0 ? platform::FormatText("%.2f", 1 / k) : "-";
}

}  // namespace

// When the profiles are missing or there are fewer than two bins, the user is told, nullptr comes
// back and the result stays with the caller. Otherwise the window takes the result over and shows
// itself.
TSTEMOutputWindow* TSTEMOutputWindow::Open(TSimulation& simulation, STEMRecord& record, TSTEMResult& result) {
  if (result.volumes.empty() || result.bins < 2) {
    PutMessage("The STEM calculation kept no radial profiles to show");
    return nullptr;
  }
  return new TSTEMOutputWindow(simulation, record, result);
}

TSTEMOutputWindow::TSTEMOutputWindow(TSimulation& simulation, STEMRecord& record, TSTEMResult& result)
    : TWindow("Reconstruction", "STEMImages"), mRecord(record), mResult(std::move(result)) {
  // A moved-from result has unspecified contents, so the caller's is reset to an empty one. The
  // record, in contrast, is kept by reference: values typed here change the caller's record, which
  // must outlive the window.
  result = TSTEMResult();
  mGamma = simulation.mSpecimen.gamma;
  if (PlatformWindow() != nullptr) {
    std::vector<std::string> rows;
    for (float t : mResult.thicknesses) rows.push_back(platform::FormatText("%.2f \u00C5", t));
    PlatformWindow()->SetPopupItems(QrvsId(20), rows);
    // The sliders hold bin limits, not angles, so the outer one may reach the number of bins
    // itself.
    for (int id : {100, 200}) {
      PlatformWindow()->SetControlMinimum(QrvsId(id), 0);
      PlatformWindow()->SetControlMaximum(QrvsId(id), mResult.bins);
    }
    PlatformWindow()->SetTitle(mResult.names.empty() ? "STEM Images" : mResult.names.front());
    const platform::Rect panel = PlatformWindow()->ControlBounds(QrvsId(30));
    const double kMax = std::tan(mResult.maxAngle * 0.001) / mResult.wavelength;
    // The largest angle spans 90 % of half the panel's width. On a panel 200 pixels wide that is
    // 90 pixels, so a kMax of 4.5 1/Å gives a scale of 0.05 1/Å per pixel. A panel without width
    // gets the scale 1, which avoids a division by zero.
    const long half = numeric::near(float(panel.Width() * 0.9 * 0.5));
    mPanelScale = half > 0 ? kMax / double(half) : 1;
  }
  // The panel's background: the Fourier coefficients of the projected potential on the probe's
  // sampling along the cell's edges.
  mCellA = simulation.mSpecimen.a, mCellB = simulation.mSpecimen.b;
  const double sampling = mRecord.probePixels > 0 ? mRecord.probeExtent / mRecord.probePixels : 0;
  if (sampling > 0 && mCellA > 0 && mCellB > 0 && !simulation.mSpecimen.atoms.empty()) {
    // The pixel count follows the probe's sampling: an edge of 3.905 Å at 0.05 Å gives 78. The
    // clamp keeps at least one pixel and bounds the memory for a large cell.
    const long nx = std::clamp<long>(numeric::near(float(mCellA / sampling)), 1, 1024);
    const long ny = std::clamp<long>(numeric::near(float(mCellB / sampling)), 1, 1024);
    mFactors = std::make_unique<TArray>(nx, ny, kComplexArray);
    TPotentialRequest request;
    request.transform = false;
    // A failed calculation drops the array, and DrawDetector then paints the scan's mean intensity
    // rings instead.
    if (!CalculateProjectedPotential(*mFactors, simulation.mSpecimen.potentialCell, simulation.mSpecimen.atoms,
                                     simulation.mSpecimen.scatteringFactors, request))
      mFactors.reset();
  }
  // Both pop-ups count from 1: value 1 stands for mode 0 in control 4 and for thickness index 0 in
  // control 20.
  SetControlValue(4, 1);
  SetControlValue(20, 1);
  mInnerAngle = mRecord.detectorInnerAngle;
  mOuterAngle = std::min(mResult.maxAngle, double(mRecord.detectorOuterAngle));
  // The angles are kept as given and only the bins are rounded. With a step of 2 mrad, 50.6 mrad
  // selects bin 25, while the angle stays 50.6 and its field reads 51.
  const double step = BinStep();
  SetBins(int(std::lround(mInnerAngle / step)), int(std::lround(mOuterAngle / step)));
  SetDialogItemText(444, platform::FormatText("%.2f", mRecord.sourceSize));
  SetDialogItemText(44, platform::FormatText("%.0f", double(mRecord.repeatX)));
  SetDialogItemText(45, platform::FormatText("%.0f", double(mRecord.repeatY)));
  SetControlValue(153, mRecord.correctCellAngle ? 1 : 0);
  // In a right-angled cell there is no angle to correct.
  if (std::fabs(simulation.mSpecimen.GammaDegrees() - 90) <= 0.01) DisableControlByID(QrvsId(153));
  EnableModeControls();
  if (mResult.line && PlatformWindow() != nullptr) {
    // One row of scan points: a curve that zooms and reads out like a graph.
    TArray row(mResult.volumes[0]->mNx, 1);
    mGraphPane = std::make_unique<TGraphPane>(PlatformWindow()->ControlBounds(QrvsId(1)), &row, this);
  }
  UpdateCurrentSTEMImage();
  Show();
}

TSTEMOutputWindow::~TSTEMOutputWindow() = default;

// The steps run from 0 to the largest angle: 101 bins up to 200 mrad are 2 mrad apart. The upper
// edge of the last bin would then be 202 mrad, which is why angles made from the outer bin are
// capped at maxAngle.
double TSTEMOutputWindow::BinStep() const { return mResult.maxAngle / double(std::max(1, mResult.bins - 1)); }

// The outer limit is clamped first and the inner one then placed below it, so the detector holds
// at least one bin: limits 40 and 0 become 0 and 1. The angles are not touched, and the texts show
// them as they stand, so a caller that changes them afterwards must call ShowDetectorTexts again.
void TSTEMOutputWindow::SetBins(int inner, int outer) {
  mOuterBin = std::clamp(outer, 1, mResult.bins);
  mInnerBin = std::clamp(inner, 0, mOuterBin - 1);
  SetControlValue(100, mInnerBin);
  SetControlValue(200, mOuterBin);
  ShowDetectorTexts();
}

void TSTEMOutputWindow::ShowDetectorTexts() {
  SetDialogItemText(101, platform::FormatText("%.0f", std::round(mInnerAngle)));
  SetDialogItemText(201, platform::FormatText("%.0f", std::round(mOuterAngle)));
  SetDialogItemText(102, StemResolutionText(mInnerAngle, mResult.wavelength));
  SetDialogItemText(202, StemResolutionText(mOuterAngle, mResult.wavelength));
}

void TSTEMOutputWindow::ShowBinTexts() {
  if (mMode == 0) {
    for (int id : {7, 8, 51, 53}) SetDialogItemText(id, "-");
    return;
  }
  // Bins are numbered from 1 for the user: with a step of 2 mrad, mBin 4 reads 5 and spans 8.0 to
  // 10.0.
  SetDialogItemText(7, platform::FormatText("%.0f", double(mBin + 1)));
  SetDialogItemText(8, platform::FormatText("%.0f", double(mResult.bins)));
  SetDialogItemText(51, platform::FormatText("%0.1f", mBin * BinStep()));
  SetDialogItemText(53, platform::FormatText("%0.1f", (mBin + 1) * BinStep()));
}

// The bin controls and the detector's sliders and fields are enabled in turn, because a single-bin
// image does not depend on the detector.
void TSTEMOutputWindow::EnableModeControls() {
  const bool bins = mMode == 1;
  for (int id : {2, 3, 7, 8, 50, 51, 52, 53, 54, 60, 61}) bins ? EnableControlByID(QrvsId(id)) : DisableControlByID(QrvsId(id));
  for (int id : {100, 200, 101, 201}) bins ? DisableControlByID(QrvsId(id)) : EnableControlByID(QrvsId(id));
  ShowBinTexts();
}

std::unique_ptr<TImage> TSTEMOutputWindow::MakeShownImage(const TArray& sums, const std::string& name) const {
  return MakeShownImage(sums, name, mRecord);
}

// Takes the record as an argument so that the stack can be made with other settings than the
// window's.
std::unique_ptr<TImage> TSTEMOutputWindow::MakeShownImage(const TArray& sums, const std::string& name,
                                                          const STEMRecord& record) const {
  // The blur works in place, so it is applied to a copy and the caller's sums stay as they were.
  TArray blurred(sums);
  if (record.sourceSize > 0)
    ApplySTEMPointSpreadFunction(blurred, mResult.pixelX, mResult.line ? mResult.pixelX : mResult.pixelY,
                                 mResult.line ? 90.0 : mResult.angle, record.sourceSize);
  // Oversampled as the scan's own images are (adding bins and Fourier interpolation commute).
  return STEMResultImage(mGamma, record, mResult, blurred, name);
}

void TSTEMOutputWindow::RemakeImage() {
  if (mMode == 0)
    UpdateCurrentSTEMImage();
  else
    UpdateCurrentStackImage();
}

void TSTEMOutputWindow::UpdateCurrentSTEMImage() {
  const TArray3D& volume = *mResult.volumes[std::size_t(mThickness)];
  auto sums = STEMImageFromBins(volume, mInnerBin, mOuterBin);
  // The graph gets the bare sums; the source-size blur goes only into mImage, the image that is
  // copied and saved.
  if (mGraphPane) {
    mGraphPane->UpdateData(sums.get());
    mGraphPane->DoUpdate(true);
  }
  mImage = MakeShownImage(*sums, "STEM Image");
  DrawImages();
}

void TSTEMOutputWindow::UpdateCurrentStackImage() {
  const TArray3D& volume = *mResult.volumes[std::size_t(mThickness)];
  // The bin range excludes its end, so mBin to mBin + 1 picks exactly one bin.
  auto section = STEMImageFromBins(volume, mBin, mBin + 1);
  if (mGraphPane) {
    mGraphPane->UpdateData(section.get());
    mGraphPane->DoUpdate(true);
  }
  mImage = MakeShownImage(*section, "Dark Field Image");
  ShowBinTexts();
  DrawImages();
}

void TSTEMOutputWindow::DrawImages() {
  platform::TPlatformWindow* window = PlatformWindow();
  if (window == nullptr) return;
  platform::TPort& port = window->Port();
  platform::TPortSaver saver(&port);
  const platform::Rect area = window->ControlBounds(QrvsId(1));
  port.ClipWideOpen();
  port.ForeColor(platform::kWhite);
  port.PaintRect(area);
  port.ForeColor(platform::kBlack);
  if (mGraphPane) {
    mGraphPane->Draw();
    // The clip is opened again after the graph has drawn, so that the frame below is not cut off.
    port.ClipWideOpen();
  } else if (mImage) {
    // One pixel is left free on each side for the frame.
    mImage->Draw(port, platform::MakeRect(area.left + 1, area.top + 1, area.right - 1, area.bottom - 1), true);
  }
  port.ForeColor(platform::kBlack);
  port.FrameRect(area);
  port.Flush();
}

// Turns an angle into panel pixels; DetectorMoved holds the inverse. With 0.0197 Å and 0.05 1/Å
// per pixel, 20 mrad lies 20.3 pixels from the centre.
double TSTEMOutputWindow::PanelRadius(double mrad) const {
  return std::tan(mrad * 0.001) / mResult.wavelength / mPanelScale;
}

// Needs positive cell edges, which hold whenever mFactors exists. A gamma of 0 or less counts as
// 90°. For a right-angled cell with a = 4 Å, b = 5 Å and 0.05 1/Å per pixel, h = 1 lies 5 pixels
// to the right and k = 1 lies 4 pixels up.
platform::Point TSTEMOutputWindow::PanelPointOf(long h, long k) const {
  // g = h a* + k b* with a along x: a* = (1/a, −cot γ/a), b* = (0, 1/(b sin γ)); y up on the panel.
  const double sine = std::sin(mGamma > 0 ? mGamma : std::numbers::pi / 2), cosine = std::cos(mGamma > 0 ? mGamma : std::numbers::pi / 2);
  const double gx = double(h) / mCellA, gy = -double(h) * cosine / (mCellA * sine) + double(k) / (mCellB * sine);
  const platform::Point c = PanelCentre();
  return {c.h + int(std::lround(gx / mPanelScale)), c.v - int(std::lround(gy / mPanelScale))};
}

platform::Point TSTEMOutputWindow::PanelCentre() const {
  const platform::Rect panel = PlatformWindow() ? PlatformWindow()->ControlBounds(QrvsId(30)) : platform::Rect{};
  return {(panel.left + panel.right) / 2, (panel.top + panel.bottom) / 2};
}

void TSTEMOutputWindow::DrawDetector() {
  platform::TPlatformWindow* window = PlatformWindow();
  if (window == nullptr) return;
  platform::TPort& port = window->Port();
  const platform::Rect panel = window->ControlBounds(QrvsId(30));
  port.ClipRect(panel);
  port.ForeColor(platform::kBlack);
  port.PaintRect(panel);
  const platform::Point c = PanelCentre();
  if (mFactors) {
    // The potential's Fourier coefficients as spots, brighter on a logarithmic scale.
    const long nx = mFactors->mWidth, ny = mFactors->mHeight;
    // The zero-order term is left out of the maximum, since it can dwarf the others and darken
    // them all. Values lie as real and imaginary pairs, hence the factor 2 in the index. If all
    // other terms are zero, no spot is drawn.
    double top = 0;
    for (long j = 0; j < ny; ++j)
      for (long i = 0; i < nx; ++i)
        if (i != 0 || j != 0) top = std::max(top, double(std::hypot(mFactors->mData[2 * (j * nx + i)], mFactors->mData[2 * (j * nx + i) + 1])));
    for (long j = 0; top > 0 && j < ny; ++j)
      for (long i = 0; i < nx; ++i) {
        const double f = std::hypot(mFactors->mData[2 * (j * nx + i)], mFactors->mData[2 * (j * nx + i) + 1]);
        // Four decades are visible: the strongest spot gets 1, a hundredth of it 0.5, a
        // ten-thousandth 0. The floor of 1e-12 keeps the logarithm finite, and the clamp holds the
        // zero-order term at white.
        const double level = std::clamp(1 + std::log10(std::max(f / top, 1e-12)) / 4, 0.0, 1.0);
        if (level <= 0) continue;
        // Array indices become signed frequencies, so the upper half of the array lands at
        // negative h and k.
        const platform::Point p = PanelPointOf(TProbeGridMetric::Frequency(i, nx), TProbeGridMetric::Frequency(j, ny));
        if (!panel.Contains(p)) continue;
        const auto grey = std::uint16_t(level * 65535);
        port.ForeColor(platform::RGBColor{grey, grey, grey});
        port.PaintRect(platform::MakeRect(p.h - 1, p.v - 1, p.h + 2, p.v + 2));
      }
  } else {
    // The scan's mean diffraction intensity in its rings, on a logarithmic scale, painted from
    // the outermost ring inwards.
    const TArray3D& volume = *mResult.volumes[std::size_t(mThickness)];
    // The volume holds one plane of scan points per bin, so bin b starts at b * plane.
    const long plane = volume.mNx * volume.mNy;
    std::vector<double> mean(std::size_t(mResult.bins), 0.0);
    for (int b = 0; b < mResult.bins; ++b) {
      for (long p = 0; p < plane; ++p) mean[std::size_t(b)] += volume.mData[b * plane + p];
      // The small offset keeps the logarithm finite for an empty bin, and a negative mean counts
      // as zero.
      mean[std::size_t(b)] = std::log10(1e-9 + std::max(0.0, mean[std::size_t(b)] / double(plane)));
    }
    const double lo = *std::min_element(mean.begin(), mean.end()), hi = *std::max_element(mean.begin(), mean.end());
    // Each oval is filled and covers all inside it; painted from the centre outwards, only the
    // largest would remain.
    for (int b = mResult.bins - 1; b >= 0; --b) {
      const int r = int(std::lround(PanelRadius((b + 0.5) * BinStep())));
      // When all rings are equally strong there is no range to divide by, and they are painted
      // black.
      const double level = hi > lo ? (mean[std::size_t(b)] - lo) / (hi - lo) : 0.0;
      const auto grey = std::uint16_t(std::clamp(level, 0.0, 1.0) * 65535);
      port.ForeColor(platform::RGBColor{grey, grey, grey});
      port.PaintOval(platform::MakeRect(c.h - r, c.v - r, c.h + r, c.v + r));
    }
  }
  // The ring is made at the first drawing and then kept, so its selection and a drag in progress
  // survive redraws. Its moves come back through ListenToMessage.
  if (!mDetector) {
    mDetector = std::make_unique<TAnnularDetector>(this);
    mDetector->Select(true);
    AttachToCommander(mDetector.get());
    Messages().AddMessage(TAnnularDetector::kDetectorMoved);
  }
  // The panel moves and grows with the window: the ring follows its centre and size.
  mDetector->centerX = float(c.h), mDetector->centerY = float(c.v);
  mDetector->maxRadius = float(PanelRadius(mResult.maxAngle));
  // The angles set by the sliders and fields; a drag keeps the detector's own radii.
  if (!mDetector->Tracking()) {
    mDetector->innerRadius = float(PanelRadius(mInnerAngle));
    mDetector->outerRadius = float(PanelRadius(mOuterAngle));
  }
  mDetector->Draw(port);
  port.ForeColor(platform::kBlack);
  port.FrameRect(panel);
  port.ClipWideOpen();
  port.Flush();
}

void TSTEMOutputWindow::Draw() {
  // The panes move when the window is resized: what they showed at their old places goes.
  if (platform::TPlatformWindow* window = PlatformWindow()) {
    platform::TPort& port = window->Port();
    port.ClipWideOpen();
    port.EraseRect(port.Bounds());
  }
  TWindow::Draw();
  DrawImages();
  DrawDetector();
}

// Undoes PanelRadius and rounds to whole mrad: 20.3 pixels at 0.05 1/Å per pixel and 0.0197 Å give
// 20. The image is remade only in mode 0, because a single bin ignores the detector.
void TSTEMOutputWindow::DetectorMoved(double innerRadius, double outerRadius) {
  auto angleOf = [&](double radius) { return double(std::lround(std::atan(radius * mPanelScale * mResult.wavelength) * 1000)); };
  mInnerAngle = angleOf(innerRadius);
  mOuterAngle = std::min(angleOf(outerRadius), mResult.maxAngle);
  const double step = BinStep();
  SetBins(int(std::lround(mInnerAngle / step)), int(std::lround(mOuterAngle / step)));
  if (mMode == 0) UpdateCurrentSTEMImage();
  DrawDetector();
}

bool TSTEMOutputWindow::ListenToMessage(TMessage& message) {
  if (message.mId != TAnnularDetector::kDetectorMoved || message.mData == nullptr || !mDetector)
    return TWindow::ListenToMessage(message);
  // The message carries two floats in panel pixels, the inner radius first.
  const auto* radii = static_cast<const float*>(message.mData);
  DetectorMoved(radii[0], radii[1]);
  // An outer circle beyond the largest angle stays at it.
  if (mOuterAngle >= mResult.maxAngle) mDetector->outerRadius = std::min(mDetector->outerRadius, float(PanelRadius(mOuterAngle)));
  return true;
}

bool TSTEMOutputWindow::DoMouseDownInContent(const platform::TMouseEvent& event) {
  platform::TPlatformWindow* window = PlatformWindow();
  if (window == nullptr) return false;
  const platform::Point p = event.where;
  // In the panel a single click goes to the ring, and a repeated click opens the potential's
  // Fourier factors in a window of their own.
  if (window->ControlBounds(QrvsId(30)).Contains(p)) {
    if (event.clickCount == 1) {
      if (mDetector && mDetector->InObject(p)) mDetector->DoMouseDown(p);
      DrawDetector();
    } else if (mFactors) {
      // Modulus changes the array it is called on, and the panel still needs the complex
      // coefficients, so a copy is used.
      TArray modulus(*mFactors);
      modulus.Modulus();
      auto factors = std::make_unique<TImage>(&modulus, 90.0f);
      // The shift by half the size brings the zero frequency from the corner to the middle.
      factors->ShiftOrigin(float(mFactors->mWidth / 2), float(mFactors->mHeight / 2));
      factors->SetName("Fourier factors for the potential");
      DisplayInNewWindow(std::move(factors));
    }
    return true;
  }
  if (window->ControlBounds(QrvsId(1)).Contains(p)) {
    if (mGraphPane) return mGraphPane->DoMouseDownInContent(p, event.modifiers, false);
    if (event.clickCount >= 2 && mImage) {
      // The new window gets its own copy, so later changes of the detector do not reach it.
      auto copy = std::make_unique<TImage>(*mImage);
      copy->SetName(mMode == 0 ? "STEM Image" : "Dark Field Image");
      copy->SetSurveyMode(SurveyMode::kEntireImage);
      DisplayInNewWindow(std::move(copy));
    }
    return true;
  }
  return TWindow::DoMouseDownInContent(event);
}

void TSTEMOutputWindow::DoWheelEvent(platform::Point where, long delta) {
  if (mGraphPane && PlatformWindow() && PlatformWindow()->ControlBounds(QrvsId(1)).Contains(where))
    mGraphPane->DoWheelEvent(where, delta);
}

void TSTEMOutputWindow::DoKeyDown(const platform::TKeyEvent& key) {
  if (PlatformWindow() != nullptr) {
    // A focused field gets the key before the graph does; control 1 is the image area itself, so
    // its keys go on to the graph.
    if (const int control = PlatformWindow()->FocusedControl(); control != 0 && control != 1) {
      DoKeyDownInControl(control, key);
      return;
    }
  }
  if (mGraphPane && mGraphPane->DoKeyDown(key)) return;
  TWindow::DoKeyDown(key);
}

void TSTEMOutputWindow::DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) {
  (void)key;
  // Only a field's whole text as a number changes anything (not "3,5" or half an exponent).
  const std::optional<double> typed = ReadFieldNumber(GetDialogItemText(controlId).value_or(""));
  if (!typed) return;
  const double value = *typed;
  switch (controlId) {
    case 44:
    case 45:
      // Repeats run from 1 to 999, and the fraction is dropped: 12.7 is stored as 12.
      if (value < 1 || value > 999) return;
      (controlId == 44 ? mRecord.repeatX : mRecord.repeatY) = std::int16_t(value);
      break;
    case 101:
      // The negated comparison also turns away a value that is not a number.
      if (value < 0 || !(value < mOuterAngle)) return;
      mInnerAngle = value;
      // The slider and bin are set directly, since SetBins would rewrite field 101 with a rounded
      // text while the user is still typing in it. The bin stays below the outer one even when
      // both angles round to the same bin.
      SetControlValue(100, mInnerBin = std::min(int(std::lround(value / BinStep())), mOuterBin - 1));
      SetDialogItemText(102, StemResolutionText(mInnerAngle, mResult.wavelength));
      DrawDetector();
      break;
    case 201:
      // The outer angle must lie strictly between the inner angle and the largest one recorded.
      if (!(value > mInnerAngle) || !(value < mResult.maxAngle)) return;
      mOuterAngle = value;
      SetControlValue(200, mOuterBin = std::max(int(std::lround(value / BinStep())), mInnerBin + 1));
      SetDialogItemText(202, StemResolutionText(mOuterAngle, mResult.wavelength));
      DrawDetector();
      break;
    case 444: mRecord.sourceSize = float(value); break;
    default: return;
  }
  RemakeImage();
}

bool TSTEMOutputWindow::HandleCommand(std::uint32_t cmd) {
  using platform::FourChar;
  switch (cmd) {
    case FourChar("d100"):
    case FourChar("d200"): {
      int inner = GetControlValue(100), outer = GetControlValue(200);
      // The slider being moved gives way to the other: an inner value of 40 against an outer of 30
      // becomes 29.
      if (cmd == FourChar("d100"))
        inner = std::min(inner, outer - 1);
      else
        outer = std::max(outer, inner + 1);
      SetBins(inner, outer);
      // The angles now follow the bins. SetBins has just shown the old angles, so the texts are
      // written once more.
      mInnerAngle = mInnerBin * BinStep();
      mOuterAngle = std::min(mOuterBin * BinStep(), mResult.maxAngle);
      ShowDetectorTexts();
      DrawDetector();
      UpdateCurrentSTEMImage();
      return true;
    }
    case FourChar("d153"):
      mRecord.correctCellAngle = GetControlValue(153) != 0;
      RemakeImage();
      return false;
    case FourChar("dg02"):
    case FourChar("dg03"):
      // Adding one less than the number of bins steps back without a negative remainder: from bin
      // 0 of 101 it reaches bin 100.
      mBin = (mBin + (cmd == FourChar("dg02") ? 1 : mResult.bins - 1)) % mResult.bins;
      UpdateCurrentStackImage();
      return true;
    case FourChar("dg04"):
      mMode = GetControlValue(4) == 2 ? 1 : 0;
      EnableModeControls();
      RemakeImage();
      DrawDetector();
      return true;
    case FourChar("dg20"): {
      const int row = GetControlValue(20) - 1;
      // Choosing the current thickness again is skipped, which saves a recalculation.
      if (row >= 0 && row < int(mResult.volumes.size()) && row != mThickness) {
        mThickness = row;
        RemakeImage();
        // The panel is redrawn as well, because its rings, when shown, come from the volume of the
        // chosen thickness.
        DrawDetector();
      }
      return true;
    }
    case FourChar("dg06"): SaveCurrentSTEMImageStack(); return true;
    case FourChar("save"): SaveCurrentSTEMImage(); return true;
    default: break;
  }
  if (mGraphPane && mGraphPane->HandleCommand(cmd)) return true;
  return TWindow::HandleCommand(cmd);
}

bool TSTEMOutputWindow::UpdateCommandStatus(std::uint32_t cmd) {
  return UpdateSaveImageStatus(cmd, mImage != nullptr) || TWindow::UpdateCommandStatus(cmd);
}

void TSTEMOutputWindow::SaveCurrentSTEMImage() {
  if (!mImage) return;
  // The name is set on a copy, so the shown image keeps its own.
  auto copy = std::make_unique<TImage>(*mImage);
  copy->SetName(mMode == 0 ? "STEM Image" : "Dark Field Image");
  copy->SaveAs();
}

bool TSTEMOutputWindow::SaveCurrentSTEMImageStack(std::optional<std::filesystem::path> file) {
  // Without a given path the user is asked; a cancelled panel answers false.
  if (!file) file = ChooseSaveFile("Save as MRC File:", "untitled.mrc", platform::FourChar("MRC "), platform::FourChar("IMOD"));
  if (!file) return false;
  // Every bin as the window shows it, always made rectangular; the sections step by the bins'
  // angle, so that the stack reopens as STEM detector data.
  STEMRecord record = mRecord;
  record.correctCellAngle = true;
  const TArray3D& volume = *mResult.volumes[std::size_t(mThickness)];
  std::unique_ptr<TImage3D> stack;
  try {
    for (int b = 0; b < mResult.bins; ++b) {
      auto image = MakeShownImage(*STEMImageFromBins(volume, b, b + 1), "bin", record);
      if (!stack) {
        // The first image fixes the size, scales and angle of the whole stack; the others come
        // from the same volume and record.
        stack = std::make_unique<TImage3D>(image->mWidth, image->mHeight, mResult.bins, kRealArray, image->mGamma);
        stack->mXScale = image->mXScale, stack->mYScale = image->mYScale;
      }
      stack->SetImage(*image, b);
    }
  } catch (const TOutOfMemory&) {
    PutMessage("Out of Memory");
    return false;
  }
  stack->mZScale = float(BinStep());
  stack->mImageKind = 8;
  stack->mWavelength = mResult.wavelength;
  // The remainder keeps the index inside the list when there are fewer names than thicknesses:
  // index 3 with two names takes name 1.
  stack->mName = mResult.names.empty() ? "STEM Images" : mResult.names[std::size_t(mThickness) % mResult.names.size()];
  return stack->Save(*file);
}

bool TSTEMOutputWindow::AttemptClose() {
  switch (SaveDialog("Do you want to save the current Image Set as an ImageStack before closing the Window?")) {
    // A cancelled or failed save answers false, so the window stays open and the data is not lost.
    case SaveAnswer::kSave: return SaveCurrentSTEMImageStack();
    case SaveAnswer::kDontSave: return true;
    default: return false;
  }
}

/*
 * Edits a STEM record through a modal dialog with a live probe preview and a specimen pane on
 * which the scan is drawn with the mouse. Typed fields, arrow keys and drags change the record at
 * once; a changed probe value then runs ComputeProbe and redraws the probe panes. The scan mode (0
 * area, 1 line, 2 point) decides whether mArea, mLine or mPoint holds the drawn shape in pane
 * pixels, and ShowCounts turns that shape into cell fractions and point counts. ShowCounts takes
 * the mode from the radio controls, so these must be set before it is called. VerifyInput checks
 * what the range rules cannot express, and CollectDialogInput reads the remaining fields and
 * controls into the record.
 */
#include "multislice/ui/TSTEMParameterDialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <optional>
#include <string>

#include "app/FieldNumber.h"
#include "app/ToolTypes.h"
#include "app/UserMessages.h"
#include "app/ui/CSelection.h"
#include "crystal/ui/CCrystal.h"
#include "specimen/TSpecimen.h"
#include "image/ImageDisplayHooks.h"
#include "image/TImage.h"
#include "image/ui/DialogFields.h"
#include "numeric/Rounding.h"
#include "numeric/TArray.h"
#include "platform/ui/Events.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "multislice/STEMProbe.h"
#include "multislice/STEMRecord.h"
#include "multislice/TSimulation.h"
#include "multislice/ui/STEMProbeDisplay.h"
#include "platform/FormatText.h"
#include "platform/SystemMemory.h"

namespace {

constexpr platform::RGBColor kStemGrey{40000, 40000, 40000};
// Items switched on and off together by EnableDetectorGroup. 24 and 27 are the typed inner and
// outer angles, 241 and 271 the lengths worked out from them.
const int kStemDetectorGroup[] = {240, 24, 241, 242, 270, 27, 271, 272};
// Indexed by the display mode 0 to 4, so the order must match radios 30 to 34.
const char* const kStemProbeNames[] = {"STEM Probe Intensity", "STEM Probe Real", "STEM Probe Imaginary",
                                       "STEM Probe Modulus", "STEM Probe Phase"};

platform::ControlId StemControl(int id) { return platform::QrvsId(id); }

std::string StemFieldText(const TWindow& dialog, int item) { return dialog.GetDialogItemText(item).value_or(""); }

// The number a field holds, and whether its text is one.
bool StemFieldNumber(const TWindow& dialog, int item, double& value) {
  // On text that is no number, value keeps what the caller put in it. VerifyInput relies on this:
  // an unreadable inner angle stays 0 there and passes the angle test.
  const std::optional<double> typed = ReadFieldNumber(StemFieldText(dialog, item));
  if (typed) value = *typed;
  return typed.has_value();
}

// The value passes through float, which holds whole numbers exactly only up to 16,777,216.
long StemNear(double x) { return numeric::near(float(x)); }

}  // namespace

TSTEMParameterDialog::TSTEMParameterDialog(TSimulation& simulation, STEMRecord& record)
    : TNibDialog("Parameters", "STEM"), mSimulation(simulation), mRecord(record) {
  // Must run before anything below reads the record, since the scan mode, the fields and the first
  // probe are all taken from it.
  ApplySTEMDialogOpeningDefaults(mRecord);
  // −√0 would show as "-0".
  if (mRecord.microscope.aberrations.focusA == 0) mRecord.microscope.aberrations.focusA = 0;
  mScanMode = int(mRecord.scanMode);
  // Without a source specimen or a platform window mCrystal stays null, and CellVectors and
  // DrawSpecimenDisplay then fit and draw the cell from the simulation's own cell and atoms.
  if (TSpecimen* specimen = mSimulation.mSpecimen.source; specimen != nullptr && PlatformWindow() != nullptr) {
    mCrystal = std::make_unique<CCrystal>(this, PlatformWindow()->ControlBounds(StemControl(3)), specimen);
    mCrystal->shadedBalls = true;
  }
  // Radio 30 stands for display mode 0 and radio 5 for the defocus as the arrow keys' parameter.
  SetControlValue(30, 1);
  SetControlValue(5, 1);
  FillFields();
  // Comes before the repeat fields are filled, because line and point modes set both repeats to 1
  // here.
  SetModeControls();
  SetFieldInteger(*this, 44, mRecord.repeatX);
  SetFieldInteger(*this, 45, mRecord.repeatY);
  SetControlValue(46, mRecord.showSlicePotentials ? 1 : 0);
  SetControlValue(47, mRecord.showAveragePotential ? 1 : 0);
  if (mRecord.useFrozenPhonons) {
    ActivateItem(*this, 138, false);
  } else {
    for (int id : {38, 39, 47}) ActivateItem(*this, id, false);
    ActivateItem(*this, 138, true);
  }
  const double gamma = mSimulation.mSpecimen.GammaDegrees();
  // A right-angled cell has nothing to correct: the box is shown checked and disabled, while
  // CollectDialogInput stores false for it. The tolerance of 0.001 degrees must be the same in
  // both places.
  if (std::fabs(gamma - 90) > 0.001) {
    SetControlValue(53, mRecord.correctCellAngle ? 1 : 0);
  } else {
    SetControlValue(53, 1);
    ActivateItem(*this, 53, false);
  }
  SetFieldInteger(*this, 138, mSimulation.mSlicesPerCell);
  // The specimen's present state replaces whatever the record held, so the check box starts out
  // agreeing with the cell that is drawn.
  mRecord.useSubSlices = SpecimenSubSlicing();
  if (mRecord.useFrozenPhonons) {
    SetControlValue(137, 1);
    ActivateItem(*this, 137, false);
  } else {
    SetControlValue(137, mRecord.useSubSlices ? 1 : 0);
  }
  // Reads the control and not the record, so item 46 is also active when frozen phonons have
  // forced 137 on.
  ActivateItem(*this, 46, GetControlValue(137) != 0);
  SetControlValue(337, mRecord.keepRadialProfiles ? 1 : 0);
  if (mRecord.keepRadialProfiles && mScanMode != 1) EnableDetectorGroup(false);
  SetControlValue(737, mRecord.randomOccupancy ? 1 : 0);
  bool partial = false;
  // One atom with an occupancy below 1 is enough. For a fully occupied structure the random
  // occupancy box is disabled.
  if (mSimulation.mSpecimen.source != nullptr)
    partial = mSimulation.mSpecimen.source->HasPartialOccupancy();
  else
    for (const auto& atom : mSimulation.mSpecimen.atoms) partial = partial || atom.occupancy < 1;
  if (!partial) ActivateItem(*this, 737, false);
  ShowCounts();
  ComputeProbe();
  Draw();
  // What the fields typed change at once is taken only from a number; OK asks for one in each.
  constexpr double kFloat = std::numeric_limits<float>::max();
  // Beyond a tenth of a millimetre the probe is no probe on any specimen the scan covers.
  RequireNumber(4, -1.0e6, 1.0e6, "The defocus must lie from -1000000 to 1000000 \u00c5");
  // For float, min() is the smallest normal positive number, about 1.2e-38, and not the most
  // negative one. As a lower bound it shuts out zero and negative values but lets through any
  // ordinary positive sampling.
  RequireNumber(6, std::numeric_limits<float>::min(), kFloat, "The probe sampling must be above 0 Å");
  RequireWholeNumber(8, 32, 2048, "The probe size must be a whole number of pixels from 32 to 2048");
  RequireNumber(10, std::numeric_limits<float>::min(), kFloat, "The aperture angle must be above 0 mrad");
  for (int item : {12, 14, 16, 18, 20, 22}) RequireNumber(item, -kFloat, kFloat, "An aberration must be a number");
  RequireNumber(24, std::numeric_limits<float>::min(), kFloat, "The inner detector angle must be above 0 mrad");
  RequireNumber(27, std::numeric_limits<float>::min(), kFloat, "The outer detector angle must be above 0 mrad");
  RequireWholeNumber(35, 1, std::numeric_limits<std::int32_t>::max(), "The scan step must be at least 1 pixel");
  RequireWholeNumber(38, 1, std::numeric_limits<std::int32_t>::max(),
                     "The number of configurations must be at least 1");
  for (int item : {44, 45}) RequireWholeNumber(item, 1, 999, "The cells scanned must number from 1 to 999");
  RequireWholeNumber(138, 1, 5000, "The number of sub-slices must lie between 1 and 5000");
  RequireNumber(444, 0, kFloat, "The source size must be 0 Å or more");
  RequireWholeNumber(446, 1, std::numeric_limits<std::int32_t>::max(), "The oversampling must be at least 1");
}

TSTEMParameterDialog::~TSTEMParameterDialog() = default;

std::optional<platform::Rect> TSTEMParameterDialog::ScanArea() const {
  // No value means that no area is drawn. TrackSpecimenPane also drops an area that has no width
  // or height or lies outside the cell.
  if (!mArea) return std::nullopt;
  return mArea->SelectionRect();
}

bool TSTEMParameterDialog::SpecimenSubSlicing() const {
  // The source specimen's flag wins; the simulation's own flag counts only when there is no
  // source.
  if (mSimulation.mSpecimen.source != nullptr) return mSimulation.mSpecimen.source->mSubSlicing != 0;
  return mSimulation.mSpecimen.subSlicing;
}

void TSTEMParameterDialog::SetSpecimenSubSlicing(bool on) {
  // Sets both flags' owners, but calls MakeFull3DUnitCell only when the source's state really
  // differs. Callers follow with CellRebuild, as the cell shown and its counts may have changed.
  mSimulation.mSpecimen.subSlicing = on;
  if (mSimulation.mSpecimen.source != nullptr && (mSimulation.mSpecimen.source->mSubSlicing != 0) != on)
    mSimulation.mSpecimen.source->MakeFull3DUnitCell(on);
}

void TSTEMParameterDialog::FillFields() {
  const TProbeLens& lens = mRecord.microscope;
  const TAberrations& a = lens.aberrations;
  SetDialogItemText(4, platform::FormatText("%.0f", a.focusA));
  SetDialogItemText(6, platform::FormatText("%.3f", mRecord.probeSampling));
  SetFieldInteger(*this, 8, mRecord.probePixels);
  SetDialogItemText(10, platform::FormatText("%.1f", mRecord.apertureAngle));
  ShowProbeAberrationFields(*this, a);
  SetDialogItemText(24, platform::FormatText("%.1f", mRecord.detectorInnerAngle));
  // The length that belongs to the angle, λ / tan θ, with θ turned from mrad into radians. A
  // wavelength of 0.0197 Å and 50 mrad give 0.0197 / 0.05004, shown as 0.39. DoKeyDownInControl
  // repeats this formula while the angle is typed.
  SetDialogItemText(241, platform::FormatText("%.2f", lens.wavelength / std::tan(mRecord.detectorInnerAngle * 0.001)));
  SetDialogItemText(27, platform::FormatText("%.1f", mRecord.detectorOuterAngle));
  SetDialogItemText(271, platform::FormatText("%.2f", lens.wavelength / std::tan(mRecord.detectorOuterAngle * 0.001)));
  SetFieldInteger(*this, 35, mRecord.scanStep);
  SetControlValue(37, mRecord.useFrozenPhonons ? 1 : 0);
  SetFieldInteger(*this, 38, mRecord.numConfigurations);
  SetDialogItemText(444, platform::FormatText("%.2f", mRecord.sourceSize));
  SetControlValue(445, mRecord.oversampleImage ? 1 : 0);
  SetFieldInteger(*this, 446, mRecord.oversamplingFactor);
  ShowProbeSizes();
}

void TSTEMParameterDialog::ShowProbeSizes() {
  const double sampling = mRecord.probeSampling;
  // Half the side of the probe array: 512 pixels at 0.05 Å give 12.8. The probe is square, so both
  // items show the same number.
  SetDialogItemText(40, platform::FormatText("%.1f", 0.5 * mRecord.probePixels * sampling));
  SetDialogItemText(41, platform::FormatText("%.1f", 0.5 * mRecord.probePixels * sampling));
  // The extent is read from the record and not worked out here, so code that changes the pixels or
  // the sampling must update probeExtent before calling this.
  SetDialogItemText(128, platform::FormatText("%.1f", mRecord.probeExtent));
  SetDialogItemText(36, platform::FormatText("%.3f", mRecord.scanStep * sampling));
  SetFieldInteger(*this, 126, LargestAngle());
}

long TSTEMParameterDialog::LargestAngle() const {
  // Written as a negated comparison so that a NaN sampling also gives 0, and the division below
  // never sees zero.
  if (!(mRecord.probeSampling > 0)) return 0;
  // The largest spatial frequency is taken as 1 / (3 · sampling), two thirds of the Nyquist limit
  // 1 / (2 · sampling). With a wavelength of 0.0197 Å and a sampling of 0.05 Å this is 19.7 / 0.15
  // = 131 mrad. VerifyInput refuses an inner detector angle above it.
  return StemNear(1000.0 * mRecord.microscope.wavelength / (3.0 * mRecord.probeSampling));
}

void TSTEMParameterDialog::EnableDetectorGroup(bool on) {
  for (int id : kStemDetectorGroup) ActivateItem(*this, id, on);
}

void TSTEMParameterDialog::SetModeControls() {
  // Everything is first cleared and enabled, then each mode sets its own pair of controls and
  // disables what it cannot use. Result: exactly one of 42, 43 and 54 is on, whatever was set
  // before.
  for (int id : {42, 43, 54, 402, 403}) SetControlValue(id, 0);
  for (int id : {402, 403, 100, 101, 102}) ActivateItem(*this, id, true);
  switch (mScanMode) {
    case 1:
      SetControlValue(43, 1), SetControlValue(403, 1);
      // Only the record's repeats change; fields 44 and 45 keep their text until the caller writes
      // them again, as the constructor and CellRebuild do.
      mRecord.repeatX = mRecord.repeatY = 1;
      ActivateItem(*this, 101, false);
      ActivateItem(*this, 337, false);
      break;
    case 2:
      SetControlValue(54, 1), SetControlValue(402, 1);
      mRecord.repeatX = mRecord.repeatY = 1;
      for (int id : {402, 403, 100, 101, 102}) ActivateItem(*this, id, false);
      break;
    default: SetControlValue(42, 1), SetControlValue(402, 1); break;
  }
}

void TSTEMParameterDialog::ShowCounts() {
  long nx = 0, ny = 0;
  // The radios are the source here and mScanMode follows them. Setting mScanMode alone would be
  // undone by this call, so the commands set the controls first.
  if (GetControlValue(43) != 0) {
    mScanMode = 1;
    SetScanLine(nx, ny);
  } else if (GetControlValue(54) != 0) {
    mScanMode = 2;
    SetScanPosition();
    // A single position has no scan grid, so the probe's size in pixels is shown in both count
    // fields. That is why a stepped probe size refreshes the counts in this mode.
    nx = ny = mRecord.probePixels;
  } else {
    mScanMode = 0;
    SetScanSelection(nx, ny);
    // Only the numbers shown are multiplied: 64 by 48 scan points with a factor of 4 read 256 by
    // 192. The record's scan area is not touched.
    if (GetControlValue(445) != 0 && mRecord.oversamplingFactor > 1) {
      nx *= mRecord.oversamplingFactor;
      ny *= mRecord.oversamplingFactor;
    }
  }
  mRecord.scanMode = STEMScanMode(mScanMode);
  SetFieldInteger(*this, 50, nx);
  SetFieldInteger(*this, 51, ny);
}

// ---- Cell on the specimen pane -----------------------------------------------------------------

void TSTEMParameterDialog::CellVectors(double& ox, double& oy, double& ax, double& ay, double& bx, double& by) const {
  // Gives the cell's origin and its two edge vectors in window pixels, y pointing down. They come
  // from the crystal view itself, so that outlines, scan shapes and mouse positions line up with
  // the atoms it draws.
  if (mCrystal) {
    // The cell as the crystal view draws it.
    const platform::Point o = mCrystal->VectorToPoint(TVector(0, 0, 0, 0));
    const platform::Point pa = mCrystal->VectorToPoint(TVector(1, 0, 0, 0));
    const platform::Point pb = mCrystal->VectorToPoint(TVector(0, 1, 0, 0));
    ox = o.h, oy = o.v;
    ax = pa.h - o.h, ay = pa.v - o.v;
    bx = pb.h - o.h, by = pb.v - o.v;
    return;
  }
  const platform::Rect pane = PlatformWindow() ? PlatformWindow()->ControlBounds(StemControl(3)) : platform::Rect{};
  const double a = mSimulation.mSpecimen.a > 0 ? mSimulation.mSpecimen.a : 1.0;
  const double b = mSimulation.mSpecimen.b > 0 ? mSimulation.mSpecimen.b : 1.0;
  const double gamma = mSimulation.mSpecimen.GammaDegrees() * std::numbers::pi / 180;
  const double bcos = b * std::cos(gamma), bsin = b * std::sin(gamma);
  // The box around the slanted cell. For a = b = 4 and 120°, b·cos γ is −2 and b·sin γ is 3.46, so
  // the box is 6 wide and 3.46 high; a 200 pixel square pane then gives min(180 / 6, 180 / 3.46) =
  // 30 pixels per Å.
  const double width = a + std::fabs(bcos), height = bsin;
  const double margin = 10;
  // The lower limit keeps the scale positive when the pane is smaller than its two margins.
  const double scale = std::max(1e-6, std::min((pane.Width() - 2 * margin) / width, (pane.Height() - 2 * margin) / height));
  const double left = pane.left + 0.5 * (pane.Width() - width * scale);
  const double top = pane.top + 0.5 * (pane.Height() - height * scale);
  // With an obtuse angle b leans left of the origin, so the origin moves right by that overhang: 2
  // Å at 30 pixels per Å is 60 pixels. The origin sits at the bottom, which is why b's vertical
  // part is negative.
  ox = left + (bcos < 0 ? -bcos * scale : 0.0);
  oy = top + height * scale;
  ax = a * scale, ay = 0;
  bx = bcos * scale, by = -bsin * scale;
}

TProjectedCell TSTEMParameterDialog::CellOnScreen() const {
  double ox, oy, ax, ay, bx, by;
  // The angle is handed on with the corners because the cell's side edges shift from row to row.
  // Drawing and mouse code use the cell's t as that sideways shift per pixel of height.
  CellVectors(ox, oy, ax, ay, bx, by);
  // left and top from the end of b, right and bottom from the end of a.
  return TProjectedCell(int(StemNear(ox + bx)), int(StemNear(oy + by)), int(StemNear(ox + ax)), int(StemNear(oy + ay)),
                        mSimulation.mSpecimen.GammaDegrees());
}

// ---- Scan geometry -----------------------------------------------------------------------------
//
// The record's fractions run along a from the cell's left edge and along b from the a edge (the
// cell's origin, at the bottom of the pane), as the potential grid's rows do; the pane measures
// y from its top edge, so y fractions are turned over here.

void TSTEMParameterDialog::SetScanSelection(long& nx, long& ny) {
  TScanFractions f;
  if (mArea) {
    const platform::Rect r = mArea->SelectionRect();
    f = ScanAreaFractions(CellOnScreen(), r.left, r.top, r.right, r.bottom);
  }
  // Turning y over also swaps the two ends, so top stays the smaller fraction. A selection from
  // 0.2 to 0.6 down the pane is stored as 0.4 to 0.8.
  mRecord.scanArea.top = 1 - f.bottom;
  mRecord.scanArea.bottom = 1 - f.top;
  mRecord.scanArea.left = f.left;
  mRecord.scanArea.right = f.right;
  // Replaces a sampling of zero or less by 1, so that the divisions below stay finite.
  const double delta = mRecord.probeSampling > 0 ? mRecord.probeSampling : 1;
  const double gamma = mSimulation.mSpecimen.GammaDegrees() * std::numbers::pi / 180;
  const long px = StemNear(mSimulation.mSpecimen.a / delta);
  // The rows are counted along the cell's height, b·sin γ, and not along the slanted edge b.
  const long py = StemNear(mSimulation.mSpecimen.b * std::sin(gamma) / delta);
  const long step = std::max<long>(1, mRecord.scanStep);
  // Step and repeats are raised to at least 1, so a zero in the record can neither divide by zero
  // nor empty the scan. The fractions may be used before turning them over, as turning does not
  // change how much of b is covered.
  nx = ScanPointsAlong(px, f.left, f.right, step) * std::max<long>(1, mRecord.repeatX);
  ny = ScanPointsAlong(py, f.top, f.bottom, step) * std::max<long>(1, mRecord.repeatY);
}

void TSTEMParameterDialog::SetScanLine(long& n, long& one) {
  if (mLine) {
    const TProjectedCell cell = CellOnScreen();
    const auto [p1, p2] = *mLine;
    // FractionX needs the row as well as the column, because in a slanted cell the left edge
    // depends on the height. Only y is turned over.
    mRecord.lineStartX = float(cell.FractionX(p1.h, p1.v));
    mRecord.lineStartY = float(1 - cell.FractionY(p1.v));
    mRecord.lineEndX = float(cell.FractionX(p2.h, p2.v));
    mRecord.lineEndY = float(1 - cell.FractionY(p2.v));
  } else {
    // With nothing drawn the line crosses the whole cell at half height, which is also the line
    // DrawSpecimenDisplay creates.
    mRecord.lineStartX = 0, mRecord.lineStartY = 0.5f, mRecord.lineEndX = 1, mRecord.lineEndY = 0.5f;
  }
  const double a = mSimulation.mSpecimen.a, b = mSimulation.mSpecimen.b;
  const double dx = std::fabs(mRecord.lineEndX - mRecord.lineStartX), dy = std::fabs(mRecord.lineEndY - mRecord.lineStartY);
  const double delta = mRecord.probeSampling > 0 ? mRecord.probeSampling : 1;
  // The repeats stretch the line along each axis before its length is taken. For a = 4 Å, a line
  // straight across and 3 repeats the length is 12 Å; a sampling of 0.05 Å and a step of 2 then
  // give 12 / 0.05 / 2 = 120 points.
  const double length = std::sqrt(a * a * dx * dx * mRecord.repeatX * mRecord.repeatX +
                                  b * b * dy * dy * mRecord.repeatY * mRecord.repeatY);
  n = StemNear(length / delta / double(std::max(1, mRecord.scanStep)));
  one = 1;
}

void TSTEMParameterDialog::SetScanPosition() {
  float x = 0.5f, y = 0.5f;
  if (mPoint) {
    const TProjectedCell cell = CellOnScreen();
    // A point dropped beside the cell probes its nearest edge.
    x = std::clamp(float(cell.FractionX(mPoint->h, mPoint->v)), 0.0f, 1.0f);
    y = std::clamp(float(1 - cell.FractionY(mPoint->v)), 0.0f, 1.0f);
  }
  // A single position is stored as a line whose two ends coincide. Without a dropped point it is
  // the middle of the cell.
  mRecord.lineStartX = mRecord.lineEndX = x;
  mRecord.lineStartY = mRecord.lineEndY = y;
}

// ---- Probe -------------------------------------------------------------------------------------

void TSTEMParameterDialog::ComputeProbe() {
  // The marker is a column of the old image, so it goes together with the image. When no probe can
  // be made, mProbe and mProbeImage both stay null, and the drawing code is handed a null image.
  mMarkerColumn.reset();
  mProbe.reset();
  mProbeImage.reset();
  mProbe = CalculateFocussedSTEMProbe(mRecord, 90.0f, false);
  if (!mProbe) return;
  mProbeImage = ProbeDisplayImage(*mProbe, mDisplayMode);
}

void TSTEMParameterDialog::Draw() {
  // The base window is drawn first, and the three panes are then painted over their control areas.
  TNibDialog::Draw();
  DrawNewProbe();
  DrawSpecimenDisplay();
}

void TSTEMParameterDialog::DrawNewProbe() {
  platform::TPlatformWindow* window = PlatformWindow();
  if (window == nullptr) return;
  platform::TPort& port = window->Port();
  DrawProbePane(port, window->ControlBounds(StemControl(1)), mProbeImage.get());
  DrawProbeProfile();
  port.Flush();
}

void TSTEMParameterDialog::DrawProbeProfile() {
  platform::TPlatformWindow* window = PlatformWindow();
  if (window == nullptr) return;
  DrawProbeProfilePane(window->Port(), window->ControlBounds(StemControl(2)), mProbeImage.get(), mMarkerColumn,
                       mRecord.probeExtent);
}

void TSTEMParameterDialog::DrawSpecimenDisplay() {
  platform::TPlatformWindow* window = PlatformWindow();
  if (window == nullptr) return;
  platform::TPort& port = window->Port();
  const platform::Rect pane = window->ControlBounds(StemControl(3));
  port.ClipRect(pane);
  port.ForeColor(platform::kWhite);
  port.PaintRect(pane);
  double ox, oy, ax, ay, bx, by;
  CellVectors(ox, oy, ax, ay, bx, by);
  // Turns fractions along a and b into window pixels; (0, 0) is the cell's origin and (1, 1) the
  // corner opposite.
  auto at = [&](double fx, double fy) {
    return platform::Point{int(StemNear(ox + fx * ax + fy * bx)), int(StemNear(oy + fx * ay + fy * by))};
  };
  // The projected structure: the specimen's cell with shaded balls, or without a specimen every
  // atom as a small disc, heavier atoms darker.
  if (mCrystal) {
    mCrystal->DrawCrystal();
    // The clip is set again so that the outlines below stay within the pane whatever clip the
    // crystal's drawing leaves behind.
    port.ClipRect(pane);
  } else {
    for (const auto& atom : mSimulation.mSpecimen.atoms) {
      // Brings each atom into the cell by dropping the whole part: −0.25 becomes 0.75 and 1.2
      // becomes 0.2.
      const double fx = atom.x - std::floor(atom.x), fy = atom.y - std::floor(atom.y);
      const platform::Point p = at(fx, fy);
      const int r = 3;
      // Each step in atomic number darkens the grey by 600: carbon (6) gets 56400 and gold (79)
      // 12600. From 92 on the lower limit of 5000 applies, which also keeps the value within 16
      // bits.
      const std::uint16_t shade = std::uint16_t(std::clamp(60000 - atom.atomicNumber * 600, 5000, 60000));
      port.ForeColor(platform::RGBColor{shade, shade, shade});
      port.PaintOval(platform::MakeRect(p.h - r, p.v - r, p.h + r, p.v + r));
    }
  }
  port.ForeColor(kStemGrey);
  port.FramePoly({at(0, 0), at(1, 0), at(1, 1), at(0, 1), at(0, 0)});
  const TProjectedCell cell = CellOnScreen();
  switch (mScanMode) {
    case 1: {
      if (!mLine) {
        // The default line lies at half height, where each slanted edge has moved by half the
        // cell's whole lean. With a height of 100 and t = 0.577 the ends are drawn in by 57 / 2 =
        // 28 pixels, so they lie on the edges and not on the surrounding box.
        const int m = (cell.top + cell.bottom) / 2;
        const int h = int(double(cell.Height()) * cell.t) / 2;
        mLine = std::make_pair(platform::Point{cell.left + h, m}, platform::Point{cell.right - h, m});
      }
      port.ForeColor(platform::kRed);
      port.MoveTo(mLine->first.h, mLine->first.v);
      port.LineTo(mLine->second.h, mLine->second.v);
      for (const platform::Point p : {mLine->first, mLine->second})
        port.FrameRect(platform::MakeRect(p.h - 2, p.v - 2, p.h + 3, p.v + 3));
      break;
    }
    case 2: {
      // The middle of the box from the end of b to the end of a is also the centre of the slanted
      // cell.
      if (!mPoint) mPoint = platform::Point{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
      port.ForeColor(platform::kRed);
      port.MoveTo(mPoint->h - 5, mPoint->v);
      port.LineTo(mPoint->h + 5, mPoint->v);
      port.MoveTo(mPoint->h, mPoint->v - 5);
      port.LineTo(mPoint->h, mPoint->v + 5);
      break;
    }
    default: {
      port.ForeColor(platform::kRed);
      if (mArea) {
        // The area leans with the cell.
        const platform::Rect r = mArea->SelectionRect();
        // The selection is kept as an upright rectangle; only its drawing leans. A height of 40
        // with t = 0.577 shifts the corners by 23 pixels, so the outline runs parallel to the
        // cell's edges.
        const int s = int(StemNear(double(r.Height()) * cell.t));
        port.FramePoly({{r.left, r.top}, {r.right - s, r.top}, {r.right, r.bottom}, {r.left + s, r.bottom}, {r.left, r.top}});
        for (const platform::Rect& handle : mArea->HandleRects()) port.FrameRect(handle);
      } else {
        // No area means that the whole cell is scanned, so the whole cell is outlined in red.
        port.FramePoly({at(0, 0), at(1, 0), at(1, 1), at(0, 1), at(0, 0)});
      }
      break;
    }
  }
  port.ForeColor(platform::kBlack);
  port.FrameRect(pane);
  // The clip belongs to the window's port, so leaving it set would cut off later drawing outside
  // this pane.
  port.ClipWideOpen();
  port.Flush();
}

// ---- Mouse -------------------------------------------------------------------------------------

bool TSTEMParameterDialog::DoMouseDownInContent(const platform::TMouseEvent& event) {
  platform::TPlatformWindow* window = PlatformWindow();
  if (window == nullptr) return false;
  const platform::Point p = event.where;
  const platform::Rect profile = window->ControlBounds(StemControl(2));
  // The band of 10 pixels around the profile is a place to click the marker away, while a click on
  // the profile itself sets it.
  const platform::Rect grown = platform::MakeRect(profile.left - 10, profile.top - 10, profile.right + 10, profile.bottom + 10);
  if (grown.Contains(p)) {
    if (profile.Contains(p))
      TrackProfile(p);
    else
      mMarkerColumn.reset();
    DrawNewProbe();
    return true;
  }
  if (window->ControlBounds(StemControl(3)).Contains(p)) {
    TrackSpecimenPane(p);
    return true;
  }
  return TNibDialog::DoMouseDownInContent(event);
}

void TSTEMParameterDialog::TrackProfile(platform::Point where) {
  if (!mProbeImage || mProbeImage->mWidth < 2) return;
  const platform::Rect pane = PlatformWindow()->ControlBounds(StemControl(2));
  const long n = mProbeImage->mWidth;
  // Set before tracking starts, so a plain click without movement also places the marker. During a
  // drag only the profile is redrawn; the caller redraws both probe panes at the end.
  mMarkerColumn = ProbeProfileColumn(pane, n, where);
  platform::TrackMouse(*PlatformWindow(), [&](platform::Point p) {
    mMarkerColumn = ProbeProfileColumn(pane, n, p);
    DrawProbeProfile();
    PlatformWindow()->Port().Flush();
  });
}

void TSTEMParameterDialog::TrackSpecimenPane(platform::Point where) {
  const TProjectedCell cell = CellOnScreen();
  if (mScanMode == 0) {
    // A handle resizes the area, a click inside moves it, any other click draws a new one.
    const platform::Rect pane = PlatformWindow()->ControlBounds(StemControl(3));
    // The selection takes the supplement of the cell angle: 120° gives a lean of 60.
    const float lean = float(180 - cell.gammaDegrees);
    if (!mArea) mArea = std::make_unique<CSelection>(this, &pane, lean);
    mArea->DoMouseDown(where, kPointerTool);
    const platform::Rect r = mArea->SelectionRect();
    // An area without width or height is dropped: the whole cell is scanned.
    if (r.Width() == 0 || r.Height() == 0) {
      mArea.reset();
    } else {
      // Brought inside the cell: top and bottom rows, and the cell's edges at those rows.
      const int top = std::max(r.top, cell.top), bottom = std::min(r.bottom, cell.bottom);
      // The left limit belongs to the top row and the right limit to the bottom row, since those
      // are the corners the leaning outline reaches. With the cell's left at 50, a top row 20
      // pixels below the cell's top and t = 0.577, the left limit is 50 + 12 = 62.
      const platform::Rect inside = platform::MakeRect(
          std::max(r.left, int(StemNear(cell.left + (top - cell.top) * cell.t))), top,
          std::min(r.right, int(StemNear(cell.right - (cell.bottom - bottom) * cell.t))), bottom);
      mArea.reset();
      // A selection that lies outside the cell has nothing left after clipping; mArea then stays
      // null and the whole cell is scanned.
      if (inside.Width() > 0 && inside.Height() > 0) mArea = std::make_unique<CSelection>(inside, this, lean);
    }
    DrawSpecimenDisplay();
    ShowCounts();
    return;
  }
  // Lines and points are taken when the button is released: the last tracked position is the end,
  // or the click itself when the mouse did not move.
  const std::vector<platform::Point> path = platform::TrackMouse(*PlatformWindow());
  const platform::Point end = path.empty() ? where : path.back();
  switch (mScanMode) {
    case 1: {
      // Draws a new line from press to release unless the press hit the existing line. The ends
      // are tested before the body, so near an end the line is reshaped and not moved.
      platform::Point p1 = where, p2 = end;
      if (mLine) {
        auto near = [](platform::Point a, platform::Point b) { return std::abs(a.h - b.h) <= 3 && std::abs(a.v - b.v) <= 3; };
        const int dh = end.h - where.h, dv = end.v - where.v;
        if (near(where, mLine->first)) {
          p1 = end, p2 = mLine->second;
        } else if (near(where, mLine->second)) {
          p1 = mLine->first, p2 = end;
        } else {
          // On the line: the whole line moves.
          const auto [a, b] = *mLine;
          const double len = std::hypot(double(b.h - a.h), double(b.v - a.v));
          // Distance of the click from the line through both ends, in pixels; along is its
          // position on the line, 0 at the first end and 1 at the second. For a line from (0, 0)
          // to (100, 0), a click at (50, 2) gives 2 and 0.5 and moves the line. A line without
          // length gets values that fail the test.
          const double cross = len > 0 ? std::fabs(double(b.h - a.h) * (where.v - a.v) - double(b.v - a.v) * (where.h - a.h)) / len : 1e9;
          const double along = len > 0 ? (double(b.h - a.h) * (where.h - a.h) + double(b.v - a.v) * (where.v - a.v)) / (len * len) : -1;
          if (cross <= 3 && along >= 0 && along <= 1) {
            p1 = {a.h + dh, a.v + dv};
            p2 = {b.h + dh, b.v + dv};
          }
        }
      }
      // A line too short to see is no line: the default one across the cell is scanned.
      if (std::abs(p2.h - p1.h) + std::abs(p2.v - p1.v) < 3) {
        mLine.reset();
      } else {
        ClipScanLine(cell, p1.h, p1.v, p2.h, p2.v);
        mLine = std::make_pair(p1, p2);
      }
      break;
    }
    default: mPoint = end; break;
  }
  DrawSpecimenDisplay();
  // The counts shown for a single position do not depend on where it lies, so only the record's
  // position is updated.
  if (mScanMode != 2) ShowCounts();
  else SetScanPosition();
}

// ---- Keys ----------------------------------------------------------------------------------------

void TSTEMParameterDialog::SelectArrowRadio(int radio) {
  // The early return leaves the control as it is, which is why DoDialogCommand sets the radio
  // again after this call.
  if (radio == mArrowRadio) return;
  SetControlValue(mArrowRadio, 0);
  mArrowRadio = radio;
  SetControlValue(radio, 1);
}

void TSTEMParameterDialog::DoKeyDown(const platform::TKeyEvent& key) {
  // Character codes 28 and 29 are the left and right arrow keys.
  if (key.charCode == 28 || key.charCode == 29) {
    StepArrowParameter(key.charCode == 29);
    return;
  }
  TNibDialog::DoKeyDown(key);
}

void TSTEMParameterDialog::StepArrowParameter(bool right) {
  TProbeLens& lens = mRecord.microscope;
  const double sign = right ? 1 : -1;
  // Each case changes the record and its own field and then falls out to the recomputation at the
  // end. A step that is refused returns instead, so the probe is not remade for nothing.
  switch (mArrowRadio) {
    case 5:
      lens.aberrations.focusA -= sign;
      SetDialogItemText(4, platform::FormatText("%.0f", lens.aberrations.focusA));
      break;
    case 7: {
      const float sampling = mRecord.probeSampling + float(0.01 * sign);
      // A step down from 0.01 or less is refused, since a sampling of zero would break the scan
      // counts and the largest angle.
      if (!(sampling > 0)) return;
      mRecord.probeSampling = sampling;
      mRecord.probeExtent = float(mRecord.probePixels) * sampling;
      SetDialogItemText(6, platform::FormatText("%0.3f", sampling));
      ShowProbeSizes();
      ShowCounts();
      break;
    }
    case 9: {
      // An unchanged size means that no further step is possible in this direction.
      const long n = StepProbeSize(mRecord.probePixels, right);
      if (n == mRecord.probePixels) return;
      mRecord.probePixels = std::int32_t(n);
      mRecord.probeExtent = float(n) * mRecord.probeSampling;
      SetFieldInteger(*this, 8, n);
      ShowProbeSizes();
      if (mScanMode == 2) ShowCounts();
      break;
    }
    case 11: {
      const float aperture = mRecord.apertureAngle + float(0.5 * sign);
      if (!(aperture > 0)) return;
      mRecord.apertureAngle = aperture;
      SetDialogItemText(10, platform::FormatText("%0.1f", aperture));
      break;
    }
    case 13:
    case 17:
    case 21: {
      TAberrations& a = lens.aberrations;
      // The radios 13, 17 and 21 each step the field numbered one lower. Amplitudes stay at zero
      // or above, the direction being held by the angles: from 150, a left step of 200 would reach
      // −50 and is refused.
      double& value = mArrowRadio == 13 ? a.a1A : mArrowRadio == 17 ? a.a2A : a.b2A;
      const double next = value + (mArrowRadio == 13 ? 10 : 200) * sign;
      if (next < 0) return;
      value = next;
      SetDialogItemText(mArrowRadio - 1, platform::FormatText("%.0f", value));
      break;
    }
    case 15:
    case 19:
    case 23: {
      TAberrations& a = lens.aberrations;
      double& angle = mArrowRadio == 15 ? a.a1AngleRad : mArrowRadio == 19 ? a.a2AngleRad : a.b2AngleRad;
      // Angles are stored in radians but stepped by one degree. They are not wrapped, so 359 goes
      // on to 360.
      const double degrees = RadiansToDegrees(angle) + sign;
      angle = DegreesToRadians(degrees);
      SetDialogItemText(mArrowRadio - 1, platform::FormatText("%.0f", degrees));
      break;
    }
    default: return;
  }
  ComputeProbe();
  DrawNewProbe();
}

void TSTEMParameterDialog::DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) {
  (void)key;
  double value = 0;
  // Works from the field's whole text and not from the key. Text that is no number or out of range
  // leaves the record at its last good value, so a half-typed entry does no harm to the preview.
  const bool number = StemFieldNumber(*this, controlId, value);
  TProbeLens& lens = mRecord.microscope;
  bool probe = false;
  switch (controlId) {
    case 4:
      if (!number) return;
      SelectArrowRadio(5);
      lens.aberrations.focusA = value;
      probe = true;
      break;
    case 6:
      if (!number || !(value > 0)) return;
      SelectArrowRadio(7);
      mRecord.probeSampling = float(value);
      mRecord.probeExtent = float(mRecord.probePixels) * mRecord.probeSampling;
      ShowProbeSizes();
      ShowCounts();
      probe = true;
      break;
    case 8:
      if (!number || value != std::floor(value) || !AcceptProbeSize(long(value))) return;
      SelectArrowRadio(9);
      mRecord.probePixels = std::int32_t(value);
      mRecord.probeExtent = float(mRecord.probePixels) * mRecord.probeSampling;
      ShowProbeSizes();
      probe = true;
      break;
    case 10:
      if (!number || !(value > 0)) return;
      SelectArrowRadio(11);
      mRecord.apertureAngle = float(value);
      probe = true;
      break;
    case 12: case 14: case 16: case 18: case 20: case 22:
      if (number) probe = TypeProbeAberrationField(controlId, value, lens.aberrations);
      break;
    case 24:
      if (!number || !(value > 0) || !(value < mRecord.detectorOuterAngle)) return;
      mRecord.detectorInnerAngle = float(value);
      SetDialogItemText(241, platform::FormatText("%.2f", lens.wavelength / std::tan(value * 0.001)));
      return;
    case 27:
      // The outer angle must stay above the inner one. With an inner angle of 50, typing 250
      // passes 2 and 25 unnoticed and is taken at the last digit.
      if (!number || !(value > mRecord.detectorInnerAngle)) return;
      mRecord.detectorOuterAngle = float(value);
      SetDialogItemText(271, platform::FormatText("%.2f", lens.wavelength / std::tan(value * 0.001)));
      return;
    case 35:
      // A step below one pixel would never advance the scan.
      if (!number || !AcceptScanStep(long(value))) return;
      // The oversampling follows the step, so that an oversampled image comes back to the probe's
      // own sampling: 256 pixels at a step of 4 give 64 points, and a factor of 4 shows 256 again.
      // The factor can still be changed afterwards in field 446.
      SetDialogItemText(446, StemFieldText(*this, 35));
      mRecord.scanStep = mRecord.oversamplingFactor = std::int32_t(value);
      SetDialogItemText(36, platform::FormatText("%.3f", mRecord.scanStep * mRecord.probeSampling));
      ShowCounts();
      return;
    case 44:
    case 45:
      // The upper limit also makes sure that the value fits the 16-bit repeat.
      if (!number || value < 1 || value > 999) return;
      (controlId == 44 ? mRecord.repeatX : mRecord.repeatY) = std::int16_t(value);
      ShowCounts();
      return;
    case 446:
      if (!number || value < 1) return;
      mRecord.oversamplingFactor = std::int32_t(value);
      // The factor enters the counts only while the oversampling box is on.
      if (GetControlValue(445) != 0) ShowCounts();
      return;
    default: return;
  }
  if (probe) {
    ComputeProbe();
    if (controlId == 16)
      Draw();
    else
      DrawNewProbe();
  }
}

// ---- Commands ------------------------------------------------------------------------------------

void TSTEMParameterDialog::CellRebuild() {
  // SetModeControls may reset the repeats, so the two fields are written after it, and the counts
  // after that.
  SetModeControls();
  SetFieldInteger(*this, 44, mRecord.repeatX);
  SetFieldInteger(*this, 45, mRecord.repeatY);
  ShowCounts();
  Draw();
}

bool TSTEMParameterDialog::DoDialogCommand(std::uint32_t cmd) {
  using platform::FourChar;
  // 'dgNN' of a probe field or its radio selects the radio as the arrow keys' parameter.
  for (int n = 4; n <= 23; ++n) {
    char id[5];
    std::snprintf(id, sizeof id, "dg%02d", n);
    if (cmd == FourChar(id)) {
      // Even numbers are fields and odd numbers their radios, so dg04 and dg05 both select radio
      // 5.
      SelectArrowRadio(n % 2 == 0 ? n + 1 : n);
      SetControlValue(mArrowRadio, 1);
      return false;
    }
  }
  for (int mode = 0; mode < 5; ++mode) {
    char id[5];
    std::snprintf(id, sizeof id, "dg%d", 30 + mode);
    if (cmd == FourChar(id)) {
      SetControlValue(30 + mDisplayMode, 0);
      mDisplayMode = mode;
      SetControlValue(30 + mode, 1);
      ComputeProbe();
      DrawNewProbe();
      return true;
    }
  }
  switch (cmd) {
    case FourChar("dg37"): {
      const bool on = GetControlValue(37) != 0;
      mRecord.useFrozenPhonons = on;
      if (on) {
        for (int id : {10, 38, 39, 46, 47}) ActivateItem(*this, id, true);
        // Frozen phonons force sub-slicing on, but the record's own useSubSlices is left alone so
        // that switching them off can restore the earlier choice.
        SetControlValue(137, 1);
        ActivateItem(*this, 137, false);
        if (!SpecimenSubSlicing()) {
          SetSpecimenSubSlicing(true);
          CellRebuild();
        }
      } else {
        for (int id : {38, 39, 47}) ActivateItem(*this, id, false);
        SetControlValue(137, mRecord.useSubSlices ? 1 : 0);
        ActivateItem(*this, 137, true);
        ActivateItem(*this, 46, mRecord.useSubSlices);
        if (SpecimenSubSlicing() != mRecord.useSubSlices) {
          SetSpecimenSubSlicing(mRecord.useSubSlices);
          CellRebuild();
        }
      }
      return true;
    }
    case FourChar("d137"): {
      mRecord.useSubSlices = GetControlValue(137) != 0;
      ActivateItem(*this, 46, mRecord.useSubSlices);
      ActivateItem(*this, 47, false);
      if (SpecimenSubSlicing() != mRecord.useSubSlices) {
        SetSpecimenSubSlicing(mRecord.useSubSlices);
        CellRebuild();
      }
      return true;
    }
    case FourChar("dg42"):
    case FourChar("d402"):
      for (int id : {37, 35, 44, 45, 337, 402, 403, 100, 101, 102}) ActivateItem(*this, id, true);
      if (GetControlValue(137) == 0)
        for (int id : {38, 47}) ActivateItem(*this, id, true);
      for (int id : {43, 54, 403}) SetControlValue(id, 0);
      SetControlValue(42, 1), SetControlValue(402, 1);
      mScanMode = 0;
      // Shapes of the other modes are dropped, so going back to line or point mode starts again
      // from its default shape.
      mLine.reset(), mPoint.reset();
      DrawSpecimenDisplay();
      ShowCounts();
      EnableDetectorGroup(GetControlValue(337) == 0);
      return false;
    case FourChar("dg43"):
    case FourChar("d403"):
      for (int id : {37, 35, 44, 45, 402, 403, 100, 102}) ActivateItem(*this, id, true);
      if (GetControlValue(137) == 0)
        for (int id : {38, 47}) ActivateItem(*this, id, true);
      ActivateItem(*this, 101, false);
      for (int id : {42, 54, 402}) SetControlValue(id, 0);
      SetControlValue(43, 1), SetControlValue(403, 1);
      mScanMode = 1;
      mArea.reset(), mPoint.reset();
      // Drawing comes before counting because it creates the default line, which ShowCounts then
      // converts to fractions.
      DrawSpecimenDisplay();
      ShowCounts();
      ActivateItem(*this, 337, false);
      // Item 337 is out of use in this mode even if it stays checked, so the detector fields are
      // switched back on.
      if (GetControlValue(337) != 0) EnableDetectorGroup(true);
      return false;
    case FourChar("dg54"):
      for (int id : {35, 37, 402, 403, 102}) ActivateItem(*this, id, false);
      for (int id : {42, 43, 402, 403}) SetControlValue(id, 0);
      SetControlValue(54, 1);
      mScanMode = 2;
      mLine.reset(), mArea.reset();
      DrawSpecimenDisplay();
      mRecord.repeatX = mRecord.repeatY = 1;
      SetFieldInteger(*this, 44, 1);
      SetFieldInteger(*this, 45, 1);
      ActivateItem(*this, 44, false);
      ActivateItem(*this, 45, false);
      ShowCounts();
      ActivateItem(*this, 337, false);
      if (GetControlValue(337) != 0) EnableDetectorGroup(true);
      return false;
    case FourChar("d445"):
      ShowCounts();
      return false;
    case FourChar("d337"):
      EnableDetectorGroup(GetControlValue(337) == 0);
      return false;
    case FourChar("dg52"): {
      if (!mProbeImage) return false;
      // A copy is shown because ComputeProbe discards the dialog's own image at the next change;
      // the new window is given the copy.
      auto copy = std::make_unique<TImage>(*mProbeImage);
      copy->SetName(kStemProbeNames[std::clamp(mDisplayMode, 0, 4)]);
      copy->mXScale = copy->mYScale = mRecord.probeSampling;
      copy->mCalibrationUnit = CalibrationUnit::kAngstrom;
      copy->UpdateCalibrationUnitString();
      DisplayInNewWindow(std::move(copy));
      return false;
    }
    default: return false;
  }
}

// Returns 0 when the input can stand, or else the number of the item to correct, after telling the
// user why.
short TSTEMParameterDialog::VerifyInput() {
  // A sampling whose probe and one grating over the cell cannot be held is refused here, before
  // the scan is planned.
  double sampling = 0;
  if (StemFieldNumber(*this, 6, sampling)) {
    const double a = mSimulation.mSpecimen.a, b = mSimulation.mSpecimen.b;
    const double gamma = mSimulation.mSpecimen.GammaDegrees() * std::numbers::pi / 180;
    const double held = STEMGridBytes(a, b * std::sin(gamma), sampling, mRecord.probePixels);
    const std::uint64_t available = AvailableMemoryBytes();
    // An available memory of 0 is taken as unknown and skips the check.
    if (available != 0 && held > double(available)) {
      PutMessage(STEMMemoryRefusal(held, double(available)));
      return 6;
    }
  }
  double inner = 0;
  StemFieldNumber(*this, 24, inner);
  // At 131 mrad as the largest angle, an inner angle of 140 is refused. The item returned is the
  // sampling field, since a finer sampling raises the limit.
  if (inner > double(LargestAngle())) {
    PutMessage("Probe Sampling is insufficient to allow scattering into the Annular Detector");
    return 6;
  }
  double count = 0;
  if (!StemFieldNumber(*this, 138, count) || count != std::floor(count) || !AcceptSubSliceCount(long(count))) {
    PutMessage("The number of sub-slices must lie between 1 and 5000");
    return 138;
  }
  double step = 0;
  if (!StemFieldNumber(*this, 35, step) || !AcceptScanStep(long(step))) {
    PutMessage("The scan step must be at least 1 pixel");
    return 35;
  }
  return 0;
}

void TSTEMParameterDialog::CollectDialogInput() {
  mRecord.scanStep = std::int32_t(FieldInteger(*this, 35));
  mRecord.useFrozenPhonons = GetControlValue(37) != 0;
  mRecord.numConfigurations = std::int32_t(std::max(1L, FieldInteger(*this, 38)));
  const long subSlices = FieldInteger(*this, 138);
  // The count is kept in three places, which must agree: the simulation, its specimen and, if
  // there is one, the source specimen. The accepted maximum of 5000 fits 16 bits.
  mSimulation.mSlicesPerCell = std::int16_t(subSlices);
  mSimulation.mSpecimen.slicesPerCell = std::int16_t(subSlices);
  if (mSimulation.mSpecimen.source != nullptr) mSimulation.mSpecimen.source->mSlicesPerCell = std::int16_t(subSlices);
  mRecord.useSubSlices = GetControlValue(137) != 0;
  mRecord.keepRadialProfiles = GetControlValue(337) != 0;
  long nx = 0, ny = 0;
  // The mode comes from the radios, as in ShowCounts. The calls are made for the fractions they
  // store in the record; the counts they return are not used, so the repeats may be read
  // afterwards.
  if (GetControlValue(43) != 0) {
    mRecord.scanMode = STEMScanMode::kLine;
    SetScanLine(nx, ny);
  } else if (GetControlValue(54) != 0) {
    mRecord.scanMode = STEMScanMode::kPoint;
    SetScanPosition();
  } else {
    mRecord.scanMode = STEMScanMode::kArea;
    SetScanSelection(nx, ny);
  }
  mRecord.repeatX = std::int16_t(std::clamp(FieldInteger(*this, 44), 1L, 999L));
  mRecord.repeatY = std::int16_t(std::clamp(FieldInteger(*this, 45), 1L, 999L));
  mRecord.sourceSize = float(FieldNumber(*this, 444));
  mRecord.oversampleImage = GetControlValue(445) != 0;
  mRecord.oversamplingFactor = std::int32_t(std::max(1L, FieldInteger(*this, 446)));
  mRecord.showSlicePotentials = GetControlValue(46) != 0;
  mRecord.showAveragePotential = GetControlValue(47) != 0;
  mRecord.randomOccupancy = GetControlValue(737) != 0;
  mRecord.correctCellAngle =
      std::fabs(mSimulation.mSpecimen.GammaDegrees() - 90) > 0.001 ? GetControlValue(53) != 0 : false;
}

bool RunSTEMParameterDialog(TSimulation& simulation, STEMRecord& record) {
  TSTEMParameterDialog dialog(simulation, record);
  // Only a modal result of 1 counts as accepted. The fields write to the record while the dialog
  // is open, so it may have changed even when this returns false.
  return dialog.DoModal() == 1;
}

/*
 * Edits a working copy of the microscope's phase plate while the person types, moves sliders or
 * presses buttons, and redraws two panes from that copy. Typing reaches FieldTyped and commands
 * reach EditCommand; both adjust the copy, bring dependent fields into line and set mChanged,
 * after which DrawPanes runs. While no plate exists the fields are only proposals, which
 * CreatePhasePlate checks and turns into one. On OK, VerifyInput has to accept the field texts,
 * and CollectDialogInput then replaces the microscope's plate if mChanged is set.
 * RunPhasePlateEditor wraps the dialog and marks the document's results as outdated.
 */
#include "document/ui/TPhasePlateEditDialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <optional>

#include "app/FieldNumber.h"
#include "app/UserMessages.h"

#include "specimen/TMicroscope.h"
#include "specimen/TSpecimen.h"
#include "platform/ui/Port.h"
#include "platform/Geometry.h"
#include "platform/ui/PlatformWindow.h"
#include "document/TQuorvalisDataObject.h"
#include "platform/FormatText.h"

namespace {

using platform::FourChar;

constexpr int kMaxPlateArms = 4;
constexpr double kPlateFloat = std::numeric_limits<float>::max();
constexpr const char* kPlateRadii = "The radii and the arm width of the plate must be above 0 1/\u00C5";
constexpr const char* kPlateArmCount = "The number of arms must be a whole number from 0 to 4";

// The directions of the first `count` arms spread evenly from 0 degrees.
void SpreadArms(TPhasePlate& plate, int count) {
  // Unused arms get 0 too, so no old angle comes back when the count grows. A count of 3 gives 0,
  // 120, 240 and 0 degrees; a count of 4 gives 0, 90, 180 and 270.
  for (int k = 0; k < kMaxPlateArms; ++k)
    plate.mArms[static_cast<std::size_t>(k)].mAngle = count > 0 && k < count ? 360.0f * k / count : 0.0f;
}

}  // namespace

TPhasePlateEditDialog::TPhasePlateEditDialog(TMicroscope& microscope)
    : TNibDialog("Parameters", "PhasePlate"), mMicroscope(microscope) {
  // The copy stays empty when the microscope has no plate. The defaults below then only fill the
  // fields; nothing is created until command dg13.
  if (microscope.mPhasePlate) mWorking = *microscope.mPhasePlate;
  const float shift = mWorking ? mWorking->mPhaseShift : 0.5f;
  const float inner = mWorking ? mWorking->mInnerRadius : 0.01f;
  const float outer = mWorking ? mWorking->mOuterRadius : 0.02f;
  const int count = mWorking ? mWorking->mNumArms : 3;
  // The arms share one width, so arm 0 stands for all of them; a plate without arms shows the
  // default instead.
  const float width = mWorking && mWorking->mNumArms > 0 ? mWorking->mArms[0].mWidth : 0.01f;
  SetDialogItemText(3, platform::FormatText("%.3f", shift));
  SetDialogItemText(4, platform::FormatText("%.4f", inner));
  SetDialogItemText(5, platform::FormatText("%.4f", outer));
  SetDialogItemText(7, std::to_string(count));
  SetControlValue(8, count);
  SetDialogItemText(9, platform::FormatText("%.4f", width));
  // The views follow the plate's size: an outer radius of 0.02 gives a close-up of ±0.03 and an
  // arms view of ±0.2.
  SetDiskRange(1.5f * outer, false);
  SetArmsRange(10.0f * outer, false);
  if (mWorking) {
    DisableControlByID(platform::QrvsId(13));
    EnableControlByID(platform::QrvsId(12));
    EnableControlByID(platform::QrvsId(18));
  } else {
    EnableControlByID(platform::QrvsId(13));
    DisableControlByID(platform::QrvsId(12));
    DisableControlByID(platform::QrvsId(18));
  }
  ShowArmRows();
  // Filling the fields is no edit. OK without a change must leave the microscope's plate as it is.
  mChanged = false;
}

// The callers depend on the not-a-number result: a test such as v > 0 is false for it, so one
// comparison refuses both bad text and values out of range.
float TPhasePlateEditDialog::Value(int id) const {
  // Not a number (a decimal comma, trailing characters, an empty field) reads as NaN, which no
  // edit takes.
  const double v = ReadFieldNumber(GetDialogItemText(id).value_or(""), -std::numeric_limits<float>::max(),
                                   std::numeric_limits<float>::max())
                       .value_or(std::numeric_limits<double>::quiet_NaN());
  return static_cast<float>(v);
}

// The slider counts in hundredths, while mDiskViewRange keeps the unrounded range that the drawing
// uses. A range of 0.0375 puts the slider at 4 when rounded and at 3 when truncated.
void TPhasePlateEditDialog::SetDiskRange(float range, bool truncate) {
  mDiskViewRange = range;
  SetControlValue(15, truncate ? static_cast<int>(range * 100) : static_cast<int>(std::lround(range * 100)));
  SetDialogItemText(14, platform::FormatText("%.2f", range));
}

void TPhasePlateEditDialog::SetArmsRange(float range, bool truncate) {
  mArmsViewRange = range;
  SetControlValue(17, truncate ? static_cast<int>(range * 100) : static_cast<int>(std::lround(range * 100)));
  SetDialogItemText(16, platform::FormatText("%.2f", range));
}

// Arm k, counted from 1, has its label in item 100k and its angle in item 100k + 1, but sits at
// index k - 1 of mArms. Without a plate the count is 0 and all rows are hidden. Angles are shown
// in whole degrees; the plate keeps the fraction.
void TPhasePlateEditDialog::ShowArmRows() {
  const int count = mWorking ? mWorking->mNumArms : 0;
  for (int k = 1; k <= kMaxPlateArms; ++k) {
    const int label = 100 * k, angle = 100 * k + 1;
    if (k <= count) {
      ShowControlByID(platform::QrvsId(label));
      ShowControlByID(platform::QrvsId(angle));
      SetDialogItemText(angle, platform::FormatText("%.0f", mWorking->mArms[static_cast<std::size_t>(k - 1)].mAngle));
    } else {
      HideControlByID(platform::QrvsId(label));
      HideControlByID(platform::QrvsId(angle));
    }
  }
}

// Without a plate only the field and slider change, and CreatePhasePlate reads the field later.
// With a plate, a call spreads the arms evenly again, so angles typed or turned before are lost.
void TPhasePlateEditDialog::SetArmCount(int count) {
  SetDialogItemText(7, std::to_string(count));
  SetControlValue(8, count);
  if (!mWorking) return;
  mWorking->mNumArms = static_cast<std::int16_t>(count);
  SpreadArms(*mWorking, count);
  ShowArmRows();
  mChanged = true;
}

// Needs a plate: mWorking is read without a check. It sets the arm width to the disk's full
// diameter, the widest strip whose edges still meet the rim, so it narrows wider arms as well as
// widening thin ones.
void TPhasePlateEditDialog::WidenArmsToOuterRadius() {
  const float width = 2 * mWorking->mOuterRadius;
  for (auto& arm : mWorking->mArms) arm.mWidth = width;
  SetDialogItemText(9, platform::FormatText("%.3f", width));
  SetArmsRange(10.0f * mWorking->mOuterRadius, true);
}

// Every field is checked before mWorking is filled, so a refusal leaves the dialog without a plate
// and its fields as typed. The lower bound for radii and width is the smallest positive normal
// float, which shuts out 0 and negative numbers.
bool TPhasePlateEditDialog::CreatePhasePlate() {
  if (!TypedNumber(*this, 3, -kPlateFloat, kPlateFloat, false, "The phase shift must be a number")) return false;
  for (int id : {4, 5, 9})
    if (!TypedNumber(*this, id, std::numeric_limits<float>::min(), kPlateFloat, false, kPlateRadii)) return false;
  // A whole count beyond what the plate holds is brought into 0 to 4.
  const std::optional<double> typed =
      TypedNumber(*this, 7, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), true, kPlateArmCount);
  if (!typed) return false;
  // A typed 7 becomes 4 and a typed -2 becomes 0. The field and slider are rewritten below to show
  // the count actually used.
  const int count = static_cast<int>(std::clamp<double>(*typed, 0, kMaxPlateArms));
  mWorking.emplace(Value(3), Value(4), Value(5), static_cast<short>(count), Value(9));
  SpreadArms(*mWorking, count);
  SetDialogItemText(7, std::to_string(count));
  SetControlValue(8, count);
  SetDiskRange(1.5f * mWorking->mOuterRadius, false);
  ShowArmRows();
  return true;
}

// Answers true for each command it knows, even when nothing was edited, because DoDialogCommand
// redraws the panes on true. A command answered with false is left to the caller.
bool TPhasePlateEditDialog::EditCommand(std::uint32_t cmd) {
  switch (cmd) {
    // The check box needs no work here: the redraw that follows reads its value and shows or omits
    // the spots.
    case FourChar("dg06"): return true;
    case FourChar("dg08"): SetArmCount(std::clamp(GetControlValue(8), 0, kMaxPlateArms)); return true;
    case FourChar("dg12"):
      EnableControlByID(platform::QrvsId(13));
      DisableControlByID(platform::QrvsId(12));
      // Must come before ShowArmRows, which hides the rows because the empty copy counts as no
      // arms.
      mWorking.reset();
      mChanged = true;
      ShowArmRows();
      return true;
    case FourChar("dg13"):
      // A refused creation still counts as handled. The buttons stay as they were, so the person
      // can correct the field and press again.
      if (!CreatePhasePlate()) return true;
      DisableControlByID(platform::QrvsId(13));
      EnableControlByID(platform::QrvsId(12));
      EnableControlByID(platform::QrvsId(18));
      mChanged = true;
      return true;
    case FourChar("dg15"):
      // The slider already stands where it was dragged, so only the range and its text follow;
      // position 45 means 0.45. The view ranges are not part of the plate and leave mChanged
      // alone.
      mDiskViewRange = GetControlValue(15) / 100.0f;
      SetDialogItemText(14, platform::FormatText("%.2f", mDiskViewRange));
      return true;
    case FourChar("dg17"):
      mArmsViewRange = GetControlValue(17) / 100.0f;
      SetDialogItemText(16, platform::FormatText("%.2f", mArmsViewRange));
      return true;
    case FourChar("dg18"): {
      const float angle = Value(10);
      // Text that is no number or an angle of 0 turns nothing and does not count as a change.
      // Otherwise the arms in use all turn by the same angle, keeping their spacing.
      if (!mWorking || !std::isfinite(angle) || angle == 0) return true;
      for (int k = 0; k < mWorking->mNumArms && k < kMaxPlateArms; ++k)
        mWorking->mArms[static_cast<std::size_t>(k)].mAngle += angle;
      ShowArmRows();
      mChanged = true;
      return true;
    }
    default: return false;
  }
}

// Runs after each key, so it meets half-typed text. Unusable values are passed over and the copy
// keeps its last good one. The radius and width cases also push their neighbours so that the inner
// radius does not exceed the outer one and the arms are no wider than the disk.
void TPhasePlateEditDialog::FieldTyped(int id) {
  if (!mWorking) return;
  TPhasePlate& p = *mWorking;
  const float v = Value(id);
  switch (id) {
    case 3:
      if (!std::isfinite(v)) return;
      p.mPhaseShift = v;
      mChanged = true;
      return;
    case 4:
      mChanged = true;
      if (!(v > 0)) return;
      p.mInnerRadius = v;
      // An inner radius above the outer one drags the outer one along. With outer radius 0.02 and
      // width 0.01, typing 0.03 makes the outer radius 0.03 and the close-up ±0.045; as 0.03
      // exceeds half the width, the arms become 0.06 wide.
      if (v > p.mOuterRadius) {
        p.mOuterRadius = v;
        SetDiskRange(1.5f * v, true);
        SetDialogItemText(5, platform::FormatText("%.4f", v));
        if (p.mOuterRadius > p.mArms[0].mWidth / 2) WidenArmsToOuterRadius();
      }
      return;
    case 5:
      mChanged = true;
      if (!(v > 0)) return;
      p.mOuterRadius = v;
      SetDiskRange(1.5f * v, true);
      if (p.mInnerRadius > v) {
        p.mInnerRadius = v;
        SetDialogItemText(4, platform::FormatText("%.4f", v));
      }
      // Shrinking the disk narrows arms that would overhang it: at width 0.03, an outer radius of
      // 0.01 is less than 0.015, so the width becomes 0.02.
      if (p.mArms[0].mWidth / 2 > p.mOuterRadius) WidenArmsToOuterRadius();
      return;
    case 7: {
      const std::optional<long> count = ReadFieldInteger(GetDialogItemText(7).value_or(""), 0, kMaxPlateArms);
      // An empty field or a count outside 0 to 4 keeps the present arms and their angles.
      if (!count) return;
      SetArmCount(static_cast<int>(*count));
      return;
    }
    case 9:
      if (!(v > 0)) return;
      for (auto& arm : p.mArms) arm.mWidth = v;
      // Wide arms enlarge the disk instead of being cut back. Width 0.06 with outer radius 0.02
      // raises the radius to 0.03, and the views go to ±0.045 and ±0.3.
      if (v > 2 * p.mOuterRadius) {
        p.mOuterRadius = v / 2;
        SetDiskRange(1.5f * p.mOuterRadius, true);
        SetDialogItemText(5, platform::FormatText("%.4f", p.mOuterRadius));
        SetArmsRange(10.0f * p.mOuterRadius, true);
      }
      mChanged = true;
      return;
    case 14:
      // The limit keeps the range clearly above 0, since the pane scale divides by it; a field
      // still reading "0.0" leaves the view as it was.
      if (v > 0.0001f) SetDiskRange(v, false);
      return;
    case 16:
      if (v > 0.0001f) SetArmsRange(v, false);
      return;
    case 101:
    case 201:
    case 301:
    case 401:
      // The item number gives the arm: 301 / 100 - 1 is index 2, the third arm.
      if (v >= -360 && v <= 360) p.mArms[static_cast<std::size_t>(id / 100 - 1)].mAngle = v;
      mChanged = true;
      return;
    default: return;
  }
}

// The base class takes the key first, so that FieldTyped reads the field's text with that key
// already in it.
void TPhasePlateEditDialog::DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) {
  TNibDialog::DoKeyDownInControl(controlId, key);
  FieldTyped(controlId);
  DrawPanes();
}

bool TPhasePlateEditDialog::DoDialogCommand(std::uint32_t cmd) {
  const bool handled = EditCommand(cmd);
  if (handled) DrawPanes();
  return handled;
}

void TPhasePlateEditDialog::Draw() {
  TNibDialog::Draw();
  DrawPanes();
}

namespace {

constexpr platform::RGBColor kPlateBlack{0, 0, 0};
constexpr platform::RGBColor kPlateGray{40000, 40000, 40000};

platform::Point PaneCentre(const platform::Rect& pane) {
  return {(pane.left + pane.right) / 2, (pane.top + pane.bottom) / 2};
}

// The radius is in 1/Å and the scale in pixels per 1/Å. A pane 200 pixels wide showing ±0.03 has a
// scale of about 3333, so a radius of 0.02 is drawn 67 pixels long.
void PaintPlateDisk(platform::TPort& port, platform::Point centre, float radius, float scale,
                    const platform::RGBColor& color) {
  const int r = int(std::lround(radius * scale));
  port.ForeColor(color);
  port.PaintOval(platform::MakeRect(centre.h - r, centre.v - r, centre.h + r, centre.v + r));
}

// Frames the pane and erases its inside; answers the inside.
platform::Rect ClearPlatePane(platform::TPort& port, const platform::Rect& pane) {
  port.ForeColor(kPlateBlack);
  port.FrameRect(pane);
  const platform::Rect inside = platform::MakeRect(pane.left + 1, pane.top + 1, pane.right - 1, pane.bottom - 1);
  port.EraseRect(inside);
  return inside;
}

// Pixels per 1/Å of a pane showing ±range.
float PlatePaneScale(const platform::Rect& pane, float range) {
  // A range of 0 gives scale 0, which collapses the drawing to the centre instead of dividing by
  // zero.
  return range > 0 ? float(pane.right - pane.left) / (2 * range) : 0;
}

}  // namespace

// DrawDisk and DrawArms use the window without testing it, so this check must come before them.
// One flush serves both panes.
void TPhasePlateEditDialog::DrawPanes() {
  if (PlatformWindow() == nullptr) return;
  DrawDisk();
  DrawArms();
  PlatformWindow()->Port().Flush();
}

void TPhasePlateEditDialog::DrawDisk() {
  platform::TPort& port = PlatformWindow()->Port();
  const platform::Rect pane = PlatformWindow()->ControlBounds(platform::QrvsId(1));
  const platform::Rect inside = ClearPlatePane(port, pane);
  if (!mWorking) return;
  const float scale = PlatePaneScale(pane, mDiskViewRange);
  // A disk larger than the view would otherwise paint over neighbouring controls. The clip is
  // opened again at the end so that later drawing is not cut to this pane.
  port.ClipRect(inside);
  // The order matters: the gray inner disk is painted over the black outer one and leaves a black
  // ring between the two radii.
  PaintPlateDisk(port, PaneCentre(pane), mWorking->mOuterRadius, scale, kPlateBlack);
  PaintPlateDisk(port, PaneCentre(pane), mWorking->mInnerRadius, scale, kPlateGray);
  port.ForeColor(kPlateBlack);
  if (GetControlValue(6)) DrawSpotPattern(pane, mDiskViewRange, scale);
  port.ClipWideOpen();
}

std::vector<platform::Point> TPhasePlateEditDialog::ArmPolygon(int k) const {
  std::vector<platform::Point> corners;
  if (!mWorking || PlatformWindow() == nullptr || k < 0 || k >= mWorking->mNumArms) return corners;
  const platform::Rect pane = PlatformWindow()->ControlBounds(platform::QrvsId(2));
  const float scale = PlatePaneScale(pane, mArmsViewRange);
  const platform::Point c = PaneCentre(pane);
  // The far end lies at the range times the square root of 2, the distance to the corner of a
  // square pane, so an arm at 45 degrees still reaches the edge. The caller's clip cuts off the
  // rest.
  const double r1 = mWorking->mOuterRadius, r2 = mArmsViewRange * 1.41421356237;
  const double w = mWorking->mArms[0].mWidth;
  // A point on a circle of radius r lies w/2 from the arm's axis when its angle from the axis is
  // asin(w / 2r). Using a separate angle at each end keeps the sides parallel. With r1 0.02 and w
  // 0.02, a1 is 30 degrees. The clamp keeps the ratio inside what asin accepts when the arm is
  // wider than the circle.
  const double a1 = std::asin(std::clamp(w / (2 * r1), -1.0, 1.0)), a2 = std::asin(std::clamp(w / (2 * r2), -1.0, 1.0));
  const double theta = mWorking->mArms[std::size_t(k)].mAngle * std::numbers::pi / 180;
  auto at = [&](double r, double phi) {
    // The screen's v grows downward, so the sine is negated and positive angles turn
    // counter-clockwise.
    return platform::Point{c.h + int(std::lround(r * scale * std::cos(phi))),
                           c.v + int(std::lround(-r * scale * std::sin(phi)))};
  };
  corners = {at(r1, theta + a1), at(r2, theta + a2), at(r2, theta - a2), at(r1, theta - a1)};
  return corners;
}

void TPhasePlateEditDialog::DrawArms() {
  platform::TPort& port = PlatformWindow()->Port();
  const platform::Rect pane = PlatformWindow()->ControlBounds(platform::QrvsId(2));
  const platform::Rect inside = ClearPlatePane(port, pane);
  if (!mWorking) return;
  const float scale = PlatePaneScale(pane, mArmsViewRange);
  port.ClipRect(inside);
  port.ForeColor(kPlateBlack);
  // The strips are painted before the disks: their inner ends are straight chords across the rim,
  // and the outer disk covers the joint.
  for (int k = 0; k < mWorking->mNumArms && k < kMaxPlateArms; ++k) port.PaintPoly(ArmPolygon(k));
  PaintPlateDisk(port, PaneCentre(pane), mWorking->mOuterRadius, scale, kPlateBlack);
  PaintPlateDisk(port, PaneCentre(pane), mWorking->mInnerRadius, scale, kPlateGray);
  port.ForeColor(kPlateBlack);
  if (GetControlValue(6)) DrawSpotPattern(pane, mArmsViewRange, scale);
  port.ClipWideOpen();
}

void TPhasePlateEditDialog::DrawSpotPattern(const platform::Rect& pane, float range, float scale) {
  // Both reciprocal lengths are divisors below, so a specimen without positive ones shows no
  // spots.
  if (mSpecimen == nullptr || !(mSpecimen->mRecipA > 0) || !(mSpecimen->mRecipB > 0)) return;
  platform::TPort& port = PlatformWindow()->Port();
  const double aStar = mSpecimen->mRecipA, bStar = mSpecimen->mRecipB;
  // The b* axis is drawn vertical and a* leans from the horizontal by 90 degrees less gamma*. At a
  // gamma* of 90 degrees, phi is 0 and a* is horizontal.
  const double phi = std::numbers::pi / 2 - mSpecimen->mRecipGamma;
  // Counts to twice the range, so that a slanted lattice still reaches the pane's edges; the clip
  // drops the surplus. Range 0.2 with a* 0.06 gives 6, and h runs from -6 to 5.
  const long na = long(2 * range / aStar), nb = long(2 * range / bStar);
  if (nb == 0) return;
  const platform::Point c = PaneCentre(pane);
  const int r = int(std::lround(scale * 0.0005 / mMicroscope.mWavelength));
  const platform::TransferMode mode = port.GetPenMode();
  // Xor inverts what is beneath, so spots show on the black disk as well as on the erased ground.
  // This is why they are drawn last, and why the port's former mode is put back afterwards.
  port.PenMode(platform::TransferMode::Xor);
  for (long k = -nb; k < nb; ++k)
    for (long h = -na; h < na; ++h) {
      const int x = int(c.h + h * aStar * std::cos(phi) * scale);
      const int y = int(c.v + (h * aStar * std::sin(phi) + k * bStar) * scale);
      port.PaintOval(platform::MakeRect(x - r, y - r, x + r, y + r));
    }
  port.PenMode(mode);
}

short TPhasePlateEditDialog::VerifyInput() {
  if (!mWorking) return 0;  // the fields only offer what a new plate would take
  if (!TypedNumber(*this, 3, -kPlateFloat, kPlateFloat, false, "The phase shift must be a number")) return 3;
  for (int id : {4, 5, 9})
    if (!TypedNumber(*this, id, std::numeric_limits<float>::min(), kPlateFloat, false, kPlateRadii)) return short(id);
  if (!TypedNumber(*this, 7, 0, kMaxPlateArms, true, kPlateArmCount)) return 7;
  // Only the rows of arms in use are checked; the others are hidden, and the person could not
  // correct them.
  for (int k = 1; k <= mWorking->mNumArms && k <= kMaxPlateArms; ++k)
    if (!TypedNumber(*this, 100 * k + 1, -360, 360, false, "The direction of an arm must lie from -360 to 360 degrees"))
      return short(100 * k + 1);
  return 0;
}

void TPhasePlateEditDialog::CollectDialogInput() {
  if (!mChanged) return;
  if (mWorking)
    mMicroscope.mPhasePlate = std::make_unique<TPhasePlate>(*mWorking);
  else
    mMicroscope.mPhasePlate.reset();
}

bool RunPhasePlateEditor(TQuorvalisDataObject& document) {
  TMicroscope* microscope = document.GetMicroscope();
  if (microscope == nullptr) return false;
  TPhasePlateEditDialog dialog(*microscope);
  dialog.SetSpecimen(document.GetSpecimen());
  if (dialog.DoModal() != 1 || !dialog.Changed()) return false;
  document.mModified = true;
  // The mask clears bits 3 and 4 and keeps the lower three, so a state of 0x1f becomes 0x07 and
  // the earlier results remain valid.
  document.SetCalculationState(static_cast<std::int16_t>(document.mCalculationState & 0xffe7));
  if (!microscope->mPhasePlate) {
    microscope->mPhaseShift = 0;
    microscope->mPhasePlateInnerRadius = microscope->mPhasePlateOuterRadius = 0.001f;
  }
  return true;
}

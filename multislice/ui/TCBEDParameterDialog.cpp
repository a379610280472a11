/*
 * Runs the CBED parameter dialog, whose fields and spot pattern are kept in step. Typing goes
 * through DoKeyDownInControl, which updates the record and the TRecipLattice at once; drags of the
 * arrow, disc or image area go through DoMouseDownInContent. Both end in DrawPane. The record is
 * edited live, so the constructor keeps a copy that DoModal puts back unless the result is 1.
 * VerifyInput checks the fields on a scratch record and CollectDialogInput writes the final
 * values. A change of scale must be followed by SizeDisc, since the disc is drawn from its size in
 * pixels.
 */
#include "multislice/ui/TCBEDParameterDialog.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "app/FieldNumber.h"
#include "app/UserMessages.h"
#include "app/ui/TSelection.h"
#include "crystal/TCrystal.h"
#include "image/ui/DialogFields.h"
#include "numeric/ElectronConstants.h"
#include "numeric/Rounding.h"
#include "platform/ui/Events.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "multislice/CBEDCommand.h"
#include "diffraction/CBEDRecord.h"
#include "multislice/CBEDTilt.h"
#include "diffraction/TRecipLattice.h"
#include "diffraction/ui/RecipLatticeWindows.h"
#include "platform/FormatText.h"

namespace {

constexpr platform::RGBColor kCBEDMarkRed{65535, 0, 0};
constexpr platform::RGBColor kCBEDMarkBlack{0, 0, 0};
// The arrow's tip stands this far inside the right edge of the pane.
constexpr int kCBEDArrowInset = 16;

// Three decimals, with no sign on a value that rounds to zero: a tilt of −0.0001° reads 0.000.
std::string ThreeDecimals(double value) { return platform::WithoutNegativeZero(platform::FormatText("%.3f", value)); }

long CBEDFieldWhole(const TWindow& dialog, int item) { return FieldInteger(dialog, item); }

// What a field being typed into holds, when its whole text is a number within the bounds; while
// it is no number (a sign alone, a cut exponent, a decimal comma) the pattern stays as it is.
std::optional<double> CBEDTyped(const TWindow& dialog, int item, double lowest, double highest) {
  return ReadFieldNumber(dialog.GetDialogItemText(item).value_or(""), lowest, highest);
}

// The point is projected on the line and t is held to 0..1, so beyond an end the distance is to
// that end. From (0,0) to (10,0), the point (5,3) gives t = 0.5 and distance 3, while (13,4) gives
// t = 1.3, held to 1, and distance 5. A segment of no length counts as the point a.
double PointToSegmentDistance(platform::Point p, platform::Point a, platform::Point b) {
  const double dx = b.h - a.h, dy = b.v - a.v, length2 = dx * dx + dy * dy;
  double t = length2 > 0 ? ((p.h - a.h) * dx + (p.v - a.v) * dy) / length2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.h - (a.h + t * dx), p.v - (a.v + t * dy));
}

}  // namespace

// The dialog keeps pointers to the crystal and the record and writes to the record while it is
// open, so both must outlive it.
TCBEDParameterDialog::TCBEDParameterDialog(TCrystal* crystal, CBEDRecord* record)
    : TNibDialog("Parameters", "CBED"), mRecord(record), mCrystal(crystal) {
  // Numbers are read as double but kept as float; the bound stops a typed value such as 1e39 from
  // reaching a float that cannot hold it.
  constexpr double kFloat = std::numeric_limits<float>::max();
  for (int item = 1; item <= 6; ++item)
    RequireWholeNumber(item, -1000, 1000, "The zone axis and the foil normal take whole indices from -1000 to 1000");
  for (int item : {7, 8, 9}) RequireNumber(item, -1000, 1000, "The Laue centre takes indices from -1000 to 1000");
  // The checks of the record say what lies out of range; here only a number is asked for.
  RequireNumber(10, -kFloat, kFloat, "The thickness must be above 0 Å");
  RequireNumber(12, -kFloat, kFloat, "The largest g must be above 0 1/Å");
  RequireWholeNumber(13, 1, 1L << 30, "The number of samples per disc radius must be at least 1");
  RequireWholeNumber(32, 1, 1L << 30, "The largest number of beams must be at least 1");
  // 10 MV, beyond any microscope's high tension.
  RequireNumber(31, -kFloat, 10000, "The voltage must be above 10 kV and at most 10000 kV");
  platform::TPlatformWindow* window = PlatformWindow();
  if (window != nullptr) mPane = window->ControlBounds(platform::QrvsId(20));
  // The pattern and the image area are laid out against the pane, so it needs a size even when
  // there is no window or the control is empty.
  if (mPane.IsEmpty()) mPane = platform::MakeRect(0, 0, 320, 320);
  mPattern = std::make_unique<TRecipLattice>(crystal, record, mPane);

  for (int i = 0; i < 3; ++i) {
    const float zone[3] = {record->zoneAxis.x, record->zoneAxis.y, record->zoneAxis.z};
    const float normal[3] = {record->foilNormal.x, record->foilNormal.y, record->foilNormal.z};
    SetFieldInteger(*this, 1 + i, numeric::near(zone[i]));
    SetFieldInteger(*this, 4 + i, numeric::near(normal[i]));
  }
  ShowLaueCentre(record->laueCentre);
  SetDialogItemText(10, platform::FormatText("%.0f", record->thickness));
  SetDialogItemText(12, platform::FormatText("%.2f", record->gMax));
  SetFieldInteger(*this, 13, record->discSamples);
  SetDialogItemText(28, platform::FormatText("%.1f", record->dialogHalfWidth));
  SetDialogItemText(31, platform::FormatText("%.0f", record->voltage));
  SetFieldInteger(*this, 32, record->maxBeams);

  // A record that was never shown here takes the pattern's disc and scale; otherwise the pattern
  // takes the record's.
  if (record->discRadius != -1) {
    if (record->dialogScale > 0) {
      mPattern->mPixelSize = record->dialogScale;
      // mScale is kept as the reciprocal of mPixelSize, so the two change together: 0.01 per pixel
      // goes with a scale of 100. A record without a positive scale leaves the pattern's own.
      mPattern->mScale = 1 / record->dialogScale;
    }
    mPattern->mDiskRadius = record->discRadius;
  } else {
    record->discRadius = mPattern->mDiskRadius;
    record->dialogScale = mPattern->mPixelSize;
  }
  SizeDisc();
  // The image area in pane pixels, y downwards (the record's corners have y upwards).
  PlaceImageRect(mPattern->mSnapRect);
  const platform::Point c = PaneCentre();
  mArrowTip = {mPane.right - kCBEDArrowInset, c.v};

  // Snapping and partial discs start switched on at every opening; the choice of a fixed disc
  // comes from the record.
  mSnapRect = true;
  mPartialDiscs = true;
  mFixedDiscRadius = record->fixedDiscRadius;
  SetControlValue(23, mFixedDiscRadius ? 1 : 0);
  SetControlValue(24, 1);
  SetControlValue(25, 1);
  SelectDialogItemText(1);

  ShowTiltAngles(record->laueCentre);
  // The pattern follows the zone, tilt and half-width as they are typed, through the record:
  // what Cancel gives back.
  mOpened = std::make_unique<CBEDRecord>(*record);
}

TCBEDParameterDialog::~TCBEDParameterDialog() = default;

short TCBEDParameterDialog::DoModal() {
  const short result = TNibDialog::DoModal();
  if (result != 1) *mRecord = *mOpened;
  return result;
}

void TCBEDParameterDialog::GetImageSize(int& width, int& height) const { width = height = 0; }

platform::Rect TCBEDParameterDialog::ImageRect() const { return mImageArea->mSelectionRect; }

void TCBEDParameterDialog::PlaceImageRect(const platform::Rect& rect) {
  // A new selection object replaces the old one each time, so no pointer to mImageArea may be kept
  // across this call. ImageRect reads it without a test, which relies on the constructor having
  // placed one.
  mImageArea = std::make_unique<TSelection>(rect, this);
  mImageArea->mLimitRect = mPane;
  mImageArea->mClipRegion = std::make_unique<platform::TRegion>(platform::TRegion::FromRect(mPane));
  mImageArea->Select(true);
}

platform::Point TCBEDParameterDialog::PaneCentre() const {
  return {(mPane.left + mPane.right) / 2, (mPane.top + mPane.bottom) / 2};
}

void TCBEDParameterDialog::CalculateTiltAngles(const TVector& laueCentre, float& angle1, float& angle2) const {
  ::CalculateTiltAngles(mPattern->TiltFrame(), laueCentre, angle1, angle2);
}

// The reverse of CalculateTiltAngles, through the same frame of the pattern. Callers that change
// the zone or turn the pattern do so first, so that the angles are read in the new frame.
void TCBEDParameterDialog::CalculateTiltDirection(float angle1, float angle2, TVector& laueCentre) const {
  laueCentre = ::CalculateTiltDirection(mPattern->TiltFrame(), angle1, angle2);
}

void TCBEDParameterDialog::SizeDisc() {
  // Converts the radius to whole pixels: 0.25 at 0.01 per pixel gives 25. Without a positive pixel
  // size the disc shrinks to 0 instead of dividing by zero.
  mDiscPixels = mPattern->mPixelSize > 0 ? int(numeric::near(mPattern->mDiskRadius / mPattern->mPixelSize)) : 0;
}

void TCBEDParameterDialog::Rescale() {
  const int width = mPane.right - mPane.left;
  // The pane's width shows twice the half-width: 1.6 over 320 pixels gives 0.01 per pixel. A
  // half-width in the record that is not positive counts as 1. The disc keeps its radius and
  // changes in pixels.
  const float halfWidth = mRecord->dialogHalfWidth > 0 ? mRecord->dialogHalfWidth : 1.0f;
  if (width > 0) {
    mPattern->mPixelSize = 2 * halfWidth / float(width);
    mPattern->mScale = 1 / mPattern->mPixelSize;
  }
  SizeDisc();
}

void TCBEDParameterDialog::SnapDisc() {
  if (!mFixedDiscRadius) return;
  // The shortest in-zone reflection is found while the pattern is laid out.
  mPattern->LayoutCBEDSpotPattern(mPane);
  // A shortest length of 1e19 or more is taken to mean that no reflection was found, and the
  // radius is then left alone.
  if (mPattern->mShortestG < 1e19f) mPattern->SnapDiskToReflection();
  SizeDisc();
}

void TCBEDParameterDialog::SnapImageRect() {
  // The layout comes first so that the rectangle is snapped to the reflections of the current zone
  // and scale.
  mPattern->LayoutCBEDSpotPattern(mPane);
  platform::Rect r = ImageRect();
  mPattern->SnapRectToReflections(r);
  PlaceImageRect(r);
}

void TCBEDParameterDialog::ShowLaueCentre(const TVector& t) {
  // CollectDialogInput reads the Laue centre back from these fields, so the accepted record holds
  // three decimals: 0.33333 becomes 0.333.
  SetDialogItemText(7, ThreeDecimals(t.x));
  SetDialogItemText(8, ThreeDecimals(t.y));
  SetDialogItemText(9, ThreeDecimals(t.z));
}

void TCBEDParameterDialog::ShowTiltAngles(const TVector& laueCentre) {
  float angle1 = 0, angle2 = 0;
  CalculateTiltAngles(laueCentre, angle1, angle2);
  SetDialogItemText(60, ThreeDecimals(angle1));
  SetDialogItemText(61, ThreeDecimals(angle2));
}

void TCBEDParameterDialog::TakeTiltAngles() {
  const std::optional<double> angle1 = CBEDTyped(*this, 60, -90, 90), angle2 = CBEDTyped(*this, 61, -90, 90);
  // Both angles are needed for a direction. While either is unreadable or outside -90 to 90, the
  // fields, the record and the pattern keep the last Laue centre.
  if (!angle1 || !angle2) return;
  TVector t;
  CalculateTiltDirection(float(*angle1), float(*angle2), t);
  ShowLaueCentre(t);
  mRecord->laueCentre = t;
  mPattern->mLaueCenter = t;
}

void TCBEDParameterDialog::DoKeyDownInControl(int id, const platform::TKeyEvent& key) {
  // The base class handles the key first, so the field's text read below already includes it. An
  // early return leaves the pattern as it was and skips the drawing.
  TNibDialog::DoKeyDownInControl(id, key);
  const TCrystal& crystal = mPattern->Crystal();
  switch (id) {
    case 1:
    case 2:
    case 3: {
      for (int item : {1, 2, 3})
        if (!ReadFieldInteger(GetDialogItemText(item).value_or(""), -1000, 1000)) return;
      const TVector zone(float(CBEDFieldWhole(*this, 1)), float(CBEDFieldWhole(*this, 2)),
                         float(CBEDFieldWhole(*this, 3)), 0);
      const float typed[3] = {zone.x, zone.y, zone.z};
      const float held[3] = {mRecord->zoneAxis.x, mRecord->zoneAxis.y, mRecord->zoneAxis.z};
      // A zone of 0 0 0 has no direction and is refused. A key that leaves the typed index
      // unchanged, such as an arrow key, stops here too, so the foil normal is not overwritten.
      if ((zone.x == 0 && zone.y == 0 && zone.z == 0) || typed[id - 1] == held[id - 1]) return;
      mPattern->SetZoneAxis(zone);
      mRecord->zoneAxis = zone;
      Rescale();
      SnapDisc();
      // The foil normal follows the zone index by index: typing in field 2 copies its text to
      // field 5. TakeTiltAngles then keeps the two angles and finds the Laue centre that belongs
      // to them in the new zone.
      SetDialogItemText(id + 3, GetDialogItemText(id).value_or(""));
      TakeTiltAngles();
      break;
    }
    case 7:
    case 8:
    case 9: {
      const std::optional<double> x = CBEDTyped(*this, 7, -1000, 1000), y = CBEDTyped(*this, 8, -1000, 1000),
                                  z = CBEDTyped(*this, 9, -1000, 1000);
      if (!x || !y || !z) return;
      TVector t(float(*x), float(*y), float(*z), 0);
      const TVector zone(mRecord->zoneAxis.x, mRecord->zoneAxis.y, mRecord->zoneAxis.z, 0);
      // A refused Laue centre returns before the record or the pattern has changed. An accepted
      // one updates the angles in fields 60 and 61, the counterpart of TakeTiltAngles.
      if (!AcceptTypedLaueCentre(t, zone, [&crystal](const TVector& g) { return crystal.LengthOfRecipVector(g); }))
        return;
      mRecord->laueCentre = t;
      mPattern->mLaueCenter = t;
      ShowTiltAngles(t);
      SnapDisc();
      break;
    }
    case 28: {
      // A half-width of 0 or below would turn or collapse the view: refused like 0.
      const double value = CBEDTyped(*this, 28, 0, std::numeric_limits<float>::max()).value_or(0);
      if (!(value > 0)) return;
      mRecord->dialogHalfWidth = float(value);
      Rescale();
      SnapDisc();
      break;
    }
    case 31: {
      const double kilovolts = CBEDTyped(*this, 31, 0, 10000).value_or(0);
      // Typing 200 passes through 2, which is ignored, and 20, which is already applied. The
      // pattern follows at once, but the record's voltage waits for CollectDialogInput.
      if (!(kilovolts > 10)) return;
      mPattern->mVoltage = float(kilovolts);
      mPattern->mWavelength = float(ElectronWavelength(kilovolts));
      mPattern->SetZoneAxis(mRecord->zoneAxis);
      Rescale();
      SnapDisc();
      break;
    }
    case 60:
    case 61:
      TakeTiltAngles();
      SnapDisc();
      break;
    default: return;
  }
  DrawPane();
}

bool TCBEDParameterDialog::DoDialogCommand(std::uint32_t cmd) {
  switch (cmd) {
    case platform::FourChar("dg23"):
      mFixedDiscRadius = GetControlValue(23) != 0;
      // Switching the option on snaps the disc at once; switching it off leaves the disc at its
      // present radius.
      if (mFixedDiscRadius) {
        SnapDisc();
        DrawPane();
      }
      return true;
    case platform::FourChar("dg24"):
      mSnapRect = GetControlValue(24) != 0;
      if (mSnapRect) {
        SnapImageRect();
        DrawPane();
      }
      return true;
    case platform::FourChar("dg25"):
      mPartialDiscs = GetControlValue(25) != 0;
      return true;
    case platform::FourChar("dg26"):
    case platform::FourChar("dg27"): {
      // The step starts from the half-width typed, and never takes it to 0 or below.
      const std::optional<double> typed =
          TypedNumber(*this, 28, 0, std::numeric_limits<float>::max(), false, "The half-width must be above 0 1/Å");
      if (!typed) return true;
      const float halfWidth = StepCBEDHalfWidth(float(*typed), cmd == platform::FourChar("dg27"));
      SetDialogItemText(28, platform::FormatText("%.2f", halfWidth));
      // The record must have the new half-width before Rescale, which takes it from there and not
      // from the field.
      if (halfWidth > 0) mRecord->dialogHalfWidth = halfWidth;
      Rescale();
      DrawPane();
      return true;
    }
    default: return false;
  }
}

short TCBEDParameterDialog::VerifyInput() {
  // The checks run on a copy, so refused input leaves the record alone. The result is the number
  // of a field to correct, or 0 when all is accepted.
  CBEDRecord asked = *mRecord;
  asked.thickness = float(FieldNumber(*this, 10));
  asked.gMax = float(FieldNumber(*this, 12));
  // The clamp precedes the narrowing to 32 bits: 4294967297 would wrap to 1 and pass, but is held
  // at 1073741824. Negative input becomes -1 and so stays below the minimum of 1.
  asked.discSamples = std::int32_t(std::clamp<long>(CBEDFieldWhole(*this, 13), -1, 1L << 30));
  asked.maxBeams = std::int32_t(std::clamp<long>(CBEDFieldWhole(*this, 32), -1, 1L << 30));
  if (const int refused = VerifyCBEDInput(asked); refused != 0) return short(refused);
  if (!(FieldNumber(*this, 31) > 10)) {
    PutMessage("The voltage must be above 10 kV");
    return 31;
  }
  return 0;
}

void TCBEDParameterDialog::CollectDialogInput() {
  CBEDRecord& r = *mRecord;
  r.zoneAxis = TVector(float(CBEDFieldWhole(*this, 1)), float(CBEDFieldWhole(*this, 2)), float(CBEDFieldWhole(*this, 3)), 0);
  r.foilNormal = TVector(float(CBEDFieldWhole(*this, 4)), float(CBEDFieldWhole(*this, 5)), float(CBEDFieldWhole(*this, 6)), 0);
  r.laueCentre = TVector(float(FieldNumber(*this, 7)), float(FieldNumber(*this, 8)), float(FieldNumber(*this, 9)), 0);
  // The pattern is laid out once more so that its reference reflection and beams follow the last
  // change of zone, scale or disc.
  mPattern->mSnapRect = ImageRect();
  mPattern->LayoutCBEDSpotPattern(mPane);
  r.referenceG = mPattern->mXDirection;
  r.discRadius = mPattern->mDiskRadius;
  r.fixedDiscRadius = GetControlValue(23) != 0;
  r.voltage = float(FieldNumber(*this, 31));
  mPattern->mVoltage = r.voltage;
  mPattern->mWavelength = float(ElectronWavelength(r.voltage));
  r.crystalToPattern = mPattern->mOrientation * mPattern->mRecipMetric;
  r.dialogScale = mPattern->mPixelSize;
  CBEDImageRect corners;
  mPattern->GetCBEDImageRect(corners);
  std::copy(corners.corners, corners.corners + 8, r.imageCorners);
  r.includePartialDiscs = mPartialDiscs;
  // The beams are marked once the zone, scale, image area and partial-disc choice are all final.
  mPattern->SetBeamsInImage(mPartialDiscs);
  r.imageRect = ImageRect();
  mPattern->GetHKLTtoImageXYMatrix(r.crystalToDialog);
  r.thickness = float(FieldNumber(*this, 10));
  r.gMax = float(FieldNumber(*this, 12));
  r.discSamples = std::int32_t(std::clamp<long>(CBEDFieldWhole(*this, 13), 1, 1L << 30));
  r.maxBeams = std::int32_t(std::clamp<long>(CBEDFieldWhole(*this, 32), 1, 1L << 30));
}

void TCBEDParameterDialog::Draw() {
  TNibDialog::Draw();
  DrawPane();
}

void TCBEDParameterDialog::DrawPane() {
  platform::TPlatformWindow* window = PlatformWindow();
  if (window == nullptr) return;
  platform::TPort& port = window->Port();
  // The legends: a red circle for the disc and a red rectangle for the image area.
  for (int item : {21, 22}) {
    const platform::Rect box = window->ControlBounds(platform::QrvsId(item));
    if (box.IsEmpty()) continue;
    port.EraseRect(box);
    port.ForeColor(kCBEDMarkBlack);
    port.FrameRect(box);
    const platform::Rect inside = platform::MakeRect(box.left + 4, box.top + 4, box.right - 4, box.bottom - 4);
    port.ForeColor(kCBEDMarkRed);
    if (item == 21)
      port.FrameOval(inside);
    else
      port.FrameRect(inside);
  }
  // Clipping starts after the legends, which have their own controls, and is opened again at the
  // end so that later drawing in the window is not cut to the pane.
  port.ClipRect(mPane);
  mPattern->mSnapRect = ImageRect();
  DrawCBEDSpotPattern(*mPattern, port, mPane);
  const platform::Point c = PaneCentre();
  port.ForeColor(kCBEDMarkRed);
  // The disc and the arrow are drawn from mDiscPixels and mArrowTip, so a drag can show them
  // moving before the pattern itself is changed.
  port.FrameOval(platform::MakeRect(c.h - mDiscPixels, c.v - mDiscPixels, c.h + mDiscPixels, c.v + mDiscPixels));
  mImageArea->DrawSelection(port, false);
  port.ForeColor(kCBEDMarkRed);
  port.MoveTo(c.h, c.v);
  port.LineTo(mArrowTip.h, mArrowTip.v);
  // The arrow's head: two strokes back from the tip, 8 pixels long at ±25°.
  const double angle = std::atan2(double(mArrowTip.v - c.v), double(mArrowTip.h - c.h));
  for (const double side : {0.436, -0.436}) {
    port.MoveTo(mArrowTip.h, mArrowTip.v);
    // For an arrow pointing right the strokes end 7 pixels back and 3 above or below the tip: 8
    // cos 0.436 = 7.25 and 8 sin 0.436 = 3.38, rounded.
    port.LineTo(mArrowTip.h - int(std::lround(8 * std::cos(angle + side))),
                mArrowTip.v - int(std::lround(8 * std::sin(angle + side))));
  }
  port.MoveTo(mArrowTip.h - 4, mArrowTip.v + 20);
  port.DrawString("x");
  port.ForeColor(kCBEDMarkBlack);
  port.ClipWideOpen();
  port.Flush();
}

void TCBEDParameterDialog::DragArrow(platform::TPlatformWindow& window) {
  platform::TrackMouse(window, [this](platform::Point p) {
    mArrowTip = p;
    DrawPane();
  });
  // The reflection nearest the tip becomes the pattern's x direction.
  const TReflection* nearest = nullptr;
  double best = 1e30;
  for (const TReflection& r : mPattern->mReflections) {
    // Hidden reflections cannot be chosen, nor can the one of zero length at the origin, which
    // gives no direction. Of two equally near, the first is kept.
    if (!r.visible || r.g2 == 0) continue;
    const double d = std::hypot(double(r.x - mArrowTip.h), double(r.y - mArrowTip.v));
    if (d < best) {
      best = d;
      nearest = &r;
    }
  }
  if (nearest != nullptr) mPattern->OrientSpotPattern(TVector(nearest->h, nearest->k, nearest->l, 0));
  // The pattern has turned instead of the arrow, so the tip goes back to its resting place at the
  // right. With a tilt set, the angles are kept and the Laue centre is worked out again in the
  // turned frame; an unreadable angle counts as 0 in this test.
  mArrowTip = {mPane.right - kCBEDArrowInset, PaneCentre().v};
  if (CBEDTyped(*this, 60, -90, 90).value_or(0) != 0 || CBEDTyped(*this, 61, -90, 90).value_or(0) != 0)
    TakeTiltAngles();
  SnapDisc();
}

void TCBEDParameterDialog::DragDisc(platform::TPlatformWindow& window) {
  const platform::Point c = PaneCentre();
  platform::TrackMouse(window, [this, c](platform::Point p) {
    mDiscPixels = std::max(1, int(std::lround(std::hypot(double(p.h - c.h), double(p.v - c.v)))));
    DrawPane();
  });
  // With a fixed radius the drag is a preview: the pattern's radius is snapped and the pixels are
  // taken from it again. Otherwise the drag counts: a release 30 across and 40 down from the
  // centre is 50 pixels, or 0.5 at 0.01 per pixel. The minimum of 1 pixel keeps the radius above
  // 0.
  if (mFixedDiscRadius)
    SnapDisc();
  else
    mPattern->mDiskRadius = float(mDiscPixels) * mPattern->mPixelSize;
}

void TCBEDParameterDialog::DragImageRect(platform::Point start) {
  // While snapping, a handle resizes about the centre, which the snap then puts on a reflection
  // or half way between two.
  mImageArea->DoConstrainedMouseDown(start,
                                     mSnapRect ? SelectionConstraint::kCentered : SelectionConstraint::kNoConstraint);
  if (mSnapRect) SnapImageRect();
  mPattern->mSnapRect = ImageRect();
}

bool TCBEDParameterDialog::DoMouseDownInContent(const platform::TMouseEvent& event) {
  platform::TPlatformWindow* window = PlatformWindow();
  if (window == nullptr || !mPane.Contains(event.where)) return false;
  const platform::Point c = PaneCentre();
  const platform::Point p = event.where;
  // The order decides what overlapping marks do. The arrow starts at the centre, so it is tested
  // before the disc, whose whole inside counts as a hit and would hide the arrow's inner part. The
  // image area gets what remains; a click that hits none of them is reported as not handled.
  if (PointToSegmentDistance(p, c, mArrowTip) <= 3) {
    DragArrow(*window);
  } else if (std::hypot(double(p.h - c.h), double(p.v - c.v)) <= mDiscPixels + 3) {
    DragDisc(*window);
  } else if (mImageArea->IsInSelection(p)) {
    DragImageRect(p);
  } else {
    return false;
  }
  DrawPane();
  return true;
}

bool RunCBEDParameterDialog(TCrystal& crystal, CBEDRecord& record) {
  TCBEDParameterDialog dialog(&crystal, &record);
  // True means the record holds the accepted values; otherwise DoModal has already put back the
  // copy made on opening.
  return dialog.DoModal() == 1;
}

void InstallCBEDParameterDialog() {
  // The command reaches the dialog and the state of the option key through these hooks. The
  // functions capture nothing, so they stay valid after this call returns.
  TCBEDCommandHooks hooks;
  hooks.runParameterDialog = [](TCrystal& crystal, CBEDRecord& record) { return RunCBEDParameterDialog(crystal, record); };
  hooks.optionKeyDown = [] { return platform::OptionKeyDown(); };
  InstallCBEDCommandHooks(std::move(hooks));
}

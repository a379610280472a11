/*
 * Edits a tilt-series record in a dialog that also pictures the specimen's mono layer. The
 * constructor sets up the specimen's view, fills the controls from the record and registers the
 * limits of the numbers. Hand rotations and a new zone axis change the specimen at once and redraw
 * the picture, while choosing an output kind resets the scale, the offset and the data types that
 * go with it. VerifyInput checks the numbers, and CollectDialogInput copies the controls into the
 * record. The specimen may be null; the picture is then an empty frame.
 */
#include "document/ui/TNewDefineTiltSeriesWindow.h"

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "app/FieldNumber.h"
#include "app/UserMessages.h"

#include "specimen/TSpecimen.h"
#include "crystal/ui/CrystalDrawing.h"
#include "platform/ui/PlatformWindow.h"
#include "multislice/CalculationRecords.h"
#include "multislice/STEMRecord.h"
#include "refinement/ui/TSTEMTomographyParameterDialog.h"
#include "platform/FormatText.h"

using platform::FourChar;
using platform::QrvsId;

namespace {

// Radio 30 + k and command dg30 + k both stand for output kind k, so controls 30 to 35 cover kinds
// 0 to 5.
constexpr int kFirstKindRadio = 30;
constexpr int kOutputKinds = 6;
constexpr int kStemKind = 5;

}  // namespace

TNewDefineTiltSeriesWindow::TNewDefineTiltSeriesWindow(TSpecimen* specimen)
    : TNewDefineTiltSeriesWindow(specimen, gTiltSeriesRecord) {}

// The record is held by reference and must outlive the dialog.
TNewDefineTiltSeriesWindow::TNewDefineTiltSeriesWindow(TSpecimen* specimen, TTiltSeriesRecord& record)
    : TNibDialog("options", "RotateMonoLayer2"), mSpecimen(specimen), mRecord(record) {
  // Without a window the rectangle stays empty; the width tests here and in Draw then skip the
  // view size and the drawing.
  if (PlatformWindow() != nullptr) mViewRect = PlatformWindow()->ControlBounds(QrvsId(10));
  if (mSpecimen != nullptr && mViewRect.right > mViewRect.left) {
    mSpecimen->mViewRect = mViewRect;
    // The view sizes are 16-bit: without the limit a width of 40000 would be stored as -25536.
    mSpecimen->mViewWidth = static_cast<std::int16_t>(std::min(mViewRect.right - mViewRect.left, 32767));
    mSpecimen->mViewHeight = static_cast<std::int16_t>(std::min(mViewRect.bottom - mViewRect.top, 32767));
  }
  if (mSpecimen != nullptr) {
    mSpecimen->CreateView(1, 1, 1);
    mSpecimen->SetTMatrix();
    mSpecimen->SetSMatrix();
  }
  // STEM images take the STEM record's probe and detector, which button 36 edits.
  DisableControlByID(QrvsId(36));
  DisableControlByID(QrvsId(111));
  SetDialogItemText(9, platform::FormatText("%.1f", mRecord.rotationIncrement));
  SetDialogItemText(12, platform::FormatText("%.0f", mRecord.zoneAxis.x));
  SetDialogItemText(13, platform::FormatText("%.0f", mRecord.zoneAxis.y));
  SetDialogItemText(14, platform::FormatText("%.0f", mRecord.zoneAxis.z));
  mDataTypes.fill(true);
  // The array counts from 0 and the pop-up from 1, so these are items 8, 9 and 10.
  // ChooseOutputKind later replaces the whole array.
  mDataTypes[7] = mDataTypes[8] = mDataTypes[9] = false;
  // A stored type outside the menu is brought to its nearest end, so 0 shows item 1.
  SetControlValue(15, std::clamp<int>(mRecord.outputDataType, 1, kTiltDataTypeCount));
  // The dialog always opens on images.
  mRecord.outputKind = 4;
  SetDialogItemText(21, "0");
  SetDialogItemText(22, "0");
  SetDialogItemText(23, platform::FormatText("%.0f", mRecord.focusStart));
  SetDialogItemText(25, platform::FormatText("%.0f", mRecord.focusStep));
  SetDialogItemText(26, platform::FormatText("%.0f", mRecord.focusEnd));
  SetControlValue(24, mRecord.focusSeries ? 1 : 0);
  for (int k = 0; k < kOutputKinds; ++k) SetControlValue(kFirstKindRadio + k, k == mRecord.outputKind ? 1 : 0);
  // Controls 28 and 29 are the two sides of one switch, and one of them is on. CollectDialogInput
  // reads only 28.
  SetControlValue(28, mRecord.oneMRCFile ? 1 : 0);
  SetControlValue(29, mRecord.oneMRCFile ? 0 : 1);
  // The pop-up shows 1 for a nonzero axis flag and 2 for zero; CollectDialogInput turns it back
  // into 1 or 0.
  SetControlValue(5, mRecord.rotationAxis ? 1 : 2);
  SetDialogItemText(6, platform::FormatText("%.0f", mRecord.startAngle));
  SetDialogItemText(7, platform::FormatText("%.0f", mRecord.endAngle));
  SetDialogItemText(8, platform::FormatText("%.0f", mRecord.stepAngle));
  SetDialogItemText(18, std::to_string(mRecord.sliceCount));
  SetControlValue(19, mRecord.useSliceCount ? 1 : 0);
  SetDialogItemText(20, std::to_string(mRecord.firstFileNumber));
  SetDialogItemText(11, mRecord.fileBase);
  SetDialogItemText(16, platform::FormatText("%.0f", mRecord.scale));
  SetDialogItemText(17, platform::FormatText("%.0f", mRecord.offset));
  if (mSpecimen != nullptr) {
    mSpecimen->SetTransformationMatrix(TVector(0, 0, 1, 0));
    mSpecimen->CreateUnitCellViewAtoms();
  }
  Draw();
  constexpr double kFloat = std::numeric_limits<float>::max();
  for (int item : {6, 7})
    RequireNumber(item, -360, 360, "The start and end angles of the tilt series must be numbers from -360 to 360");
  // A range cannot leave out the 0 in its middle, so VerifyInput tests for it separately.
  RequireNumber(8, -360, 360, "The tilt step must be a number other than 0");
  RequireNumber(9, -360, 360, "The rotation step must be a number from -360 to 360");
  for (int item : {12, 13, 14})
    RequireWholeNumber(item, -1000, 1000, "The zone axis takes whole indices from -1000 to 1000");
  // 32767 is the most that the record's 16-bit slice count takes when CollectDialogInput casts it.
  RequireWholeNumber(18, 0, 32767, "The number of slices must be a whole number from 0 to 32767");
  RequireWholeNumber(20, 0, std::numeric_limits<std::int32_t>::max(), "The first file number must be a whole number");
  // The limits are those of float, since Number narrows what it reads to one.
  for (int item : {23, 25, 26}) RequireNumber(item, -kFloat, kFloat, "The defoci must be numbers");
  for (int item : {16, 17})
    RequireNumber(item, -kFloat, kFloat, "The scale and the offset of the output must be numbers");
}

// A missing item and unreadable text both give 0. A caller that must tell a typed 0 from a mistake
// has to check for mistyped numbers first, as VerifyInput does.
float TNewDefineTiltSeriesWindow::Number(int item) const {
  return static_cast<float>(ReadFieldNumber(GetDialogItemText(item).value_or("")).value_or(0));
}

void TNewDefineTiltSeriesWindow::Draw() {
  platform::TPlatformWindow* window = PlatformWindow();
  if (window == nullptr || mViewRect.right <= mViewRect.left) return;
  platform::TPort& port = window->Port();
  port.EraseRect(mViewRect);
  port.FrameRect(mViewRect);
  if (mSpecimen != nullptr && mSpecimen->mNumScreenAtoms > 0) {
    // The clip lies one pixel inside the frame on every side, so the atoms cannot paint over the
    // border.
    port.ClipRect(platform::MakeRect(mViewRect.left + 1, mViewRect.top + 1, mViewRect.right - 1, mViewRect.bottom - 1));
    // The object rectangle is put back after the drawing, so that nothing DrawCrystalView does to
    // it carries over to the specimen's next use.
    const platform::Rect kept = mSpecimen->GetObjectRect();
    DrawCrystalView(*mSpecimen, port);
    mSpecimen->SetObjectRect(kept);
    // The port belongs to the whole window; a clip left in place would confine later drawing to
    // the picture.
    port.ClipWideOpen();
  }
  window->InvalidateRect(mViewRect);
}

// The counter runs against the angle passed in: with a step of 5, dg01 passes 5 and takes item 21
// from 0 to -5, and dg02 brings it back to 0.
void TNewDefineTiltSeriesWindow::RotateByHand(float degrees, int axis) {
  if (mSpecimen != nullptr)
    mSpecimen->RotateMonoLayer(degrees, axis == 0 ? TypeRotAxis::kXAxis : TypeRotAxis::kYAxis);
  float& shown = axis == 0 ? mXRotation : mYRotation;
  // The sum is kept unrounded and only its display is rounded: two turns of 0.4 are held as -0.8
  // and shown as -1.
  shown -= degrees;
  SetDialogItemText(axis == 0 ? 21 : 22, platform::FormatText("%.0f", shown));
  Draw();
}

int TNewDefineTiltSeriesWindow::OutputKindShown() const {
  for (int k = 0; k < kOutputKinds; ++k)
    if (GetControlValue(kFirstKindRadio + k) != 0) return k;
  return -1;
}

// Also called again for the kind already on, when the file switch or the STEM set-up changes,
// because the choice depends on more than the kind.
void TNewDefineTiltSeriesWindow::ChooseOutputKind(int kind) {
  for (int k = 0; k < kOutputKinds; ++k) SetControlValue(kFirstKindRadio + k, k == kind ? 1 : 0);
  if (kind == kStemKind) {
    // One stack of floating-point images, no focal series.
    SetControlValue(24, 0);
    for (int id : {24, 23, 25, 26}) DisableControlByID(QrvsId(id));
    // Switched on before control 28 is read for TiltOutputChoice below, so the STEM kind is looked
    // up as one file.
    SetControlValue(28, 1);
    SetControlValue(29, 0);
  }
  kind == kStemKind ? EnableControlByID(QrvsId(36)) : DisableControlByID(QrvsId(36));
  // Control 111 needs both the STEM kind and a set-up made through button 36 in this dialog.
  kind == kStemKind && mSTEMSetUp ? EnableControlByID(QrvsId(111)) : DisableControlByID(QrvsId(111));
  const TTiltOutputChoice choice = TiltOutputChoice(kind, GetControlValue(28) != 0);
  // A scale or offset typed earlier is lost here, even if the same kind is chosen again.
  SetDialogItemText(16, choice.scale);
  SetDialogItemText(17, choice.offset);
  for (int id : {16, 17}) choice.scaleEditable ? EnableControlByID(QrvsId(id)) : DisableControlByID(QrvsId(id));
  mDataTypes = choice.dataTypes;
  mDataTypeMenu = choice.dataTypeMenu;
  mDataTypeMenu ? EnableControlByID(QrvsId(15)) : DisableControlByID(QrvsId(15));
  SetControlValue(15, choice.dataType);
}

bool TNewDefineTiltSeriesWindow::DoDialogCommand(std::uint32_t cmd) {
  // An unreadable step counts as 0, so the rotation buttons then turn the layer by nothing.
  const float step = Number(9);
  switch (cmd) {
    case FourChar("dg01"): RotateByHand(step, 0); break;
    case FourChar("dg02"): RotateByHand(-step, 0); break;
    case FourChar("dg03"): RotateByHand(step, 1); break;
    case FourChar("dg04"): RotateByHand(-step, 1); break;
    case FourChar("dg21"):
      // A new direction for the mono layer: the box is built again and seen along the beam.
      mXRotation = mYRotation = 0;
      SetDialogItemText(21, "0");
      SetDialogItemText(22, "0");
      if (mSpecimen != nullptr) {
        mSpecimen->mSpecimenZoneAxis = TVector(Number(12), Number(13), Number(14), 0);
        mSpecimen->DefineMonoLayer();
        // Set after DefineMonoLayer and before CreateView, so that the new view is made with this
        // dialog's rectangle in place.
        if (mViewRect.right > mViewRect.left) mSpecimen->mViewRect = mViewRect;
        mSpecimen->CreateView(1, 1, 1);
        mSpecimen->SetTMatrix();
        mSpecimen->SetSMatrix();
        mSpecimen->SetTransformationMatrix(TVector(0, 0, 1, 0));
        mSpecimen->CreateUnitCellViewAtoms();
      }
      Draw();
      break;
    case FourChar("dg28"):
    case FourChar("dg29"): {
      // The clicked side goes on and the other off, and then the kind is applied again because its
      // choice depends on control 28. With the STEM kind, ChooseOutputKind switches 28 back on
      // whichever side was clicked.
      SetControlValue(cmd == FourChar("dg28") ? 29 : 28, 0);
      SetControlValue(cmd == FourChar("dg28") ? 28 : 29, 1);
      const int kind = OutputKindShown();
      if (kind >= 0) ChooseOutputKind(kind);
      break;
    }
    case FourChar("dg36"): {
      SetupSTEMCalculation();
      // Must be set before ChooseOutputKind runs, which would otherwise disable control 111 again.
      mSTEMSetUp = true;
      EnableControlByID(QrvsId(111));
      const int kind = OutputKindShown();
      if (kind >= 0) ChooseOutputKind(kind);
      break;
    }
    default:
      // Relies on the six codes being consecutive, as they differ only in their last character:
      // dg33 less dg30 is 3, the kind of radio 33.
      if (cmd >= FourChar("dg30") && cmd <= FourChar("dg35")) ChooseOutputKind(int(cmd - FourChar("dg30")));
      break;
  }
  // The layout's buttons end or go on as the base decides.
  return false;
}

// Works on the program's STEM record, not on mRecord. The slice count and its switch reach the
// tilt-series record only through items 18 and 19, when CollectDialogInput reads them.
void TNewDefineTiltSeriesWindow::SetupSTEMCalculation() {
  RunSTEMTomographyParameterDialog(mSpecimen, gSTEMRecord);
  SetDialogItemText(18, std::to_string(gSTEMRecord.sliceCount));
  SetControlValue(19, gSTEMRecord.useSliceCount ? 1 : 0);
}

short TNewDefineTiltSeriesWindow::VerifyInput() {
  // Comes first because Number reads a mistyped step as 0, which would then be reported as a zero
  // step.
  if (const short mistyped = RefuseMistypedNumbers(); mistyped != 0) return mistyped;
  // A step of 0 would never reach the end.
  if (Number(8) == 0) {
    PutMessage("The tilt step must be a number other than 0");
    return 8;
  }
  return 0;
}

void TNewDefineTiltSeriesWindow::CollectDialogInput() {
  TTiltSeriesRecord& r = mRecord;
  r.rotationIncrement = Number(9);
  r.zoneAxis = TVector(Number(12), Number(13), Number(14), 0);
  r.rotationAxis = GetControlValue(5) == 1 ? 1 : 0;
  r.startAngle = Number(6), r.endAngle = Number(7), r.stepAngle = Number(8);
  r.sliceCount = static_cast<std::int16_t>(ReadFieldInteger(GetDialogItemText(18).value_or(""), 0, 32767).value_or(0));
  // A data type its output cannot be written in gives way to the kind's own.
  int type = GetControlValue(15);
  const int kind = OutputKindShown();
  // The range is tested before the array is indexed with type - 1. Type 8, for example, is
  // replaced whenever mDataTypes[7] is false.
  if (type < 1 || type > kTiltDataTypeCount || !mDataTypes[std::size_t(type - 1)])
    type = TiltOutputChoice(kind < 0 ? r.outputKind : kind, GetControlValue(28) != 0).dataType;
  r.outputDataType = type;
  r.useSliceCount = GetControlValue(19) != 0;
  r.firstFileNumber = static_cast<std::int32_t>(
      ReadFieldInteger(GetDialogItemText(20).value_or(""), 0, std::numeric_limits<std::int32_t>::max()).value_or(0));
  r.fileBase = GetDialogItemText(11).value_or("");
  r.scale = Number(16), r.offset = Number(17);
  r.focusStart = Number(23), r.focusStep = Number(25), r.focusEnd = Number(26);
  r.focusSeries = GetControlValue(24) != 0;
  r.oneMRCFile = GetControlValue(28) != 0 ? 1 : 0;
  // With no radio on, the record keeps its kind, the same one the data type above fell back on.
  if (kind >= 0) r.outputKind = static_cast<std::int16_t>(kind);
}

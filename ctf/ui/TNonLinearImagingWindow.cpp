/*
 * Plots the cross transmission of a chosen pair of reflections against focus, for lens values that
 * can be typed or nudged with the arrow keys. The window edits its own copy of the microscope, so
 * the one passed in stays unchanged. Edits of lens values, focus range or pair end in
 * UpdateCrossTransmissionFunction, which computes mCurve and then draws it. The pair list and the
 * selected row must agree, as the row indexes the list; the chosen lens value is a global that
 * outlives the window.
 */
#include "ctf/ui/TNonLinearImagingWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/FieldNumber.h"
#include "app/UserMessages.h"
#include "crystal/TCrystal.h"
#include "document/TQuorvalisDataObject.h"
#include "ctf/ui/CtfDrawing.h"
#include "ctf/ui/FrontSimulation.h"
#include "image/ui/DialogFields.h"
#include "numeric/Rounding.h"
#include "platform/ui/Menus.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "specimen/TSpecimen.h"
#include "platform/FormatText.h"

// The indicator whose value the arrow keys change. It is shared by all windows of this kind and
// kept after closing, so the next one opens with the same choice.
short gNLSelectedControl = 8;

namespace {

using platform::FourChar;

// Each selection indicator and the value field next to it: 'dgII' and 'dgFF' both select II.
struct NLSelection {
  int indicator, field;
};
// The indicators of the angle fields, 32 to 34, are out of sequence with their fields, so a pair
// can't be worked out from its neighbours. The numbers must match those in FillFields and in both
// key handlers.
constexpr NLSelection kNLSelections[] = {{2, 4},  {5, 7},   {8, 10},  {11, 13}, {14, 16},
                                         {32, 17}, {18, 20}, {33, 21}, {22, 24}, {34, 25}};

// Builds the two command codes of each row and compares: 'dg32' and 'dg17' both give 32. 0 means
// no selection command, as no indicator has that number.
int NLSelectionOfCommand(std::uint32_t cmd) {
  for (const NLSelection& s : kNLSelections) {
    char a[5], b[5];
    std::snprintf(a, sizeof a, "dg%02d", s.indicator);
    std::snprintf(b, sizeof b, "dg%02d", s.field);
    if (cmd == FourChar(a) || cmd == FourChar(b)) return s.indicator;
  }
  return 0;
}

long Rounded(float v) { return numeric::near(v); }

// Rounds for display only; the pair keeps the numbers as typed.
std::string Indices(const TVector& g) {
  char text[64];
  std::snprintf(text, sizeof text, "[%ld,%ld,%ld]", Rounded(g.x), Rounded(g.y), Rounded(g.z));
  return text;
}

}  // namespace

TNonLinearImagingWindow::TNonLinearImagingWindow(const TMicroscope& microscope, const TSpecimen& specimen)
    : TWindow("Parameters", "NonLinearImaging"), mMicroscope(microscope) {
  // The typed indices are the crystal's; a specimen without its crystal stands for itself.
  const TCrystal& crystal = specimen.mParentCrystal != nullptr ? *specimen.mParentCrystal
                                                                : static_cast<const TCrystal&>(specimen);
  mCrystal = std::make_unique<TCrystal>(&crystal);
  // The inverse is kept for the window's life, since ComputeCrossTransmissionFunction needs it to
  // turn each pair's crystal indices into beams of the specimen.
  InvertMatrix(specimen.mParentCrystal != nullptr ? specimen.mReciprocalTransform : TMatrix(1.0f), mToSpecimen);
  mCell = {specimen.mRecipA, specimen.mRecipB, specimen.mCosRecipGamma};
  if (PlatformWindow()) {
    const platform::Rect frame = PlatformWindow()->ControlBounds(platform::QrvsId(1));
    // The plot lies one pixel inside the control, which leaves room for the outline. The curve
    // gets one point per pixel column: an inner width of 300 gives 300 points.
    mPlotFrame = platform::MakeRect(frame.left + 1, frame.top + 1, frame.right - 1, frame.bottom - 1);
    if (mPlotFrame.Width() > 0) mNumPoints = mPlotFrame.Width();
  }
  FillFields();
  // Lights the remembered indicator, which may come from an earlier window.
  SetControlValue(gNLSelectedControl, 1);
  ComputeCrossTransmissionFunction();
  Show();
  Draw();
}

TNonLinearImagingWindow::~TNonLinearImagingWindow() = default;

// Length and angle change unit on the way: an mCsA of 1.2e7 Å is shown as 1.200 mm, and 0.0005 rad
// as 0.500 mrad. DoKeyDownInControl applies the inverse factors, so the two must be changed
// together.
void TNonLinearImagingWindow::FillFields() {
  const TMicroscope& m = mMicroscope;
  SetDialogItemText(4, platform::FormatText("%0.f", m.mFocus));
  SetDialogItemText(7, platform::FormatText("%0.3f", m.mCsA * 1e-7));
  SetDialogItemText(10, platform::FormatText("%0.3f", m.mConvergenceRad * 1000.0));
  SetDialogItemText(13, platform::FormatText("%0.1f", m.mFocusSpread));
  SetDialogItemText(16, platform::FormatText("%0.f", m.mAstigmatism2));
  SetDialogItemText(17, platform::FormatText("%0.f", m.mAstigmatism2Angle));
  SetDialogItemText(20, platform::FormatText("%0.f", m.mAstigmatism3));
  SetDialogItemText(21, platform::FormatText("%0.f", m.mAstigmatism3Angle));
  SetDialogItemText(24, platform::FormatText("%0.f", m.mComa));
  SetDialogItemText(25, platform::FormatText("%0.f", m.mComaAngle));
}

// Starts from the current lens values and the stored indices each time, so an edit has nothing to
// invalidate beforehand. A selection outside the list leaves the curve as it is.
void TNonLinearImagingWindow::ComputeCrossTransmissionFunction() {
  if (mSelectedPair < 0 || mSelectedPair >= PairCount()) return;
  const ReflectionPairRec& pair = mPairs[static_cast<std::size_t>(mSelectedPair)];
  ComputeCrossTransmission(TLensValues::FromMicroscope(mMicroscope), mCell,
                           BeamOfCrystalIndices(*mCrystal, mToSpecimen, pair.g1),
                           BeamOfCrystalIndices(*mCrystal, mToSpecimen, pair.g2), mFocusStart, mFocusEnd, mNumPoints,
                           mCurve);
}

void TNonLinearImagingWindow::UpdateCrossTransmissionFunction() {
  if (mPairs.empty()) return;
  ComputeCrossTransmissionFunction();
  Draw();
}

// For a row outside the list, g1 and g2 are left untouched and the result is false.
bool TNonLinearImagingWindow::GetImageComponentContributionPair(int row, TVector& g1, TVector& g2) const {
  if (row < 0 || row >= PairCount()) return false;
  g1 = mPairs[static_cast<std::size_t>(row)].g1;
  g2 = mPairs[static_cast<std::size_t>(row)].g2;
  return true;
}

// For g1 = 2,0,0 and g2 = 1,1,0 the text begins "[1,-1,0]  [2,0,0] / [1,1,0]"; the two reciprocal
// lengths and the angle between the reflections follow.
std::string TNonLinearImagingWindow::PairText(int row) const {
  if (row < 0 || row >= PairCount()) return {};
  const ReflectionPairRec& p = mPairs[static_cast<std::size_t>(row)];
  char numbers[64];
  std::snprintf(numbers, sizeof numbers, "%.2f,%.2f  %.2f", mCrystal->LengthOfRecipVector(p.g1),
                mCrystal->LengthOfRecipVector(p.g2), AngleBetweenReflections(*mCrystal, p.g1, p.g2));
  return Indices(p.difference) + "  " + Indices(p.g1) + " / " + Indices(p.g2) + "  " + numbers;
}

void TNonLinearImagingWindow::FillPairList() {
  std::vector<std::string> items;
  items.reserve(static_cast<std::size_t>(std::max(PairCount(), 0)));
  for (int row = 0; row < PairCount(); ++row) items.push_back(PairText(row));
  if (PlatformWindow()) PlatformWindow()->SetPopupItems(platform::QrvsId(135), items);
  // The popup counts from 1 and the rows from 0, so row 2 is shown as value 3; HandleCommand takes
  // the 1 off again.
  if (mSelectedPair >= 0) SetControlValue(135, mSelectedPair + 1);
}

// Tests all six index fields before reading them into a pair, so a refused one adds nothing to the
// list.
void TNonLinearImagingWindow::AddPair() {
  for (int id = 73; id <= 78; ++id) {
    if (!TypedNumber(*this, {id, -1000, 1000, false, "The indices of the reflections take numbers from -1000 to 1000"}))
      return;
  }
  auto field = [this](int id) { return static_cast<float>(FieldNumber(*this, id)); };
  ReflectionPairRec pair;
  pair.g1 = TVector(field(73), field(74), field(75), 0);
  pair.g2 = TVector(field(76), field(77), field(78), 0);
  pair.difference = TVector(pair.g1.x - pair.g2.x, pair.g1.y - pair.g2.y, pair.g1.z - pair.g2.z, 0);
  mPairs.push_back(pair);
  // The new pair is selected before the two calls below, because the popup and the curve both
  // follow mSelectedPair.
  mSelectedPair = PairCount() - 1;
  FillPairList();
  UpdateCrossTransmissionFunction();
}

// With three pairs, removing row 2 selects row 1, while removing row 0 keeps 0, now the former
// second pair. Removing the only pair makes the selection -1, which the other methods take as
// none.
void TNonLinearImagingWindow::RemoveSelectedPair() {
  if (mSelectedPair < 0 || mSelectedPair >= PairCount()) return;
  mPairs.erase(mPairs.begin() + mSelectedPair);
  // The pair that moved into the row is chosen, or the new last one.
  mSelectedPair = std::min(mSelectedPair, PairCount() - 1);
  FillPairList();
  if (mPairs.empty()) {
    // UpdateCrossTransmissionFunction does nothing without pairs, so the curve is emptied here;
    // otherwise the next Draw would still plot the removed pair.
    mCurve = {};
    return;
  }
  UpdateCrossTransmissionFunction();
}

// Feeds only the text of item 70; AddPair works out the difference of the stored pair itself.
void TNonLinearImagingWindow::ShowDifference() {
  auto index = [this](int id) { return int(FieldInteger(*this, id)); };
  char text[48];
  std::snprintf(text, sizeof text, "%d %d %d", index(73) - index(76), index(74) - index(77), index(75) - index(78));
  SetDialogItemText(70, text);
}

void TNonLinearImagingWindow::PlotCrossTransmissionFunction(platform::TPort& port) const {
  const platform::Rect f = mPlotFrame;
  port.PenNormal();
  // Erased before the test for an empty curve, so that an old plot disappears when there is
  // nothing to draw.
  port.EraseRect(f);
  if (f.IsEmpty() || mCurve.values.empty()) return;
  const float xmin = mCurve.focus.front(), xmax = mCurve.focus.back();
  const float limit = CrossTransmissionAxisLimit(mCurve.values);
  // If both ends of the focus range are equal, a span of 1 avoids a division by zero.
  const double span = xmax > xmin ? static_cast<double>(xmax) - xmin : 1.0;
  auto X = [&](float x) { return f.left + static_cast<int>(std::lround((x - xmin) / span * (f.Width() - 1))); };
  auto Y = [&](float y) {
    // The axis runs from -limit to limit with 0 in the middle: at a height of 201 pixels, limit
    // falls on row 0, 0 on row 100 and -limit on row 200.
    const double v = std::clamp(static_cast<double>(y) / limit, -1.0, 1.0);
    return f.top + static_cast<int>(std::lround((1.0 - v) * 0.5 * (f.Height() - 1)));
  };
  port.ForeColor({0, 0, 0});
  port.MoveTo(f.left, Y(0));
  port.LineTo(f.right - 1, Y(0));
  for (std::size_t i = 0; i < mCurve.values.size(); ++i)
    if (i == 0) port.MoveTo(X(mCurve.focus[i]), Y(mCurve.values[i]));
    else port.LineTo(X(mCurve.focus[i]), Y(mCurve.values[i]));
  port.TextSize(9);
  char label[32];
  std::snprintf(label, sizeof label, "%g", static_cast<double>(limit));
  DrawCentredText(port, label, f.left + 14, f.top + 10);
  // The two bytes are Å in UTF-8.
  std::snprintf(label, sizeof label, "%.0f \xC3\x85", static_cast<double>(xmin));
  DrawCentredText(port, label, f.left + 30, f.bottom - 4);
  std::snprintf(label, sizeof label, "%.0f \xC3\x85", static_cast<double>(xmax));
  DrawCentredText(port, label, f.right - 30, f.bottom - 4);
}

void TNonLinearImagingWindow::Draw() {
  TWindow::Draw();
  if (!PlatformWindow()) return;
  platform::TPort& port = PlatformWindow()->Port();
  PlotCrossTransmissionFunction(port);
  port.ForeColor({0, 0, 0});
  port.FrameRect(platform::MakeRect(mPlotFrame.left - 1, mPlotFrame.top - 1, mPlotFrame.right + 1, mPlotFrame.bottom + 1));
  port.Flush();
}

// The former indicator must be switched off before its number is overwritten, so that a single one
// is lit. The new one is set even if it was already selected, so it is on after every click.
void TNonLinearImagingWindow::Select(int indicator) {
  if (indicator != gNLSelectedControl) {
    SetControlValue(gNLSelectedControl, 0);
    gNLSelectedControl = static_cast<short>(indicator);
  }
  SetControlValue(indicator, 1);
}

void TNonLinearImagingWindow::DoKeyDown(const platform::TKeyEvent& key) {
  // Only the two arrow codes are handled here; other keys go to the base class.
  if (key.charCode != 0x1C && key.charCode != 0x1D) {
    TWindow::DoKeyDown(key);
    return;
  }
  const bool left = key.charCode == 0x1C;
  const float sign = left ? -1.0f : 1.0f;
  TMicroscope& m = mMicroscope;
  // Only the left arrow lowers a magnitude, and never below 0.
  auto step = [left](float& value, float by) {
    value += left ? -by : by;
    if (value < 0) value = 0;
  };
  switch (gNLSelectedControl) {
    case 2:
      // Focus runs against the other values: from -400 the left arrow leads to -390 and the right
      // arrow to -410. It may have either sign, so it bypasses the lower bound in step.
      m.mFocus -= 10 * sign;
      SetDialogItemText(4, platform::FormatText("%0.f", m.mFocus));
      break;
    case 5:
      // 100000 Å is 0.01 mm, so the field goes from 1.200 to 1.210.
      step(m.mCsA, 100000);
      SetDialogItemText(7, platform::FormatText("%0.3f", m.mCsA * 1e-7));
      break;
    case 8:
      step(m.mConvergenceRad, 1e-5f);
      SetDialogItemText(10, platform::FormatText("%0.3f", m.mConvergenceRad * 1000.0));
      break;
    case 11:
      step(m.mFocusSpread, 2);
      SetDialogItemText(13, platform::FormatText("%0.1f", m.mFocusSpread));
      break;
    case 14:
      step(m.mAstigmatism2, 20);
      SetDialogItemText(16, platform::FormatText("%0.f", m.mAstigmatism2));
      break;
    case 32:
      // Angles move by 1 and may become negative, so they don't go through step either.
      m.mAstigmatism2Angle += sign;
      SetDialogItemText(17, platform::FormatText("%0.f", m.mAstigmatism2Angle));
      break;
    case 18:
      step(m.mAstigmatism3, 200);
      SetDialogItemText(20, platform::FormatText("%0.f", m.mAstigmatism3));
      break;
    case 33:
      m.mAstigmatism3Angle += sign;
      SetDialogItemText(21, platform::FormatText("%0.f", m.mAstigmatism3Angle));
      break;
    case 22:
      step(m.mComa, 200);
      SetDialogItemText(24, platform::FormatText("%0.f", m.mComa));
      break;
    case 34:
      m.mComaAngle += sign;
      SetDialogItemText(25, platform::FormatText("%0.f", m.mComaAngle));
      break;
    default: return;
  }
  UpdateCrossTransmissionFunction();
}

// The index fields refresh only the difference shown, and the pair list waits for AddPair. An
// emptied field leaves the last difference standing. The other known fields take effect at each
// key, without Return.
void TNonLinearImagingWindow::DoKeyDownInControl(int controlId, const platform::TKeyEvent&) {
  if (controlId >= 73 && controlId <= 78) {
    if (!GetDialogItemText(controlId).value_or("").empty()) ShowDifference();
    return;
  }
  TMicroscope& m = mMicroscope;
  const float v = static_cast<float>(FieldNumber(*this, controlId));
  switch (controlId) {
    case 4: m.mFocus = v; break;
    case 7: m.mCsA = v * 1e7f; break;
    case 10: m.mConvergenceRad = v * 0.001f; break;
    case 13: m.mFocusSpread = v; break;
    case 16: m.mAstigmatism2 = v; break;
    case 17: m.mAstigmatism2Angle = v; break;
    case 20: m.mAstigmatism3 = v; break;
    case 21: m.mAstigmatism3Angle = v; break;
    case 24: m.mComa = v; break;
    case 25: m.mComaAngle = v; break;
    // The ends of the focus axis belong to the window and not to the microscope, but they change
    // the curve just as well.
    case 46: mFocusStart = v; break;
    case 47: mFocusEnd = v; break;
    default: return;
  }
  UpdateCrossTransmissionFunction();
}

bool TNonLinearImagingWindow::HandleCommand(std::uint32_t cmd) {
  // Selection commands are looked up first; none of the codes in the switch below occurs in that
  // table.
  if (const int selection = NLSelectionOfCommand(cmd); selection != 0) {
    Select(selection);
    return true;
  }
  switch (cmd) {
    case FourChar("dg35"): {
      const int row = GetControlValue(135) - 1;
      // A popup without a choice gives row -1, which is ignored; picking the current row again
      // saves the computation.
      if (row >= 0 && row < PairCount() && row != mSelectedPair) {
        mSelectedPair = row;
        UpdateCrossTransmissionFunction();
      }
      return true;
    }
    case FourChar("dg36"): AddPair(); return true;
    case FourChar("dg37"): RemoveSelectedPair(); return true;
    case FourChar("dg44"): UpdateCrossTransmissionFunction(); return true;
    default: return TWindow::HandleCommand(cmd);
  }
}

bool TNonLinearImagingWindow::UpdateCommandStatus(std::uint32_t cmd) {
  if (cmd != FourChar("clos")) return false;
  platform::EnableMenuCommand(cmd, true);
  return true;
}

// Returns null, after a message, if the front simulation lacks either object. Without a document
// both pointers are null, so one test covers all cases before they are dereferenced for the
// constructor.
TNonLinearImagingWindow* OpenNonLinearImagingWindow() {
  TQuorvalisDataObject* document = FrontSimulationDocument();
  const TMicroscope* microscope = document ? document->GetMicroscope() : nullptr;
  const TSpecimen* specimen = document ? document->GetSpecimen() : nullptr;
  if (microscope == nullptr || specimen == nullptr) {
    PutMessage("The non-linear imaging window needs a simulation with a microscope and a specimen in front");
    return nullptr;
  }
  return new TNonLinearImagingWindow(*microscope, *specimen);
}

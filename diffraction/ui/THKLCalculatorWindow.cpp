/*
 * Calculates angles between two reciprocal lattice vectors, mP and mQ, for a crystal cell that can
 * be edited in the window. Typed indices go straight into the vectors and refresh their lengths,
 * while cell edits wait for 'dg01' and the angle list for 'dg50'. The window works on its own
 * TCrystal, so edits do not reach the caller's. CalculateAngles fills mResults and builds mList
 * anew from it, one row per result.
 */
#include "diffraction/ui/THKLCalculatorWindow.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <optional>
#include <string>

#include "app/FieldNumber.h"
#include "app/UserMessages.h"
#include "app/ui/TNibDialog.h"
#include "crystal/TCrystal.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "platform/FormatText.h"

namespace {

// Degrees per radian: the crystal keeps its angles in radians, the fields show degrees.
constexpr double kCalculatorDegrees = 180.0 / std::numbers::pi;

// The casts drop any fraction, so 1.9 prints as 1. Three 16-bit numbers with signs and brackets
// take at most 22 characters, well within the buffer.
std::string BracketedIndices(const TVector& v) {
  char text[64];
  std::snprintf(text, sizeof text, "[%d,%d,%d]", static_cast<int>(static_cast<std::int16_t>(v.x)),
                static_cast<int>(static_cast<std::int16_t>(v.y)),
                static_cast<int>(static_cast<std::int16_t>(v.z)));
  return text;
}

// Draws one result in four columns: both index triples, the angle and the zone axis. A row without
// data stays blank, and the text size is set back to 0 for whatever draws next.
void DrawAngleRow(platform::TPort& port, const platform::Rect& r, void* data) {
  if (!data) return;
  const auto& record = *static_cast<const TAngleDataRecord*>(data);
  port.TextSize(10);
  const std::int32_t base = r.bottom - 2;
  port.MoveTo(r.left + 2, base);
  port.DrawString(BracketedIndices(record.p));
  port.MoveTo(r.left + 72, base);
  port.DrawString(BracketedIndices(record.q));
  port.MoveTo(r.left + 142, base);
  port.DrawString(platform::FormatText("%.2f", record.angle));
  port.MoveTo(r.left + 192, base);
  port.DrawString(BracketedIndices(record.zoneAxis));
  port.TextSize(0);
}

}  // namespace

THKLCalculatorWindow::THKLCalculatorWindow(const TCrystal* crystal)
    : TWindow("main", "AngleCalculator"), mCrystal(std::make_unique<TCrystal>(crystal)) {
  if (platform::TPlatformWindow* w = PlatformWindow()) {
    mListFrame = w->ControlBounds(platform::QrvsId(29));
    // Keeps a strip of 15 pixels free at the right; Draw and DoMouseDownInContent add it back, so
    // the three must change together.
    mListFrame.right -= 15;
  }
  FillCellItems();
  // Both vectors are written to their fields and measured before the window shows; the list
  // follows once it is shown.
  RecalculateGVector(0);
  RecalculateGVector(1);
  Show();
  CalculateAngles();
}

THKLCalculatorWindow::~THKLCalculatorWindow() = default;

void THKLCalculatorWindow::FillCellItems() {
  const TCrystal& c = *mCrystal;
  SetDialogItemText(6, platform::FormatText("%.4f", c.mA));
  SetDialogItemText(7, platform::FormatText("%.4f", c.mB));
  SetDialogItemText(8, platform::FormatText("%.4f", c.mC));
  SetDialogItemText(9, platform::FormatText("%.2f", c.mAlpha * kCalculatorDegrees));
  SetDialogItemText(10, platform::FormatText("%.2f", c.mBeta * kCalculatorDegrees));
  SetDialogItemText(11, platform::FormatText("%.2f", c.mGamma * kCalculatorDegrees));
}

// Writes the vector's indices to its three fields and derives its length g and the spacing 1 / g:
// a g of 0.25 gives 4.0000. A g that is zero or not finite, as for indices 0 0 0, stores 0 for
// both and blanks the fields, which avoids the division.
void THKLCalculatorWindow::RecalculateGVector(int which) {
  TVector& v = which == 0 ? mP : mQ;
  const int first = which == 0 ? 32 : 35;
  SetDialogItemText(first, platform::FormatText("%.0f", v.x));
  SetDialogItemText(first + 1, platform::FormatText("%.0f", v.y));
  SetDialogItemText(first + 2, platform::FormatText("%.0f", v.z));
  const float g = mCrystal->LengthOfRecipVector(v);
  const bool usable = g > 0 && std::isfinite(g);
  (which == 0 ? mG1 : mG2) = usable ? g : 0;
  (which == 0 ? mD1 : mD2) = usable ? 1 / g : 0;
  SetDialogItemText(which == 0 ? 38 : 42, usable ? platform::FormatText("%.4f", g) : "");
  SetDialogItemText(which == 0 ? 41 : 45, usable ? platform::FormatText("%.4f", 1 / g) : "");
}

// Takes up an index while it is being typed. Empty text and a lone minus sign are the start of a
// number, so the vector keeps its old value until more comes.
void THKLCalculatorWindow::DoKeyDownInControl(int id, const platform::TKeyEvent&) {
  if (id < 32 || id > 37) return;
  const auto text = GetDialogItemText(id);
  if (!text || text->empty() || *text == "-") return;
  TVector& v = id < 35 ? mP : mQ;
  // Items 32 to 34 are x, y, z of mP and 35 to 37 those of mQ: item 36 gives 4 % 3 = 1, the y of
  // mQ.
  float* component = (id - 32) % 3 == 0 ? &v.x : (id - 32) % 3 == 1 ? &v.y : &v.z;
  const std::optional<double> typed =
      ReadFieldNumber(*text, -std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
  if (!typed) return;  // not yet a number: the vector waits for one
  const auto value = static_cast<float>(*typed);
  // RecalculateGVector rewrites the fields, so it must not run while the text still reads as the
  // same value; the user's typing would be replaced.
  if (value == *component) return;
  *component = value;
  // The zeros are stored, but the displayed lengths stay until an index differs from zero.
  if (v.x == 0 && v.y == 0 && v.z == 0) return;
  RecalculateGVector(id < 35 ? 0 : 1);
}

// Tries the typed cell on a separate crystal and takes it over only if it has a volume, so a
// refused entry leaves mCrystal unchanged.
void THKLCalculatorWindow::UpdateLatticeParameters() {
  // Each field a number, the edges 0.01 to 100000 Å as the structure files keep them and the
  // angles within (0°, 180°); a field that holds none is said and selected, its text kept.
  double values[6];
  for (int i = 0; i < 6; ++i) {
    const bool edge = i < 3;
    const std::optional<double> typed = TypedNumber(*this, 6 + i, edge ? 0.01 : 1e-3, edge ? 100000 : 179.999, false,
                                                    "The cell lengths and angles do not make a cell.");
    if (!typed) return;
    values[i] = *typed;
  }
  TCrystal trial(mCrystal.get());
  trial.mA = static_cast<float>(values[0]);
  trial.mB = static_cast<float>(values[1]);
  trial.mC = static_cast<float>(values[2]);
  trial.mAlpha = static_cast<float>(values[3] / kCalculatorDegrees);
  trial.mBeta = static_cast<float>(values[4] / kCalculatorDegrees);
  trial.mGamma = static_cast<float>(values[5] / kCalculatorDegrees);
  const bool positive = values[0] > 0 && values[1] > 0 && values[2] > 0 && values[3] > 0 &&
                        values[4] > 0 && values[5] > 0 && values[3] < 180 && values[4] < 180 &&
                        values[5] < 180;
  if (positive) trial.UpdateUnitCellParameters();
  // Angles can each be in range and still close no cell, such as 30, 30 and 90 degrees, where one
  // exceeds the sum of the others. Writing the test as !(volume > 0) also refuses a volume that is
  // not a number.
  if (!positive || !(trial.mVolume > 0) || !std::isfinite(trial.mVolume)) {
    PutMessage("The cell lengths and angles do not make a cell.");
    FillCellItems();
    return;
  }
  mCrystal->mA = trial.mA;
  mCrystal->mB = trial.mB;
  mCrystal->mC = trial.mC;
  mCrystal->mAlpha = trial.mAlpha;
  mCrystal->mBeta = trial.mBeta;
  mCrystal->mGamma = trial.mGamma;
  // The derived values have to be renewed before the vector lengths below are taken from them. The
  // angle list keeps its rows until 'dg50'.
  mCrystal->UpdateUnitCellParameters();
  FillCellItems();
  RecalculateGVector(0);
  RecalculateGVector(1);
}

// Computes the results for the present cell and vectors and rebuilds the list. A problem is
// reported, yet whatever results came back are still listed. With an empty frame the results are
// kept without a list.
void THKLCalculatorWindow::CalculateAngles() {
  std::string problem;
  mResults = CalculateHKLAngles(*mCrystal, mP, mQ, &problem);
  if (!problem.empty()) PutMessage(problem);
  mList.reset();
  if (mListFrame.IsEmpty()) return;
  mList = std::make_unique<TList>(this, mListFrame);
  mList->SetDrawProc([](platform::TPort& port, const platform::Rect& r, platform::Point, TList&,
                        void* data) { DrawAngleRow(port, r, data); });
  mList->AddRow(static_cast<int>(mResults.size()), 0);
  // DrawAngleRow casts its data back to TAngleDataRecord, so a cell must be given nothing but an
  // element of mResults.
  for (std::size_t i = 0; i < mResults.size(); ++i) mList->SetCell(&mResults[i], static_cast<int>(i));
  mList->Draw();
}

bool THKLCalculatorWindow::HandleCommand(std::uint32_t cmd) {
  if (cmd == platform::FourChar("dg01")) {
    UpdateLatticeParameters();
    return true;
  }
  if (cmd == platform::FourChar("dg50")) {
    CalculateAngles();
    return true;
  }
  return TWindow::HandleCommand(cmd);
}

bool THKLCalculatorWindow::UpdateCommandStatus(std::uint32_t cmd) {
  return TWindow::UpdateCommandStatus(cmd);
}

bool THKLCalculatorWindow::DoMouseDownInContent(const platform::TMouseEvent& event) {
  // The 15 pixels taken off the frame's right side still belong to the list, so clicks there reach
  // it too.
  if (mList && event.where.h >= mListFrame.left && event.where.h < mListFrame.right + 15 &&
      event.where.v >= mListFrame.top && event.where.v < mListFrame.bottom) {
    mList->Click(event);
    return true;
  }
  return TWindow::DoMouseDownInContent(event);
}

void THKLCalculatorWindow::Draw() {
  TWindow::Draw();
  platform::TPlatformWindow* w = PlatformWindow();
  if (!w || mListFrame.IsEmpty()) return;
  platform::TPort& port = w->Port();
  port.ForeColor(platform::RGBColor{40000, 40000, 40000});
  platform::Rect frame = mListFrame;
  frame.left -= 1;
  frame.top -= 1;
  // 15 pixels for the strip and one for the border: a control ending at 320 has its list end at
  // 305 and its frame at 321.
  frame.right += 16;
  frame.bottom += 1;
  port.FrameRect(frame);
  port.ForeColor(platform::kBlack);
  // There is no list until the constructor's CalculateAngles has run, and a draw may come before
  // that.
  if (mList) mList->Draw();
}

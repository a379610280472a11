/*
 * Plots the contrast transfer curve for the parameters of one data object and lets the user change
 * them. Typed text goes through GetCTFParameters and the arrow buttons through Step; both write
 * into the data object, after which ReplotCTF has PlotCTF recompute mCurve and draw it. The marker
 * reads its values from that same mCurve, so it is redrawn after the plot. Copying, saving and
 * printing call PlotCTF on another port, which leaves the marker out.
 */
#include "ctf/ui/TCTFWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <optional>

#include "app/ui/TPrinter.h"
#include "app/FileSaving.h"
#include "app/UserMessages.h"
#include "app/ui/TNibDialog.h"
#include "document/TCTFDataObject.h"
#include "image/ui/DialogFields.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PictureFile.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "ctf/LensFieldBounds.h"
#include "ctf/ui/CtfDrawing.h"
#include "ctf/ui/FrontSimulation.h"
#include "document/TQuorvalisDataObject.h"
#include "app/UserMessages.h"
#include "ctf/ui/TCTFGraphOptionsWindow.h"
#include "platform/FormatText.h"

// The one open CTF window, or null; ShowCTFWindow sets it and the window's destructor clears it.
TCTFWindow* gCTFWindow = nullptr;

namespace {

using platform::FourChar;

constexpr platform::RGBColor kGridColour{52000, 52000, 52000};
constexpr platform::RGBColor kPlotBlack{0, 0, 0};

// One parameter row: value field, decimals shown, step field, up and down buttons, whether down stops at 0.
// The typed values it takes are those of its bounds.
struct Row {
  int field;
  int decimals;
  int step;
  int up, down;
  bool clampAtZero;
  // A pointer to member, so that one loop can read or write whichever parameter the row stands
  // for.
  float TCTFDataObject::*value;
  TNumberField bounds;
};
// The text fields, arrow buttons and checks run off this table, but PlotCTF copies the parameters
// by name: a new row also needs a line there to affect the curve.
const Row kRows[] = {
    {3, 0, 8, 13, 14, false, &TCTFDataObject::mDefocus, lens_fields::kDefocus},
    {4, 3, 9, 15, 16, false, &TCTFDataObject::mCsMm, lens_fields::kCsMm},
    {33, 1, 30, 31, 32, true, &TCTFDataObject::mCs5Mm, lens_fields::kCs5Mm},
    {5, 3, 10, 17, 18, true, &TCTFDataObject::mConvergenceMrad, lens_fields::kDivergenceMrad},
    {6, 2, 11, 19, 20, true, &TCTFDataObject::mSpread, lens_fields::kFocusSpread},
    {7, 0, 12, 21, 22, true, &TCTFDataObject::mVoltage, lens_fields::kVoltageKV},
};

}  // namespace

TCTFWindow::TCTFWindow(TCTFDataObject* data) : TWindow("main", "CtfWindow"), mData(data) {
  if (PlatformWindow()) {
    mCanvasFrame = PlatformWindow()->ControlBounds(platform::QrvsId(2));
    // One pixel inside the frame, so that erasing the canvas in PlotCTF leaves the frame drawn by
    // Draw standing.
    mCanvas = platform::MakeRect(mCanvasFrame.left + 1, mCanvasFrame.top + 1, mCanvasFrame.right - 1,
                                 mCanvasFrame.bottom - 1);
  }
  const int W = mCanvas.Width(), H = mCanvas.Height();
  // The margins hold the axis labels. For a canvas of 500 × 400 the plot runs from 50 to 475
  // across and from 360 to 60 above the bottom edge.
  mPlotRect = platform::MakeRect(mCanvas.left + static_cast<int>(0.1 * W), mCanvas.bottom - static_cast<int>(0.9 * H),
                                 mCanvas.left + static_cast<int>(0.95 * W), mCanvas.bottom - static_cast<int>(0.15 * H));
  ShowValues();
  for (const Row& row : kRows) {
    mFields.Add(row.field, row.bounds);
    mFields.Add(row.step, lens_fields::kStep);
  }
  SetControlValue(24, 1);
  SetControlValue(23, 0);
  // The reflection bars need the zone's structure factors, which this window does not compute.
  SetControlValue(25, 0);
  SetControlValue(28, 0);
  DisableControlByID(platform::QrvsId(28));
  Draw();
  Show();
}

TCTFWindow::~TCTFWindow() {
  // The marker erases itself through this window, so it goes while the window is still whole.
  mMarker.reset();
  if (mOptionsWindow) {
    // Without Detach the options window's destructor would call OptionsWindowClosed on this window
    // in the middle of its own destruction.
    mOptionsWindow->Detach();
    DeleteWindow(mOptionsWindow);
  }
  if (gCTFWindow == this) gCTFWindow = nullptr;
}

void TCTFWindow::ShowValues() {
  if (!mData) return;
  for (const Row& row : kRows)
    SetDialogItemText(row.field, platform::FormatText("%.*f", row.decimals, double(mData->*row.value)));
}

// Works in two passes: the fields are first read and checked, and values are stored only when none
// was refused. One bad entry therefore leaves the data object as it was, and the false result
// keeps callers from replotting or stepping.
bool TCTFWindow::GetCTFParameters() {
  if (!mData) return false;
  std::optional<double> typed[std::size(kRows)];
  for (std::size_t i = 0; i < std::size(kRows); ++i) {
    // A field that returns no text is skipped; its entry stays empty, and the second loop then
    // keeps the old value.
    if (!GetDialogItemText(kRows[i].field)) continue;
    typed[i] = mFields.Confirmed(*this, kRows[i].field);
    if (!typed[i]) return false;
  }
  for (std::size_t i = 0; i < std::size(kRows); ++i)
    if (typed[i]) mData->*kRows[i].value = static_cast<float>(*typed[i]);
  return true;
}

void TCTFWindow::DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) {
  // Codes 13 and 3 in a registered field commit the whole set of rows, not just the field being
  // edited.
  if ((key.charCode != 13 && key.charCode != 3) || !mFields.Holds(controlId)) return;
  if (GetCTFParameters()) ReplotCTF();
}

// Draws into the window or into a picture or offscreen port whose canvas starts at 0, 0. The plot
// rectangle is laid out for mCanvas, so it is shifted by the difference of the two corners: with
// mCanvas.left = 21 and canvas.left = 0, dx is -21. Only the position is adapted, so the canvas
// must have the size of mCanvas.
void TCTFWindow::PlotCTF(platform::TPort& port, const platform::Rect& canvas) {
  const int dx = canvas.left - mCanvas.left, dy = canvas.top - mCanvas.top;
  const platform::Rect plot = platform::MakeRect(mPlotRect.left + dx, mPlotRect.top + dy, mPlotRect.right + dx,
                                                 mPlotRect.bottom + dy);
  port.PenNormal();
  // This also wipes a marker drawn in the window, which is why DrawMarker follows each plot there.
  port.EraseRect(canvas);
  if (!mData || plot.IsEmpty()) return;
  TCTFCurveInput in;
  in.autoRange = mData->mAutoRange != 0;
  in.maxG = mData->mMaxG;
  in.defocus = mData->mDefocus;
  in.csMm = mData->mCsMm;
  in.cs5Mm = mData->mCs5Mm;
  in.spread = mData->mSpread;
  in.convergenceMrad = mData->mConvergenceMrad;
  in.voltage = mData->mVoltage;
  // If no curve can be computed, the canvas is left blank.
  if (!ComputeCTFCurve(in, mCurve)) return;
  // Keeps X from dividing by zero when the range is 0.
  const float range = mCurve.range > 0 ? mCurve.range : 1.0f;
  auto X = [&](float g) { return plot.left + static_cast<int>(std::lround(g / range * plot.Width())); };
  // Maps +1 to the top edge and -1 to the bottom: v = 0.5 in a plot 300 high lies 0.25 * 300 = 75
  // pixels below the top.
  auto Y = [&](float v) { return plot.top + static_cast<int>(std::lround((1.0f - v) * 0.5f * plot.Height())); };
  if (mCurveProperties.mShowGrid) {
    port.ForeColor(kGridColour);
    for (int i = 1; i < 10; ++i) {
      // Multiplying before dividing keeps the rounding from adding up: at width 425 the third line
      // is at 1275 / 10 = 127, where three steps of 42 would give 126.
      const int x = plot.left + i * plot.Width() / 10, y = plot.top + i * plot.Height() / 10;
      port.MoveTo(x, plot.top);
      port.LineTo(x, plot.bottom);
      port.MoveTo(plot.left, y);
      port.LineTo(plot.right, y);
    }
  }
  port.ForeColor(kPlotBlack);
  port.FrameRect(plot);
  port.MoveTo(plot.left, Y(0));
  port.LineTo(plot.right, Y(0));
  port.TextSize(10);
  for (int i = 0; i <= 5; ++i) {
    char label[32];
    std::snprintf(label, sizeof label, "%.2f", range * i / 5.0);
    DrawCentredText(port, label, plot.left + i * plot.Width() / 5, plot.bottom + 14);
  }
  for (float v : {-1.0f, 0.0f, 1.0f}) {
    char label[16];
    std::snprintf(label, sizeof label, "%g", v);
    port.MoveTo(plot.left - 6 - port.StringWidth(label), Y(v) + 4);
    port.DrawString(label);
  }
  DrawCentredText(port, "Scattering Vector [\xC3\x85-1]", (plot.left + plot.right) / 2, plot.bottom + 32);
  auto polyline = [&](const std::vector<float>& values) {
    for (int k = 0; k < mCurve.pointCount; ++k) {
      const auto i = static_cast<std::size_t>(k);
      if (k == 0) port.MoveTo(X(mCurve.g[i]), Y(values[i])); else port.LineTo(X(mCurve.g[i]), Y(values[i]));
    }
  };
  port.ForeColor(mCurveProperties.mColor);
  if (mDrawEnvelope) {
    polyline(mCurve.sinChi);
    polyline(mCurve.upper);
    polyline(mCurve.lower);
    // The undamped curve and the two envelope lines are drawn thin; the wider pen makes the damped
    // curve stand out among them until PenNormal below.
    port.PenSize(2, 2);
  }
  const GraphStyle style = mCurveProperties.mStyle;
  // The line goes down first, so bars and symbols of the combined styles lie on top of it.
  if (style == kGraphLines || style == kGraphBarsAndLines || style == kGraphLinesAndSymbols) polyline(mCurve.damped);
  for (int k = 0; k < mCurve.pointCount; ++k) {
    const auto i = static_cast<std::size_t>(k);
    const int x = X(mCurve.g[i]), y = Y(mCurve.damped[i]);
    if (style == kGraphBars || style == kGraphBarsAndLines) {
      port.MoveTo(x, Y(0));
      port.LineTo(x, y);
    }
    if (style == kGraphSymbols || style == kGraphLinesAndSymbols) port.FrameRect(platform::MakeRect(x - 2, y - 2, x + 2, y + 2));
  }
  port.PenNormal();
  if (mDrawGVectors) {
    // The structure factors are computed as far as the plot reaches.
    if (range > mBarsLimit) ComputeBars(range);
    port.TextSize(9);
    for (const TReflectionBar& bar : mBars) {
      // Stopping here takes mBars to be in order of rising g. Bars beyond the range do occur,
      // since a set computed for a wider range is kept when the range shrinks.
      if (bar.g >= range) break;
      port.ForeColor({0xFFFF, 0, 0});
      port.MoveTo(X(bar.g), Y(0));
      port.LineTo(X(bar.g), Y(bar.height));
      if (mLabelGVectors && bar.height > 0.01f) {
        char label[48];
        std::snprintf(label, sizeof label, "[%d,%d,%d]", bar.h, bar.k, bar.l);
        port.ForeColor(kPlotBlack);
        // The added 0.01 is in units of the curve, so it lifts the label slightly above the tip of
        // the bar.
        DrawCentredText(port, label, X(bar.g), Y(bar.height + 0.01f));
      }
    }
  }
  port.ForeColor(kPlotBlack);
}

void TCTFWindow::Draw() {
  TWindow::Draw();
  if (!PlatformWindow()) return;
  platform::TPort& port = PlatformWindow()->Port();
  port.ForeColor(kPlotBlack);
  port.FrameRect(mCanvasFrame);
  port.TextSize(14);
  for (const Row& row : kRows)
    for (int id : {row.up, row.down}) {
      // The arrows are painted by hand over their controls' bounds, and DoMouseDownInContent tests
      // clicks against the same bounds.
      const platform::Rect b = PlatformWindow()->ControlBounds(platform::QrvsId(id));
      port.EraseRect(b);
      port.FrameRect(b);
      DrawCentredText(port, id == row.up ? "\u25B2" : "\u25BC", (b.left + b.right) / 2, b.bottom - 5);
    }
  PlotCTF(port, mCanvas);
  DrawMarker();
  port.Flush();
}

// Takes the specimen from the simulation document in front. On failure the old bars and their
// limit stay. The limit lets PlotCTF reuse the set: bars computed up to 1.0 serve a range of 0.8,
// while 1.2 computes them afresh.
bool TCTFWindow::ComputeBars(float g) {
  TQuorvalisDataObject* document = FrontSimulationDocument();
  const TSpecimen* specimen = document ? document->GetSpecimen() : nullptr;
  if (specimen == nullptr) return false;
  mBars = ComputeReflectionBars(*specimen, g);
  mBarsLimit = g;
  return true;
}

// Call this only after PlotCTF has erased the canvas: with the marker still on the screen, the
// exclusive-or drawing would remove it. SetMax comes first because the new curve may have another
// range, which changes g at the same pixel.
void TCTFWindow::DrawMarker() {
  if (!mMarker) return;
  mMarker->SetMax(mCurve.range);
  mMarker->Draw();
}

// Repaints the plot alone, without the controls and arrow buttons that Draw also goes through.
void TCTFWindow::ReplotCTF() {
  if (!PlatformWindow()) return;
  PlotCTF(PlatformWindow()->Port(), mCanvas);
  DrawMarker();
  PlatformWindow()->Port().Flush();
}

std::unique_ptr<platform::TRecordedPicture> TCTFWindow::PlotPicture() {
  const platform::Rect frame = platform::MakeRect(0, 0, mCanvas.Width(), mCanvas.Height());
  return platform::RecordPicture(frame, 32, [this, frame](platform::TPort& port) { PlotCTF(port, frame); });
}

bool TCTFWindow::SaveAsPictureFile(const std::filesystem::path& file) {
  std::unique_ptr<platform::TRecordedPicture> picture = PlotPicture();
  const std::string svg = picture ? platform::PictureToSvg(*picture) : std::string();
  return SaveWholeFile(file, svg, "Unable to write the CTF plot to " + file.filename().string());
}

bool TCTFWindow::DoMouseDownInContent(const platform::TMouseEvent& event) {
  TWindow::DoMouseDownInContent(event);
  if (mPlotRect.Contains(event.where)) {
    if (mMarker) {
      mMarker->DoMouseDown(event.where);
    } else {
      // The reader returns a view of mCurve at each call, so after a recompute the marker reads
      // the new samples and not a copy taken at the click.
      mMarker = std::make_unique<TCTFMarker>(
          *this, [this] { return std::span<const float>(mCurve.damped.data(), static_cast<std::size_t>(mCurve.pointCount)); },
          event.where, mPlotRect, 0.0f, mCurve.range);
      // The new marker already stands at the click, so this press falls in its strip and can go on
      // to drag it.
      mMarker->DoMouseDown(event.where);
    }
    return true;
  }
  // A click in the margin around the plot removes the marker; its destructor erases it.
  if (mCanvas.Contains(event.where)) {
    mMarker.reset();
    return true;
  }
  if (!PlatformWindow()) return true;
  for (const Row& row : kRows)
    for (int id : {row.up, row.down})
      if (PlatformWindow()->ControlBounds(platform::QrvsId(id)).Contains(event.where)) {
        // Typed text is committed first, so that the step starts from what the fields show; a
        // refused field stops the step.
        if (GetCTFParameters()) Step(id);
        return false;
      }
  return false;
}

void TCTFWindow::Step(int button) {
  for (const Row& row : kRows) {
    if (button != row.up && button != row.down) continue;
    const std::optional<double> typed = mFields.Confirmed(*this, row.step);
    if (!typed) return;
    // The lambda holds its own copies of the row and the step size, since it may run after this
    // call has returned. The step is thus fixed at the press, while the value is read anew at each
    // run.
    mRepeat.Start([this, row, up = button == row.up, step = static_cast<float>(*typed)] {
      if (!mData) return;
      float v = mData->*row.value + (up ? step : -step);
      // With 0.3 and a step of 0.5, down gives -0.2 and so 0. For the voltage that 0 is then
      // refused below: 200 less 250 leaves 200 in force.
      if (!up && row.clampAtZero && v < 0) v = 0;
      // The voltage stays above 0.
      if (row.value == &TCTFDataObject::mVoltage && !(v > 0)) return;
      mData->*row.value = v;
      SetDialogItemText(row.field, platform::FormatText("%.*f", row.decimals, double(v)));
      ReplotCTF();
    });
    return;
  }
}

void TCTFWindow::OnCommandCopy() {
  std::unique_ptr<platform::TRecordedPicture> picture = PlotPicture();
  if (picture) platform::PutClipboardSvg(platform::PictureToSvg(*picture));
}

void TCTFWindow::Print(const platform::Rect& page, platform::TPort& port) {
  // The plot with its axes and labels, fitted whole to the page.
  const platform::Rect frame = platform::MakeRect(0, 0, mCanvas.Width(), mCanvas.Height());
  if (frame.IsEmpty()) return;
  // PlotCTF lays out in window pixels, so the plot is drawn offscreen at window size and only then
  // fitted to the page.
  platform::TOffscreenWorld world(frame, 32);
  PlotCTF(world.Port(), frame);
  PrintFitted(world.Port(), frame, port, page);
}

bool TCTFWindow::HandleCommand(std::uint32_t cmd) {
  switch (cmd) {
    case FourChar("ctfp"):
      if (GetCTFParameters()) ReplotCTF();
      return true;
    case FourChar("dg23"):
      mDrawEnvelope = GetControlValue(23) != 0;
      ReplotCTF();
      return true;
    case FourChar("dg24"):
      mCurveProperties.mShowGrid = GetControlValue(24) != 0;
      // Keeps the grid box of an open options window in step with this one.
      if (mOptionsWindow) mOptionsWindow->SetControlValue(6, mCurveProperties.mShowGrid ? 1 : 0);
      ReplotCTF();
      return true;
    case FourChar("dg25"):
      mDrawGVectors = GetControlValue(25) != 0;
      // The range is 0 until a curve has been computed, so at least 0.1 is asked for. Switching
      // the bars on computes them anew, even when an earlier set reaches far enough.
      if (mDrawGVectors && !ComputeBars(std::max(mCurve.range, 0.1f))) {
        PutMessage("The reflection bars need a simulation document with a specimen in front");
        mDrawGVectors = false;
        SetControlValue(25, 0);
      }
      // Labels are drawn only along with the bars, so their box can be used only while the bars
      // are on.
      if (mDrawGVectors) EnableControlByID(platform::QrvsId(28));
      else DisableControlByID(platform::QrvsId(28));
      ReplotCTF();
      return true;
    case FourChar("dg28"):
      mLabelGVectors = GetControlValue(28) != 0;
      ReplotCTF();
      return true;
    case FourChar("Styl"):
      // If the options window is already open, the command leaves it as it is.
      if (mOptionsWindow == nullptr) {
        mOptionsWindow = new TCTFGraphOptionsWindow(this);
        if (PlatformWindow()) {
          const platform::Rect b = PlatformWindow()->ControlBounds(platform::QrvsId(30));
          const platform::Point corner = PlatformWindow()->LocalToGlobal({b.right, b.bottom});
          mOptionsWindow->SetWindowPosition(corner.h, corner.v);
        }
        mOptionsWindow->Show();
        mOptionsWindow->Draw();
      }
      return true;
    case FourChar("cscl"): {
      if (!mData) return true;
      TNibDialog dialog("options", "CTFScaling");
      dialog.SetControlValue(3, mData->mAutoRange ? 1 : 0);
      dialog.SetControlValue(4, mData->mAutoRange ? 0 : 1);
      dialog.SetDialogItemText(5, platform::FormatText("%.1f", mData->mMaxG));
      dialog.SelectDialogItemText(5);
      // For float, min() is the smallest positive normal number, not the most negative one, so 0
      // and negative entries are refused.
      dialog.RequireNumber(5, std::numeric_limits<float>::min(), std::numeric_limits<float>::max(),
                           "The largest g must be above 0 1/Å");
      if (dialog.DoModal() == 1) {
        mData->mAutoRange = dialog.GetControlValue(3) != 0 ? 1 : 0;
        const float g = FieldNumber(dialog, 5);
        // The typed limit is stored even when automatic range is chosen, ready for a later switch
        // to the fixed one.
        if (g > 0) mData->mMaxG = g;
      }
      Draw();
      return true;
    }
    case FourChar("copy"):
      OnCommandCopy();
      return true;
    case FourChar("svwn"): {
      platform::TSavePanel panel;
      panel.prompt = "Save CTF Plot to File:";
      panel.defaultName = "ctfpict.svg";
      if (const auto choice = platform::ChooseSaveFile(panel)) SaveAsPictureFile(choice->file);
      return true;
    }
    default: return TWindow::HandleCommand(cmd);
  }
}

bool TCTFWindow::UpdateCommandStatus(std::uint32_t cmd) {
  switch (cmd) {
    // Close and print are enabled here but have no case in HandleCommand, which passes them to
    // TWindow.
    case FourChar("clos"):
    case FourChar("copy"):
    case FourChar("prnt"):
    case FourChar("svwn"):
    case FourChar("cscl"):
    case FourChar("ctfp"):
    case FourChar("Styl"):
      platform::EnableMenuCommand(cmd, true);
      return true;
    // The window saves its plot through 'svwn'; the structure's Save As is not what it shows.
    case FourChar("svas"):
      platform::SetMenuCommandText(cmd, "Save As...");
      platform::EnableMenuCommand(cmd, false);
      return true;
    default: return false;
  }
}

// The data object is used only when a new window is made. A window already open is just brought
// forward and goes on editing the object it was built with.
void ShowCTFWindow(TCTFDataObject* data) {
  if (data == nullptr) return;
  if (gCTFWindow == nullptr) {
    gCTFWindow = new TCTFWindow(data);
    return;
  }
  gCTFWindow->Select();
}

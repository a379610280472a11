/*
 * Shows the phase-correlation function of two spectra for a trial focus difference that the user
 * types or steps. Each new difference passes through mFunction.Update and then Draw, which only
 * reads the results, so an update must come before the drawing. The trace's range is set at
 * opening and by Rescale alone; it stays put while the difference changes, so that peak heights
 * can be compared between trials.
 */
#include "ctf/ui/TLivePhaseCorrelationWindow.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "ctf/ui/CtfDrawing.h"
#include "image/TImage.h"
#include "platform/ui/Menus.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "platform/FormatText.h"

TLivePhaseCorrelationWindow::TLivePhaseCorrelationWindow(const TArray& spectrum1, const TArray& spectrum2, float du2,
                                                         float dv2, float focusDifference, float wavelength)
    : TWindow("Processing2", "PhaseCorrelationWindow"),
      mFunction(spectrum1, spectrum2, du2, dv2, wavelength),
      mFocusDifference(focusDifference) {
  // Without a platform window the frames stay empty, but the function is still computed.
  if (PlatformWindow()) {
    mImageFrame = PlatformWindow()->ControlBounds(platform::QrvsId(1));
    mTraceFrame = PlatformWindow()->ControlBounds(platform::QrvsId(2));
  }
  SetDialogItemText(3, platform::FormatText("%.1f", mFocusDifference));
  // Differences of 100000 Å and more are no trial focus difference.
  mFields.Add(3, -99999.99, 99999.99, "The focus difference must be a number between -100000 and 100000 Å");
  mFields.Add(8, 0, 99999.99, "The step must be a number from 0 to 100000 Å");
  mFunction.Update(mFocusDifference);
  const std::vector<float>& t = mFunction.Trace();
  // The extremes of an empty trace can't be dereferenced, so the default range from 0 to 1 stays.
  // The factor leaves room above the peak: a maximum of 0.5 gives an upper end of 0.6.
  if (!t.empty()) {
    mTraceMin = *std::min_element(t.begin(), t.end());
    mTraceMax = 1.2f * *std::max_element(t.begin(), t.end());
  }
  Show();
  Draw();
}

void TLivePhaseCorrelationWindow::Rescale() {
  const std::vector<float>& t = mFunction.Trace();
  if (t.empty()) return;
  mTraceMin = *std::min_element(t.begin(), t.end());
  mTraceMax = 1.2f * *std::max_element(t.begin(), t.end());
  Draw();
}

// Used by the step buttons, which must also rewrite the field; typing takes its own path.
void TLivePhaseCorrelationWindow::SetFocusDifference(float value) {
  mFocusDifference = value;
  SetDialogItemText(3, platform::FormatText("%.1f", mFocusDifference));
  mFunction.Update(mFocusDifference);
  Draw();
}

void TLivePhaseCorrelationWindow::Draw() {
  TWindow::Draw();
  if (!PlatformWindow()) return;
  platform::TPort& port = PlatformWindow()->Port();
  port.TextSize(14);
  // The two arrows are drawn by hand in the bounds that DoMouseDownInContent tests for hits.
  for (int id : {13, 14}) {
    const platform::Rect b = PlatformWindow()->ControlBounds(platform::QrvsId(id));
    port.EraseRect(b);
    port.FrameRect(b);
    DrawCentredText(port, id == 13 ? "\u25B2" : "\u25BC", (b.left + b.right) / 2, b.bottom - 5);
  }
  const long W = mFunction.Width(), H = mFunction.Height();
  if (W > 0 && H > 0) {
    // The centre of the function, at most 128 × 128.
    const long w = std::min(W, 128L), h = std::min(H, 128L);
    // The part is cut from the middle: a width of 256 gives w = 128 and a first column of 64. A
    // smaller function is taken whole.
    std::vector<float> part(static_cast<std::size_t>(w * h));
    for (long y = 0; y < h; ++y)
      for (long x = 0; x < w; ++x)
        part[static_cast<std::size_t>(x + y * w)] =
            mFunction.Centred()[static_cast<std::size_t>((W - w) / 2 + x + ((H - h) / 2 + y) * W)];
    TImage shown(w, h, part.data());
    shown.Draw(port, mImageFrame, false);
  }
  port.FrameRect(mImageFrame);
  const platform::Rect f = mTraceFrame;
  port.EraseRect(f);
  const std::vector<float>& t = mFunction.Trace();
  const float span = mTraceMax - mTraceMin;
  // A flat trace has no span to divide by, so only the empty frame is drawn.
  if (!t.empty() && span > 0) {
    port.ForeColor({0, 0, 0});
    for (std::size_t k = 0; k < t.size(); ++k) {
      const int x = f.left + static_cast<int>(std::lround(static_cast<double>(k) * f.Width() / t.size()));
      // The range isn't refitted on each update, so values may leave it; the clamp keeps their
      // pixel positions bounded.
      const int y = f.bottom - static_cast<int>(std::lround(std::clamp((t[k] - mTraceMin) / span, -1.0f, 2.0f) * f.Height()));
      if (k == 0) port.MoveTo(x, y); else port.LineTo(x, y);
    }
  }
  port.FrameRect(f);
  port.Flush();
}

bool TLivePhaseCorrelationWindow::DoMouseDownInContent(const platform::TMouseEvent& event) {
  TWindow::DoMouseDownInContent(event);
  if (!PlatformWindow()) return false;
  for (int id : {13, 14})
    if (PlatformWindow()->ControlBounds(platform::QrvsId(id)).Contains(event.where)) {
      const std::optional<double> typed = mFields.Confirmed(*this, 3);
      if (!typed) return false;
      // Both fields must hold acceptable numbers before anything changes or repeats.
      const std::optional<double> step = mFields.Confirmed(*this, 8);
      if (!step) return false;
      mFocusDifference = static_cast<float>(*typed);
      // The step is fixed for the whole press, while the difference is read afresh at each repeat.
      // Stepping down ends at 0: 30 less 50 gives 0.
      mRepeat.Start([this, up = id == 13, step = static_cast<float>(*step)] {
        SetFocusDifference(up ? mFocusDifference + step : std::max(mFocusDifference - step, 0.0f));
      });
      return false;
    }
  return false;
}

// Only item 3 recomputes; the step in item 8 is read at the next click. The field isn't rewritten
// here, which would reformat the text while it is being typed.
void TLivePhaseCorrelationWindow::DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) {
  const TLiveNumberFields::TTyped typed = mFields.KeyTyped(*this, controlId, key);
  if (typed.item != 3 || !typed.number) return;
  mFocusDifference = static_cast<float>(*typed.number);
  mFunction.Update(mFocusDifference);
  Draw();
}

bool TLivePhaseCorrelationWindow::HandleCommand(std::uint32_t cmd) {
  if (cmd == platform::FourChar("dg04")) {
    Rescale();
    return true;
  }
  return TWindow::HandleCommand(cmd);
}

bool TLivePhaseCorrelationWindow::UpdateCommandStatus(std::uint32_t cmd) {
  if (cmd != platform::FourChar("clos")) return false;
  platform::EnableMenuCommand(cmd, true);
  return true;
}

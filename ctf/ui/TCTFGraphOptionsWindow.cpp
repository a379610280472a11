/*
 * Edits the curve style, grid and colour in place, in the properties held by the CTF window, so
 * there is no copy here to apply or discard. The controls are filled from those properties on
 * construction; a command then writes one of them back and has the CTF window redraw. The pointer
 * to that window becomes null on Detach, so code that uses it tests it first.
 */
#include "ctf/ui/TCTFGraphOptionsWindow.h"

#include "ctf/ui/TCTFWindow.h"
#include "platform/ui/ColorPicker.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"

using platform::FourChar;

TCTFGraphOptionsWindow::TCTFGraphOptionsWindow(TCTFWindow* window)
    : TWindow("main", "CTFGraphOptions"), mCTFWindow(window) {
  if (mCTFWindow) {
    // Control 5 counts its items from 1 and GraphStyle counts from 0, so style 2 shows as item 3;
    // 'dg05' takes the 1 off again.
    SetControlValue(5, static_cast<int>(mCTFWindow->CurveProperties().mStyle) + 1);
    SetControlValue(6, mCTFWindow->CurveProperties().mShowGrid ? 1 : 0);
  }
}

TCTFGraphOptionsWindow::~TCTFGraphOptionsWindow() {
  // After Detach this call is skipped, so a CTF window that is deleting this one is not called
  // back from inside its own destructor.
  if (mCTFWindow) mCTFWindow->OptionsWindowClosed(this);
}

bool TCTFGraphOptionsWindow::DoMouseDownInContent(const platform::TMouseEvent& event) {
  TWindow::DoMouseDownInContent(event);
  if (!PlatformWindow() || !PlatformWindow()->ControlBounds(platform::QrvsId(7)).Contains(event.where)) return false;
  HandleCommand(FourChar("dg07"));
  return true;
}

void TCTFGraphOptionsWindow::Draw() {
  TWindow::Draw();
  if (!PlatformWindow() || !mCTFWindow) return;
  platform::TPort& port = PlatformWindow()->Port();
  const platform::Rect swatch = PlatformWindow()->ControlBounds(platform::QrvsId(7));
  port.ForeColor(mCTFWindow->CurveProperties().mColor);
  port.PaintRect(swatch);
  port.ForeColor({0, 0, 0});
  port.FrameRect(swatch);
  port.Flush();
}

bool TCTFGraphOptionsWindow::HandleCommand(std::uint32_t cmd) {
  switch (cmd) {
    case FourChar("dg05"): {
      if (!mCTFWindow) return true;
      const int item = GetControlValue(5);
      if (item >= 1 && item <= 5) mCTFWindow->CurveProperties().mStyle = static_cast<GraphStyle>(item - 1);
      mCTFWindow->Draw();
      return true;
    }
    case FourChar("dg06"):
      if (!mCTFWindow) return true;
      mCTFWindow->CurveProperties().mShowGrid = GetControlValue(6) != 0;
      // The CTF window has its own grid box, control 24; its 'dg24' sets control 6 here in return,
      // so the two boxes agree.
      mCTFWindow->SetControlValue(24, mCTFWindow->CurveProperties().mShowGrid ? 1 : 0);
      mCTFWindow->Draw();
      return true;
    case FourChar("dg07"): {
      if (!mCTFWindow) return true;
      platform::TColorRequest request;
      request.prompt = "Choose a graph Color";
      request.start = mCTFWindow->CurveProperties().mColor;
      if (PlatformWindow()) {
        const platform::Rect swatch = PlatformWindow()->ControlBounds(platform::QrvsId(7));
        request.where = PlatformWindow()->LocalToGlobal({swatch.right, swatch.top});
      }
      const std::optional<platform::RGBColor> chosen = platform::PickColor(request);
      // A cancelled picker and an unchanged colour both end without a redraw.
      if (!chosen || *chosen == request.start) return true;
      mCTFWindow->CurveProperties().mColor = *chosen;
      Draw();
      mCTFWindow->Draw();
      return true;
    }
    default: return TWindow::HandleCommand(cmd);
  }
}

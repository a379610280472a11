/*
 * Copies a graph window's view ranges and one curve's drawing properties into numbered controls,
 * and writes edits back. Update fills the controls from the graph data; HandleCommand and
 * DoKeyDownInControl go the other way and then redraw the graph. Control n belongs to the command
 * "dg" plus its two-digit number: 1 to 4 are the view limits, 5 to 10 the curve's settings. Once
 * mGraphWindow is null, everything but closing does nothing.
 */
#include "graph/TGraphOptionsWindow.h"

#include "app/EncodeNumber.h"
#include "app/FieldNumber.h"
#include "graph/TGraphWindow.h"
#include "platform/ui/ColorPicker.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>

namespace {

constexpr int kSwatch = 7;

// The number a field holds as a float; none while its text is no number (a decimal comma, a cut
// exponent, a word after it), so that a text on its way to a number changes nothing.
std::optional<float> GraphFieldNumber(const TWindow& window, int id) {
  // Bounds the number to what a float can hold, so the narrowing below stays in range.
  const double limit = std::numeric_limits<float>::max();
  const std::optional<double> v = ReadFieldNumber(window.GetDialogItemText(id).value_or(""), -limit, limit);
  return v ? std::optional<float>(static_cast<float>(*v)) : std::nullopt;
}

}  // namespace

TGraphOptionsWindow::TGraphOptionsWindow(TGraphWindow* graph)
    : TWindow("Processing2", "GraphWindowOptions", nullptr, platform::WindowLayer::Document),
      mGraphWindow(graph) {
  Update();
}

TGraphOptionsWindow::~TGraphOptionsWindow() {
  // After ForgetGraphWindow the pointer is null and the graph window is not called back, which
  // matters when it goes first.
  if (mGraphWindow != nullptr) mGraphWindow->OptionsWindowClosed();
}

// The index is stored unchecked; its users test it against the lists. One out of range leaves the
// curve controls showing their previous contents.
void TGraphOptionsWindow::SetGraphIndex(int index) {
  mGraphIndex = index;
  Update();
}

void TGraphOptionsWindow::Update() {
  if (mGraphWindow == nullptr || PlatformWindow() == nullptr) return;
  const TGraphData& g = mGraphWindow->Graph();
  SetDialogItemText(1, EncodeNumber(g.mViewMinX));
  SetDialogItemText(2, EncodeNumber(g.mViewMaxX));
  SetDialogItemText(3, EncodeNumber(g.mViewMinY));
  SetDialogItemText(4, EncodeNumber(g.mViewMaxY));
  if (mGraphIndex >= 0 && static_cast<std::size_t>(mGraphIndex) < g.mGraphProperties.size()) {
    const GraphWindowProperties& p = g.mGraphProperties[static_cast<std::size_t>(mGraphIndex)];
    // Menu items count from 1 and the stored style and symbol kind from 0, so style 0 selects item
    // 1; HandleCommand subtracts the 1 again.
    SetControlValue(5, p.mStyle + 1);
    SetControlValue(6, p.mShowGrid ? 1 : 0);
    SetControlValue(8, p.mSymbolKind + 1);
    SetControlValue(10, p.mSymbolFilled ? 1 : 0);
    SetDialogItemText(9, std::to_string(p.mSymbolSize));
  }
  Draw();
}

void TGraphOptionsWindow::Draw() {
  if (mGraphWindow == nullptr || PlatformWindow() == nullptr) return;
  const TGraphData& g = mGraphWindow->Graph();
  if (mGraphIndex < 0 || static_cast<std::size_t>(mGraphIndex) >= g.mGraphColors.size()) return;
  platform::TPort& port = PlatformWindow()->Port();
  port.ForeColor(g.mGraphColors[static_cast<std::size_t>(mGraphIndex)]);
  port.PaintRect(PlatformWindow()->ControlBounds(platform::QrvsId(kSwatch)));
  // Puts the pen back to black so that later drawing in this port does not take the curve's
  // colour.
  port.ForeColor(platform::kBlack);
}

// Turns a click on the swatch into the command of control 7, so that picking a colour has a single
// path through HandleCommand.
bool TGraphOptionsWindow::DoMouseDownInContent(const platform::TMouseEvent& event) {
  if (PlatformWindow() == nullptr) return false;
  const platform::Rect swatch = PlatformWindow()->ControlBounds(platform::QrvsId(kSwatch));
  const platform::Point p = event.where;
  if (p.h >= swatch.left && p.h < swatch.right && p.v >= swatch.top && p.v < swatch.bottom)
    HandleCommand(platform::FourChar("dg07"));
  return false;
}

void TGraphOptionsWindow::RedrawGraph() {
  if (mGraphWindow != nullptr) mGraphWindow->Draw();
}

void TGraphOptionsWindow::ApplyRanges() {
  if (mGraphWindow == nullptr) return;
  TGraphData& g = mGraphWindow->Graph();
  // Each limit is accepted only if the view keeps a positive length, so an equal or crossing value
  // is dropped. Order counts: with a view of 0 to 10 and fields 20 and 30, the minimum 20 is
  // refused, then the maximum 30 is taken, giving 0 to 30. The next call accepts 20 as well.
  if (const auto v = GraphFieldNumber(*this, 1); v && *v < g.mViewMaxX) g.mViewMinX = *v;
  if (const auto v = GraphFieldNumber(*this, 2); v && *v > g.mViewMinX) g.mViewMaxX = *v;
  if (const auto v = GraphFieldNumber(*this, 3); v && *v < g.mViewMaxY) g.mViewMinY = *v;
  if (const auto v = GraphFieldNumber(*this, 4); v && *v > g.mViewMinY) g.mViewMaxY = *v;
}

bool TGraphOptionsWindow::ApplySymbolSize() {
  if (mGraphWindow == nullptr) return false;
  TGraphData& g = mGraphWindow->Graph();
  if (mGraphIndex < 0 || static_cast<std::size_t>(mGraphIndex) >= g.mGraphProperties.size()) return false;
  GraphWindowProperties& p = g.mGraphProperties[static_cast<std::size_t>(mGraphIndex)];
  const std::optional<float> v = GraphFieldNumber(*this, 9);
  // The comparison uses the whole part, as the cast below drops the fraction: 5.7 with a current
  // size of 5 counts as no change, and 0.5 is refused. The cap in the next step keeps the value
  // within 16 bits.
  if (!v || !(*v >= 1) || std::trunc(*v) == static_cast<float>(p.mSymbolSize)) return false;
  p.mSymbolSize = static_cast<std::int16_t>(std::min(*v, 32767.0f));
  return true;
}

void TGraphOptionsWindow::PickGraphColor() {
  if (mGraphWindow == nullptr) return;
  TGraphData& g = mGraphWindow->Graph();
  if (mGraphIndex < 0 || static_cast<std::size_t>(mGraphIndex) >= g.mGraphColors.size()) return;
  auto& color = g.mGraphColors[static_cast<std::size_t>(mGraphIndex)];
  GraphWindowProperties& p = g.mGraphProperties[static_cast<std::size_t>(mGraphIndex)];
  // The colour is held in both the colour list, which paints the swatch, and the curve's
  // properties. They are brought level before the picker opens, so cancelling leaves them equal.
  p.mColor = color;
  platform::TColorRequest request;
  request.prompt = "Choose a graph Color";
  request.start = color;
  if (PlatformWindow() != nullptr) {
    const platform::Rect swatch = PlatformWindow()->ControlBounds(platform::QrvsId(kSwatch));
    long left = 0, top = 0;
    GetWindowPosition(&left, &top);
    // Adds the window's position to the swatch's place inside it, so the picker is asked for at
    // the swatch's top right corner: a window at 100 with a swatch ending at 40 gives 140.
    request.where = {static_cast<std::int32_t>(left + swatch.right), static_cast<std::int32_t>(top + swatch.top)};
  }
  const std::optional<platform::RGBColor> chosen = platform::PickColor(request);
  if (!chosen) return;
  color = *chosen;
  p.mColor = *chosen;
  Draw();
  RedrawGraph();
}

bool TGraphOptionsWindow::HandleCommand(std::uint32_t cmd) {
  using platform::FourChar;
  // Tested before the null check so that the window can still be closed once its graph window is
  // gone.
  if (cmd == FourChar("clos")) {
    OnCommandClose();
    return true;
  }
  if (mGraphWindow == nullptr) return false;
  TGraphData& g = mGraphWindow->Graph();
  GraphWindowProperties* p = mGraphIndex >= 0 && static_cast<std::size_t>(mGraphIndex) < g.mGraphProperties.size()
                                 ? &g.mGraphProperties[static_cast<std::size_t>(mGraphIndex)]
                                 : nullptr;
  // The limits belong to the whole view, so they are handled before the test for a valid curve.
  if (cmd == FourChar("dg01") || cmd == FourChar("dg02") || cmd == FourChar("dg03") || cmd == FourChar("dg04")) {
    ApplyRanges();
    RedrawGraph();
    return true;
  }
  if (cmd == FourChar("dg07")) {
    // PickGraphColor redraws the graph itself, and only after a colour was chosen.
    PickGraphColor();
    return false;
  }
  if (p == nullptr) return false;
  if (cmd == FourChar("dg05")) {
    p->mStyle = static_cast<GraphStyle>(GetControlValue(5) - 1);
  } else if (cmd == FourChar("dg06")) {
    p->mShowGrid = GetControlValue(6) != 0;
  } else if (cmd == FourChar("dg08")) {
    p->mSymbolKind = GetControlValue(8) - 1;
  } else if (cmd == FourChar("dg09")) {
    // A size that is unreadable or unchanged still counts as handled, but skips the redraw.
    if (!ApplySymbolSize()) return true;
  } else if (cmd == FourChar("dg10")) {
    p->mSymbolFilled = GetControlValue(10) != 0;
  } else {
    return false;
  }
  RedrawGraph();
  return true;
}

// Applies the fields while the user types, without waiting for a command. The view limits also
// react to a point or a sign, which the symbol size ignores. They redraw after each accepted key,
// whereas the size redraws only when it really changed.
void TGraphOptionsWindow::DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) {
  const std::uint32_t c = key.charCode;
  if (c >= 128 || mGraphWindow == nullptr) return;
  const bool digit = c >= '0' && c <= '9';
  const bool editing = c == 8 || c == 13 || c == 36 || c == 76 || digit;
  if (controlId >= 1 && controlId <= 4) {
    if (editing || c == '.' || c == '-' || c == '+') {
      ApplyRanges();
      RedrawGraph();
    }
  } else if (controlId == 9) {
    if (editing && ApplySymbolSize()) RedrawGraph();
  }
}

/*
 * Builds and draws the floating tool, atom and info windows, and supplies the canvas with its
 * guide lines and offscreen picture. The drawing of the atom list, the info text and the guides is
 * in free functions that take a port, so it works on any port and not just a window's; the window
 * classes pass in their own port and data. These functions save the port's state first and restore
 * it at the end, so a new early return between the two would leave pen, colours or clip changed.
 * Window code checks PlatformWindow for null before using it.
 */
#include "builder/ui/BuilderWindows.h"

#include <array>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "builder/TBuilderState.h"
#include "builder/ui/BuilderColors.h"
#include "builder/ui/BuilderCursors.h"
#include "crystal/ElementData.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"

namespace qrvs::builder {
namespace {

constexpr std::int32_t kToolHeight = 24;
constexpr std::int32_t kAtomRowHeight = 20;

// The tools by their rows, as the buttons' help texts name them.
constexpr std::array<std::string_view, kToolCount> kToolNames{"Arrow",
                                                              "Info",
                                                              "Move Atom",
                                                              "Add Atom",
                                                              "Delete Atom",
                                                              "Interface Boundary",
                                                              "Rectangle Selection",
                                                              "Oval Selection",
                                                              "Polygon Selection",
                                                              "Distance",
                                                              "Unit Cell",
                                                              "Rotate",
                                                              "Light Direction",
                                                              "Animate",
                                                              "Angle",
                                                              "Plane",
                                                              "Magnify",
                                                              "Colour Picker"};

// Only the size of the bounds goes into the specification; the constructors pass the position on
// afterwards through SetWindowRect.
platform::TWindowSpec Spec(const std::string& title, const platform::Rect& bounds) {
  return FloatingWindowSpec(title, bounds.Width(), bounds.Height());
}

}  // namespace

// ---- Tools ---------------------------------------------------------------------------------------

TToolsWindow::TToolsWindow(const platform::Rect& bounds, TBuilderState& state, TViewWindow& canvas)
    : TWindow(Spec("Tools", bounds)), mState(state), mCanvas(canvas) {
  const TCanvasTool current = state.view.currentTool;
  SetWindowRect(bounds);
  // The buttons span the palette, which may be wider than asked so that its title shows.
  const std::int32_t w = PlatformWindow() != nullptr ? PlatformWindow()->Bounds().Width() : bounds.Width();
  std::vector<std::pair<platform::Rect, std::string>> help;
  // Row t holds tool t, the same numbering ToolRow answers: Distance, row 9, spans 216 to 240 and
  // gets the number 309. The order of kToolNames has to follow these rows, or the help texts land
  // on the wrong buttons.
  for (int t = 0; t < kToolCount; ++t) {
    const platform::Rect button = platform::MakeRect(0, kToolHeight * t, w, kToolHeight * t + kToolHeight);
    mTools.emplace_back(button, static_cast<std::int16_t>(300 + t));
    help.emplace_back(button, kToolNames[static_cast<std::size_t>(t)]);
  }
  if (PlatformWindow() != nullptr) PlatformWindow()->SetHelpAreas(std::move(help));
  // Marked without drawing: the window draws when it first shows.
  if (ToolRow(current) < mTools.size()) {
    platform::TPortSaver none(nullptr);
    mTools[ToolRow(current)].Select(true);
  }
}

void TToolsWindow::Draw() { DrawToolsWindow(); }

void TToolsWindow::DrawToolsWindow() {
  platform::TPlatformWindow* window = PlatformWindow();
  if (window == nullptr) return;
  // TTool::Draw is given no port, so the window's port is set up here for the whole loop.
  platform::TPortSaver saver(&window->Port());
  for (TTool& tool : mTools) tool.Draw();
}

// Moves the selection mark to the row of the given tool. It also runs without a window, handing
// the saver a null port as the constructor does, so that the buttons' marks still follow the tool.
void TToolsWindow::Highlight(TCanvasTool selected) {
  const int tool = static_cast<int>(ToolRow(selected));
  platform::TPlatformWindow* window = PlatformWindow();
  platform::TPortSaver saver(window != nullptr ? &window->Port() : nullptr);
  // The old highlight goes first, so that only one button is ever shown selected.
  for (int t = 0; t < static_cast<int>(mTools.size()); ++t)
    if (t != tool) mTools[static_cast<std::size_t>(t)].Select(false);
  // A tool whose row lies outside the palette leaves every button unselected.
  if (tool >= 0 && tool < static_cast<int>(mTools.size())) mTools[static_cast<std::size_t>(tool)].Select(true);
}

// ---- Atoms ---------------------------------------------------------------------------------------

TAtomWindow::TAtomWindow(const platform::Rect& bounds, TBuilderState& state, TViewWindow& canvas,
                         const TToolCursors& cursors)
    : TWindow(Spec("Atoms", bounds)),
      mState(state),
      mCanvas(canvas),
      mCursors(cursors),
      mPicker(std::make_unique<TColorEntryWindow>()) {
  SetWindowRect(bounds);
}

TAtomWindow::~TAtomWindow() = default;

void TAtomWindow::Draw() {
  if (PlatformWindow() != nullptr) DrawAtomWindow(PlatformWindow()->Port(), mState);
}

// Draws one row for each entry of AtomWindowRows: a check mark for a drawn element, its symbol,
// and a ball in its colour sized by its radius. The two vertical lines part these three columns.
void DrawAtomWindow(platform::TPort& port, const TBuilderState& state) {
  const auto saved = port.SaveState();
  const platform::Rect bounds = port.Bounds();
  const std::int32_t w = bounds.Width(), h = bounds.Height();
  port.PenNormal();
  port.ClipWideOpen();
  port.BackColor(platform::kWhite);
  port.ForeColor(platform::kBlack);
  port.EraseRect(platform::MakeRect(0, 0, w, h));
  const TAtomWindowLayout layout = AtomWindowLayout(w);
  for (const std::int32_t x : {24, layout.column}) {
    port.MoveTo(x, 0);
    port.LineTo(x, h);
  }
  // Starts at the bottom of the first row, so no line is drawn along the window's top edge.
  for (std::int32_t y = kAtomRowHeight; y < h; y += kAtomRowHeight) {
    port.MoveTo(0, y);
    port.LineTo(w, y);
  }
  port.TextSize(10);
  port.TextFace(platform::kBoldText);
  const std::vector<std::int32_t> rows = AtomWindowRows(state);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::int32_t z = rows[i];
    // The middle of the row, from which mark, text and ball are all placed: row 0 has 11, row 3
    // has 71.
    const std::int32_t y = 11 + kAtomRowHeight * static_cast<std::int32_t>(i);
    // The test lets one row too many through: at a height of 100, row 5 (y 111) is still drawn out
    // of sight and row 6 (y 131) ends the loop.
    if (y - kAtomRowHeight > h) break;  // rows below the window are not seen
    const bool known = z >= 1 && z <= kNumRadii;
    // Atomic numbers count from 1 and the tables from 0. For an unknown number k is only a valid
    // placeholder; each table access below is guarded by known.
    const auto k = static_cast<std::size_t>(known ? z - 1 : 0);
    if (known) {
      // The ball of the row before left its own colour in the port, so black is set again for each
      // row.
      port.ForeColor(platform::kBlack);
      if (state.drawElement[k]) {
        port.MoveTo(8, y + 1);
        port.LineTo(12, y + 4);
        port.LineTo(16, y - 3);
      }
      port.MoveTo(32, y + 4);
      port.DrawString(chemsymb[k]);
    }
    // An unknown element is given radius 0 and white, so its row shows neither mark nor symbol.
    const std::int32_t r = AtomBallRadius(known ? state.covRad[k] : 0.0f, layout.maxRadius);
    port.ForeColor(known ? state.elementColors[k] : platform::kWhite);
    port.PaintOval(platform::MakeRect(layout.ballCentre - r, y - r, layout.ballCentre + r, y + r));
  }
  port.RestoreState(*saved);
}

// ---- Info ----------------------------------------------------------------------------------------

TInfoWindow::TInfoWindow(const platform::Rect& bounds) : TWindow(Spec("Info", bounds)) { SetWindowRect(bounds); }

void TInfoWindow::Draw() {
  // The qualified name is needed: inside the class, the member WriteInfo hides the free function.
  if (PlatformWindow() != nullptr) qrvs::builder::WriteInfo(PlatformWindow()->Port(), mInfo);
}

// The text is stored before drawing, so that later calls of Draw can repeat it, and it is kept
// even while there is no window. The whole window is then invalidated so that the new text reaches
// the screen.
void TInfoWindow::WriteInfo(std::string_view text) {
  mInfo = std::string(text);
  Draw();
  if (PlatformWindow() != nullptr) PlatformWindow()->InvalidateAll();
}

void WriteInfo(platform::TPort& port, std::string_view text) {
  const auto saved = port.SaveState();
  port.PenNormal();
  port.BackColor(platform::kWhite);
  port.ForeColor(platform::kBlack);
  // The old text is wiped in full first, since the new one may have fewer or shorter lines.
  port.EraseRect(port.Bounds());
  port.TextSize(9);
  const std::vector<std::string> lines = InfoLines(text);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const platform::Point at = InfoLineOrigin(static_cast<int>(k));
    port.MoveTo(at.h, at.v);
    port.DrawString(lines[k]);
  }
  port.RestoreState(*saved);
}

// ---- Canvas ----------------------------------------------------------------------------------------

void DrawGuide(platform::TPort& port, const platform::Rect& area, const TGuideRuler& ruler) {
  // The guides cross at the middle of the area moved by the ruler's offset: an area from 0 to 400
  // with ruler.h 30 puts the vertical line at 230.
  const auto saved = port.SaveState();
  const std::int32_t cx = area.left + area.Width() / 2 + ruler.h;
  const std::int32_t cy = area.top + area.Height() / 2 + ruler.v;
  port.PenNormal();
  port.ForeColor(platform::kBlack);
  port.PenPattern(MakePatterns()[0]);
  // Exclusive-or makes a second drawing with the same area and ruler take the guides away again.
  // That is why the pattern is fixed at number 0: another one at the second call would leave stray
  // pixels.
  port.PenMode(platform::TransferMode::Xor);
  port.MoveTo(cx, area.top);
  port.LineTo(cx, area.bottom);
  port.MoveTo(area.left, cy);
  port.LineTo(area.right, cy);
  port.PenNormal();
  port.RestoreState(*saved);
}

// Makes a 32-bit picture of the rectangle's size with its origin at 0, 0: a rectangle from (100,
// 50) to (500, 350) gives 400 by 300. Callers own the result and must test it for null, the answer
// when memory runs out; other exceptions pass through.
std::unique_ptr<platform::TOffscreenWorld> CreateOffScreen(const platform::Rect& r) {
  try {
    return std::make_unique<platform::TOffscreenWorld>(platform::MakeRect(0, 0, r.Width(), r.Height()), 32);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace qrvs::builder

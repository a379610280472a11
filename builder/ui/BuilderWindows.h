#pragma once
// The floating windows around PrismolithX's canvas and what they draw: the tools window (a column
// of 18 tool buttons, 24 pixels each, the current one selected), the atom window (one row per
// element present: check mark when shown, symbol, a ball in the element's colour) with its
// pop-up colour picker, and the info window (a few lines about the view). Also the offscreen pictures of the canvas and the guide
// ruler drawn over it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/ui/TWindow.h"
#include "builder/CanvasLayout.h"
#include "builder/CanvasTool.h"
#include "builder/ui/TTool.h"

namespace platform {
class TOffscreenWorld;
class TPort;
}  // namespace platform

namespace qrvs::builder {

class TBuilderState;
class TViewWindow;
struct TToolCursors;

class TToolsWindow : public TWindow {
public:
  // At the rectangle (global), the buttons as wide as the window, the state's current tool
  // selected. Its presses act on the state and on the canvas's view.
  TToolsWindow(const platform::Rect& bounds, TBuilderState& state, TViewWindow& canvas);
  void Draw() override;
  // Draws every button into the window.
  void DrawToolsWindow();
  const std::vector<TTool>& Tools() const { return mTools; }
  // The tool's button highlighted, every other one not.
  void Highlight(TCanvasTool tool);
  // A press on a button makes its tool current. A press soon after the last one in this window
  // (on any button) is a double click: on the rectangle selection it selects the whole drawing
  // area, on the magnifier it sets the magnification back to 1 and leaves the rectangle
  // selection current. A single click on the add-atom tool, while the canvas shows something,
  // asks for the element to add and its settings.
  bool DoMouseDownInContent(const platform::TMouseEvent& event) override;

private:
  TBuilderState& mState;
  TViewWindow& mCanvas;
  std::vector<TTool> mTools;
};

// The pop-up colour picker: 16 cells of 16 × 16 pixels, each showing the 16 shades of one band
// of the colour table from dark to light; the cell of the current entry framed.
class TColorEntryWindow : public TWindow {
public:
  // Hidden until it runs.
  TColorEntryWindow();
  void Draw() override;
  // Shows the picker with its top-left corner at the global point and the cell of `entry`
  // framed, frames the cell under the pointer while the button stays down (outside the cells
  // the last framed one stays), hides and answers the framed cell's entry, or `entry` when the
  // framed cell is the one it opened with.
  std::int32_t SetOurColorEntry(platform::Point where, std::int32_t entry);
  // The colour table whose entries it offers.
  const platform::ColorTable& Colors() const { return mColors; }

private:
  void PaintCell(platform::TPort& port, std::int32_t k) const;
  platform::ColorTable mColors;
  std::optional<std::int32_t> mFramed;
};

class TAtomWindow : public TWindow {
public:
  // At the rectangle (global), listing the state's elements; a changed element or radius is
  // shown on the canvas's view, the picker's cursor is the one of `cursors`.
  TAtomWindow(const platform::Rect& bounds, TBuilderState& state, TViewWindow& canvas, const TToolCursors& cursors);
  ~TAtomWindow() override;
  void Draw() override;
  // A click in the check column switches the element's drawing; with the picker tool a click on
  // the ball picks its colour. A double click on the symbol replaces the element, on the ball
  // asks for its radius.
  bool DoMouseDownInContent(const platform::TMouseEvent& event) override;
  // The picker's cursor over the window while the picker tool is current.
  void DoMouseMoved(platform::Point where) override;
  TColorEntryWindow& ColorEntryWindow() { return *mPicker; }

private:
  // The canvas after an element was replaced: the balls of a section view (edits kept) or the
  // rotated crystal in the new element's colour and size.
  void ShowNewElement(int oldZ, int newZ);

  TBuilderState& mState;
  TViewWindow& mCanvas;
  const TToolCursors& mCursors;
  std::unique_ptr<TColorEntryWindow> mPicker;
};

class TInfoWindow : public TWindow {
public:
  explicit TInfoWindow(const platform::Rect& bounds);
  void Draw() override;
  // Keeps the text and draws it, one line per line feed.
  void WriteInfo(std::string_view text);
  const std::string& InfoString() const { return mInfo; }

private:
  std::string mInfo;
};

// The atom window's picture for a port of w × h pixels: column borders, rows of 20 pixels, and
// for each element listed its check mark, symbol and ball (a row of an element outside 1..92
// shows only a ball in colour 0, white).
void DrawAtomWindow(platform::TPort& port, const TBuilderState& state);
// The info text into the port, erased first: line k with its baseline at (2, 20 + 12k).
void WriteInfo(platform::TPort& port, std::string_view text);
// The guide ruler's two lines across the area, inverted (drawing them twice takes them away).
void DrawGuide(platform::TPort& port, const platform::Rect& area, const TGuideRuler& ruler);

// A picture of the rectangle's size at the screen's depth, erased; null when there is no memory
// for it.
std::unique_ptr<platform::TOffscreenWorld> CreateOffScreen(const platform::Rect& r);

}  // namespace qrvs::builder

#pragma once
// The floating windows around PrismolithX's canvas and what they draw: the tools window (a column
// of 18 tool buttons, 24 pixels each, the current one selected), the atom window (one row per
// element present: check mark when shown, symbol, a ball in the element's colour) and the info
// window (a few lines about the view). Also the offscreen pictures of the canvas and the guide
// ruler drawn over it.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/ui/TWindow.h"
#include "builder/CanvasLayout.h"
#include "builder/ui/TTool.h"

namespace platform {
class TOffscreenWorld;
class TPort;
}  // namespace platform

namespace qrvs::builder {

class TBuilderState;

class TToolsWindow : public TWindow {
public:
  // At the rectangle (global), the buttons as wide as the window, `current` selected.
  TToolsWindow(const platform::Rect& bounds, int current);
  void Draw() override;
  // Draws every button into the window.
  void DrawToolsWindow();
  const std::vector<TTool>& Tools() const { return mTools; }

private:
  std::vector<TTool> mTools;
};

class TAtomWindow : public TWindow {
public:
  TAtomWindow(const platform::Rect& bounds, const TBuilderState& state);
  void Draw() override;

private:
  const TBuilderState& mState;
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

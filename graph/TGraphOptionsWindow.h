#pragma once
// The small modeless window that edits how a graph window plots: the shown x and y ranges and,
// for one chosen curve, its style, grid, colour, symbol kind, size and filling. Every change goes
// straight into the graph window, which redraws at once. The graph window owns it; it clears the
// graph window's pointer when it goes.

#include "app/ui/TWindow.h"

class TGraphWindow;

class TGraphOptionsWindow : public TWindow {
public:
  explicit TGraphOptionsWindow(TGraphWindow* graph);
  ~TGraphOptionsWindow() override;

  // Refills every control from the graph window and repaints the colour swatch.
  void Update();
  void Draw() override;
  bool DoMouseDownInContent(const platform::TMouseEvent& event) override;
  void DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) override;
  bool HandleCommand(std::uint32_t cmd) override;

  void SetGraphIndex(int index);
  int GraphIndex() const { return mGraphIndex; }
  void ForgetGraphWindow() { mGraphWindow = nullptr; }

private:
  // Applies fields 1 to 4 in order, each tested against the values as they stand.
  void ApplyRanges();
  // Applies field 9 when it holds a new size above 0; true when the size changed.
  bool ApplySymbolSize();
  void PickGraphColor();
  void RedrawGraph();

  TGraphWindow* mGraphWindow = nullptr;  // not owned
  int mGraphIndex = 0;
};

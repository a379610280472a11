#pragma once
// The small window ("main" / "CTFGraphOptions") in which the user sets how the one-dimensional
// CTF window draws its damped curve: the style, the grid and the colour (from the colour picker).
// Every change redraws the CTF window at once. The CTF window keeps at most one open.

#include "app/ui/TWindow.h"

class TCTFWindow;

class TCTFGraphOptionsWindow : public TWindow {
public:
  explicit TCTFGraphOptionsWindow(TCTFWindow* window);
  ~TCTFGraphOptionsWindow() override;

  bool DoMouseDownInContent(const platform::TMouseEvent& event) override;
  void Draw() override;
  bool HandleCommand(std::uint32_t cmd) override;
  // The CTF window is going away: nothing to edit any more.
  void Detach() { mCTFWindow = nullptr; }

private:
  TCTFWindow* mCTFWindow;
};

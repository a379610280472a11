#pragma once
// The floating palette of the current crystal's atom kinds. The window belongs to the
// application; what it shows and what clicks in it do belong to the crystal windows, which
// install that behaviour at start-up. Until then the palette stays blank and ignores clicks.

#include <cstdint>
#include <functional>

#include "app/ui/TFloatingPalette.h"

class TAtomWindow;

struct TAtomWindowBehaviour {
  std::function<void(TAtomWindow&)> draw;
  std::function<bool(TAtomWindow&, const platform::TMouseEvent&)> mouseDown;
  std::function<void(TAtomWindow&)> selectCursor;
};

class TAtomWindow : public TFloatingPalette {
public:
  TAtomWindow();
  ~TAtomWindow() override;

  void Draw() override;
  bool DoMouseDownInContent(const platform::TMouseEvent& event) override;
  void SelectCursor() override;

  // Ticks of the last mouse-down in the content, for the palette's own double-click test.
  std::uint32_t mLastClickTicks = 0;

  // Installs the behaviour of every palette and returns the previous one.
  static TAtomWindowBehaviour InstallBehaviour(TAtomWindowBehaviour behaviour);
};

extern TAtomWindow* gAtomWindow;

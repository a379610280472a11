#pragma once
// The display window of the simulation document. It passes the simulation commands on to its
// listeners (the document's crystal, specimen, microscope and simulation objects) and tells the
// application whether one of them took the command. Drawing the document is the simulation
// part's; until it gives the window its content the window is empty.

#include "app/TCommander.h"
#include "app/ui/TWindow.h"

class TDisplayWindow : public TWindow, public TCommander {
public:
  // Listens to the commander (the application) from the start.
  TDisplayWindow(const platform::Rect& bounds, TCommander* commander);
  ~TDisplayWindow() override;

  using TWindow::GetCommandStatus;
  // Clears the abort flag, then asks the listeners; then the window's own commands.
  bool HandleCommand(std::uint32_t id) override;
  // The listeners first, then the window's own menu state.
  bool GetCommandStatus(long id, bool* enabled, bool* checked) override;
  // Removes the document's drawing from the window.
  void Erase();
};

extern TDisplayWindow* gDisplayWindow;

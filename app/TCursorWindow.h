#pragma once
// The floating window of the cursor position and the values under it. It exists and registers; the part of the program that owns it
// gives it its content and commands.

#include "app/TFloatingPalette.h"

class TCursorWindow : public TFloatingPalette {
public:
  TCursorWindow();
  ~TCursorWindow() override;
};

extern TCursorWindow* gCursorWindow;

#pragma once
// The floating palette of element buttons with their colours. It exists and registers; the part of the program that owns it
// gives it its content and commands.

#include "app/ui/TFloatingPalette.h"

class TAtomWindow : public TFloatingPalette {
public:
  TAtomWindow();
  ~TAtomWindow() override;
};

extern TAtomWindow* gAtomWindow;

#pragma once
// The floating palette of simulation results. It exists and registers; the part of the program that owns it
// gives it its content and commands.

#include "app/ui/TFloatingPalette.h"

class TControlWindow : public TFloatingPalette {
public:
  TControlWindow();
  ~TControlWindow() override;
};

extern TControlWindow* gControlWindow;

#pragma once
// The floating palette of an image's display settings. It exists and registers; the part of the program that owns it
// gives it its content and commands.

#include "app/ui/TFloatingPalette.h"

class TImageControlWindow : public TFloatingPalette {
public:
  TImageControlWindow();
  ~TImageControlWindow() override;
};

extern TImageControlWindow* gImageControlWindow;

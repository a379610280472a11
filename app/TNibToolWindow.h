#pragma once
// The floating tool palette. It exists and registers; the part of the program that owns it
// gives it its content and commands.

#include "app/TFloatingPalette.h"

class TNibToolWindow : public TFloatingPalette {
public:
  TNibToolWindow();
  ~TNibToolWindow() override;
};

extern TNibToolWindow* gToolWindow;

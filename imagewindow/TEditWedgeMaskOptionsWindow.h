#pragma once
// The wedge mask's option window ("Processing2" / "WedgeMask"): only the stop box 1 ('dg01').

#include "imagewindow/TMaskOptionsWindow.h"

class TWedgeMask;

class TEditWedgeMaskOptionsWindow : public TMaskOptionsWindow {
public:
  explicit TEditWedgeMaskOptionsWindow(TWedgeMask* mask);

protected:
  bool AcceptField(int, double) override { return false; }
};

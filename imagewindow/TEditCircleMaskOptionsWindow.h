#pragma once
// The circular mask's option window ("Processing2" / "CircularMask"): stop box 1, soft edge 2
// and 3, R1 in field 4 (only below R2) and R2 in field 5 (only above R1).

#include "imagewindow/TMaskOptionsWindow.h"

class TCircleMask;

class TEditCircleMaskOptionsWindow : public TMaskOptionsWindow {
public:
  explicit TEditCircleMaskOptionsWindow(TCircleMask* mask);

  void Update() override;

protected:
  bool AcceptField(int controlId, double value) override;

private:
  TCircleMask* mCircle;
};

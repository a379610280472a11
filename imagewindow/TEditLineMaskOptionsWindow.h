#pragma once
// The line mask's option window ("Processing2" / "LineMask"): stop box 1, the line width in
// field 4 (above 0), the colour swatch 5, the line count in field 6 (1 to 32767) and the
// spacing it gives in field 7.

#include "imagewindow/TMaskOptionsWindow.h"

class TLineMask;

class TEditLineMaskOptionsWindow : public TMaskOptionsWindow {
public:
  explicit TEditLineMaskOptionsWindow(TLineMask* mask);

  void Draw() override;
  void Update() override;

protected:
  bool AcceptField(int controlId, double value) override;

private:
  TLineMask* mLines;
};

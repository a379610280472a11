#pragma once
// A canvas that draws nothing, for analyses run without a window.

#include "latticeimage/TNuvarCanvas.h"

class TNullNuvarCanvas : public TNuvarCanvas {
public:
  void SetColor(double, double, double) override {}
  void DrawPoint(int, int) override {}
  void MarkPoint(int, int) override {}
  void Line(int, int, int, int) override {}
  void MarkLine(int, int, int, int) override {}
  void ColorCell(int, int, double, double, double) override {}
  void ShowHueScale(const THueScaleKey&) override {}
  void Flush() override {}
};

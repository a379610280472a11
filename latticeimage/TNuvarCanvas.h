#pragma once
// What the analysis objects draw and log through: the analysis window implements it, tests
// record it. Coordinates are work-image pixels; colours are red, green, blue in 0..1.

#include <array>
#include <string>
#include <string_view>

// The key to a cell map's colours: a bar whose colours run over the hue fractions lowHue to
// highHue (HueOfFraction), a label under each end and under the middle, and a title above.
struct THueScaleKey {
  std::string title;
  double lowHue = 0, highHue = 1;
  std::array<std::string, 3> labels;
};

class TNuvarCanvas {
public:
  virtual ~TNuvarCanvas() = default;
  // The pen of DrawPoint and Line.
  virtual void SetColor(double r, double g, double b) = 0;
  // A 5 × 5 square outline in the pen colour.
  virtual void DrawPoint(int x, int y) = 0;
  // An 11 × 11 square outline in yellow, shown at once.
  virtual void MarkPoint(int x, int y) = 0;
  virtual void Line(int x1, int y1, int x2, int y2) = 0;
  // A line in yellow.
  virtual void MarkLine(int x1, int y1, int x2, int y2) = 0;
  // Fills grid cell (i, j) with the hue of value on the scale min..max (HueColor); nothing unless
  // its four corner nodes are valid.
  virtual void ColorCell(int i, int j, double min, double max, double value) = 0;
  // Shows the key in a corner of the pane, over whatever is drawn there.
  virtual void ShowHueScale(const THueScaleKey& key) = 0;
  virtual void Flush() = 0;
};

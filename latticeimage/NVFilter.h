#pragma once
// The grey-level filters of the work image. Each computes a raw value per pixel and stretches
// the raw values onto 0..255; the window's display image (same size, row-major floats) takes the
// same values.
//
//   kind 0  (255 − c)² + c²              kind 3  c + offset, clamped to 0..255
//   kind 1  c²                           kind 4  (c − 127) · factor + 127, clamped to 0..255
//   kind 2  1e5 · exp(c/pos) + 1e5 · exp((255 − c)/neg)      other kinds: c

#include <utility>

class NVImage;

struct TFilterSettings {
  double positive = 100;     // kind 2
  double negative = 100000;  // kind 2
  int offset = 0;            // kind 3
  double factor = 1;         // kind 4
};

class NVFilter {
public:
  // The default of the brightness prompt: b = (b + value) / 2 over the pixels column by column,
  // starting from pixel (0, 0).
  static int DefaultBrightness(const NVImage& image);
  // The smallest and largest grey value.
  static std::pair<int, int> GreyRange(const NVImage& image);

  void Exec(NVImage& image, float* display, int kind, const TFilterSettings& settings) const;
  // c → 255 − c.
  void Negative(NVImage& image, float* display) const;
};

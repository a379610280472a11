#pragma once
// The band between two circles about the origin: a band pass (a low pass with R1 = 0) or, as a
// stop mask, a band stop, with squared-cosine soft edges. Either circle is dragged by its rim or
// its handles; an inner radius below 3 pixels becomes 0 wherever it is set.

#include "imagewindow/TWindowMask.h"

class TCircleMask : public TWindowMask {
public:
  // R1 = 0.25 (W div 2), R2 = 0.5 (W div 2).
  explicit TCircleMask(TImageWindow* window);

  void Draw(platform::TPort& port, bool redraw) override;
  // The compass squares of the inner circle (hit part 1), then of the outer one (2), each 10 × 10.
  bool HitHandles(const platform::Point& p) const;
  bool InMask(const platform::Point& p) const override;
  // Drags the inner radius from a press within 3 of it (strictly), else the outer one (3
  // included); the radii are ordered on release.
  void Modify(const platform::Point& p) override;
  std::unique_ptr<TArray> GetMask(const TImage& image) const override;
  std::string InfoText(CalibrationUnit unit, double scale) const override;
  TObject* Copy() const override;

  // Sets R1, a value below 3 pixels as 0.
  void SetInnerRadius(float r);

  float innerRadius = 0;
  float outerRadius = 0;

protected:
  TMaskOptionsWindow* MakeOptionWindow() override;

private:
  TCircleMask(const TCircleMask& source);
};

#pragma once
// A disc around the spot at U from the origin and, unless one-sided, around its Friedel mate at
// −U: as a pass mask it keeps one reflection and its mate, as a stop mask it removes them. A
// press within 9 pixels of a centre moves the spot (the mate the other way); a press on a rim
// or a handle resizes the discs.

#include "image/FourierMaskArrays.h"
#include "imagewindow/TWindowMask.h"

class TSpotMask : public TWindowMask {
public:
  // U = (16, −16), R = 8, two-sided, pass, hard edge, centred on the window's image.
  explicit TSpotMask(TImageWindow* window);

  void Draw(platform::TPort& port, bool redraw) override;
  bool InMask(const platform::Point& p) const override;
  // The four compass squares of the spot (and the mate) and the rims; never within 9 pixels of
  // a centre, where a press moves the spot.
  bool HitHandles(const platform::Point& p) const;
  void Modify(const platform::Point& p) override;
  std::unique_ptr<TArray> GetMask(const TImage& image) const override;
  bool KeepsInverseComplex() const override { return oneSided; }
  std::string InfoText(CalibrationUnit unit, double scale) const override;
  TObject* Copy() const override;

  float SpotX() const { return centerX + vectorU.x; }
  float SpotY() const { return centerY + vectorU.y; }
  float MateX() const { return centerX - vectorU.x; }
  float MateY() const { return centerY - vectorU.y; }

  MaskVector vectorU{16.0f, -16.0f};
  float radius = 8.0f;
  bool oneSided = false;

protected:
  TMaskOptionsWindow* MakeOptionWindow() override;

private:
  TSpotMask(const TSpotMask& source);
};

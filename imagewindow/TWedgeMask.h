#pragma once
// The sector between two arms from the origin and its point mirror: on a transform it keeps
// (or removes) every frequency whose direction lies between the two angles, with its Friedel
// mate. The tips of the arms are dragged freely; the mask depends on their directions alone.

#include "image/FourierMaskArrays.h"
#include "imagewindow/TWindowMask.h"

class TWedgeMask : public TWindowMask {
public:
  // Arm 1 = (0.5 cx, −0.25 cy), arm 2 = (0.25 cx, −0.5 cy).
  explicit TWedgeMask(TImageWindow* window);

  void Draw(platform::TPort& port, bool redraw) override;
  // The squares −8 … +8 around the tips: 1 for the first arm, 2 for the second.
  bool HitHandles(const platform::Point& p) const;
  // A handle, or within √10 (strictly) of the first boundary line, or within 4 (included) of
  // the second.
  bool InMask(const platform::Point& p) const override;
  void Modify(const platform::Point& p) override;
  std::unique_ptr<TArray> GetMask(const TImage& image) const override;
  std::string InfoText(CalibrationUnit unit, double scale) const override;
  TObject* Copy() const override;

  MaskVector arm1;
  MaskVector arm2;

protected:
  TMaskOptionsWindow* MakeOptionWindow() override;

private:
  TWedgeMask(const TWedgeMask& source);
};

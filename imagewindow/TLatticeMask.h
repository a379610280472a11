#pragma once
// A disc around every point of a lattice laid over a transform with its origin at the zero
// frequency: the cell vectors are a = U / cellsU and b = V / cellsV. A pass mask keeps the
// lattice's reflections (the zero frequency too), a stop mask removes them. The tips of U and V
// are dragged, the origin circle's handles set the radius, and an Option-click on a tip adds a
// cell along it (Shift: removes one, never below 1). Cells smaller than a pixel², collinear
// vectors among them, are refused.

#include "image/FourierMaskArrays.h"
#include "imagewindow/TWindowMask.h"

class TLatticeMask : public TWindowMask {
public:
  // U = (0.5 (W div 2), 0), V = (0, −0.5 (H div 2)), one cell each, R = 5.
  explicit TLatticeMask(TImageWindow* window);

  void Draw(platform::TPort& port, bool redraw) override;
  // The origin circle's compass squares, 10 × 10 (hit part 3).
  bool HitHandles(const platform::Point& p) const;
  bool InMask(const platform::Point& p) const override;
  void EditMask(const platform::Point& p) override;
  void Modify(const platform::Point& p) override;
  std::unique_ptr<TArray> GetMask(const TImage& image) const override;
  std::string InfoText(CalibrationUnit unit, double scale) const override;
  TObject* Copy() const override;

  MaskVector CellA() const;
  MaskVector CellB() const;
  // Sets a count from 1 to 32767; false (nothing changed) otherwise or when the cells it
  // makes are refused.
  bool SetCells(bool first, long count);

  std::int16_t cellsU = 1;
  std::int16_t cellsV = 1;
  MaskVector vectorU;
  MaskVector vectorV;
  float radius = 5.0f;

protected:
  TMaskOptionsWindow* MakeOptionWindow() override;

private:
  TLatticeMask(const TLatticeMask& source);
};

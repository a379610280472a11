#pragma once
// The lattice mask's option window ("Processing2" / "LatticeMask"): stop box 1, soft edge 2 and
// 3, the colour patches of U (4, red) and V (5, blue), the cell counts in fields 6 and 7 (1 to
// 32767) and the radius in field 8 (0 or more).

#include "imagewindow/TMaskOptionsWindow.h"

class TLatticeMask;

class TEditLatticeMaskOptionsWindow : public TMaskOptionsWindow {
public:
  explicit TEditLatticeMaskOptionsWindow(TLatticeMask* mask);

  void Draw() override;
  void Update() override;

protected:
  bool AcceptField(int controlId, double value) override;

private:
  TLatticeMask* mLattice;
};

#pragma once
// The spot mask's option window ("Processing1" / "SpotMask"): stop box 1, soft edge 2 and 3,
// the radius in field 4 (0 or more) and the one-sided box 5 ('dg05').

#include "imagewindow/TMaskOptionsWindow.h"

class TSpotMask;

class TEditSpotMaskOptionsWindow : public TMaskOptionsWindow {
public:
  explicit TEditSpotMaskOptionsWindow(TSpotMask* mask);

  bool HandleCommand(std::uint32_t cmd) override;
  void Update() override;

protected:
  bool AcceptField(int controlId, double value) override;

private:
  TSpotMask* mSpot;
};

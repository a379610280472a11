#pragma once
// The small About window of the lattice-image analysis; a click in it closes it.

#include "app/ui/TWindow.h"

class TAboutNuvarWindow : public TWindow {
public:
  TAboutNuvarWindow();
  ~TAboutNuvarWindow() override;
  bool DoMouseDownInContent(const platform::TMouseEvent& event) override;
  void Draw() override {}
};

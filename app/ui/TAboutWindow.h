#pragma once
// The about box, which is also the splash screen of start-up: the program's name, what it does,
// two credit lines and the version. A click closes it once it is in front.

#include <string>

#include "app/ui/TWindow.h"

class TAboutWindow : public TWindow {
public:
  TAboutWindow();
  ~TAboutWindow() override;

  void Draw() override;
  bool DoMouseDownInContent(const platform::TMouseEvent& event) override;

  // "Quorvalis Version <major>.<minor>.<incremental>".
  const std::string& VersionText() const { return mVersionText; }

private:
  std::string mVersionText;
};

extern TAboutWindow* gAboutWindow;

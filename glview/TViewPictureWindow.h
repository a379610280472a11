#pragma once
// A window showing a still picture of a view ("Image from <title>"), drawn from its own copy of
// the picture; it lives in the window list until the user closes it.

#include <memory>
#include <string>

#include "app/ui/TWindow.h"

namespace platform {
class TOffscreenWorld;
}

class TViewPictureWindow : public TWindow {
public:
  // The picture is copied; the window's content takes its size. The caller shows it.
  TViewPictureWindow(const platform::TOffscreenWorld& picture, const std::string& title, platform::Point topLeft);
  ~TViewPictureWindow() override;
  void Draw() override;

private:
  std::unique_ptr<platform::TOffscreenWorld> mPicture;
};

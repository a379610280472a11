#pragma once
// A button shown as one of two pictures, the normal one or the selected one, drawn into its
// bounds. The pictures are the program's own, made by number (ControlPictures.h).

#include <memory>

#include "app/ui/TControl.h"

namespace platform {
class TOffscreenWorld;
}

class TPictureControl : public TControl {
public:
  TPictureControl(const platform::Rect& bounds, short normalId, short selectedId, Callback callback);
  ~TPictureControl() override;

  // The selected or the normal picture; a dimmed button shows it greyed.
  void Draw(platform::TPort& port) override;
  // Loads the pictures of the two numbers (missing numbers draw as a plain titled button).
  void SetPictures(short normalId, short selectedId);

  bool dimmed = false;

protected:
  std::unique_ptr<platform::TOffscreenWorld> normalPicture;
  std::unique_ptr<platform::TOffscreenWorld> selectedPicture;
};

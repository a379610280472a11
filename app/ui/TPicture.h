#pragma once
// A picture placed on a window or the clipboard: a drawable object of type 'pict' that keeps its
// own copy of the pixels and draws them into its rectangle.

#include <memory>

#include "app/TObject.h"

namespace platform {
class TOffscreenWorld;
}

class TPicture : public TObject {
public:
  static constexpr platform::FourCharCode kPictureType = platform::FourChar("pict");

  // Copies the world's pixels; the rectangle is the world's size at (0, 0).
  explicit TPicture(const platform::TOffscreenWorld& picture);
  ~TPicture() override;

  void Draw(platform::TPort& port, bool redraw) override;
  TPicture* Copy() const override;
  const platform::TOffscreenWorld& Picture() const { return *mPicture; }

private:
  std::unique_ptr<platform::TOffscreenWorld> mPicture;
};

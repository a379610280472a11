#pragma once
// A picture placed on a window or the clipboard: a drawable object of type 'pict' that keeps its
// own copy of the pixels and draws them scaled into its rectangle. A picture of drawing commands
// (a picture file, another program's picture) keeps them as well and draws them at any size. On a window the user resizes
// it from its corners (its proportions kept), zooms it with the magnifying glass or the wheel,
// and moves it like any other object; a magnifier double click restores its natural size.

#include <memory>

#include "app/TObject.h"

namespace platform {
class TOffscreenWorld;
class TRecordedPicture;
}  // namespace platform

class TPicture : public TObject {
public:
  static constexpr platform::FourCharCode kPictureType = platform::FourChar("pict");

  // Copies the world's pixels; the rectangle is the world's size at (0, 0).
  explicit TPicture(const platform::TOffscreenWorld& picture);
  // Copies the world's pixels inside the rectangle (the world's coordinates); the object lies
  // on that rectangle.
  TPicture(const platform::Rect& area, const platform::TOffscreenWorld& world);
  // The drawing of the recorded picture, its rectangle the picture's frame moved to (0, 0); its
  // pixels are the drawing at that size.
  explicit TPicture(std::shared_ptr<const platform::TRecordedPicture> picture);
  // The other's rectangle, type, info text and magnification, and a copy of its pixels.
  explicit TPicture(const TPicture* other);
  ~TPicture() override;

  // Scaled into the rectangle; when selected, a red frame and green corner squares.
  void Draw(platform::TPort& port, bool redraw) override;
  bool InObject(const platform::Point& p) const override;
  // The corners (4 × 4) while selected.
  bool InHandles(const platform::Point& p) const override;
  // Resizes from the corner under p (image pixels), keeping the proportions; Option resizes
  // about the centre.
  void DoMouseDown(const platform::Point& p) override;
  // The magnifying glass: a click zooms by 1.1 (Shift 2), with Option out by the same; a double
  // click restores the natural size about the centre. False for other tools.
  bool DoMouseDown(const platform::Point& p, ToolType tool, bool doubleClick) override;
  // Zooms by 1 + delta/480, never by a factor below 0.1.
  bool DoWheelEvent(const platform::Point& p, long delta) override;
  // Scales the rectangle about its centre and multiplies the magnification.
  void ChangeMagnification(float factor) override;
  // Unselected, without info text, on the same list and window.
  TPicture* Copy() const override;
  const platform::TOffscreenWorld& Picture() const { return *mPicture; }
  // The drawing commands, or null for a picture of pixels only.
  const platform::TRecordedPicture* Recorded() const { return mRecorded.get(); }

  int naturalWidth = 0;
  int naturalHeight = 0;

private:
  void RedrawArea(const platform::Rect& before);

  std::unique_ptr<platform::TOffscreenWorld> mPicture;
  std::shared_ptr<const platform::TRecordedPicture> mRecorded;
};

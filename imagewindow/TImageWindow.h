#pragma once
// The document window that shows one image at its rendered size. It owns the image and deletes
// it when it closes; it is titled "A<n> : <title>" with its window tag. This is the part of the
// image window that showing an image needs; its tools, selections and commands come with the
// image windows themselves.

#include "app/TObjectWindow.h"
#include "app/ui/TWindow.h"

#include <memory>
#include <string>

class TImage;

class TImageWindow : public TWindow, public TObjectWindow {
public:
  static constexpr std::uint32_t kWindowType = platform::FourChar("iwnd");

  // A window whose content has the rectangle's size, showing (and owning) the image.
  TImageWindow(const platform::Rect& rect, const std::string& title, TImage* image,
               TCommander* commander = nullptr);
  ~TImageWindow() override;

  TImage* Image() const { return mImage.get(); }
  // Shows another image, which the window then owns; the old one is deleted.
  void SetImage(std::unique_ptr<TImage> image);

  // Adapts the content to a changed image size, then draws.
  void DoUpdate() override;
  void Draw() override;
  // Over the image, the Info window shows the pixel under the mouse and its value.
  void DoMouseMoved(platform::Point where) override;
  // Asks before closing only when the image was modified.
  bool AttemptClose() override;
  int AskSaveContent() override;

  platform::Rect PortBounds() const override;
  void ObjectRenamed(TObject& object, std::string_view name) override;
  void DetachAndClose(TObject& object) override;
  void ObjectDestroyed(TObject& object) override;

private:
  void Retitle();

  std::unique_ptr<TImage> mImage;
  int mWindowTag = -1;
};

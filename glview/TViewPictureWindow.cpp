/*
 * Shows a picture from a private copy, so redrawing does not depend on the source still existing.
 */
#include "glview/TViewPictureWindow.h"

#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"

TViewPictureWindow::TViewPictureWindow(const platform::TOffscreenWorld& picture, const std::string& title,
                                       platform::Point topLeft)
    : TWindow(platform::TWindowSpec{platform::WindowLayer::Document, title,
                                    platform::MakeRect(topLeft.h, topLeft.v, topLeft.h + picture.Bounds().Width(),
                                                       topLeft.v + picture.Bounds().Height()),
                                    true, true, true}),
      mPicture(std::make_unique<platform::TOffscreenWorld>(picture.Bounds(), 32)) {
  platform::CopyBits(picture.Port(), mPicture->Port(), picture.Bounds(), mPicture->Bounds(),
                     platform::TransferMode::Copy);
}

// Defined here, where TOffscreenWorld is complete; the header merely declares it, and deleting
// through the unique_ptr needs the full type.
TViewPictureWindow::~TViewPictureWindow() = default;

void TViewPictureWindow::Draw() {
  platform::TPlatformWindow* window = PlatformWindow();
  if (window == nullptr) return;
  platform::TPort& port = window->Port();
  // Clears the content first, since the window may be larger than the picture. The picture is
  // copied to its own bounds and so is not scaled with the window.
  port.EraseRect(port.Bounds());
  platform::CopyBits(mPicture->Port(), port, mPicture->Bounds(), mPicture->Bounds(), platform::TransferMode::Copy);
  port.Flush();
}

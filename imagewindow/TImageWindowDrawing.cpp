// The image window's drawing: the image and its objects into the unzoomed world where they
// changed, the world scaled onto the window with the selection over it, updates after the
// image changed, and printing.

#include "imagewindow/TImageWindow.h"

#include "app/TDisplayObjectList.h"
#include "app/ui/TPrinter.h"
#include "app/ui/TSelection.h"
#include "image/ImageServices.h"
#include "image/TImage.h"
#include "imagewindow/TLineTrace.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"

#include <algorithm>
#include <cmath>

using platform::MakeRect;
using platform::Rect;

void TImageWindow::MarkWorldChanged(const platform::Rect& area) {
  if (area.IsEmpty()) return;
  mWorldChanged = mWorldChanged ? platform::UnionRect(*mWorldChanged, area) : area;
}

void TImageWindow::MarkWorldChanged() { MarkWorldChanged(GetDrawingBounds()); }

platform::Rect TImageWindow::GetDrawingBounds() const { return mWorldBounds; }

void TImageWindow::RebuildWorld() {
  if (!mImage) return;
  const Rect size = mImage->GetImageDisplayRect();
  mWorldBounds = MakeRect(0, 0, std::max(size.Width(), 1), std::max(size.Height(), 1));
  SetOffscreen(nullptr);
  MarkWorldChanged();
}

bool TImageWindow::NeedsWorld() const {
  return mDisplayObjects->Count() > 0 || (mImage && mImage->mLineTrace) || !mImage;
}

void TImageWindow::RenderWorld(bool force) {
  if (!(force || NeedsWorld())) return;
  if (Offscreen() == nullptr) {
    SetOffscreen(std::make_unique<platform::TOffscreenWorld>(mWorldBounds, 32));
    MarkWorldChanged();
  }
  platform::TOffscreenWorld* world = Offscreen();
  if (!mWorldChanged) return;
  const Rect bounds = world->Bounds();
  const Rect area = platform::SectRect(*mWorldChanged, bounds);
  mWorldChanged.reset();
  if (area.IsEmpty()) return;
  platform::TPort& port = world->Port();
  const platform::TRegion clip = port.GetClip();
  port.ClipRect(area);
  if (!mImage) port.EraseRect(area);  // the image's picture covers the world
  if (mImage) {
    // The image fills the world; its line trace and the objects follow its rectangle.
    mImage->SetObjectRect(bounds);
    mImage->Draw(port, area, area, false);
  }
  DrawObjects(port);
  port.SetClip(clip);
}

void TImageWindow::DrawObjects(platform::TPort& port) { mDisplayObjects->DrawObjects(port); }

void TImageWindow::CopyWorldToWindow(bool withSelection) {
  if (!mDrawEnabled || PlatformWindow() == nullptr) return;
  platform::TOffscreenWorld* world = Offscreen();
  platform::TPort& port = PlatformWindow()->Port();
  const Rect b = port.Bounds();
  const Rect& r = mImageRect;
  // The window around the zoomed image shows the background.
  for (const Rect& band : {MakeRect(b.left, b.top, b.right, std::min(r.top, b.bottom)),
                           MakeRect(b.left, std::max(r.bottom, b.top), b.right, b.bottom),
                           MakeRect(b.left, std::max(r.top, b.top), std::min(r.left, b.right), std::min(r.bottom, b.bottom)),
                           MakeRect(std::max(r.right, b.left), std::max(r.top, b.top), b.right, std::min(r.bottom, b.bottom))})
    if (!band.IsEmpty()) port.EraseRect(band);
  if (!NeedsWorld()) {
    // Nothing over the image: its picture goes to the window directly, scaled as the world would be.
    mImage->SetObjectRect(mWorldBounds);
    mImage->Draw(port, mWorldBounds, r, false);
  } else {
    if (world == nullptr) {
      RenderWorld(true);
      world = Offscreen();
    }
    platform::CopyBits(world->Port(), port, world->Bounds(), r, platform::TransferMode::Copy);
  }
  if (withSelection && Selection() != nullptr) Selection()->DrawSelection(port, false);
}

void TImageWindow::Draw() {
  if (!mDrawEnabled) return;
  RenderWorld();
  CopyWorldToWindow(true);
}

void TImageWindow::DrawImage() {
  if (!mDrawEnabled) return;
  RenderWorld();
  CopyWorldToWindow(false);
}

void TImageWindow::Update(const platform::Rect& area) {
  MarkWorldChanged(area);
  Draw();
}

void TImageWindow::DoExpose() { Draw(); }

void TImageWindow::DoUpdate() {
  if (!mImage || PlatformWindow() == nullptr) return;
  if (mImage->mSizeChanged) {
    mImage->mSizeChanged = false;
    RebuildWorld();
    DoZoomOut();
  }
  MarkWorldChanged();
  Draw();
  for (int i = 0; i < mDisplayObjects->Count(); ++i)
    if (auto* trace = dynamic_cast<TLineTrace*>(mDisplayObjects->GetObject(i))) trace->SetTraceData();
  DrawImageDisplaySettings(mImage.get(), true);
}

void TImageWindow::UpdateImage(bool rebuild) {
  if (!mImage) return;
  mImage->Update(rebuild);
  mImage->mModified = true;
  const Rect size = mImage->GetImageDisplayRect();
  const Rect world = GetDrawingBounds();
  if (world.Width() != size.Width() || world.Height() != size.Height()) {
    RebuildWorld();
    mImageRect = GetDrawingBounds();
  }
  MarkWorldChanged();
}

void TImageWindow::Print(const platform::Rect& page, platform::TPort& pagePort) {
  if (!mDrawEnabled) return;
  RenderWorld(true);
  const platform::TOffscreenWorld& world = *Offscreen();
  // Never enlarged.
  PrintFitted(world.Port(), world.Bounds(), pagePort, page);
}

void TImageWindow::OnCommandPrint() {
  // The selection stays: printing does not change what the user selected.
  TPrinter printer;
  printer.Print(this);
}

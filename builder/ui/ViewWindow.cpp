/*
 * Holds the crystal picture in an offscreen world, shows it above a layer bar and routes the
 * window's events. MakeWorld ties the sizes together: the window minus the bar gives the world,
 * and the world's size becomes xRes and yRes for the drawing code. Painting goes to the offscreen
 * port and reaches the screen through CopyToWindow, so Draw can restore the window without
 * rendering the crystal again. Presses go to click collection, an installed action, the layer bar
 * or rotation, in that order.
 */
#include "builder/ui/ViewWindow.h"

#include <algorithm>

#include "builder/LayerBar.h"
#include "builder/AtomClipboard.h"
#include "builder/Layers.h"
#include "builder/TBuilderState.h"
#include "builder/ui/BuilderWindows.h"
#include "builder/ui/CanvasObjects.h"
#include "builder/ui/CanvasOperations.h"
#include "builder/ui/CanvasSelection.h"
#include "builder/ui/ViewCommands.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/Port.h"

namespace qrvs::builder {

TViewWindow::TViewWindow(TBuilderState& state, std::int32_t left, std::int32_t top, std::int32_t width,
                         std::int32_t height, const std::string& title)
    : mState(state) {
  platform::TWindowSpec spec;
  spec.title = title;
  // The given height is that of the picture alone. The bar's height is added here and taken off
  // again in MakeWorld. Sizes below 1 are raised to 1.
  spec.bounds = platform::MakeRect(left, top, left + std::max(width, 1), top + std::max(height, 1) + kLayerBarHeight);
  mOwnWindow = std::make_unique<platform::TPlatformWindow>(spec, this);
  mWindow = mOwnWindow.get();
  // Created with an empty rectangle, since MakeWorld sizes the bar and needs it to exist.
  mLayerBar = std::make_unique<TLayerControl>(*mWindow, platform::Rect{});
  MakeWorld();
  mLayerBar->Show(true);
  RebuildLayerMenu();
  mWindow->Show();
}

// Draws into a window that the caller owns and must keep alive for as long as this object. No
// handler is installed and the window is not shown here.
TViewWindow::TViewWindow(TBuilderState& state, platform::TPlatformWindow& host) : mState(state), mWindow(&host) {
  mLayerBar = std::make_unique<TLayerControl>(*mWindow, platform::Rect{});
  MakeWorld();
  mLayerBar->Show(true);
  RebuildLayerMenu();
}

TViewWindow::~TViewWindow() {
  // Only an owned window was given this object as its handler. Clearing it keeps the window from
  // calling back while the members are being destroyed.
  if (mOwnWindow) mOwnWindow->SetHandler(nullptr);
  mLayerMenu.Dispose();
}

void TViewWindow::MakeWorld() {
  const platform::Rect bounds = mWindow->Port().Bounds();
  const std::int32_t width = std::max(bounds.Width(), 1);
  const std::int32_t height = std::max(bounds.Height() - kLayerBarHeight, 1);
  // A world of the right size is kept together with its picture. A new one does not take over the
  // old picture, so it has to be painted again.
  if (!mWorld || mWorld->Bounds().Width() != width || mWorld->Bounds().Height() != height)
    mWorld = std::make_unique<platform::TOffscreenWorld>(platform::MakeRect(0, 0, width, height), 32);
  mState.geometry.xRes = width;
  mState.geometry.yRes = height;
  SizeLayerBar();
  // A view grown beyond its pictures (onto a larger screen) takes larger ones.
  MakeWorlds(DrawingArea());
}

// Provides the overlay and the clip buffer at least as large as r. They grow but do not shrink:
// with 800 by 600 in place, a request for 1000 by 500 gives 1000 by 600.
bool TViewWindow::MakeWorlds(const platform::Rect& r) {
  const auto fits = [&r](const std::unique_ptr<platform::TOffscreenWorld>& world) {
    return world && world->Bounds().Width() >= r.Width() && world->Bounds().Height() >= r.Height();
  };
  if (fits(mOverlay) && fits(mClipBuffer)) return true;
  const platform::Rect grown = platform::MakeRect(0, 0, std::max(r.Width(), mOverlay ? mOverlay->Bounds().Width() : 0),
                                                  std::max(r.Height(), mOverlay ? mOverlay->Bounds().Height() : 0));
  auto overlay = CreateOffScreen(grown);
  auto clipBuffer = overlay ? CreateOffScreen(grown) : nullptr;
  // The members are replaced only when both allocations succeeded, so after a failure the earlier
  // pair is still in place.
  if (!overlay || !clipBuffer) {
    mState.PutMessage("Failed to Allocate memory");
    return false;
  }
  mOverlay = std::move(overlay);
  mClipBuffer = std::move(clipBuffer);
  return true;
}

void TViewWindow::SizeLayerBar() {
  const platform::Rect bounds = mWindow->Port().Bounds();
  // The bar stays wide enough for its two arrows, however narrow the window, and reaches one pixel
  // below the window's bottom edge.
  mLayerBar->SetBounds(platform::MakeRect(0, bounds.bottom - kLayerBarHeight,
                                          std::max(LayerBarWidth(bounds.Width()), 2 * kLayerBarArrowWidth),
                                          bounds.bottom + 1));
}

TCanvasObjects& TViewWindow::Objects() {
  // Made on first use, so the returned reference is valid from then on.
  if (!mObjects) mObjects = std::make_unique<TCanvasObjects>(*this);
  return *mObjects;
}

platform::TPort& TViewWindow::OffscreenPort() { return mWorld->Port(); }

platform::Rect TViewWindow::DrawingArea() const { return mWorld->Bounds(); }

void TViewWindow::CopyToWindow() {
  // The whole picture is copied after it was drawn again (atoms shown or hidden, an element
  // changed, another layer, another view): a screen picture floating under the marquee belongs
  // to the picture before, and is dropped rather than painted over the new one.
  if (mState.clipboard.floating == TFloating::kScreenPicture) DropMarquee(mState, *this);
  CopyToWindow(DrawingArea());
  // The annotations are not part of the offscreen picture, so a full copy wipes them from the
  // window and they are drawn again.
  DrawLineAnnotations(*this);
}

void TViewWindow::CopyToWindow(const platform::Rect& rect) {
  // Clipped to the picture, so a rectangle reaching too far cannot touch the layer bar. One wholly
  // outside copies nothing.
  const platform::Rect area = platform::SectRect(rect, DrawingArea());
  if (area.IsEmpty()) return;
  platform::CopyBits(mWorld->Port(), mWindow->Port(), area, area, platform::TransferMode::Copy);
}

void TViewWindow::RebuildLayerMenu() {
  mLayerMenu.Dispose();
  mLayerMenu = platform::TMenu::Create("");
  for (const std::string& text : LayerMenuItems(mState)) mLayerMenu.AppendItem(text, 0);
  DrawLayerBar();
}

void TViewWindow::DrawLayerBar() {
  platform::TPort& port = mWindow->Port();
  const platform::Rect bounds = port.Bounds();
  const auto saved = port.SaveState();
  port.PenNormal();
  port.BackColor(platform::kWhite);
  // The full width is erased, because the bar itself may be narrower than the window.
  port.EraseRect(platform::MakeRect(0, bounds.bottom - kLayerBarHeight, bounds.right, bounds.bottom));
  port.RestoreState(*saved);
  mLayerBar->SetLayerMenu(&mLayerMenu);
  mLayerBar->SetMaximum(mState.layers.barMaximum);
  mLayerBar->SetValue(mState.layers.barValue);
  mLayerBar->Draw();
  // Runs after the bar is drawn, so what it adds to the strip is not erased.
  if (drawStripAction) drawStripAction(port);
}

void TViewWindow::CollectClicks(bool collect) {
  mCollect = collect;
  // Reset when switching off as well, so the count has to be read before collecting ends.
  mClicks = 0;
}

// The window is hidden and not destroyed, so the picture and this object remain usable.
void TViewWindow::CloseRequested(platform::TPlatformWindow& window) { window.Hide(); }

void TViewWindow::Draw(platform::TPort& port) {
  const platform::Rect area = DrawingArea();
  platform::CopyBits(mWorld->Port(), port, area, area, platform::TransferMode::Copy);
  // The picture holds no marquee: its outline goes back over it as it is.
  if (marquee) RepaintSelection(mState, *this);
  // Drawn after the copy, which would otherwise cover the objects.
  DrawCanvasObjects(mState, *this);
  DrawLayerBar();
}

void TViewWindow::BoundsChanged(bool sizeChanged, bool) {
  if (!sizeChanged) return;
  // Comes first, because the redraw below uses the new xRes and yRes.
  MakeWorld();
  if (mState.view.ShowsCrystal(TXtalViewKind::kUnitCellBlock))
    UpdateRotatedCrystal(mState, *this);
  else
    CopyToWindow();
  DrawLayerBar();
}

bool TViewWindow::MouseDown(const platform::TMouseEvent& event) {
  if (mCollect) {
    ++mClicks;
    return true;
  }
  // The action, when there is one, takes every press, the layer bar's included.
  if (mouseDownAction) {
    mouseDownAction(event);
    return true;
  }
  // The picture starts at 0, so its bottom equals its height. With a height of 400, a press at 399
  // belongs to the picture and one at 400 to the bar.
  if (event.where.v >= DrawingArea().bottom) {
    ChooseLayerFromBar(mState, *this, event.where);
    return true;
  }
  // Dragging turns the unit cell block alone. In another view the press is consumed without
  // effect.
  if (mState.view.ShowsCrystal(TXtalViewKind::kUnitCellBlock)) DoRotateCrystal(mState, *this, event.where);
  return true;
}

void TViewWindow::KeyDown(const platform::TKeyEvent& key, int) { DoKeyDownInCanvas(mState, *this, key); }

}  // namespace qrvs::builder

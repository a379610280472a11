/*
 * Shows residual images as a grid of tiles in one window of fixed size. The constructor settles
 * the tile and window sizes, after which AddImageToDisplay stores each image with a picture made
 * from it and draws that tile at once. Draw repaints from the stored pictures, and DoPointerTool
 * finds the clicked tile with the same TileRect that placed it.
 */
#include "refinement/ui/TResidualImageDisplay.h"

#include "app/ui/ApplicationFunctions.h"
#include "image/ImageTargetRect.h"
#include "image/TImage.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"

#include <algorithm>

TResidualImageDisplay* gResidualImageDisplay = nullptr;

namespace {

platform::TWindowSpec ResidualWindowSpec() {
  platform::TWindowSpec spec;
  spec.title = "Residual Images";
  spec.resizable = false;
  return spec;
}

}  // namespace

// At least one column and one row are assumed, so the divisions here and in TileRect cannot meet a
// zero.
TResidualImageDisplay::TResidualImageDisplay(long imageWidth, long imageHeight, float gamma, long columns, long rows)
    : TWindow(ResidualWindowSpec()), mGamma(gamma), mColumns(std::max(1L, columns)), mRows(std::max(1L, rows)) {
  ShownImageSize(imageWidth, imageHeight, gamma, mTileWidth, mTileHeight);
  // Each tile brings one gap and a last one closes the edge: three tiles 100 wide need 3 * 101 + 1
  // = 304.
  mWindowWidth = mColumns * (mTileWidth + 1) + 1;
  mWindowHeight = mRows * (mTileHeight + 1) + 1;
  const platform::Rect screen = platform::MainScreenBounds();
  const long available = std::max(1, screen.Width() - 140), availableHeight = std::max(1, screen.Height() - 80);
  if (mWindowWidth > available || mWindowHeight > availableHeight) {
    const float s = std::min(float(available) / float(mWindowWidth), float(availableHeight) / float(mWindowHeight));
    mWindowWidth = long(float(mWindowWidth) * s);
    mWindowHeight = long(float(mWindowHeight) * s);
    // Gaps keep their one pixel, so only the rest is shared out. If 304 shrinks to 152, each tile
    // gets (152 - 3 - 1) / 3 = 49; rounding down keeps the grid inside the window.
    mTileWidth = (mWindowWidth - mColumns - 1) / mColumns;
    mTileHeight = (mWindowHeight - mRows - 1) / mRows;
  }
  if (PlatformWindow() == nullptr) return;
  SetWindowRect(platform::MakeRect(180, 120, 180 + int(mWindowWidth), 120 + int(mWindowHeight)));
  mValid = true;
  gResidualImageDisplay = this;
  Show();
}

TResidualImageDisplay::~TResidualImageDisplay() {
  // A later display may have taken over the pointer, and closing an older one must not clear it.
  if (gResidualImageDisplay == this) gResidualImageDisplay = nullptr;
}

platform::Rect TResidualImageDisplay::TileRect(long n) const {
  // Tiles fill a row before the next begins: with three columns, tile 4 is in column 1 of row 1.
  const long c = n % mColumns, r = n / mColumns;
  const int x = int(c * (mTileWidth + 1)) + 1, y = int(r * (mTileHeight + 1)) + 1;
  return platform::MakeRect(x, y, x + int(mTileWidth), y + int(mTileHeight));
}

bool TResidualImageDisplay::AddImageToDisplay(std::unique_ptr<TImage> residual) {
  if (!residual) return false;
  TTile tile;
  // The picture is made before the move, which leaves residual empty.
  tile.picture = MakeResidualPicture(*residual, mGamma);
  tile.image = std::move(residual);
  mTiles.push_back(std::move(tile));
  DrawTile(Images() - 1);
  return true;
}

void TResidualImageDisplay::DrawTile(long n) {
  if (PlatformWindow() == nullptr || n < 0 || n >= Images()) return;
  const TResidualPicture& p = mTiles[std::size_t(n)].picture;
  if (p.width <= 0 || p.height <= 0) return;
  const platform::ColorTable* colors = GetAppColorTable();
  static const platform::ColorTable kNone;
  platform::TPort& port = PlatformWindow()->Port();
  platform::CopyIndexedPixels(p.pixels.data(), int(p.width), int(p.height), int(p.width),
                              colors != nullptr ? *colors : kNone, port,
                              platform::MakeRect(0, 0, int(p.width), int(p.height)), TileRect(n));
  port.Flush();
}

void TResidualImageDisplay::Draw() {
  if (PlatformWindow() == nullptr) return;
  platform::TPort& port = PlatformWindow()->Port();
  port.ForeColor(platform::kWhite);
  port.PaintRect(platform::MakeRect(0, 0, int(mWindowWidth), int(mWindowHeight)));
  port.ForeColor(platform::kBlack);
  for (long n = 0; n < Images(); ++n) DrawTile(n);
}

bool TResidualImageDisplay::DoMouseDownInContent(const platform::TMouseEvent& event) {
  DoPointerTool(event.where, event.clickCount >= 2);
  return true;
}

void TResidualImageDisplay::DoPointerTool(platform::Point where, bool doubleClick) {
  if (!doubleClick) return;
  for (long n = Images() - 1; n >= 0; --n) {
    if (!TileRect(n).Contains(where)) continue;
    std::unique_ptr<TImage> copy(mTiles[std::size_t(n)].image->Copy());
    if (!copy) return;
    TImage* shown = copy.release();
    shown->Display(nullptr, nullptr);
    // Without a window nothing else would hold the released copy, so it is deleted here.
    if (shown->GetWindow() == nullptr) delete shown;
    return;
  }
}

/*
 * Wraps an offscreen world and lends its port out as the current one, with mDrawing recording
 * whether mSavedPort must still be put back.
 */
#include "app/ui/TGWorld.h"

TGWorld::TGWorld(const platform::Rect& bounds, short depth, std::uint32_t,
                 const platform::ColorTable* colors, const platform::RGBColor* background)
    : mWorld(std::make_unique<platform::TOffscreenWorld>(
          bounds, depth == 0 ? 32 : depth, colors != nullptr ? *colors : platform::ColorTable{})) {
  if (background != nullptr) {
    platform::TPort& port = mWorld->Port();
    // The colour goes in first because EraseRect fills with the port's background colour.
    port.BackColor(*background);
    port.EraseRect(mWorld->Bounds());
  }
}

TGWorld::TGWorld(std::unique_ptr<platform::TOffscreenWorld> world) : mWorld(std::move(world)) {}

TGWorld::~TGWorld() {
  // Puts the caller's port back before mWorld, and the current port with it, is destroyed.
  if (mDrawing) EndDrawing();
}

void TGWorld::BeginDrawing() {
  // A second save would overwrite mSavedPort with this world's own port and lose the caller's.
  if (mDrawing) return;
  mSavedPort = platform::CurrentPort();
  platform::SetCurrentPort(&mWorld->Port());
  mDrawing = true;
}

void TGWorld::EndDrawing() {
  if (!mDrawing) return;
  platform::SetCurrentPort(mSavedPort);
  mDrawing = false;
}

void TGWorld::CopyImage(platform::TPort& destination, const platform::Rect& source,
                        const platform::Rect& target, platform::TransferMode mode,
                        const platform::TRegion* mask) const {
  platform::CopyBits(mWorld->Port(), destination, source, target, mode, mask);
}

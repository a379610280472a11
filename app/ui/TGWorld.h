#pragma once
// An offscreen world that windows and image views draw into and then copy to the screen or a
// picture. Drawing goes between BeginDrawing and EndDrawing, which make the world's port the
// current one and restore the port that was current before.

#include <cstdint>
#include <memory>

#include "platform/ui/OffscreenWorld.h"

class TGWorld {
public:
  // depth 0 means the screen's depth (direct colour); 8 makes an indexed world on `colors`
  // (grey levels when null). The world is erased to `background` when one is given.
  TGWorld(const platform::Rect& bounds, short depth, std::uint32_t flags = 0,
          const platform::ColorTable* colors = nullptr,
          const platform::RGBColor* background = nullptr);
  // Takes the world over.
  explicit TGWorld(std::unique_ptr<platform::TOffscreenWorld> world);
  ~TGWorld();
  TGWorld(const TGWorld&) = delete;
  TGWorld& operator=(const TGWorld&) = delete;

  void BeginDrawing();
  void EndDrawing();
  platform::TPort& Port() { return mWorld->Port(); }

  // Copies pixels of the world to the destination port (local coordinates of both).
  void CopyImage(platform::TPort& destination, const platform::Rect& source,
                 const platform::Rect& target, platform::TransferMode mode = platform::TransferMode::Copy,
                 const platform::TRegion* mask = nullptr) const;

private:
  std::unique_ptr<platform::TOffscreenWorld> mWorld;
  platform::TPort* mSavedPort = nullptr;
  bool mDrawing = false;
};

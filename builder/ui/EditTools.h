#pragma once
// The move tool's drag on the canvas: the moving atoms drawn once into a small sprite, which each
// step stamps over the canvas's picture at the pointer. A step touches only the union of the old
// and new squares of the sprite, whatever the number of atoms on the canvas.

#include <cstdint>
#include <memory>

#include "builder/AtomEditing.h"
#include "platform/Geometry.h"
#include "platform/ui/PixelSprite.h"
#include "platform/ui/Region.h"

namespace platform {
class TOffscreenWorld;
}

namespace qrvs::builder {

class TBuilderState;
class TViewWindow;

class TAtomDragSprite {
public:
  // The atoms of the drag, each drawn in its element's look at the centre of a square of twice
  // the drag's radius.
  TAtomDragSprite(const TBuilderState& state, const TAtomDrag& drag);
  ~TAtomDragSprite();
  TAtomDragSprite(const TAtomDragSprite&) = delete;
  TAtomDragSprite& operator=(const TAtomDragSprite&) = delete;

  // The sprite moved from one window point to another: the window shows the canvas's picture
  // over the union of both squares, with the sprite's drawn pixels at `to`.
  void Show(TViewWindow& canvas, platform::Point from, platform::Point to);

private:
  std::int32_t mRadius = 1;
  std::unique_ptr<platform::TOffscreenWorld> mSprite;
  platform::TRegion mDrawn;  // the sprite's pixels that are not white, square-local
  platform::TPixelSprite mStamp;  // the same pixels as a stamp anchored at the centre
  int mStampable = -1;            // whether the window's pixels take the stamp; −1 not yet known
};

// One step of the move tool's drag to mouse point `m`: the sprite follows the pointer from `pos`,
// the atoms take the new place, and with the location info on the position line says where they
// are. `pos` and `m0` (the previous mouse point) are updated.
void MoveAtomStep(TBuilderState& state, TViewWindow& canvas, const TAtomDrag& drag, TAtomDragSprite& sprite,
                  platform::Point& pos, platform::Point& m0, platform::Point m);

}  // namespace qrvs::builder

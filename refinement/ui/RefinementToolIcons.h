#pragma once
// The eleven colour icons of the refinement window's tools, 32 × 32 pixels each, drawn once into
// offscreen worlds: pointer, select, rotate, inquire, magnify, distance, angle, add atom, remove
// atom, move and enlarge.

#include <array>
#include <memory>

#include "platform/Geometry.h"

namespace platform {
class TOffscreenWorld;
class TPort;
}  // namespace platform

class TRefinementToolIcons {
public:
  static constexpr int kCount = 11;
  static constexpr int kSize = 32;

  TRefinementToolIcons();
  ~TRefinementToolIcons();
  TRefinementToolIcons(const TRefinementToolIcons&) = delete;
  TRefinementToolIcons& operator=(const TRefinementToolIcons&) = delete;

  // Copies the icon of the tool onto the rectangle of the port, with its colours inverted when
  // `inverted` (the current tool). Nothing for a tool outside 0 to 10.
  void Plot(platform::TPort& port, int tool, const platform::Rect& where, bool inverted) const;
  // The icon's own picture.
  const platform::TPort& Picture(int tool) const;

private:
  std::array<std::unique_ptr<platform::TOffscreenWorld>, kCount> mIcons;
};

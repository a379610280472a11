#pragma once
// The ring of an annular STEM detector: two concentric circles, each dragged to a new radius.
// While a circle is dragged the detector tells its listeners the new radii with 'aDet', whose
// data points to two floats, inner then outer radius (inner ≤ outer), valid during the
// broadcast. Everything is in the coordinates of the window it lies on; the window that made it
// owns it and draws it.

#include "app/TCommander.h"
#include "app/TObject.h"

#include <cstdint>

class TWindow;

class TAnnularDetector : public TObject, public TCommander {
public:
  static constexpr long kDetectorMoved = static_cast<long>(platform::FourChar("aDet"));

  // Centred in the window's image rectangle, radii 0.25 and 0.5 of the centre's x, no limit,
  // not selected.
  explicit TAnnularDetector(TWindow* window);

  // Both circles in red, the handles when selected.
  void Draw(platform::TPort& port);
  void DrawHandles(platform::TPort& port);
  // The handle squares grown to −5 … +5: inner (hit part 1), then outer (2).
  bool InHandles(const platform::Point& p) const override;
  // A handle, or within 6 of a circle (inner first).
  bool InObject(const platform::Point& p) const override;
  void DoMouseDown(const platform::Point& p) override;
  using TObject::DoMouseDown;
  // Drags the inner circle from a press within 3 of it (strictly), else the outer one (3
  // included); nothing otherwise. The dragged circle follows the mouse, up to the largest
  // radius; when it passes the other one the two trade places and the drag follows it under
  // its new name, so the other radius is kept. 'aDet' goes at every move, none without one.
  void Modify(const platform::Point& p);
  bool Tracking() const { return mTracking; }

  float centerX = 0;
  float centerY = 0;
  mutable std::uint16_t hitPart = 0;
  float innerRadius = 0;
  float outerRadius = 0;
  float maxRadius = -1;  // −1: no limit

private:
  void SendRadii();
  TWindow* mHost = nullptr;
  bool mTracking = false;
};

#pragma once
// The canvas of PrismolithX: a document window that shows its offscreen picture above a status
// bar (the bottom 15 pixels) with the position line. Closing it asks the quit questions. Its own
// painter draws the crystal views as flat discs and cell edges until the drawing code brings
// shaded balls.

#include <memory>
#include <string>

#include "app/ui/TWindow.h"
#include "builder/CrystalDrawing.h"

namespace platform {
class TOffscreenWorld;
}

namespace qrvs::builder {

inline constexpr int kStatusBarHeight = 15;

class TBuilderCanvas : public TWindow {
public:
  explicit TBuilderCanvas(const platform::Rect& bounds);
  ~TBuilderCanvas() override;

  void Draw() override;
  void DoMouseMoved(platform::Point where) override;
  void DoGoAway() override;
  void Resized() override;

  // The picture the views draw into, as large as the drawing area.
  platform::TOffscreenWorld& World() { return *mWorld; }
  // The drawing area's width and height [pixels].
  int DrawingWidth() const;
  int DrawingHeight() const;
  void SetStatusText(const std::string& text);
  const std::string& StatusText() const { return mStatus; }
  // How often the status text was written.
  int StatusWrites() const { return mStatusWrites; }

private:
  void MakeWorld();
  std::unique_ptr<platform::TOffscreenWorld> mWorld;
  std::string mStatus;
  int mStatusWrites = 0;
};

// Paints the views into the canvas's world: white background, cell edges (hidden ones grey),
// atoms as discs of their pixel radius with a black rim.
class TCanvasPainter : public TViewPainter {
public:
  explicit TCanvasPainter(TBuilderCanvas& canvas) : mCanvas(canvas) {}
  void Erase() override;
  void Face(const UCellFace& face, bool hidden) override;
  void Plane(const TPlaneOnScreen& plane) override;
  void Balls(const std::vector<ScreenAtomRec>& atoms, bool threeD, const std::array<float, 3>& plane) override;

private:
  TBuilderCanvas& mCanvas;
};

}  // namespace qrvs::builder

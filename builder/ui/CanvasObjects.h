#pragma once
// The objects laid over the canvas's picture: line annotations (drawn with the arrow tool and
// Option, or kept by the distance tool) and guides (lines across the canvas dragged out of the
// guide-ruler strips along its top and left edges while the guide ruler shows). Neither is drawn
// into the offscreen picture: they are drawn into the window after every copy of it, clipped to
// the drawing area. Points are window points of the canvas (v downward).
//
// PrismolithX's own object classes, apart from the framework's and the image windows' classes
// of the same names.

#include <cstdint>
#include <memory>
#include <vector>

#include "builder/CanvasObjectGeometry.h"
#include "platform/Geometry.h"
#include "platform/ui/Port.h"

namespace qrvs::builder {

class TBuilderState;
class TViewWindow;

class TObject {
public:
  // At (x, y), width × height pixels.
  TObject(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
  virtual ~TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;

  // Follows the mouse from *p until the button is released; sets *p to (−1, −1) when the object
  // is to be taken away.
  virtual void Drag(platform::Point* p) = 0;
  virtual bool IsPtInObject(platform::Point p) const = 0;
  // Drawn solid into the canvas window.
  virtual void Draw() = 0;
  // The object into the port (its clip set by the caller): solid, or inverted as drag feedback
  // (drawn twice, inverted feedback takes itself away).
  virtual void Paint(platform::TPort& port, bool inverted) const = 0;

  bool IsSelected() const { return mSelected; }
  void SetSelected(bool selected) { mSelected = selected; }
  // Whether the inverted feedback stands on the window now.
  bool FeedbackShown() const { return mShown; }

protected:
  // Paint into the canvas window within its drawing area; inverted, the feedback flips.
  void PaintOnCanvas(TViewWindow& canvas, bool inverted);

  platform::Rect mBounds;
  bool mSelected = false;
  bool mShown = false;
};

// A list of objects that owns them, in the order they were added.
class TObjectList {
public:
  // Appends; false, and nothing stored, for no object.
  bool AddObject(std::unique_ptr<TObject> object);
  // Takes the object out and hands it back; null when it is not in the list.
  std::unique_ptr<TObject> RemoveObject(TObject* object);
  // Deletes every object.
  void RemoveAllObjects() { mObjects.clear(); }
  std::int32_t Count() const { return static_cast<std::int32_t>(mObjects.size()); }
  TObject* Object(std::int32_t i) const { return mObjects.at(static_cast<std::size_t>(i)).get(); }
  // Deletes the objects the predicate picks; answers how many.
  template <class Pred>
  std::int32_t RemoveObjectsIf(Pred pred) {
    const auto old = mObjects.size();
    std::erase_if(mObjects, [&](const std::unique_ptr<TObject>& o) { return pred(*o); });
    return static_cast<std::int32_t>(old - mObjects.size());
  }

private:
  std::vector<std::unique_ptr<TObject>> mObjects;
};

// A straight line annotation between two window points.
class TLine : public TObject {
public:
  // Both ends at p, to be dragged out by Create.
  TLine(TViewWindow& canvas, platform::Point p);
  TLine(TViewWindow& canvas, platform::Point p1, platform::Point p2);

  // Rubber-band creation: the end follows the mouse from p until the button is released; then
  // the line is drawn, unless its two ends are equal.
  void Create(platform::Point p);
  // Moves the whole line with the mouse from *p.
  void Drag(platform::Point* p) override;
  bool IsPtInObject(platform::Point p) const override { return LineHit(mShape, p); }
  // Black; patterned while selected.
  void Draw() override;
  void Paint(platform::TPort& port, bool inverted) const override;
  // The inverted line, drawn or taken away.
  void Show();
  const TLineShape& Shape() const { return mShape; }

private:
  TViewWindow& mCanvas;
  TLineShape mShape;
};

// A guide: a patterned line in colour 120 of the canvas colours across the whole canvas.
class TGuide : public TObject {
public:
  // A new guide stands at column 0 (vertical) or row 0 (horizontal) until Move places it.
  TGuide(GuideOrientation orientation, TViewWindow& canvas);

  void Move(std::int32_t h, std::int32_t v);
  // Moves the guide with the mouse from *p within the drawing area; let go outside it, the guide
  // is gone from the window and *p becomes (−1, −1).
  void Drag(platform::Point* p) override;
  bool IsPtInObject(platform::Point p) const override;
  void Draw() override;
  void Paint(platform::TPort& port, bool inverted) const override;
  void Show();
  // The mouse followed from p until the button is released: the guide, shown inverted, follows
  // the pointer inside the drawing area and is taken away outside it. True when it was let go
  // inside (it is then drawn solid there); the position line follows the pointer.
  bool Track(platform::Point p);

  GuideOrientation Orientation() const { return mOrientation; }
  std::int32_t H() const { return mH; }
  std::int32_t V() const { return mV; }

private:
  TViewWindow& mCanvas;
  GuideOrientation mOrientation;
  std::int16_t mColorIndex = 120;
  std::int32_t mH = 0, mV = 0;
  platform::TPattern mPattern{{0x77, 0xEE, 0xDD, 0xBB, 0x77, 0xEE, 0xDD, 0xBB}};
};

// A guide-ruler strip of the canvas: a thin patterned bar a press on which drags out a guide.
class TGuideControl {
public:
  TGuideControl(TViewWindow& canvas, const platform::Rect& bounds);
  void SetBounds(const platform::Rect& bounds) { mBounds = bounds; }
  const platform::Rect& Bounds() const { return mBounds; }
  void Show(bool shown) { mVisible = shown; }
  // 1 for every point inside the bounds, else 0.
  std::int16_t TestGuideControl(platform::Point p) const { return GuideControlPart(mBounds, p); }
  // The strip painted (erased, filled with its pattern, framed) for the whole control (0) and
  // its indicator (129), while it is visible, inside `within`; other parts draw nothing.
  void DrawGuideControl(std::int16_t part, const platform::Rect& within);

private:
  TViewWindow& mCanvas;
  platform::Rect mBounds;
  bool mVisible = false;
};

// What lies over one canvas: the line annotations, the guides, the two ruler strips, and the
// object being dragged (left out when the others are drawn; its inverted feedback drawn again
// when the window is repainted during the drag).
class TCanvasObjects {
public:
  explicit TCanvasObjects(TViewWindow& canvas);
  TObjectList lines;
  TObjectList guides;
  TGuideControl horizontalRuler, verticalRuler;
  TObject* tracked = nullptr;
};

void SelectObject(TObject* o);
void DeselectObject(TObject* o);

// The canvas's drawing area, less the ruler strips while the guide ruler shows.
platform::Rect CanvasDrawingClip(TViewWindow& canvas);
// The line annotations into the window (drawn after every copy of the whole picture).
void DrawLineAnnotations(TViewWindow& canvas);
// Everything over the copied picture, inside `within`: the line annotations; while the guide
// ruler shows, the two strips, its two lines (inverted, while a view is shown) and the guides;
// the feedback of a drag under way.
void DrawCanvasObjects(TBuilderState& state, TViewWindow& canvas);
void DrawCanvasObjects(TBuilderState& state, TViewWindow& canvas, const platform::Rect& within);
// The guide ruler shown or hidden (its strips and guides with it), the window drawn again.
void ToggleGuideRuler(TBuilderState& state, TViewWindow& canvas);

}  // namespace qrvs::builder

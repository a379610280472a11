#pragma once
// The program's own clipboard: the objects the windows copied, with an offscreen area that
// draws them. The system clipboard gets a picture of it when someone asks (ClipboardTransfer.h).

#include <memory>

#include "app/TObjectList.h"
#include "platform/Geometry.h"

namespace platform {
class TOffscreenWorld;
class TPort;
class TRecordedPicture;
}  // namespace platform

// The side of the program clipboard's drawing area [pixels].
inline constexpr int kClipBoardSize = 2048;

class TClipBoard {
public:
  // A drawing area of size × size pixels.
  explicit TClipBoard(int size);
  ~TClipBoard();

  bool IsEmpty() const { return mObjects->Count() == 0; }
  void Clear();
  // Replaces the contents by the one object, which the clipboard then owns.
  void AddObject(TObject* object);
  // Adds the object after those already held; the clipboard owns it.
  void AppendObject(TObject* object);
  int Count() const { return mObjects->Count(); }
  // Counted from the first added; null when there is none.
  TObject* GetObject(int index) const { return mObjects->GetObject(index); }
  // The rectangle around every object (an object of no width counts only while nothing wider
  // came before it); empty for an empty clipboard.
  platform::Rect Bounds() const;
  // Draws the objects, the last added first so that the first added lies on top, into a new
  // world over the bounds (the objects' own coordinates) cut to the drawing area's size; null
  // when empty.
  std::unique_ptr<platform::TOffscreenWorld> Render() const;
  // The same drawing as a recorded picture whose frame is the world's bounds; null when empty.
  std::unique_ptr<platform::TRecordedPicture> RenderPicture() const;

private:
  platform::Rect RenderBounds() const;
  void DrawObjects(platform::TPort& port) const;

  int mSize;
  std::unique_ptr<TObjectList> mObjects;
};

extern TClipBoard* gClipBoard;

// The forms over gClipBoard; they do nothing (null, true for empty) without one.
bool IsClipBoardEmpty();
void ClearClipBoard();
void AddObjectToClipBoard(TObject* object);
void AddObjectsToClipBoard(TObject* object);
int GetNumberOfClipBoardObjects();
TObject* GetClipBoardObject(int index);
platform::Rect GetClipBoardRect();

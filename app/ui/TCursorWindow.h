#pragma once
// The Info window: a small floating palette of what lies under the mouse. Its upper area shows
// the pixel position and value (or amplitude and phase) under the cursor; its lower area the
// length and angle of a line being drawn, the size of a rectangle being dragged, the info text of
// a display object or a block of image statistics. The texts stay until the next write, so the
// last reading remains visible after the mouse has left an image.

#include <string>
#include <string_view>

#include "app/ui/TFloatingPalette.h"
#include "image/ImageTypes.h"
#include "platform/Geometry.h"

class TObject;
class TWindow;

class TCursorWindow : public TFloatingPalette {
public:
  TCursorWindow();
  ~TCursorWindow() override;

  // "x = X, y = Y" and "val = V" on two lines.
  void WriteCursorInfo(short x, short y, float value);
  // Position, amplitude and phase (radians, then degrees in brackets) of a complex pixel.
  void WriteCursorInfo(short x, short y, float amplitude, float phase);
  // The mouse position over the display window's content (0, 0 elsewhere) with the value 0.
  void WriteCursorInfo();
  // Length (pixels) and angle (degrees) of a line, its length also calibrated by the pixel size
  // `scale` in the unit; an unknown unit leaves the text as it is.
  void WriteLineInfo(float length, float angle, float scale, CalibrationUnit unit);
  // The size of a dragged rectangle; drawn even when unchanged.
  void WriteRectInfo(short width, short height);
  // Drawn even when unchanged.
  void WriteImageStatistics(std::string_view text);
  // The info text of an object that has an info record; nothing for one without.
  void WriteObjectInfo(const TObject* object);
  // A window is going: when the shown info text is of an object on it, both areas are emptied,
  // as nothing there describes a window any longer.
  void WindowClosing(const TWindow* window);

  // Moves the window's top-left corner to the rectangle's, keeping its size.
  void SetWindowRect(const platform::Rect& rect) override;
  void Draw() override;

  const std::string& CursorText() const { return mCursorText; }
  const std::string& ObjectText() const { return mObjectText; }

private:
  void DrawCursorArea();
  void DrawObjectArea();
  void DrawCursorAreaIfChanged();
  void DrawObjectAreaIfChanged();

  std::string mCursorText;
  std::string mObjectText;
  // The texts as last drawn; a single space at first so that even an empty first text is drawn.
  std::string mDrawnCursorText = " ";
  std::string mDrawnObjectText = " ";
  // The window of the object whose info text was written last; compared only, and forgotten
  // when that window goes.
  const TWindow* mDescribedWindow = nullptr;
};

extern TCursorWindow* gCursorWindow;

// The same writes on the application's Info window, when there is one.
void WriteObjectInfo(const TObject* object);
void WriteImageStatistics(std::string_view text);

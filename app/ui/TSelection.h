#pragma once
// An area selection placed on a window, owned by the window that holds it as its current
// selection. The image-window code gives it its shapes and handles.

class TSelection {
public:
  virtual ~TSelection() = default;
  // Draws the outline (and handles when asked) in the window's port.
  virtual void DrawSelection(bool withHandles) { (void)withHandles; }
};

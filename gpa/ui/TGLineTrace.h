#pragma once
// A line profile on a derived image of the geometric phase window. Its ends are pixels of the
// traced image (stored left to right); its profile, averaged across the width, is plotted in a
// graph window that follows every change of the line and, through the window, of the image.
// Mouse edits run in the window's port with an exclusive-or rubber band: a handle drags that end
// (Shift keeps it horizontal, vertical or on the diagonal), the line itself moves the whole trace.

#include "imagewindow/TLineTrace.h"

#include <memory>

class TGeometricPhaseAnalysisWindow;
class TImage;

class TGLineTrace : public TLineTrace {
public:
  // The trace between two image pixels, sampled and shown when it is longer than 4 pixels; a
  // shorter one stays invalid and shows nothing.
  TGLineTrace(float x1, float y1, float x2, float y2, TImage* traced, TGeometricPhaseAnalysisWindow* window);
  // Drawn by the user from (x, y) until the button goes up; null when shorter than 4 pixels.
  static std::unique_ptr<TGLineTrace> DrawOut(float x, float y, TImage* traced, TGeometricPhaseAnalysisWindow* window);

  // In the window's port: the line (or the outline of the sampled band for widths from 2), the
  // end squares when selected and the graph's markers.
  void Draw(platform::TPort& port, bool inObjectCoordinates) override;
  // Moves when both ends stay on the image, then resamples.
  void Shift(int dh, int dv) override;
  // Drags the end under p (image pixels), confined to the image.
  void DoMouseDown(const platform::Point& p) override;
  // An unselected trace only becomes selected (false); a double click asks for the width; a
  // handle drags that end (clamped to the image); elsewhere the whole trace moves. True when the
  // profile changed.
  bool DoMouseDown(const platform::Point& p, ToolType tool, bool doubleClick) override;
  void SetObjectRegion() override;
  // Samples the traced image (moduli of complex pixels; samples with no pixel inside read 0) and
  // hands the profile to its graph.
  void SetTraceData() override;

private:
  // The traced image's rectangle in port coordinates: the limit of every drag.
  platform::Rect PortLimit() const;
  bool NearStart(const platform::Point& p) const;
  bool NearEnd(const platform::Point& p) const;
  void SwapEnds();
  // Drags end 2 with the mouse in port coordinates; clamped into the limit, or refused outside it.
  void DragEnd(bool clamp);
  void Redraw();

  TGeometricPhaseAnalysisWindow* mAnalysisWindow;
};

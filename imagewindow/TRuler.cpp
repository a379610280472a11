/*
 * Draws through TLine's constructor, then sets the ruler type before writing the object info,
 * whose text is labelled Ruler.
 */
#include "imagewindow/TRuler.h"

#include "app/ui/TCursorWindow.h"

TRuler::TRuler(const platform::Point& start, TWindow* window, platform::RGBColor color,
               const platform::Rect* bounds)
    : TLine(start, window, color, bounds) {
  mObjectType = kRulerType;
  WriteObjectInfo(this);
}

std::string TRuler::GetObjectInfoText() const { return InfoText("Ruler", true); }

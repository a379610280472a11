/*
 * Passes the selection's current rectangle to the owner's callback whenever WriteInfo runs, and
 * does nothing when the callback is empty; the constructors differ in starting from a clip or from
 * an existing rectangle.
 */
#include "reconstruction/ui/TCSelection.h"

#include <utility>

TCSelection::TCSelection(TWindow* window, const platform::Rect& clip, platform::RGBColor colour,
                         std::function<void(const platform::Rect&)> onChange)
    : CSelection(window, &clip, 90.0f), colour(colour), mOnChange(std::move(onChange)) {}

TCSelection::TCSelection(const platform::Rect& rect, TWindow* window, platform::RGBColor colour,
                         std::function<void(const platform::Rect&)> onChange)
    : CSelection(rect, window, 90.0f), colour(colour), mOnChange(std::move(onChange)) {}

void TCSelection::WriteInfo() {
  if (mOnChange) mOnChange(SelectionRect());
}

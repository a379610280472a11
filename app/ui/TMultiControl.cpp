/*
 * Copies the caller's picture numbers into fixed arrays while the base class gets the first pair;
 * a count of 6 is cut to 4, and a null list gives zeros.
 */
#include "app/ui/TMultiControl.h"

#include <algorithm>

TMultiControl::TMultiControl(const platform::Rect& bounds_, short count, const short* normal, const short* chosen,
                             Callback callback_)
    : TPictureControl(bounds_, count > 0 && normal ? normal[0] : 0, count > 0 && chosen ? chosen[0] : 0, callback_),
      stateCount(std::clamp<short>(count, 0, kMaxStates)) {
  for (short i = 0; i < stateCount; ++i) {
    normalIds[std::size_t(i)] = normal ? normal[i] : 0;
    selectedIds[std::size_t(i)] = chosen ? chosen[i] : 0;
  }
}


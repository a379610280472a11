/*
 * Independent checks that answer with a bool and keep no state between calls.
 */
#include "app/ui/Checks.h"

#include <cmath>

#include "app/UserMessages.h"

bool AssertAllocation(const void* pointer) {
  if (pointer != nullptr) return true;
  PutMessage("Failed to allocate requested memory");
  return false;
}

bool NumberIsInteger(float x) {
  // The added half keeps whole numbers away from the fraction's wrap: 2.99999 becomes 3.49999 and
  // 3.00001 becomes 3.50001, both close to .5.
  const float y = std::fabs(x) + 0.5f;
  return std::fabs(y - std::trunc(y) - 0.5f) < 1e-4f;
}

bool RectInRect(const platform::Rect& a, const platform::Rect& b) {
  return a.left >= b.left && a.top >= b.top && a.right <= b.right && a.bottom <= b.bottom;
}

bool CloseOutputFile(std::FILE* file) { return file != nullptr && std::fclose(file) == 0; }

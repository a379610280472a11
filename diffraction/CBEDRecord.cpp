/*
 * Holds the run-wide CBED settings and tests a reflection's disc against the image rectangle in
 * dialog pixels.
 */
#include "diffraction/CBEDRecord.h"

#include <cmath>

#include "numeric/Rounding.h"

// The user's last CBED settings, kept from one calculation to the next for the whole run.
CBEDRecord gCBEDRecord;

bool IsWithinImage(const CBEDRecord& record, const TVector& g) {
  const auto& m = record.crystalToDialog.m;
  const float x = m[0][0] * g.x + m[0][1] * g.y + m[0][2] * g.z + m[0][3];
  const float y = m[1][0] * g.x + m[1][1] * g.y + m[1][2] * g.z + m[1][3];
  // A radius of 0.2 at 0.01 per pixel insets by 20 pixels; a zero scale gives no inset.
  long inset = record.dialogScale != 0 ? numeric::near(record.discRadius / record.dialogScale) : 0;
  if (record.includePartialDiscs) inset = -inset;
  platform::Rect r = record.imageRect;
  r.left += std::int32_t(inset), r.top += std::int32_t(inset), r.right -= std::int32_t(inset), r.bottom -= std::int32_t(inset);
  // Must precede the casts, as converting NaN or an out-of-range float to an integer is undefined.
  if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e9f || std::fabs(y) > 1e9f) return false;
  return r.Contains(platform::Point{std::int32_t(x), std::int32_t(y)});
}

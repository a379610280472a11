#pragma once
// Where an image drawn into a rectangle of another window goes: scaled to fit, centred, keeping
// its proportions (those of its sheared cell for an oblique image).

#include "platform/Geometry.h"

// The shown size of a W × H image of cell angle γ [degrees]: W × H at 90°, otherwise
// near(W + H cos γ') × near(H sin γ') with γ' = γ, or 180° − γ above 90°.
void ShownImageSize(long width, long height, double gamma, long& w, long& h);
// The rectangle inside `dest` for an image of shown size w × h: the height first multiplied by
// `aspect` (truncated) when keepAspect, then both scaled by min(dest width / w, dest height / h),
// truncated and centred. A single row (h = 1, when `singleRowFills`) fills `dest`.
platform::Rect ImageTargetRect(long w, long h, const platform::Rect& dest, bool keepAspect, float aspect,
                               bool singleRowFills);

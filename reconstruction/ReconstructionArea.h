#pragma once
// The geometry and the focus file of the reconstruction-area window, without the window: areas
// are fractions of the image (FRect top, left, bottom, right in 0..1), selections and the drawn
// image are rectangles of window pixels.

#include "numeric/FRect.h"
#include "numeric/Rect.h"
#include "platform/WholeFile.h"

#include <cstdint>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The area a selection marks on the image drawn in `display`; parts beyond the image are cut.
FRect AreaFromSelection(const numeric::Rect& selection, const numeric::Rect& display);

// The area given the typed size W × H [image pixels] on an nx × ny image: with a selection,
// centred where the area was and pushed inside the image; without, centred on the image. Sizes
// below 1 pixel or beyond the image are held to 1 pixel and the image's size, so the area stays
// within 0..1.
FRect AreaOfTypedSize(const FRect& area, bool hasSelection, float width, float height, long nx, long ny);

// The display centre (h or v) after a zoom by 1/a about the pane's centre.
int ZoomedDisplayCentre(int centre, int paneCentre, float a);

// The focus values [Å] of a focus file: numbers separated by white space, at most n, up to the
// first word that is not a number. Nothing, with error set to the reason, when one of them is not
// a finite number.
std::optional<std::vector<float>> ReadFocusValues(std::string_view text, int n, std::string* error = nullptr);
// Focus files: a value on a line for each of at most 32767 images.
inline constexpr platform::TFileKind kFocusFileKind{"a focus file", std::uint64_t{1} << 20};

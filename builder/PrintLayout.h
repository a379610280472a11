#pragma once
// Where the printed view goes: the picture of the canvas (or of the marquee) centred on the page
// at 1 pixel to 1 point; the small axis box drawn at the top left of a rotated crystal's page
// with its zone label at the top right.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "numeric/TMatrix.h"
#include "platform/Geometry.h"

namespace qrvs::builder {

// The source rectangle moved to the origin, then by ((page width − width) / 2, (page height −
// height) / 2), halves truncated toward zero; negative when the view is larger than the page.
platform::Rect PrintedRect(const platform::Rect& source, const platform::Rect& page);

// The eight corners of the axis box of the lattice-to-screen matrix m, in canvas points (v
// upward), in the order 0, a, b, c, a + b, a + c, b + c, a + b + c: the box is about a tenth of
// the xRes × yRes canvas, centred an eighth of the width from the left and of the height from the
// top. All at the shift point when m has no extent on screen.
std::array<platform::Point, 8> AxisOutlineCorners(const TMatrix& m, std::int32_t xRes, std::int32_t yRes);

// The nine box edges and the three axes (from corner 0) as pairs of corner indices.
inline constexpr std::array<std::array<int, 2>, 9> kAxisBoxEdges{
    {{3, 6}, {6, 7}, {7, 5}, {5, 3}, {7, 4}, {4, 1}, {1, 5}, {4, 2}, {2, 6}}};
inline constexpr std::array<int, 3> kAxisEnds{1, 2, 3};

// The zone label "Zone: u v w" of the truncated values; nothing when any lies beyond ±999.
std::optional<std::string> PrintZoneText(float u, float v, float w);

}  // namespace qrvs::builder

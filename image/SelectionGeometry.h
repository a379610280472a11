#pragma once
// The shape of an area selection as plain geometry, for the model operations that mask an image
// by it. The window that holds the selection fills it in; the model never sees the window's
// selection object.

#include "platform/Geometry.h"

#include <vector>

struct SelectionGeometry {
  static constexpr platform::FourCharCode kPolygonSelection = platform::FourChar("psel");
  static constexpr platform::FourCharCode kOvalSelection = platform::FourChar("osel");

  struct Vertex {
    float x = 0;  // image pixel coordinates
    float y = 0;
  };

  platform::FourCharCode type = 0;  // 'psel', 'osel', or another kind of selection
  platform::Rect rect;              // bounding rectangle in image pixel coordinates
  std::vector<Vertex> vertices;     // a polygon's corners, in order
  float semiAxisA = 0;              // an oval's semi-axes along its own x and y [pixels]
  float semiAxisB = 0;
  float angle = 0;                  // an oval's rotation [degrees]
};

#pragma once
// The view crystal drawn with OpenGL into the current context, in view space [Å] less the centre
// of the block of cells: atoms as lit balls in their colours (ball-and-stick: the atom size
// factor times the radius; space-filling: the full radius; wireframe: none), the bonds as sticks
// split at the middle of the gap between the two balls, each half in its atom's colour, the
// block's outline in cyan and the three half cell vectors at the lattice origin in red. The
// caller has set the projection, lights and material (colour material on) and shows the
// picture afterwards.

#include "numeric/TVector.h"

#include <array>

class TGLCrystal;

// Clears colour and depth and draws the whole crystal. `pixelsPerAngstrom` chooses the balls'
// tessellation (SphereMesh).
void DrawGLCrystal(TGLCrystal& crystal, float pixelsPerAngstrom);
// 0.5 · V · (cells along a, b, c): the middle of the block in view space [Å].
TVector GLCrystalCentre(const TGLCrystal& crystal);
// The view-space position [Å] of a block position (fractional), less the centre.
TVector GLCrystalPoint(const TGLCrystal& crystal, const TVector& block);
// Where the two halves of a bond between balls of radii r1, r2 [Å] centred at e1, e2 meet: the
// middle of the gap between the two ball surfaces.
TVector BondMeetingPoint(const TVector& e1, const TVector& e2, float r1, float r2);

// The state of an orthographic, lit view of width × height pixels: the viewport, the clear colour
// of background 1–5 (black, white, red, green, blue), ±halfSize across and ±5·halfSize deep, a
// light at infinity from the upper left front, then the model-view matrix (column-major);
// colour material on, blending, grey specular material of shininess 64, depth test and back
// faces culled.
void SetUpOrthographicLitView(int width, int height, int background, double halfSize,
                              const std::array<double, 16>& modelView);

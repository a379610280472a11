#pragma once
// The turns of the rotated-crystal view by keys, mouse, animation and movie: each an incremental
// rotation about a screen axis added to the display rotation, which is kept orthonormal after
// every step so that long animations do not drift into a shear.

#include <cstdint>

namespace qrvs::builder {

class TBuilderState;

inline constexpr float kMouseDegreesPerPixel = 0.25f;
inline constexpr float kAnimationStepDegrees = -1.0f;  // about the screen y axis
// A movie is one full turn, 60 frames of −6° unless the person asks for another number of frames.
inline constexpr int kMovieFrames = 60;
inline constexpr int kMaxMovieFrames = 3600;

// Arrow keys: dx, dy of −1, 0 or 1. About z: −(dx + dy) increments about the screen z axis;
// otherwise dx increments about y, then dy about x.
void RotateByKeys(TBuilderState& state, int dx, int dy, bool aboutZ);
// One mouse move from (hp, vp) to (h, v), port coordinates with v downwards. Without Shift 0.25°
// per pixel about y (horizontal) then x (vertical). With Shift the angle swept about the window
// centre (cx, cy) turns about z; a move from or to the centre is skipped, the sine clamped to ±1.
// True when the rotation changed.
bool RotateByDrag(TBuilderState& state, int hp, int vp, int h, int v, int cx, int cy, bool shift);
// One animation frame: −1° about the screen y axis.
void AnimationStep(TBuilderState& state);
// One frame of a movie of `frames` frames: −360°/frames about the axis of the last step.
void MovieStep(TBuilderState& state, int frames = kMovieFrames);
// Makes the upper 3x3 of the display rotation orthonormal again (Gram–Schmidt on its rows, the
// third the cross product of the first two); a degenerate matrix becomes the identity.
void OrthonormaliseDisplayRotation(TBuilderState& state);

}  // namespace qrvs::builder

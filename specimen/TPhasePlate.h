#pragma once
// The phase plate in the back focal plane: a central disk that shifts the phase of the beams
// inside it, surrounded by an opaque ring up to the outer radius and held by up to four opaque
// support arms. The lens calculations turn it into a transmission mask over the reciprocal grid.

#include <array>
#include <cstdint>

struct TPhasePlateArm {
  float mWidth = 0;  // full width of the strip [1/Å]
  float mAngle = 0;  // direction in which the arm runs outward from the centre [degrees]
};

class TPhasePlate {
public:
  // Active, with four arms of the given width; the first numArms of them spread evenly (1: 0°;
  // 2: 0°, 90°; 3: 0°, 120°, 240°; 4: 0°, 90°, 180°, 270°), any other count leaves all at 0°.
  TPhasePlate(float phaseShift, float innerRadius, float outerRadius, short numArms, float armWidth);
  // Copies keep their own four arms, so that editing one plate never changes another.
  TPhasePlate(const TPhasePlate&) = default;
  TPhasePlate& operator=(const TPhasePlate&) = default;

  float mPhaseShift = 0;   // inside the inner radius [units of π]
  float mInnerRadius = 0;  // radius of the phase-shifting disk [1/Å]
  float mOuterRadius = 0;  // outer edge of the opaque ring [1/Å]
  std::int16_t mNumArms = 0;  // arms in use, 0 to 4
  bool mActive = true;        // the plate acts in the lens calculations
  std::array<TPhasePlateArm, 4> mArms{};
};

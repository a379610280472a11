#include "specimen/TPhasePlate.h"

TPhasePlate::TPhasePlate(float phaseShift, float innerRadius, float outerRadius, short numArms, float armWidth)
    : mPhaseShift(phaseShift), mInnerRadius(innerRadius), mOuterRadius(outerRadius), mNumArms(numArms) {
  for (TPhasePlateArm& arm : mArms) arm = {armWidth, 0.0f};
  // Two arms stand at right angles (the plate's usual holder), not opposite each other.
  static constexpr float kArmAngles[5][4] = {
      {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 90, 0, 0}, {0, 120, 240, 0}, {0, 90, 180, 270}};
  if (numArms >= 1 && numArms <= 4)
    for (std::size_t k = 0; k < 4; ++k) mArms[k].mAngle = kArmAngles[numArms][k];
}

// Phase-plate transfer and J0.

#include "multislice/PhasePlate.h"

#include <cmath>
#include <numbers>

#include "numeric/TArray.h"
#include "numeric/TReciprocalCell2D.h"

namespace {

const double kPlatePi = std::numbers::pi;

// Takes its size from the array itself. Only the inner disc writes an imaginary part, so the array
// must arrive with zeros there.
void PaintPhasePlate(TArray& array, float du, float dv, float gamma, float x0, float y0,
                     const TPhasePlateShape& plate, bool conjugate) {
  const long nx = array.mWidth, ny = array.mHeight;
  // u and v [1/Å] run along a* and b*, which meet at 180° − γ: their Cartesian frame is the
  // image frame of a cell of unit a* and b*.
  const double theta = (gamma - 90.0) * kPlatePi / 180.0;
  // sin(γ − 90°) equals cos(180° − γ), the cosine between the two axes: γ = 120 gives 0.5, γ = 90
  // gives 0.
  const TReciprocalCell2D<double> frame{1, 1, std::sin(theta)};
  const double phi = kPlatePi * plate.phase;
  const double ri2 = static_cast<double>(plate.innerRadius) * plate.innerRadius;
  const double ro2 = static_cast<double>(plate.outerRadius) * plate.outerRadius;
  for (long r = 0; r < ny; ++r) {
    for (long c = 0; c < nx; ++c) {
      // The integer halves put the zero frequency on a pixel: nx = 5 runs from −2 to 2, nx = 4
      // from −2 to 1.
      const double u = (c - nx / 2) * static_cast<double>(du) - x0;
      const double v = (r - ny / 2) * static_cast<double>(dv) - y0;
      const auto [x, y] = frame.ImageVector(u, v);
      const double rho2 = x * x + y * y;
      float* e = array.GetRealHK(c, r);
      if (rho2 < ri2) {
        e[0] = static_cast<float>(std::cos(phi));
        e[1] = static_cast<float>(conjugate ? -std::sin(phi) : std::sin(phi));
      } else if (rho2 <= ro2) {
        // With equal radii only a point exactly on the edge gets here, and it transmits instead of
        // leaving a dark ring.
        e[0] = ri2 == ro2 ? 1.0f : 0.0f;
      } else {
        bool onArm = false;
        for (const auto& arm : plate.arms)
          if (InPhasePlateArm(static_cast<float>(x), static_cast<float>(y), arm)) {
            onArm = true;
            break;
          }
        e[0] = onArm ? 0.0f : 1.0f;
      }
    }
  }
  array.mStorageMode = kRealSpaceStorage;
  array.ResetStatistics();
}

}  // namespace

std::unique_ptr<TArray> PhasePlate(long nx, long ny, float du, float dv, float gamma, const TPhasePlateShape& plate) {
  auto array = std::make_unique<TArray>(nx, ny, kComplexArray);
  PaintPhasePlate(*array, du, dv, gamma, 0, 0, plate, false);
  return array;
}

// Returns null when `array` is given, as the caller already holds it; nx and ny then go unused.
std::unique_ptr<TArray> PhasePlate(long nx, long ny, float du, float dv, float gamma, float x0, float y0,
                                   const TPhasePlateShape& plate, TArray* array) {
  std::unique_ptr<TArray> made;
  if (!array) {
    made = std::make_unique<TArray>(nx, ny, kComplexArray);
    array = made.get();
  }
  PaintPhasePlate(*array, du, dv, gamma, x0, y0, plate, true);
  return made;
}

bool InPhasePlateArm(float x, float y, const TPhasePlateArmShape& arm) {
  const float hw = arm.width / 2;
  const float a = arm.angle;
  // Directions along the axes take plain bounds, because the slope form below breaks down at 90
  // and 270, where the cosine vanishes.
  if (a == 0 || a == 360) return x >= 0 && -hw <= y && y <= hw;
  if (a == 180) return x <= 0 && -hw <= y && y <= hw;
  if (a == 90) return y >= 0 && -hw <= x && x <= hw;
  if (a == 270) return y <= 0 && -hw <= x && x <= hw;
  const double rad = a * kPlatePi / 180.0;
  double psi = std::atan2(y, x) * 180.0 / kPlatePi;
  if (psi < 0) psi += 360;
  // The arm's centre line runs both ways from the origin, and this drops the half behind it: for
  // angle 60, a point at 240 lies on the line but not on the arm.
  if (psi < a - 90.0 || psi > a + 90.0) return false;
  // Half the width measured along y instead of across the arm: width 0.2 at 60 degrees gives 0.2 /
  // (2 × 0.5) = 0.2.
  const double hv = arm.width / (2 * std::abs(std::cos(rad)));
  const double d = y - x * std::tan(rad);
  return -hv <= d && d <= hv;
}

float BesselJ0(float xf) {
  const double x = xf, ax = std::abs(x);
  // This branch also takes x = 0, where the other would divide by zero; p / q then rounds to 1 in
  // float.
  if (ax < 8.0) {
    const double y = x * x;
    const double p = 57568490574.0 +
                     y * (-13362590354.0 + y * (651619640.7 + y * (-11214424.18 + y * (77392.33017 + y * (-184.9052456)))));
    const double q = 57568490411.0 + y * (1029532985.0 + y * (9494680.718 + y * (59272.64853 + y * (267.8532712 + y))));
    return static_cast<float>(p / q);
  }
  // z is at most 1 here and the corrections shrink as |x| grows: at 16, z = 0.5 and y = 0.25.
  const double z = 8.0 / ax, y = z * z, xx = ax - 0.785398164;
  const double p1 = 1.0 + y * (-0.001098628627 + y * (2.734510407e-5 + y * (-2.073370639e-6 + y * 2.093887211e-7)));
  const double p2 = -0.01562499995 + y * (0.0001430488765 + y * (-6.911147651e-6 + y * (7.621095161e-7 - y * 9.34935152e-8)));
  return static_cast<float>(std::sqrt(0.636619772 / ax) * (std::cos(xx) * p1 - z * std::sin(xx) * p2));
}

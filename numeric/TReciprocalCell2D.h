#pragma once
// The reciprocal cell of a plane lattice, a* and b* with the angle γ* between them, in the
// precision its users compute in, and the orders in which g² = 1/d² [1/Å²] of g = h a* + k b* is
// summed; with G2OfComponents, g² of a space reciprocal cell from the components of g. The image
// frame of a reciprocal vector and its inverse, and a beam tilt as its Laue-circle centre.

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

// g² [1/Å²] of g = h a* + k b* + l c* from its components ha = h a*, kb = k b*, lc = l c* and the
// cosines of the reciprocal angles: ha² + kb² + lc² + 2 ha kb cos γ* + 2 ha lc cos β*
// + 2 kb lc cos α*, summed in this order in T.
template <typename T>
T G2OfComponents(T ha, T kb, T lc, T cosAlphaStar, T cosBetaStar, T cosGammaStar) {
  return ha * ha + kb * kb + lc * lc + 2 * ha * kb * cosGammaStar + 2 * ha * lc * cosBetaStar +
         2 * kb * lc * cosAlphaStar;
}

// The orders in which g² of a plane reciprocal cell is summed. They are equal in exact arithmetic
// and round differently; a result keeps the order it has always been computed in, and with it
// its bits.
enum class G2Order {
  kComponents,        // (h a*)² + (k b*)² + 2 (h a*)(k b*) cos γ*: G2OfComponents with l = 0
  kComponentSquares,  // (h a*)² + (k b*)² + 2 h k a* b* cos γ*, the squares by std::pow
  kIndices,           // h h a* a* + k k b* b* + 2 h k a* b* cos γ*: TReciprocalCell::G2 with l = 0
  kCosineFirst,       // h h a* a* + k k b* b* + 2 cos γ* a* b* h k
};

// The reciprocal cell of a plane lattice in the scalar type T: a*, b* [1/Å] and the cosine of
// the angle γ* between them.
template <typename T>
struct TReciprocalCell2D {
  T aStar = 0, bStar = 0, cosGammaStar = 0;

  // g² [1/Å²] of g = h a* + k b*, each factor left to right in the given order.
  template <G2Order order = G2Order::kComponents>
  T G2(T h, T k) const {
    if constexpr (order == G2Order::kComponents) {
      const T ha = h * aStar, kb = k * bStar;
      return ha * ha + kb * kb + 2 * ha * kb * cosGammaStar;
    } else if constexpr (order == G2Order::kComponentSquares) {
      // An optimising build turns pow(x, 2) into x·x; without optimisation the library's pow,
      // which rounds differently now and then, is what these results were computed with.
      return static_cast<T>(std::pow(h * aStar, 2)) + static_cast<T>(std::pow(k * bStar, 2)) +
             2 * h * k * aStar * bStar * cosGammaStar;
    } else if constexpr (order == G2Order::kIndices) {
      return h * h * aStar * aStar + k * k * bStar * bStar + 2 * h * k * aStar * bStar * cosGammaStar;
    } else {
      return h * h * aStar * aStar + k * k * bStar * bStar + 2 * cosGammaStar * aStar * bStar * h * k;
    }
  }
  // g₁ · g₂ [1/Å²] = a*² h₁h₂ + b*² k₁k₂ + a*b* cos γ* (h₁k₂ + k₁h₂), the indices multiplied
  // with each other in their own type I.
  template <typename I>
  T Dot(I h1, I k1, I h2, I k2) const {
    return aStar * aStar * h1 * h2 + bStar * bStar * k1 * k2 + aStar * bStar * cosGammaStar * (h1 * k2 + k1 * h2);
  }
  // sin γ*, from the cosine.
  T SinGammaStar() const { return std::sqrt(std::max(T(0), 1 - cosGammaStar * cosGammaStar)); }
  // g = h a* + k b* [1/Å] in the image's frame: a along x and b in the plane, so that b* lies
  // along y and a* at γ* from it (on an oblique cell a* lies at 90° − γ* from a).
  std::array<T, 2> ImageVector(T h, T k) const {
    return {h * aStar * SinGammaStar(), h * aStar * cosGammaStar + k * bStar};
  }
  // The inverse of ImageVector: the indices (h, k) of the image-frame vector (x, y); (0, 0) on a
  // cell without area.
  std::array<T, 2> IndicesOf(T x, T y) const {
    const T along = aStar * SinGammaStar();
    if (!(along > 0) || !(bStar > 0)) return {0, 0};
    const T h = x / along;
    return {h, (y - h * aStar * cosGammaStar) / bStar};
  }
  bool operator==(const TReciprocalCell2D&) const = default;
};

// A beam tilt: its angle to the zone axis [mrad] and its azimuth [degrees], measured in the image's
// frame from a towards b.
struct TBeamTilt {
  double mrad = 0, degrees = 0;
};

// The Laue-circle centre (h, k) [reciprocal-cell units] of a beam tilted by θ towards the azimuth
// φ at the wavelength λ [Å]: the tangential wave vector sin θ / λ along φ in the image's frame.
inline std::array<double, 2> LaueCentreOfTilt(const TReciprocalCell2D<double>& cell, double lambda,
                                              const TBeamTilt& tilt) {
  if (!(lambda > 0)) return {0, 0};
  const double k = std::sin(tilt.mrad * 0.001) / lambda, phi = tilt.degrees * std::numbers::pi / 180;
  return cell.IndicesOf(k * std::cos(phi), k * std::sin(phi));
}

// The inverse of LaueCentreOfTilt. The azimuth lies in (−180°, 180°], 0 for an untilted beam; a
// centre beyond 1/λ, which no real tilt reaches, reads as a tilt of 90°.
inline TBeamTilt TiltOfLaueCentre(const TReciprocalCell2D<double>& cell, double lambda, double h, double k) {
  const std::array<double, 2> v = cell.ImageVector(h, k);
  const double length = std::hypot(v[0], v[1]);
  TBeamTilt tilt;
  if (!(length > 0) || !(lambda > 0)) return tilt;
  tilt.mrad = std::asin(std::min(1.0, length * lambda)) * 1000;
  tilt.degrees = std::atan2(v[1], v[0]) * 180 / std::numbers::pi;
  return tilt;
}

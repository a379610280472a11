#pragma once
// The reciprocal cell of a unit cell (TUnitCell::Reciprocal): edges a*, b*, c* [1/Å], the angles
// α* (between b* and c*), β*, γ* [rad] with their cosines and sines, and V* [1/Å³]. A
// reflection or plane normal g = (h k l) is measured in it: g² = 1/d² [1/Å²], no factor 2π.

#include <cmath>

#include "numeric/TVector.h"

struct TReciprocalCell {
  float aStar = 0, bStar = 0, cStar = 0;
  float alphaStar = 0, betaStar = 0, gammaStar = 0;
  float cosAlphaStar = 0, cosBetaStar = 0, cosGammaStar = 0;
  float sinAlphaStar = 1, sinBetaStar = 1, sinGammaStar = 1;
  float volumeStar = 0;

  // g₁ · g₂ [1/Å²] of two reciprocal vectors (h k l) (their first three components):
  // h₁h₂ a*² + k₁k₂ b*² + l₁l₂ c*² + (k₁l₂ + k₂l₁) b*c* cos α* + (h₁l₂ + h₂l₁) a*c* cos β*
  // + (h₁k₂ + h₂k₁) a*b* cos γ*, summed in this order in single precision.
  // Inline: the reflection tables evaluate it millions of times.
  float Dot(const TVector& g, const TVector& h) const {
    return g.x * h.x * aStar * aStar + g.y * h.y * bStar * bStar + g.z * h.z * cStar * cStar +
           (g.y * h.z + h.y * g.z) * bStar * cStar * cosAlphaStar +
           (g.x * h.z + h.x * g.z) * aStar * cStar * cosBetaStar +
           (g.x * h.y + h.x * g.y) * aStar * bStar * cosGammaStar;
  }
  // g² = Dot(g, g), to the bit, so that g and −g have the same g²; the indices need not be whole.
  float G2(float h, float k, float l) const {
    const TVector g(h, k, l, 0.0f);
    return Dot(g, g);
  }
  // |g| [1/Å].
  float Length(const TVector& g) const { return std::sqrt(Dot(g, g)); }
};

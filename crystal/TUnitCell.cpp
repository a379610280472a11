/*
 * Derives the volume, matrices, lengths and reciprocal cell from six edge and angle fields,
 * computing each result afresh, so a changed field takes effect at the next call. HasVolume is the
 * gate: Volume, CellMatrix and Reciprocal divide or take roots without testing, so they need a
 * cell that passes it. Reciprocal builds on RightAngled, Volume and VolumeFactorSquared, while
 * ReciprocalMetric inverts Metric.
 */
#include "crystal/TUnitCell.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <utility>

#include "numeric/Rounding.h"
#include "platform/NumberText.h"

// Three angles of 60° have cosines 0.5 and give 1 − 0.75 + 0.25 = 0.5, so V' is about 0.707.
double TUnitCell::VolumeFactorSquared(double cosAlpha, double cosBeta, double cosGamma) {
  return 1.0 - cosAlpha * cosAlpha - cosBeta * cosBeta - cosGamma * cosGamma + 2.0 * cosAlpha * cosBeta * cosGamma;
}

bool TUnitCell::HasVolume() const {
  const float ca = CheckZeroOne(std::cos(alpha));
  const float cb = CheckZeroOne(std::cos(beta));
  const float cg = CheckZeroOne(std::cos(gamma));
  const float sg = CheckZeroOne(std::sin(gamma));
  const float v2 = 1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg;
  // Angles of 30°, 30° and 90° give v2 = 1 − 0.75 − 0.75 = −0.5 and are refused, since no corner
  // closes with them. The product test also refuses finite edges whose volume overflows a float,
  // such as three of 1e13.
  return a > 0 && b > 0 && c > 0 && v2 > 1e-6f && sg != 0 && std::isfinite(a * b * c * v2);
}

std::string TUnitCell::NoVolumeText() const {
  char text[200];
  platform::FormatInto(text, sizeof text,
                       "The cell a = %.4f, b = %.4f, c = %.4f, alpha = %.2f, beta = %.2f, gamma = %.2f "
                       "has no volume",
                       static_cast<double>(a), static_cast<double>(b), static_cast<double>(c),
                       static_cast<double>(RadToDegree(alpha)), static_cast<double>(RadToDegree(beta)),
                       static_cast<double>(RadToDegree(gamma)));
  return text;
}

float TUnitCell::Volume() const {
  const float ca = std::cos(alpha), cb = std::cos(beta), cg = std::cos(gamma);
  // The cast of a makes the whole product double, so only the final narrowing can overflow.
  return static_cast<float>(static_cast<double>(a) * b * c * std::sqrt(VolumeFactorSquared(ca, cb, cg)));
}

TMatrix TUnitCell::CellMatrix() const {
  const float ca = CheckZeroOne(std::cos(alpha));
  const float cb = CheckZeroOne(std::cos(beta));
  const float cg = CheckZeroOne(std::cos(gamma));
  const float sg = CheckZeroOne(std::sin(gamma));
  TMatrix t;
  t.m[0][0] = a;
  t.m[1][0] = b * cg;
  t.m[1][1] = b * sg;
  t.m[2][0] = c * cb;
  // Solves b · c = bc cos α for the y part of c; the entry after it is the height V / (ab sin γ).
  // With γ = 120° and the others 90° the rows are (a, 0, 0), (−b/2, 0.866b, 0) and (0, 0, c).
  t.m[2][1] = c * (ca - cb * cg) / sg;
  t.m[2][2] = static_cast<float>(c * std::sqrt(VolumeFactorSquared(ca, cb, cg)) / sg);
  t.m[3][3] = 1.0f;
  return t;
}

TMatrix TUnitCell::Metric() const {
  const float ca = CheckZeroOne(std::cos(alpha));
  const float cb = CheckZeroOne(std::cos(beta));
  const float cg = CheckZeroOne(std::cos(gamma));
  TMatrix s;
  s.m[0][0] = a * a;
  s.m[1][1] = b * b;
  s.m[2][2] = c * c;
  s.m[0][1] = s.m[1][0] = a * b * cg;
  s.m[0][2] = s.m[2][0] = a * c * cb;
  s.m[1][2] = s.m[2][1] = b * c * ca;
  // Without this 1 the 4×4 matrix would be singular and ReciprocalMetric could not invert it.
  s.m[3][3] = 1.0f;
  return s;
}

bool TUnitCell::ReciprocalMetric(TMatrix& out) const { return InvertMatrix(Metric(), out); }

float TUnitCell::LengthOfRealVector(const TVector& u) const {
  return std::sqrt(u.x * u.x * a * a + u.y * u.y * b * b + u.z * u.z * c * c + 2 * u.x * u.y * a * b * std::cos(gamma) +
                   2 * u.x * u.z * a * c * std::cos(beta) + 2 * u.y * u.z * b * c * std::cos(alpha));
}

bool TUnitCell::RightAngled() const {
  for (float angle : {alpha, beta, gamma}) {
    // Converts the loop's own copy in place; the fields stay in radians. The negated test after it
    // also rejects not-a-number.
    RadToDegree(&angle);
    if (!(std::fabs(angle - 90.0f) < 0.001f)) return false;
  }
  return true;
}

TReciprocalCell TUnitCell::Reciprocal() const {
  TReciprocalCell r;
  // This branch sets no sines or cosines, so it relies on TReciprocalCell starting with those of
  // right angles.
  if (RightAngled()) {
    r.aStar = 1.0f / a;
    r.bStar = 1.0f / b;
    r.cStar = 1.0f / c;
    r.alphaStar = alpha;
    r.betaStar = beta;
    r.gammaStar = gamma;
    r.volumeStar = 1.0f / Volume();
    return r;
  }
  const float sa = std::sin(alpha), sb = std::sin(beta), sg = std::sin(gamma);
  const float ca = std::cos(alpha), cb = std::cos(beta), cg = std::cos(gamma);
  const float volume = Volume();
  r.aStar = b * c * sa / volume;
  r.bStar = c * a * sb / volume;
  r.cStar = a * b * sg / volume;
  r.cosAlphaStar = (cb * cg - ca) / (sb * sg);
  r.cosBetaStar = (ca * cg - cb) / (sa * sg);
  // With γ = 120° and the others 90° this is 0.5 / 1, so γ* is 60°.
  r.cosGammaStar = (ca * cb - cg) / (sa * sb);
  auto sine = [](float cosine) { return static_cast<float>(std::sqrt(1.0 - static_cast<double>(cosine) * cosine)); };
  r.sinAlphaStar = sine(r.cosAlphaStar);
  r.sinBetaStar = sine(r.cosBetaStar);
  r.sinGammaStar = sine(r.cosGammaStar);
  r.alphaStar = std::acos(r.cosAlphaStar);
  r.betaStar = std::acos(r.cosBetaStar);
  r.gammaStar = std::acos(r.cosGammaStar);
  r.volumeStar = static_cast<float>(static_cast<double>(r.aStar) * r.bStar * r.cStar *
                                    std::sqrt(VolumeFactorSquared(r.cosAlphaStar, r.cosBetaStar, r.cosGammaStar)));
  // Snapping comes last: the angles and V* are taken from the unsnapped cosines, so moving it up
  // would change their low bits. The pairs hold pointers, so the loop writes into r.
  for (auto [cosine, sine] : {std::pair{&r.cosAlphaStar, &r.sinAlphaStar}, std::pair{&r.cosBetaStar, &r.sinBetaStar},
                              std::pair{&r.cosGammaStar, &r.sinGammaStar}})
    if (std::fabs(*cosine) < 1e-5f) {
      *cosine = 0.0f;
      *sine = 1.0f;
    }
  return r;
}

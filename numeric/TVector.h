#pragma once
// A four-component single-precision vector: three coordinates (or direction indices) and a fourth
// index w for four-index (hexagonal) directions. A plain value type: no operation allocates, and
// comparisons are exact (no tolerance), so a direction compares equal only to itself.

struct TVector {
  float x = 0;
  float y = 0;
  float z = 0;
  float w = 0;

  TVector() = default;
  TVector(float ax, float ay, float az, float aw) : x(ax), y(ay), z(az), w(aw) {}

  TVector& operator=(float value);

  // sqrt(x² + y² + z²); w takes no part.
  float length() const;

  bool operator==(const TVector& other) const;
  bool operator!=(const TVector& other) const { return !(*this == other); }

  // These act on all four components.
  TVector& operator+=(const TVector& other);
  TVector& operator-=(const TVector& other);
  TVector& operator*=(float s);
  TVector& operator/=(float s);
  TVector& operator+=(float s);
  TVector& operator-=(float s);

  // Replaces each component within 0.001 of an integer by that integer, then divides by the
  // smallest non-zero magnitude when all quotients are (within 0.001) integers, rounding them.
  // Only the smallest component is tried as a common factor.
  void SetIntegerDirection();
  // The row of x, y, z (exact match, w ignored) in the table of eighteen simple directions
  // [001], [010], [100], [110], [1-10], [-110], [120], [210], [2-10], [-120], [111], [-1-11],
  // [-111], [1-11], [101], [011], [-101], [0-11]; 18 when none matches.
  int GetSimpleD() const;
};

TVector operator*(const TVector& v, float s);
TVector operator*(float s, const TVector& v);
TVector operator/(const TVector& v, float s);
TVector operator+(const TVector& v, float s);
TVector operator-(const TVector& v, float s);
TVector operator-(const TVector& v);
TVector operator+(const TVector& a, const TVector& b);
TVector operator-(const TVector& a, const TVector& b);
// Dot product over all four components, w included.
float operator^(const TVector& a, const TVector& b);
// Cross product of x, y, z; the result's w is 0.
TVector operator*(const TVector& a, const TVector& b);

// Divides x, y, z by their length and sets w = 0: a unit direction. False, v untouched, for a
// zero or non-finite vector.
bool NormalizeVector(TVector& v);

#pragma once
// The local-extremum map of the work image: per pixel 0 nothing, 1 maximum, 2 minimum, 3 a
// maximum merged into another one. Sized to the work image.

#include <cstdint>
#include <cstdio>
#include <vector>

class NVSession;

class NVMinMax {
public:
  explicit NVMinMax(NVSession& session) : mSession(&session) {}

  // Marks maxima and minima along rows and columns and merges close maxima (see the .cpp); then
  // clears the session's peaks.
  void Exec();
  // The entry of pixel (x, y); outside the map a scratch entry that reads 0.
  std::uint8_t& MinMaxXY(int x, int y);
  bool IsValid() const { return mValid; }
  void SetValid(bool valid) { mValid = valid; }
  // Empties the map and sizes it to the work image.
  void Clear();
  // The map raw: one byte a pixel of the work image, row-major. False when the stream took less.
  bool Store(std::FILE* file) const;
  // A map so stored for the present work image; valid afterwards. A stream that ends early or
  // holds a byte that is no mark (0 to 3) leaves the map as it was, said; false then.
  bool Load(std::FILE* file);

private:
  NVSession* mSession;
  std::vector<std::uint8_t> mMap;
  int mWidth = 0;
  int mHeight = 0;
  std::uint8_t mOutside = 0;
  bool mValid = false;
};

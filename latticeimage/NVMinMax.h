#pragma once
// The local-extremum map of the work image: per pixel 0 nothing, 1 maximum, 2 minimum, 3 a
// maximum merged into another one. Sized to the work image.

#include <cstdint>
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

private:
  NVSession* mSession;
  std::vector<std::uint8_t> mMap;
  int mWidth = 0;
  int mHeight = 0;
  std::uint8_t mOutside = 0;
  bool mValid = false;
};

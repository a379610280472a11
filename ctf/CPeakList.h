#pragma once
// The ring peaks of a radial power-spectrum profile, newest first: index 0 is the peak added
// last. The peak search adds peaks outwards, so the innermost ring is the oldest (index
// Count() − 1) and the k-th ring counted from the centre is index Count() − 1 − k.

#include <memory>
#include <vector>

struct CPeak {
  float mPosition = 0;  // on the profile [samples]; fractional after refinement
  float mHeight = 0;    // the profile's logarithmic value at the peak
};

class CPeakList {
public:
  // Copies the peak to the head of the list.
  void AddPeak(const CPeak& peak);
  // The peak at the index (0 = newest), or null out of range.
  CPeak* GetPeak(int index);
  const CPeak* GetPeak(int index) const;
  // Removes the peak at the index, or the peak held at that address; nothing when not found.
  void RemovePeak(int index);
  void RemovePeak(const CPeak* peak);
  int Count() const { return static_cast<int>(mPeaks.size()); }

private:
  std::vector<std::unique_ptr<CPeak>> mPeaks;  // oldest first
};

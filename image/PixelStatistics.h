#pragma once
// The statistics of an image's pixels (a complex pixel counts by its modulus) in two passes over
// fixed blocks of pixels: the sums and extremes, then the squared deviations from the mean. The
// blocks' results are combined in block order, so the figures do not depend on which threads run
// the blocks, nor on what else runs beside them.

#include <vector>

class TImage;

class TPixelStatistics {
public:
  // Of the image's pixels as they are now; they must stay until StoreDeviation.
  explicit TPixelStatistics(const TImage& image);

  long Blocks() const { return static_cast<long>(mParts.size()); }
  // The first pass of one block; every block's before StoreMean.
  void SumBlock(long block);
  // The mean and the extremes into the image and its array's cached figures; the standard
  // deviation 0 until StoreDeviation.
  void StoreMean(TImage& image);
  // The second pass of one block, after StoreMean; every block's before StoreDeviation.
  void DeviationBlock(long block);
  void StoreDeviation(TImage& image) const;

private:
  static constexpr long kBlock = 1L << 16;
  // One block's sums (or with deviations, its squared deviations from the mean).
  void TakePass(long block, bool deviations);
  struct TPart {
    double sum = 0, squares = 0;
    float least = 1.0e30f, largest = -1.0e30f;
  };
  const float* mPixels = nullptr;
  long mCount = 0;
  bool mComplex = false;
  std::vector<TPart> mParts;
  double mMean = 0;
};

#include "propagation/TMEMState.h"

#include <algorithm>

namespace {

// The transfer (two slots when complex), the data, the model and the seven work arrays.
constexpr long kStateArrays = 2 + 2 + 7;

// Floats per slot: the most elements of the three, rounded up to a 64-byte line.
long LinedSlot(const TArray& data, const TArray& model, const TArray& transfer) {
  return (std::max({data.mCount, model.mCount, transfer.mCount}) + 15) / 16 * 16;
}

// A view on slot k of the block, cleared.
TArray ZeroSlot(float* block, long slot, long k, const TArray& data) {
  TArray a = TArray::Borrowing(block + k * slot, data.mWidth, data.mHeight, false);
  std::fill_n(a.mData, a.mCount, 0.0f);
  return a;
}

// A view on slot k of the block holding source's real parts (all of it with `asItIs`), with its
// storage mode and statistics.
TArray CopySlot(float* block, long slot, long k, const TArray& source, bool asItIs) {
  const bool complex = asItIs && source.mIsComplex;
  TArray a = TArray::Borrowing(block + k * slot, source.mWidth, source.mHeight, complex);
  if (complex || !source.mIsComplex) {
    std::copy_n(source.mData, a.FloatCount(), a.mData);
    a.mMean = source.mMean, a.mMin = source.mMin, a.mMax = source.mMax, a.mStdDev = source.mStdDev;
  } else {
    for (long i = 0; i < a.mCount; ++i) a.mData[i] = source.mData[2 * i];
  }
  a.mStorageMode = source.mStorageMode;
  return a;
}

}  // namespace

TMEMState::TMEMState(const TArray& data, const TArray& model, const TArray& transfer)
    : mSlot(LinedSlot(data, model, transfer)),
      mKept("maximum-entropy state", kStateArrays * mSlot),
      mWidth(data.mWidth),
      mHeight(data.mHeight),
      mData(CopySlot(mKept.get(), mSlot, 2, data, false)),
      mModel(CopySlot(mKept.get(), mSlot, 3, model, false)),
      mTransfer(CopySlot(mKept.get(), mSlot, 0, transfer, true)),
      mHidden(ZeroSlot(mKept.get(), mSlot, 4, data)),
      mEstimate(ZeroSlot(mKept.get(), mSlot, 5, data)),
      mPrediction(ZeroSlot(mKept.get(), mSlot, 6, data)),
      mGradient(ZeroSlot(mKept.get(), mSlot, 7, data)),
      mDirection(ZeroSlot(mKept.get(), mSlot, 8, data)),
      mBlurredHidden(ZeroSlot(mKept.get(), mSlot, 9, data)),
      mBlurredDirection(ZeroSlot(mKept.get(), mSlot, 10, data)) {
  double sum = 0;
  for (long i = 0; i < mModel.mCount; ++i) sum += mModel.mData[i];
  mFlux = static_cast<float>(sum);
}

#include "propagation/TMEMState.h"


TMEMState::TMEMState(const TArray& data, const TArray& model, const TArray& transfer)
    : mWidth(data.mWidth),
      mHeight(data.mHeight),
      mData(data),
      mModel(model),
      mTransfer(transfer),
      mHidden(data.mWidth, data.mHeight),
      mEstimate(data.mWidth, data.mHeight),
      mPrediction(data.mWidth, data.mHeight),
      mGradient(data.mWidth, data.mHeight),
      mDirection(data.mWidth, data.mHeight),
      mBlurredHidden(data.mWidth, data.mHeight),
      mBlurredDirection(data.mWidth, data.mHeight) {
  mData.MakeReal();
  mModel.MakeReal();
  double sum = 0;
  for (long i = 0; i < mModel.mCount; ++i) sum += mModel.mData[i];
  mFlux = static_cast<float>(sum);
}

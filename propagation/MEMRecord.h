#pragma once
// The parameters of a general maximum-entropy deconvolution: an image blurred by a known
// blurring function (a Gaussian or an image). Kept for the program's run; not saved.

class TImage;

enum class MEMNoiseSource { kWienerEstimate = 0, kPercentage = 1, kImage = 2 };
enum class MEMBlurringSource { kImage = 0, kGaussian = 1 };

struct MEMRecord {
  float noisePercentage = 10.0f;
  float stepSize = 1e-5f;  // the largest mean change per pixel of one trial step
  float targetMisfit = 0;
  short iterations = 10;
  short restartCount = 10;
  MEMBlurringSource blurringSource = MEMBlurringSource::kImage;
  bool shiftBlurringOrigin = false;
  short gaussianHalfWidth = 8;  // pixels: the Gaussian falls to 1/2 at this distance
  MEMNoiseSource noiseSource = MEMNoiseSource::kWienerEstimate;
  const TImage* blurringImage = nullptr;  // not owned
  const TImage* noiseImage = nullptr;     // not owned
  bool showBlurringFunction = false;
  bool showNoise = false;
};

extern MEMRecord gMEMRecord;

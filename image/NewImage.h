#pragma once
// What the new-image command makes: a real or complex image of a chosen size filled with a
// constant, a Gaussian, a point pattern or random noise.

#include <cstdint>
#include <memory>

class TImage;

struct CreateNewImageRec {
  std::int32_t width = 512;
  std::int32_t height = 512;
  std::int16_t kind = 1;  // 1 constant, 2 Gaussian, 3 point pattern, 4 random noise
  bool complex = false;
  float value = 1.0f;
  float imaginaryValue = 0.0f;
  float amplitude = 1.0f;
  float sigma = 5.0f;          // [pixels]
  std::int32_t xSpacing = 10;  // [pixels]
  std::int32_t ySpacing = 10;
};

// The last choices of the run.
extern CreateNewImageRec gCreateNewImageRec;

// The image the record describes, named "untitled"; null, with a message, for a size below 1.
// Spacings below 1 count as 1. The Gaussian is amplitude · exp(−r²/sigma²) about
// (width/2, height/2), cut to 0 beyond 5 sigma.
std::unique_ptr<TImage> MakeNewImage(const CreateNewImageRec& record);

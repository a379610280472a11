/*
 * Builds an image from a settings record by checking the size, filling the pixels in the way the
 * record's kind selects, and then setting the name and statistics.
 */
#include "image/NewImage.h"

#include "image/TImage.h"
#include "app/UserMessages.h"
#include "numeric/RandomNumbers.h"

#include <algorithm>
#include <cmath>

CreateNewImageRec gCreateNewImageRec;

std::unique_ptr<TImage> MakeNewImage(const CreateNewImageRec& r) {
  if (r.width < 1 || r.height < 1) {
    PutMessage("A new image needs a width and a height of at least 1 pixel");
    return nullptr;
  }
  auto image = std::make_unique<TImage>(r.width, r.height, nullptr, 90.0f,
                                        r.complex ? ImageDataType::kComplex32 : ImageDataType::kFloat32);
  float* p = image->Pixels();
  const long n = static_cast<long>(r.width) * r.height;
  // Complex pixels are (real, imaginary) pairs, so a step of 2 visits real parts only; the
  // Gaussian and the point pattern write nothing else.
  const long step = r.complex ? 2 : 1;
  switch (r.kind) {
    case 1:
      for (long i = 0; i < n; ++i) {
        p[i * step] = r.value;
        if (r.complex) p[i * step + 1] = r.imaginaryValue;
      }
      break;
    case 2: {
      const long cx = r.width / 2;
      const long cy = r.height / 2;
      const double s2 = static_cast<double>(r.sigma) * r.sigma;
      for (long y = 0; y < r.height; ++y)
        for (long x = 0; x < r.width; ++x) {
          const double r2 = static_cast<double>((x - cx) * (x - cx) + (y - cy) * (y - cy));
          // At 5 sigma the factor is exp(-25), about 1.4e-11. A sigma of 5 limits the spot to a
          // radius of 25 pixels.
          if (r2 <= 25.0 * s2)
            p[(x + y * r.width) * step] = static_cast<float>(r.amplitude * std::exp(-r2 / s2));
        }
      break;
    }
    case 3: {
      // A spacing of 0 would keep the loops below from advancing.
      const long sx = std::max<std::int32_t>(r.xSpacing, 1);
      const long sy = std::max<std::int32_t>(r.ySpacing, 1);
      for (long y = 0; y < r.height; y += sy)
        for (long x = 0; x < r.width; x += sx) p[(x + y * r.width) * step] = 1.0f;
      break;
    }
    case 4:
      InitializeRandomNumberGenerator();
      // Runs over n · step floats, so complex images get noise in both parts.
      for (long i = 0; i < n * step; ++i) p[i] = ran1();
      break;
    default:
      break;
  }
  image->SetName("untitled");
  // Has to follow the fill, since it describes the final pixels.
  image->SetMeanAndStandardDeviation();
  return image;
}

#include "reconstruction/SeriesImages.h"

#include "app/UserMessages.h"
#include "image/TImage.h"
#include "image/TImageStack.h"
#include "reconstruction/TIERecord.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

numeric::Rect RunArea(const FRect& f, long width, long height) {
  const auto near = [](double v) { return static_cast<long>(std::lround(v)); };
  long left = std::clamp(near(double(width) * f.left), 0L, width - 1);
  long top = std::clamp(near(double(height) * f.top), 0L, height - 1);
  long right = std::clamp(near(double(width) * f.right), left + 1, width);
  long bottom = std::clamp(near(double(height) * f.bottom), top + 1, height);
  return numeric::Rect{int32_t(top), int32_t(left), int32_t(bottom), int32_t(right)};
}

std::vector<std::unique_ptr<TImage>> ReadRunSeries(TIERecord& record, int first, int n, bool logOnly) {
  std::vector<std::unique_ptr<TImage>> images;
  char line[1200];
  if (record.imageStack) {
    for (int k = 0; k < n; ++k) {
      const int index = first + k;
      TImage* image = index >= 0 && index < record.imageStack->ImageCount() ? record.imageStack->GetImage(index) : nullptr;
      if (image == nullptr) {
        std::snprintf(line, sizeof line, "Canceled. Could not set Image # %d\n", k + 1);
        Report(line);
        WriteStatus("IDLE");
        return {};
      }
      images.push_back(std::make_unique<TImage>(*image));
    }
    record.imageStack.reset();
    return images;
  }
  for (int k = 0; k < n; ++k) {
    std::unique_ptr<TImage> image;
    try {
      image = record.ReadSeriesImage(first + k);
    } catch (const std::exception&) {
      image.reset();
    }
    if (!image) {
      const std::string text = "Canceled. Could not open file " + record.SeriesFileName(first + k);
      if (logOnly) Report(text + "\n");
      else PutMessage(text);
      WriteStatus("IDLE");
      return {};
    }
    images.push_back(std::move(image));
  }
  return images;
}

void CutToArea(std::vector<std::unique_ptr<TImage>>& images, const numeric::Rect& area) {
  for (auto& image : images) {
    if (area.left == 0 && area.top == 0 && area.right == image->mWidth && area.bottom == image->mHeight) continue;
    numeric::Rect r = area;
    image = std::make_unique<TImage>(*image, &r);
  }
}

void CalibrateInAngstrom(TImage& image, float d) {
  image.mXScale = image.mYScale = d;
  image.mCalibrationUnit = CalibrationUnit::kAngstrom;
  image.mPhysicalWidth = static_cast<float>(image.mWidth) * d;
  image.mPhysicalHeight = static_cast<float>(image.mHeight) * d;
  image.UpdateCalibrationUnitString();
}

bool RunCancelled() {
  ProcessEvents();
  if (!gAbort.exchange(false)) return false;
  WriteStatus("Canceled");
  return true;
}

#include "reconstruction/SeriesAlignment.h"

#include "app/UserMessages.h"
#include "image/TImage.h"
#include "image/TImageStack.h"
#include "numeric/ParallelBlocks.h"
#include "platform/FileReplace.h"
#include "reconstruction/ReconstructionHost.h"
#include "reconstruction/TIERecord.h"
#include "specimen/TMicroscope.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <thread>

namespace {

// Clears a pending Ctrl+period and says so; true when the run is to stop.
bool SeriesRunCancelled() {
  ProcessEvents();
  if (!gAbort.exchange(false)) return false;
  WriteStatus("Canceled");
  return true;
}

// Defect removal and calibration of every image, spread over the cores; each image is worked on
// by one thread alone, so the result does not depend on the number of threads.
void CleanAndCalibrate(std::vector<std::unique_ptr<TImage>>& images, float sampling) {
  const std::size_t n = images.size();
  const std::size_t workers = std::max<std::size_t>(1, std::min<std::size_t>(n, std::size_t(numeric::UsableCores())));
  {
    std::vector<std::jthread> threads;
    for (std::size_t t = 0; t < workers; ++t)
      threads.emplace_back([&images, n, workers, t] {
        for (std::size_t k = t; k < n; k += workers) images[k]->RemoveCCDDefects(10.0f);
      });
  }
  for (auto& image : images) {
    image->mXScale = image->mYScale = sampling;
    image->mCalibrationUnit = CalibrationUnit::kAngstrom;
    image->mPhysicalWidth = static_cast<float>(image->mWidth) * sampling;
    image->mPhysicalHeight = static_cast<float>(image->mHeight) * sampling;
    image->UpdateCalibrationUnitString();
  }
}

}  // namespace

std::string FormatImageShifts(const std::vector<TImageShift>& shifts) {
  std::string text;
  char line[64];
  for (const TImageShift& s : shifts) {
    std::snprintf(line, sizeof line, "%.4f\t%.4f\n", s.dx, s.dy);
    text += line;
  }
  return text;
}

std::vector<TImageShift> AlignImageSeries(TIERecord& record) {
  WriteStatus("Allocating Images");
  const int n = record.numberOfImages;
  if (n < 1) {
    WriteStatus("IDLE");
    return {};
  }
  if (SeriesRunCancelled()) return {};
  std::vector<std::unique_ptr<TImage>> images;
  if (record.imageStack) {
    for (int k = 0; k < n; ++k) {
      TImage* image = k < record.imageStack->ImageCount() ? record.imageStack->GetImage(k) : nullptr;
      if (image == nullptr) {
        char line[64];
        std::snprintf(line, sizeof line, "Canceled. Could not set Image # %d\n", k + 1);
        Report(line);
        WriteStatus("IDLE");
        return {};
      }
      images.push_back(std::make_unique<TImage>(*image));
    }
    record.imageStack.reset();
  } else {
    for (int k = 0; k < n; ++k) {
      WriteStatus("Reading image #" + std::to_string(k + 1));
      std::unique_ptr<TImage> image;
      try {
        image = record.ReadSeriesImage(k);
      } catch (const std::exception&) {
        image.reset();
      }
      if (!image) {
        PutMessage("Canceled. Could not open file " + record.SeriesFileName(k));
        WriteStatus("IDLE");
        return {};
      }
      images.push_back(std::move(image));
    }
  }
  if (SeriesRunCancelled()) return {};
  WriteStatus("Correcting for bad pixels...");
  CleanAndCalibrate(images, record.sampling);
  if (SeriesRunCancelled()) return {};
  WriteStatus("Aligning Images");
  std::vector<TImage*> pointers;
  for (auto& image : images) pointers.push_back(image.get());
  const float df = static_cast<float>(record.numberIncrement) * record.microscope.mFocusStep;
  const float lambda = static_cast<float>(ElectronWavelength(record.microscope.mVoltage));
  std::vector<TImageShift> shifts =
      AlignImages(pointers, record.alignmentMethod, record.maxAlignmentFrequency, df, lambda, nullptr);
  if (SeriesRunCancelled()) return {};
  if (record.saveImageShifts) {
    const std::string name = record.baseName + "_ImageShifts.txt";
    Report("\nSaving Image Shifts to File: " + name + "\n");
    if (!platform::ReplaceFileContents(std::filesystem::path(record.folderPath) / name, FormatImageShifts(shifts)))
      Report("\nERROR: Trying to Save Image Shifts to File: " + name + "\n");
  }
  WriteStatus("Finished");
  if (ReconstructionHost().showAligned) ReconstructionHost().showAligned(record, std::move(images));
  return shifts;
}

bool CreateImageStack(TIERecord& record) {
  const int n = std::max<int>(0, record.numberOfImages);
  auto stack = std::make_unique<TImageStack>();
  for (int j = 0; j < n; ++j) {
    WriteStatus("Reading Image # " + std::to_string(j + 1));
    std::unique_ptr<TImage> image;
    try {
      image = record.ReadSeriesImage(j);
    } catch (const std::exception&) {
      Report("Canceled. Could not open file " + record.SeriesFileName(j) + "\n");
      WriteStatus("IDLE");
      return false;
    }
    if (!image) {
      PutMessage("Error. Could not open the file " + record.SeriesFilePath(j).string());
      WriteStatus("IDLE");
      return false;
    }
    stack->AddImage(std::move(image));
  }
  WriteStatus("IDLE");
  if (ReconstructionHost().showStack) ReconstructionHost().showStack(std::move(stack));
  return true;
}

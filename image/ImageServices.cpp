/*
 * Forwards the image model's requests to one replaceable set of callbacks and holds the globals
 * that image matching scales against. Each forwarder tests its callback first: an empty one means
 * doing nothing, returning null or, for the two writers, a message and false. The experimental
 * statistics are a snapshot taken at installation and do not follow later pixel changes.
 */
#include "image/ImageServices.h"

#include "app/UserMessages.h"
#include "image/TImage.h"
#include "numeric/TArray.h"

#include <utility>

TImage* gExperimentalImage = nullptr;
float gMeanOfExperiment = 0;
float gSigmaOfExperiment = 0;
TImage* gStandardDeviationImage = nullptr;

namespace {
TImageHooks gSinks;
}  // namespace

// The set is replaced as a whole, so a hook left empty in the new one becomes inert even if the
// previous set had it.
TImageHooks InstallImageHooks(TImageHooks sinks) { return std::exchange(gSinks, std::move(sinks)); }

void NotifyImageRemoved(TImage* image) {
  if (gSinks.imageRemoved) gSinks.imageRemoved(image);
}

void DrawImageDisplaySettings(TImage* image, bool redraw) {
  if (gSinks.drawDisplaySettings) gSinks.drawDisplaySettings(image, redraw);
}

void EditImageProperties(TImage* image) {
  if (gSinks.editImage) gSinks.editImage(image);
}

bool SaveImage(TImage* image, bool asNewFile) {
  // A null image is refused silently, before the hook is looked at.
  if (image == nullptr) return false;
  if (!gSinks.saveImage) {
    PutMessage("Images cannot be saved yet");
    return false;
  }
  return gSinks.saveImage(image, asNewFile);
}

bool WriteImageFileAs(const TImage& image, const std::filesystem::path& path, std::int32_t format) {
  if (!gSinks.writeImageFile) {
    PutMessage("Unable to write " + path.filename().string() + ": no writer for the format");
    return false;
  }
  return gSinks.writeImageFile(image, path, format);
}

const TObjectList* DisplayObjectsOf(const TImage* image) {
  if (!gSinks.displayObjects) return nullptr;
  return gSinks.displayObjects(image);
}

void InstallExperimentalImage(TImage* image) {
  gExperimentalImage = image;
  if (image == nullptr) return;
  image->mMean = image->mData->Mean(nullptr);
  image->mStandardDeviation = image->mData->Stdv(nullptr);
  gMeanOfExperiment = static_cast<float>(image->mMean);
  gSigmaOfExperiment = static_cast<float>(image->mStandardDeviation);
}

void InstallStandardDeviationImage(TImage* image) { gStandardDeviationImage = image; }

bool HasExperimentalImage() { return gExperimentalImage != nullptr; }

bool HasStandardDeviationImage() { return gStandardDeviationImage != nullptr; }

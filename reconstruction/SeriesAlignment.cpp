/*
 * Runs two jobs on the image series of a record: measuring the shifts between neighbouring images
 * and gathering the images in one stack. Aligning takes its images from PrepareSeries already
 * read, checked, cleaned and calibrated, lends them to AlignImages, and gives them to a host hook
 * at the end. Stacking loads the images one at a time with LoadSeriesImage and stops at the first
 * that fails. Both hooks may be unset, and the images are then freed when the function returns.
 */
#include "reconstruction/SeriesAlignment.h"

#include "app/UserMessages.h"
#include "image/TImage.h"
#include "image/TImageStack.h"
#include "numeric/ElectronConstants.h"
#include "platform/FileReplace.h"
#include "reconstruction/ReconstructionHooks.h"
#include "reconstruction/SeriesImages.h"
#include "reconstruction/TIERecord.h"
#include "specimen/TMicroscope.h"
#include "platform/NumberText.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

std::string FormatImageShifts(const std::vector<TImageShift>& shifts) {
  std::string text;
  char line[64];
  for (const TImageShift& s : shifts) {
    platform::FormatInto(line, sizeof line, "%.4f\t%.4f\n", s.dx, s.dy);
    text += line;
  }
  return text;
}

std::vector<TImageShift> AlignImageSeries(TIERecord& record) {
  // The shifts are reported to the Log, which is opened for them.
  OpenLogWindow();
  WriteStatus("Allocating Images");
  const int n = record.numberOfImages;
  if (n < 1) {
    WriteStatus("IDLE");
    return {};
  }
  // Polled before PrepareSeries, which deletes the record's stack once it is read, so a cancel
  // here leaves the stack in place.
  if (RunCancelled()) return {};
  TSeriesPreparation preparation;
  preparation.count = n;
  // Simulated images are cleaned too.
  preparation.cleanSimulated = true;
  preparation.stage = [](TSeriesStage stage, int k) {
    if (stage == TSeriesStage::kReading) WriteStatus("Reading image #" + std::to_string(k + 1));
    if (stage == TSeriesStage::kRemovingDefects) WriteStatus("Correcting for bad pixels...");
  };
  TPreparedSeries prepared = PrepareSeries(record, preparation);
  if (!prepared) {
    ReportPreparationFailure(prepared, TPreparationReport::kMessages);
    return {};
  }
  std::vector<std::unique_ptr<TImage>> images = std::move(prepared.images);
  WriteStatus("Aligning Images");
  std::vector<TImage*> pointers;
  pointers.reserve(images.size());
  // These pointers own nothing, so images must keep its elements until AlignImages has returned.
  for (auto& image : images) pointers.push_back(image.get());
  // Neighbours are compared through the focus step between them only when the dialog says they
  // differ by it.
  const float df =
      record.alignWithFocusStep ? static_cast<float>(record.numberIncrement) * record.microscope.mFocusStep : 0.0f;
  const float lambda = static_cast<float>(ElectronWavelength(record.microscope.mVoltage));
  // With alignWithFocusStep set, an increment of 2 and a focus step of 50 give a df of 100;
  // without it df is 0.
  std::vector<TImageShift> shifts = AlignImages(pointers, record.alignmentMethod, record.maxAlignmentFrequency, df,
                                                lambda, nullptr, SeriesKind::kCrystalFocalSeries);
  // A cancel during the alignment drops the shifts here, before they are saved or shown.
  if (RunCancelled()) return {};
  if (record.saveImageShifts) {
    const std::string name = SeriesResultName(record.baseName, "ImageShifts.txt");
    Report("\nSaving Image Shifts to File: " + name + "\n");
    // A failed save is only logged; the aligned images are still shown and the shifts returned.
    if (std::string why; !platform::ReplaceFileContents(std::filesystem::path(record.folderPath) / name,
                                                        FormatImageShifts(shifts), &why))
      Report("\nERROR: Trying to Save Image Shifts to File: " + name + ": " + why + "\n");
  }
  WriteStatus("Finished");
  if (ReconstructionHooks().showAligned) ReconstructionHooks().showAligned(record, std::move(images));
  return shifts;
}

bool CreateImageStack(TIERecord& record) {
  // A count of zero or less reads nothing, and an empty stack still goes to the hook with a result
  // of true.
  const int n = std::max<int>(0, record.numberOfImages);
  auto stack = std::make_unique<TImageStack>();
  for (int j = 0; j < n; ++j) {
    WriteStatus("Reading Image # " + std::to_string(j + 1));
    std::string reason;
    std::unique_ptr<TImage> image = LoadSeriesImage(record, j, reason);
    if (!image) {
      // The reason is empty when the file does not exist, and the message then ends with the path.
      PutMessage("Error. Could not open the file " + record.SeriesFilePath(j).string() +
                 (reason.empty() ? "" : ": " + reason));
      WriteStatus("IDLE");
      return false;
    }
    stack->AddImage(std::move(image));
  }
  WriteStatus("IDLE");
  if (ReconstructionHooks().showStack) ReconstructionHooks().showStack(std::move(stack));
  return true;
}

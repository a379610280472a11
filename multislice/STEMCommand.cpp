/*
 * Takes one STEM command from the parameter dialog to the windows that show its results. The
 * dialog edits the program-wide record, and that record selects which calculation the simulation
 * runs. The result goes to the matching Show function, which turns its arrays into calibrated
 * images and opens a window for each. Dialogs, key state and output window are reached through a
 * single hook table whose entries may be empty, so each is tested before it is called. The lens
 * travels both ways: from the document into the record before the dialog, and back again after the
 * run.
 */
#include "multislice/STEMCommand.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <utility>

#include "app/UserMessages.h"
#include "image/ImageDisplayHooks.h"
#include "image/TImage.h"
#include "image/TImage3D.h"
#include "numeric/TArray.h"
#include "numeric/TArray3D.h"
#include "multislice/STEMImage.h"
#include "multislice/TLayeredSimulation.h"
#include "multislice/TSimulation.h"

namespace {

// A function-local static is built on first use, so hooks can be installed from any start-up code
// whatever the order of initialisation.
TSTEMCommandHooks& STEMHookTable() {
  static TSTEMCommandHooks hooks;
  return hooks;
}

// Sets Å per pixel from the full extent: 50 Å over 200 pixels give 0.25. The negated comparisons
// also catch NaN; such an extent leaves the image's calibration as it was.
void CalibrateSTEMImage(TImage& image, double width, double height) {
  if (!(width > 0) || !(height > 0) || image.mWidth <= 0 || image.mHeight <= 0) return;
  image.mXScale = float(width / double(image.mWidth));
  image.mYScale = float(height / double(image.mHeight));
  image.mCalibrationUnit = CalibrationUnit::kAngstrom;
  image.UpdateCalibrationUnitString();
}

void ShowSTEMVolume(std::unique_ptr<TImage3D> volume) {
  if (volume) TImage3D::Display(volume, nullptr);
}

// The mask is released once shown, so a second call with the same result opens nothing.
void ShowSTEMDetectorMask(std::unique_ptr<TArray>& mask) {
  if (!mask) return;
  auto image = std::make_unique<TImage>(mask.get(), 90.0f);
  image->SetName("Detector Aperture");
  image->mData->ResetStatistics();
  DisplayInNewWindow(std::move(image));
  mask.reset();
}

// A potential of the cell's grid as an image, tiled by the record's repeats.
void ShowSTEMPotential(const STEMRecord& record, const TArray& potential, const std::string& name) {
  auto image = std::make_unique<TImage>(&potential, 90.0f);
  // A repeat below 1 counts as 1: repeats of 3 and 0 tile the cell 3 × 1.
  if (record.repeatX > 1 || record.repeatY > 1) image->Repeat(std::max(1, int(record.repeatX)), std::max(1, int(record.repeatY)));
  image->SetName(name);
  image->mData->ResetStatistics();
  DisplayInNewWindow(std::move(image));
}

// Potentials and their names run in parallel, so each potential must be non-null and have a name
// at the same index. The wave and the mask may be absent.
void ShowSTEMRonchigram(const TSimulation& simulation, const STEMRecord& record, TSTEMRonchigramResult& result) {
  for (std::size_t i = 0; i < result.slicePotentials.size(); ++i)
    ShowSTEMPotential(record, *result.slicePotentials[i], result.slicePotentialNames[i]);
  for (std::size_t i = 0; i < result.averagePotentials.size(); ++i)
    ShowSTEMPotential(record, *result.averagePotentials[i], result.averagePotentialNames[i]);
  if (result.wave) {
    // The cell angle is stored in radians and the image wants degrees: 2π/3 becomes 120. An angle
    // that is not set (zero or less) counts as a right angle.
    const double gamma = simulation.mSpecimen.gamma > 0 ? simulation.mSpecimen.gamma : std::numbers::pi / 2;
    auto image = std::make_unique<TImage>(result.wave.get(), result.line ? 90.0f : float(gamma * 180 / std::numbers::pi));
    CalibrateSTEMImage(*image, record.probeExtent, record.probeExtent);
    image->SetName(result.line ? "STEM Line Scan" : "Ronchigram");
    image->mData->ResetStatistics();
    DisplayInNewWindow(std::move(image));
  }
  ShowSTEMDetectorMask(result.detectorMask);
}

}  // namespace

// After the swap the parameter holds the previous hooks, which the caller can keep and install
// again later.
TSTEMCommandHooks InstallSTEMCommandHooks(TSTEMCommandHooks hooks) {
  std::swap(STEMHookTable(), hooks);
  return hooks;
}

const TSTEMCommandHooks& STEMCommandHooks() { return STEMHookTable(); }

std::unique_ptr<TImage> STEMResultImage(double gamma, const STEMRecord& record, const TSTEMResult& result,
                                        const TArray& sums, const std::string& name) {
  const int factor = record.oversampleImage && record.oversamplingFactor > 1 ? record.oversamplingFactor : 1;
  if (result.line) {
    // A profile along the line: x in Å from its start.
    auto image = std::make_unique<TImage>(&sums, 90.0f);
    if (factor > 1) image->Oversample(factor);
    // Without a known line length the x scale becomes 1 per pixel. The height of 1.0 is there to
    // pass the check on extents; the y scale it yields is replaced on the next line.
    CalibrateSTEMImage(*image, result.lineLength > 0 ? result.lineLength : double(image->mWidth), 1.0);
    image->mYScale = 1;
    image->SetDisplayType(ImageDisplayMode::kLineGraphDisplay);
    image->SetName(name);
    image->mData->ResetStatistics();
    return image;
  }
  // Rows run along b from the top; flipped, y grows upwards and the angle becomes 180° − γ.
  if (!(gamma > 0)) gamma = std::numbers::pi / 2;
  // When the image is drawn at 90°, its rows lie closer together than the step along b: at γ =
  // 120° a pixelY of 0.2 Å is a distance of 0.173 Å between rows. A skewed image keeps the full
  // step, as its own angle accounts for the slant.
  const double across = result.skewed ? 1.0 : std::sin(gamma);
  auto image = std::make_unique<TImage>(&sums, result.skewed ? float(result.angle) : 90.0f);
  if (factor > 1) image->Oversample(factor);
  // The extent comes from the sums, not from the oversampled image, so the scale stays right for
  // any factor: 64 pixels of 0.2 Å are 12.8 Å, and 256 pixels over the same extent get 0.05 Å
  // each.
  CalibrateSTEMImage(*image, result.pixelX * double(sums.mWidth), result.pixelY * across * double(sums.mHeight));
  image->FlipVertical();
  // Repeating has to follow the calibration, because the extent above covers a single scanned area
  // and would otherwise be spread over all the copies.
  if (record.repeatX > 1 || record.repeatY > 1) image->Repeat(std::max(1, int(record.repeatX)), std::max(1, int(record.repeatY)));
  if (record.correctCellAngle && std::fabs(image->mGamma - 90.0f) > 0.01f) image->AdjustAngle();
  image->AdjustSampling();
  image->SetSurveyMode(SurveyMode::kEntireImage);
  image->SetName(name);
  image->mData->ResetStatistics();
  return image;
}

// A null entry in images or volumes is skipped, while the others keep their index and so their
// name. Images and mask are released here after display.
void ShowSTEMResult(TSimulation& simulation, STEMRecord& record, TSTEMResult& result) {
  for (std::size_t k = 0; k < result.images.size(); ++k)
    if (result.images[k])
      DisplayInNewWindow(STEMResultImage(simulation.mSpecimen.gamma, record, result, *result.images[k], result.names[k]));
  result.images.clear();
  ShowSTEMDetectorMask(result.detectorMask);
  if (result.volumes.empty()) return;
  const auto& hooks = STEMCommandHooks();
  // The hook needs the volumes intact, so this path returns before they are cleared.
  if (hooks.showOutputWindow) {
    hooks.showOutputWindow(simulation, record, result);
    return;
  }
  // No output window: each thickness as a stack of its bins.
  for (std::size_t k = 0; k < result.volumes.size(); ++k) {
    if (!result.volumes[k]) continue;
    auto volume = std::make_unique<TImage3D>(*result.volumes[k]);
    volume->mName = k < result.names.size() ? result.names[k] : "Discrete STEM Image";
    ShowSTEMVolume(std::move(volume));
  }
  result.volumes.clear();
}

bool RunSTEMCommand(TSimulation& simulation, const TSTEMRunOptions* options) {
  const auto& hooks = STEMCommandHooks();
  STEMRecord& record = gSTEMRecord;
  auto* layered = dynamic_cast<TLayeredSimulation*>(&simulation);
  // The lens of the document; the probe's own defocus stays the record's.
  record.microscope = ProbeLensOf(simulation.mMicroscope, record.microscope.aberrations.focusA);
  // Has to come before the dialog, so that the user sees and can change the values derived from
  // the document's Cs and wavelength.
  if (!record.defaultsApplied && !layered)
    ApplySTEMProbeDefaults(record, simulation.mMicroscope.aberrations.csA, simulation.mMicroscope.wavelength);
  // Leaving here skips the write-back at the end, so a cancelled dialog does not alter the
  // document's lens.
  if (!hooks.runParameterDialog || !hooks.runParameterDialog(simulation, record)) return false;

  // A copy, so that filling in the memory hook does not change the caller's options.
  TSTEMRunOptions run = options ? *options : TSTEMRunOptions();
  if (!run.askMemory) run.askMemory = hooks.runMemoryDialog;
  bool ok = false;
  // The key is read after the dialog has closed, and it takes precedence over the scan mode in the
  // record.
  if (hooks.optionKeyDown && hooks.optionKeyDown()) {
    TSTEMRonchigramResult ronchigram;
    ok = simulation.CalculateMultisliceSTEMRonchigram(record, ronchigram, run.seed);
    if (ok) ShowSTEMRonchigram(simulation, record, ronchigram);
  } else if (record.scanMode == STEMScanMode::kPoint) {
    // A null result means there is nothing to show, and ok stays false.
    auto waves = simulation.CalculateMultisliceSTEMProbePropagation(record);
    if (waves) {
      auto volume = std::make_unique<TImage3D>(*waves);
      volume->mName = "Probe Propagation 3D";
      ShowSTEMVolume(std::move(volume));
      ok = true;
    }
  } else {
    TSTEMResult result;
    ok = simulation.CalculateMultisliceSTEMImage(record, result, run);
    if (ok) ShowSTEMResult(simulation, record, result);
  }
  // The lens edited in the dialog becomes the document's (its focus series stays).
  TAberrations& lens = simulation.mMicroscope.aberrations;
  // Reached after a failed or stopped calculation too: accepting the dialog is enough to change
  // the document's lens.
  lens = record.microscope.aberrations;
  // In the record focusA is the probe's own defocus, which must not pass into the document.
  lens.focusA = 0;
  return ok;
}

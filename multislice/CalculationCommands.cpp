/*
 * Runs the calculation commands of a simulation: a command id comes in at the dispatcher, a dialog
 * hook collects the settings, the simulation calculates, and the resulting arrays become
 * calibrated images in windows or on the display page. The window code is reached only through one
 * shared table of hooks, which has to be installed before a command can do anything visible. A
 * dialog hook that is not installed counts as a cancelled dialog. Arrays are freed as soon as
 * their images have been built, to limit the memory held during a long series.
 */
#include "multislice/CalculationCommands.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "app/UserMessages.h"
#include "image/ImageDisplayHooks.h"
#include "image/TImageInfo.h"
#include "image/TImageStack.h"
#include "numeric/TArray.h"
#include "platform/Geometry.h"
#include "multislice/FrozenPhonons.h"
#include "multislice/IncoherentSums.h"
#include "multislice/IntegratedDiffraction.h"
#include "multislice/RandomDisplacement.h"
#include "multislice/TSImage.h"
#include "multislice/TSimulation.h"
#include "multislice/WeakPhaseObject.h"

namespace {

// The table is a local static, built on first use, so hooks can be installed even while other
// globals are still being initialised.
TCalculationCommandHooks& CalculationHookTable() {
  static TCalculationCommandHooks hooks;
  return hooks;
}

// The array reference of length 5 admits only literals of four characters plus the terminator, and
// constexpr lets the result serve as a case label.
constexpr long CalculationCommandId(const char (&id)[5]) { return long(platform::FourChar(id)); }

// Keep this list in step with the switch in DoCalculationCommand: an id missing here is turned
// away before the switch, and one without a case there is reported as handled although nothing
// ran.
constexpr long kCalculationCommands[] = {CalculationCommandId("cwpo"), CalculationCommandId("phni"),
                                         CalculationCommandId("ichi"), CalculationCommandId("indp"),
                                         CalculationCommandId("mont"), CalculationCommandId("magn"),
                                         CalculationCommandId("iscl")};

bool OptionKeyHeld() {
  const auto& option = CalculationCommandHooks().optionKeyDown;
  return option && option();
}

// Calibrates the image over the specimen's cell in Å: the projected cell a·sin β by b·sin α, or
// (for the weak phase object) the cell edges a by b.
void CalibrateOverCell(TImage& image, const TSimulation& simulation, bool projected = true) {
  // The angles are in radians. With a = 4 Å and β = 120° the projected width is 4 · 0.866 = 3.46
  // Å, while the unprojected one stays 4 Å.
  const float width = float(simulation.mSpecimen.a * (projected ? std::sin(simulation.mSpecimen.beta) : 1.0));
  const float height = float(simulation.mSpecimen.b * (projected ? std::sin(simulation.mSpecimen.alpha) : 1.0));
  // An empty image or a cell without a positive size, NaN included, keeps the scale it had, which
  // also avoids a division by zero.
  if (!(width > 0) || !(height > 0) || image.mWidth <= 0 || image.mHeight <= 0) return;
  // One cell is spread over the full pixel width, so this must run while the image still holds a
  // single cell: 4 Å over 256 pixels gives 0.015625 Å per pixel.
  image.mXScale = width / float(image.mWidth);
  image.mYScale = height / float(image.mHeight);
}

// Shows an image in a window of its own; a failure is said by the window layer.
void ShowResultImage(std::unique_ptr<TImage> image) {
  if (image) DisplayInNewWindow(std::move(image));
}

// A stack of the images, shown in its window: each a simulated result of the simulation, or for
// images that are already upright and rectangular (a tilt series) only calibrated and resampled.
void ShowResultStack(const TSimulation& simulation, std::vector<std::unique_ptr<TArray>>& arrays, const std::string& name,
                     bool upright = false) {
  if (arrays.empty()) return;
  auto stack = std::make_unique<TImageStack>();
  for (auto& array : arrays) {
    if (!array) continue;
    std::unique_ptr<TImage> image;
    if (upright) {
      auto plain = std::make_unique<TSImage>(array.get(), 90.0f);
      CalibrateOverCell(*plain, simulation);
      plain->AdjustSampling();
      plain->SetName(name);
      image = std::move(plain);
    } else {
      image = SimulatedResultImage(simulation, *array, name.c_str());
    }
    // From here on the image must not depend on the array. The emptied slot stays in the caller's
    // vector.
    array.reset();
    // A refused image abandons the whole stack: no window opens, and the arrays not yet reached
    // stay with the caller.
    if (!stack->AddImage(std::move(image))) return;
  }
  stack->mName = name;
  TImageStack::Display(stack);
}

}  // namespace

// After the swap the parameter holds the former table, so a caller can put it back later by
// installing the returned value.
TCalculationCommandHooks InstallCalculationCommandHooks(TCalculationCommandHooks hooks) {
  std::swap(CalculationHookTable(), hooks);
  return hooks;
}

const TCalculationCommandHooks& CalculationCommandHooks() { return CalculationHookTable(); }

bool IsCalculationCommand(long id) {
  return std::find(std::begin(kCalculationCommands), std::end(kCalculationCommands), id) !=
         std::end(kCalculationCommands);
}

void CalibrateResultImage(TImage& image, const TSimulation& simulation) { CalibrateOverCell(image, simulation); }

// The calibration comes first because the later adjustments may change the pixel grid it divides
// by. A null name leaves the image's name untouched.
std::unique_ptr<TSImage> SimulatedResultImage(const TSimulation& simulation, const TArray& array, const char* name) {
  auto image = std::make_unique<TSImage>(&array, float(simulation.mSpecimen.GammaDegrees()));
  CalibrateOverCell(*image, simulation);
  image->AdjustAngle();
  image->AdjustSampling();
  image->FlipVertical();
  if (name != nullptr) image->SetName(name);
  return image;
}

// ---- Weak phase object ------------------------------------------------------------------------------

bool RunWeakPhaseObjectCommand(TSimulation& simulation) {
  const auto& hooks = CalculationCommandHooks();
  if (!hooks.runWeakPhaseObjectDialog || !hooks.runWeakPhaseObjectDialog()) return false;
  // The dialog hook passes nothing back, so its outcome is read from an object constructed after
  // it has closed; the zoom and the cell counts used below are static members of the same class.
  const TWPOCalculation settings;
  if (!settings.mAccepted) return false;
  std::vector<TWPOImage> series;
  // A failure does not end the command here: images finished before it are still placed, and the
  // result is returned at the end.
  const bool ok = simulation.CalculateWeakPhaseObject(series);

  // A display in erase mode is cleared once, then the mode is off while the series is added. Any
  // return inserted below must first restore the kept mode, as the end of the function does.
  const bool keptEraseMode = hooks.eraseMode ? hooks.eraseMode() : false;
  if (keptEraseMode && hooks.eraseDisplay) hooks.eraseDisplay();
  if (hooks.setEraseMode) hooks.setEraseMode(false);
  const platform::Rect page = hooks.displayPage ? hooks.displayPage() : platform::MakeRect(0, 0, 640, 480);

  std::vector<std::unique_ptr<TSImage>> images;
  // Sizes and images grow together, only after an image has been shaped completely, so entry i of
  // the placement belongs to images[i].
  std::vector<std::pair<int, int>> sizes;
  for (TWPOImage& one : series) {
    auto image = std::make_unique<TSImage>(one.image.get(), float(simulation.mSpecimen.GammaDegrees()));
    one.image.reset();
    CalibrateOverCell(*image, simulation, false);
    auto info = std::make_unique<TWPOObjectInfo>(one.resolution);
    // The name has to be taken before info is moved into the image, since the pointer is null
    // afterwards.
    image->SetName(info->mInfoText);
    image->SetInfo(std::move(info));
    const float zoom = TWPOCalculation::mMagnification;
    const short across = TWPOCalculation::mNumCellsA, down = TWPOCalculation::mNumCellsB;
    // A zoom below 1 is applied before the cells are repeated, so the repeats are made from the
    // reduced image; from 1 upwards the repeats come first. The && chain skips the remaining steps
    // once one fails.
    bool shaped = zoom < 1 ? image->AdjustZoom(zoom) && image->AdjustNumberOfUnits(across, down)
                           : image->AdjustNumberOfUnits(across, down) && image->AdjustZoom(zoom);
    shaped = shaped && image->AdjustAngle() && image->AdjustSampling();
    // This image and the rest of the series are dropped, but those already shaped are still shown.
    if (!shaped) break;
    // Read after the last adjustment, so the placement works with the final size.
    const platform::Rect r = image->mObjectRect;
    sizes.emplace_back(r.Width(), r.Height());
    images.push_back(std::move(image));
  }
  const TPagePlacement placement = PlaceOnPage(sizes, page.right, page.bottom);
  // The placement can hold fewer positions than there are images; those left over are freed on
  // return.
  for (std::size_t i = 0; i < placement.topLeft.size() && i < images.size(); ++i) {
    TSImage& image = *images[i];
    // The pair is handed over with its second value first: an entry (10, 20) becomes
    // PositionTopLeft(20, 10).
    image.PositionTopLeft(placement.topLeft[i].second, placement.topLeft[i].first);
    // The frame copies the object rectangle, so it must be set after the positioning.
    image.mFrameRect = image.mObjectRect;
    image.FlipVertical();
    // The image keeps a pointer to the simulation's own settings, so the simulation must outlive
    // it on the display.
    image.mDisplaySettings = &simulation.mDisplaySettings;
    if (hooks.addDisplayObject) hooks.addDisplayObject(std::move(images[i]));
  }
  if (placement.full) PutMessage("Not all images did fit on the page");
  if (hooks.setEraseMode) hooks.setEraseMode(keptEraseMode);
  return ok;
}

// ---- Frozen phonons ---------------------------------------------------------------------------------

bool RunFrozenPhononCommand(TSimulation& simulation) {
  const auto& hooks = CalculationCommandHooks();
  TFrozenPhononSettings settings;
  if (!hooks.runFrozenPhononDialog || !hooks.runFrozenPhononDialog(settings)) return false;
  TFrozenPhononResult result;
  // Unlike the weak phase object and the incoherent sums, a failed run shows nothing, not even
  // partial results.
  if (!simulation.CalculateFrozenPhononImages(settings, result)) return false;
  for (std::size_t c = 0; c < result.meanPotentials.size(); ++c) {
    // A configuration without a potential is skipped, yet the numbering follows the index, so the
    // others keep their own numbers.
    if (!result.meanPotentials[c]) continue;
    char name[80];
    std::snprintf(name, sizeof name, "Average Potential for onfiguration %ld", long(c + 1));
    ShowResultImage(SimulatedResultImage(simulation, *result.meanPotentials[c], name));
  }
  for (std::size_t c = 0; c < result.slicePotentials.size(); ++c) {
    char name[80];
    std::snprintf(name, sizeof name, "Config #%ld Slice Potentials", long(c + 1));
    ShowResultStack(simulation, result.slicePotentials[c], name);
  }
  for (std::size_t t = 0; t < result.exitWaves.size(); ++t) {
    char name[80];
    std::snprintf(name, sizeof name, "Exit Waves Thickness %ld", long(t + 1));
    ShowResultStack(simulation, result.exitWaves[t], name);
  }
  // At least 1, because the image index is divided by it below.
  const long foci = std::max<long>(1, simulation.mNumFocus);
  for (std::size_t i = 0; i < result.images.size(); ++i) {
    if (!result.images[i]) continue;
    const std::string name = i < result.names.size() ? result.names[i] : std::string("Image");
    auto image = SimulatedResultImage(simulation, *result.images[i], name.c_str());
    result.images[i].reset();
    const long n = long(i);
    // Focus runs fastest, thickness slowest. With 3 foci, index 7 gets number 8, thickness step 7
    // / 3 = 2 and focus step 7 % 3 = 1; the division must stay in integers, before the conversion
    // to float.
    image->SetInfo(std::make_unique<TImageInfo>(std::int32_t(n + 1),
                                                float(n / foci) * simulation.mThicknessStep + simulation.mThicknessStart,
                                                float(n % foci) * simulation.mFocusStep + simulation.mFocusStart));
    ShowResultImage(std::move(image));
  }
  return true;
}

// ---- Incoherent sums -------------------------------------------------------------------------------

bool RunIncoherentSumCommand(TSimulation& simulation) {
  const auto& hooks = CalculationCommandHooks();
  TIncoherentSettings settings;
  TIncoherentRepeats repeats;
  if (!hooks.runIncoherentDialog || !hooks.runIncoherentDialog(settings, repeats)) return false;
  // Checked before the calculation starts, so that a bad repeat count does not cost a full run.
  if (repeats.across < 1 || repeats.down < 1) {
    PutMessage("The image must be repeated at least once along a and b");
    return false;
  }
  std::vector<std::unique_ptr<TArray>> images;
  // Images made before a failure are still shown, and the caller gets false.
  const bool ok = simulation.CalculateIncoherentlySummedImages(settings, images);
  for (std::size_t i = 0; i < images.size(); ++i) {
    if (!images[i]) continue;
    char name[40];
    std::snprintf(name, sizeof name, "Image %ld", long(i + 1));
    auto image = std::make_unique<TSImage>(images[i].get(), float(simulation.mSpecimen.GammaDegrees()));
    images[i].reset();
    CalibrateOverCell(*image, simulation);
    // The repeats come after the calibration, which assumes a single cell, and before the angle is
    // applied.
    if (repeats.across != 1 || repeats.down != 1) image->AdjustNumberOfUnits(repeats.across, repeats.down);
    image->AdjustAngle();
    image->AdjustSampling();
    image->FlipVertical();
    image->SetName(name);
    ShowResultImage(std::move(image));
  }
  return ok;
}

// ---- Integrated diffraction pattern --------------------------------------------------------------

bool RunIntegratedDiffractionCommand(TSimulation& simulation) {
  const auto& hooks = CalculationCommandHooks();
  TDiffractionPatternRecord record;
  // The record starts from the simulation's values, which the dialog then receives and may change;
  // the convergence goes from radians to milliradians, so 0.01 becomes 10.
  record.thickness = simulation.mThicknessEnd;
  record.gMax = simulation.mGMax;
  record.convergenceMrad = simulation.mMicroscope.convergenceRad * 1000.0f;
  record.width = record.height = 512;
  if (!hooks.runDiffractionPatternDialog || !hooks.runDiffractionPatternDialog(record)) return false;
  // The pattern is square: whatever height the dialog left is replaced by the width.
  record.height = record.width;
  TIntegratedDiffractionPattern pattern;
  if (!simulation.CalculateIntegratedDiffractionPattern(record, pattern) || !pattern.pattern) return false;
  // Built as a plain image at 90°, without the cell calibration or the flip that the real-space
  // results go through.
  auto image = std::make_unique<TImage>(pattern.pattern.get(), 90.0f);
  image->mLogDisplay = pattern.logDisplay;
  image->SetName("Integrated Diffraction Pattern");
  ShowResultImage(std::move(image));
  return true;
}

// ---- Dispatch ----------------------------------------------------------------------------------------

bool DoCalculationCommand(TSimulation& simulation, long id) {
  // True means that the id belongs here, not that a calculation succeeded: the results of the Run
  // functions are dropped, so a cancelled dialog also gives true.
  if (!IsCalculationCommand(id)) return false;
  const auto& hooks = CalculationCommandHooks();
  switch (id) {
    case CalculationCommandId("cwpo"): RunWeakPhaseObjectCommand(simulation); break;
    case CalculationCommandId("phni"): RunFrozenPhononCommand(simulation); break;
    case CalculationCommandId("ichi"): RunIncoherentSumCommand(simulation); break;
    case CalculationCommandId("indp"):
      // With Option held, the displacement distribution is shown instead, and no diffraction
      // dialog opens.
      if (OptionKeyHeld()) {
        auto distribution = DisplacementDistribution(1000000, 0);
        if (distribution) {
          auto image = std::make_unique<TImage>(distribution.get(), 90.0f);
          image->SetName("Displacement Distribution");
          ShowResultImage(std::move(image));
        }
      } else {
        RunIntegratedDiffractionCommand(simulation);
      }
      break;
    case CalculationCommandId("mont"):
      // The display dialogs work directly on the simulation's members; without a hook the command
      // does nothing but still counts as handled.
      if (hooks.runMontageDialog)
        hooks.runMontageDialog(simulation.mDisplaySettings, simulation.mMontage, simulation.mNumThickness,
                               simulation.mNumFocus);
      break;
    case CalculationCommandId("magn"):
      if (hooks.runMagnificationDialog) hooks.runMagnificationDialog(simulation.mDisplaySettings);
      break;
    case CalculationCommandId("iscl"):
      if (hooks.runIntensityScalingDialog) hooks.runIntensityScalingDialog(simulation.mDisplaySettings);
      break;
    default: break;
  }
  return true;
}

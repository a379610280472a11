/*
 * Loads a simulation's computed outputs, turns them into images and either places them on the
 * display page or writes them to files. One output index n, from 0, runs through all of it:
 * ResultLayout lists the indices, with negative ones for blank montage cells, LoadResult reads the
 * data, and MakeResultImage titles and shapes it. DisplayResults keeps the blanks so that images
 * and placements share their indices, while WriteResults drops them before it derives file names.
 * Fourier-space choices leave this path early and go to the simulation. The global
 * gExitWFResolutionLimited is switched off around loads for writing complex exit waves, then put
 * back.
 */
#include "document/ResultOutput.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/FileSaving.h"
#include "app/TObjectInfo.h"
#include "app/UserMessages.h"
#include "platform/AsciiCase.h"
#include "reconstruction/MALParameterFile.h"
#include "fileformats/ImageFiles.h"
#include "image/TExitWaveInfo.h"
#include "image/TImageInfo.h"
#include "image/TPotentialInfo.h"
#include "numeric/TArray.h"
#include "multislice/CalculationCommands.h"
#include "multislice/TDiffractionPattern.h"
#include "multislice/TLayeredSimulation.h"
#include "multislice/TSImage.h"
#include "multislice/TSimulation.h"
#include "platform/NumberText.h"

namespace {

// These tests rely on the order of the enumerators: the exit-wave kinds are contiguous, and
// whatever follows kDisplayImage, image-plane waves included, is indexed by thickness and defocus.
bool IsExitWaveKind(DisplayObjectType type) {
  return type >= DisplayObjectType::kDisplayExitWaveComplex && type <= DisplayObjectType::kDisplayExitWavePhase;
}

bool IsImageKind(DisplayObjectType type) { return type >= DisplayObjectType::kDisplayImage; }

const char* LoadFailureText(DisplayObjectType type) {
  if (type == DisplayObjectType::kDisplayPotential) return "Could not load the Potential.";
  if (IsExitWaveKind(type)) return "Could not load the requested Exit Wave Function.";
  if (type == DisplayObjectType::kDisplayImage) return "Could not load the requested Image.";
  return "Could not load the requested Image Plane Wave Function.";
}

// Thickness and defocus [Å] of output n: exit waves count thicknesses, images run over the
// thicknesses first and the defoci second.
float ResultThickness(const TSimulation& simulation, DisplayObjectType type, int n) {
  // At least 1, so that a simulation without a focus series does not divide by zero. With 3
  // defoci, output 7 has 7 / 3 = 2, the third thickness, and ResultFocus takes 7 % 3 = 1, the
  // second defocus: the defocus changes fastest.
  const int foci = std::max<int>(1, simulation.mNumFocus);
  const int t = IsImageKind(type) ? n / foci : n;
  return float(t) * simulation.mThicknessStep + simulation.mThicknessStart;
}

float ResultFocus(const TSimulation& simulation, int n) {
  const int foci = std::max<int>(1, simulation.mNumFocus);
  return float(n % foci) * simulation.mFocusStep + simulation.mFocusStart;
}

std::unique_ptr<TObjectInfo> ResultInfo(const TSimulation& simulation, DisplayObjectType type, int n) {
  const float thickness = ResultThickness(simulation, type, n);
  std::unique_ptr<TObjectInfo> info;
  if (type == DisplayObjectType::kDisplayPotential)
    info = std::make_unique<TPotentialInfo>(std::int32_t(n + 1), float(simulation.mSliceThickness));
  else if (IsExitWaveKind(type))
    info = std::make_unique<TExitWaveInfo>(std::int32_t(n + 1), thickness);
  else
    info = std::make_unique<TImageInfo>(std::int32_t(n + 1), thickness, ResultFocus(simulation, n));
  info->mInfoText = ResultTitle(simulation, type, n);
  return info;
}

int Near(double x) { return int(std::lround(x)); }

// The potential of layer n, read from the layer's own file (a layered simulation keeps no
// potential file of its own); the simulation's working potential is left as it was.
std::unique_ptr<TArray> LoadLayerPotentialResult(TLayeredSimulation& layered, int n) {
  // Must come before the allocation, which uses mNx and mNy; a failure here returns before the
  // working potential has been moved away.
  if (!layered.TakeLayerGeometry()) return nullptr;
  auto kept = std::move(layered.mPotential);
  std::unique_ptr<TArray> array;
  try {
    layered.mPotential = std::make_unique<TArray>(layered.mNx, layered.mNy, kComplexArray);
    if (layered.LoadLayerPotential(n)) array = std::move(layered.mPotential);
  } catch (const TOutOfMemory&) {
    PutMessage("Unable to allocate sufficient memory");
  }
  // Reached after a failed load and after running out of memory too; the assignment also frees a
  // temporary array that was not handed out.
  layered.mPotential = std::move(kept);
  return array;
}

}  // namespace

int NumberOfPotentials(const TSimulation& simulation) {
  if (const auto* layered = dynamic_cast<const TLayeredSimulation*>(&simulation))
    return layered->mLayers.NumberOfLayers();
  if (simulation.m3DPotential || simulation.mSpecimen.threeDPotential || simulation.mSpecimen.subSlicing)
    return std::max<int>(1, simulation.mSpecimen.slicesPerCell);
  return 1;
}

int NumberOfResults(const TSimulation& simulation, DisplayObjectType type) {
  // Counts of zero or less are taken as one, so a plain run still has one output; 3 thicknesses
  // and 4 defoci give 12 images, n from 0 to 11.
  const int thicknesses = std::max<int>(1, simulation.mNumThickness);
  if (type == DisplayObjectType::kDisplayPotential) return NumberOfPotentials(simulation);
  if (IsExitWaveKind(type)) return thicknesses;
  return thicknesses * std::max<int>(1, simulation.mNumFocus);
}

TOutputLayout ResultLayout(const TSimulation& simulation, const TResultChoice& choice) {
  const TDisplaySettings& settings = simulation.mDisplaySettings;
  const bool montage = settings.mMontage && choice.space == DataSpace::kRealSpace;
  return OutputLayout(choice.type, montage, settings.mMontageOrder, choice.outputIndex, simulation.mNumFocus,
                      simulation.mNumThickness, NumberOfPotentials(simulation), &simulation.mMontage);
}

std::unique_ptr<TArray> LoadResult(TSimulation& simulation, DisplayObjectType type, int n, DataSpace space) {
  // Handed on before the range test and the failure message below, so neither of them applies to
  // transforms.
  if (space == DataSpace::kFourierSpace) return simulation.LoadResultTransform(type, n);
  std::unique_ptr<TArray> array;
  // An index out of range leaves the array null and so ends in the same message as a failed read.
  if (n >= 0 && n < NumberOfResults(simulation, type)) {
    auto* layered = dynamic_cast<TLayeredSimulation*>(&simulation);
    if (type == DisplayObjectType::kDisplayPotential && layered != nullptr)
      array = LoadLayerPotentialResult(*layered, n);
    else if (type == DisplayObjectType::kDisplayPotential)
      array = simulation.ImageLoadPotential(n, space);
    else if (IsExitWaveKind(type))
      array = simulation.ImageLoadExitWaveFunction(n, type, space);
    else if (type == DisplayObjectType::kDisplayImage)
      array = simulation.ImageLoadImage(n, space);
    else
      array = simulation.ImageLoadImagePlaneXWF(n, type, space);
  }
  if (!array) PutMessage(LoadFailureText(type));
  return array;
}

std::string ResultTitle(const TSimulation& simulation, DisplayObjectType type, int n) {
  char text[160];
  const double thickness = ResultThickness(simulation, type, n);
  const double focus = ResultFocus(simulation, n);
  switch (type) {
    case DisplayObjectType::kDisplayPotential: return "Projected Potential";
    case DisplayObjectType::kDisplayExitWaveComplex:
      platform::FormatInto(text, sizeof text, "XWF Complex at %.0fA", thickness);
      break;
    case DisplayObjectType::kDisplayExitWaveIntensity:
      platform::FormatInto(text, sizeof text, "XWF Intensity at %.0fA", thickness);
      break;
    case DisplayObjectType::kDisplayExitWaveAmplitude:
      platform::FormatInto(text, sizeof text, "XWF Amplitude at %.0fA", thickness);
      break;
    case DisplayObjectType::kDisplayExitWavePhase:
      platform::FormatInto(text, sizeof text, "XWF Phase at %.0fA", thickness);
      break;
    case DisplayObjectType::kDisplayImage:
      platform::FormatInto(text, sizeof text, "Image # %d F = %.0fA T = %.0fA", n + 1, focus, thickness);
      break;
    default: {
      static constexpr const char* kForms[] = {"Complex", "Intensity", "Amplitude", "Phase"};
      // The image-wave kinds are taken to follow kDisplayImageWaveComplex in the order of kForms;
      // the clamp keeps an unexpected type inside the table.
      const int form = std::clamp(int(type) - int(DisplayObjectType::kDisplayImageWaveComplex), 0, 3);
      platform::FormatInto(text, sizeof text, "Image WF %s # %d, F = %.0fA, T = %.0fA", kForms[form], n + 1, focus,
                           thickness);
      break;
    }
  }
  return text;
}

std::unique_ptr<TSImage> MakeResultImage(const TSimulation& simulation, const TArray& array, DisplayObjectType type,
                                         int n, short across, short down, float zoom) {
  auto image = std::make_unique<TSImage>(&array, float(simulation.mSpecimen.GammaDegrees()));
  auto info = ResultInfo(simulation, type, n);
  image->SetName(info->mInfoText);
  image->SetInfo(std::move(info));
  CalibrateResultImage(*image, simulation);
  across = std::max<short>(1, across);
  down = std::max<short>(1, down);
  // Each && stops at the first failed adjustment; angle and sampling are adjusted only after both
  // repeats and zoom have succeeded.
  const bool shaped = zoom < 1 ? image->AdjustZoom(zoom) && image->AdjustNumberOfUnits(across, down)
                               : image->AdjustNumberOfUnits(across, down) && image->AdjustZoom(zoom);
  if (!shaped || !image->AdjustAngle() || !image->AdjustSampling()) return nullptr;
  return image;
}

TResultPlacement PlaceResultMontage(const std::vector<std::pair<int, int>>& sizes, int columns,
                                    const TDisplaySettings& settings, int pageRight, int pageBottom) {
  TResultPlacement placement;
  columns = std::max(columns, 1);
  // Rounded up: 7 objects in 3 columns need (7 + 2) / 3 = 3 rows. An empty list gives 0 rows,
  // hence the max with 1 in the division below.
  const int rows = (int(sizes.size()) + columns - 1) / columns;
  const int marginX = settings.mMontageMarginX, marginY = settings.mMontageMarginY;
  const int spacingX = settings.mMontageSpacingX, spacingY = settings.mMontageSpacingY;
  // The margin is taken off once, at the left. On a page 640 wide with margin 20, spacing 10 and 2
  // columns, a cell is (640 - 20 - 10) / 2 = 305 wide.
  const double cellWidth = double(pageRight - marginX - (columns - 1) * spacingX) / columns;
  const double cellHeight = double(pageBottom - marginY - (std::max(rows, 1) - 1) * spacingY) / std::max(rows, 1);
  int x = marginX, y = marginY, rowHeight = 0;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    auto [width, height] = sizes[i];
    float scale = 1.0f;
    if (settings.mFitToCell && width > 0 && height > 0 && (width > cellWidth || height > cellHeight)) {
      // The smaller ratio keeps the proportions and fits both sides: in a cell of 305 by 460, a
      // 610 by 400 object gets min(0.5, 1.15) and becomes 305 by 200.
      scale = float(std::min(cellWidth / width, cellHeight / height));
      width = Near(width * double(scale));
      height = Near(height * double(scale));
    }
    // An empty cell takes a full cell's width, so the objects after it do not move into its place;
    // without fit-to-cell it adds only the spacing.
    if (settings.mFitToCell && width == 0) width = int(cellWidth);
    // Rows also start at fixed indices after a wrap: with 3 columns, if object 2 wraps, object 3
    // starts yet another row.
    const bool rowStart = i % std::size_t(columns) == 0;
    const bool wraps = !settings.mFitToCell && x > marginX && x + width > pageRight;
    if (i > 0 && (rowStart || wraps)) {
      x = marginX;
      y += rowHeight + spacingY;
      rowHeight = 0;
    }
    // The first object is placed even if it is taller than the page. The first later one to pass
    // the bottom ends the montage, and smaller ones behind it are dropped too.
    if (!settings.mFitToCell && y + height > pageBottom && i > 0) {
      placement.full = true;
      break;
    }
    // Both lists grow together, also for empty cells, so entry i belongs to sizes[i];
    // DisplayResults depends on this.
    placement.topLeft.push_back({x, y});
    placement.scale.push_back(scale);
    x += width + spacingX;
    rowHeight = std::max(rowHeight, height);
  }
  return placement;
}

TResultPlacement PlaceSingleResult(std::pair<int, int> size, bool fitToWindow, int pageRight, int pageBottom) {
  TResultPlacement placement;
  auto [width, height] = size;
  float scale = 1.0f;
  if (fitToWindow && width > 0 && height > 0 && (width > pageRight || height > pageBottom)) {
    scale = std::min(float(pageRight) / float(width), float(pageBottom) / float(height));
    width = Near(width * double(scale));
    height = Near(height * double(scale));
  }
  // An 800 by 600 object on a 640 by 480 page is scaled by 0.8 and lands at 0, 0. Without fitting
  // it keeps its size and starts at -80, -60, so the overhang is equal on opposite sides.
  placement.topLeft.push_back({(pageRight - width) / 2, (pageBottom - height) / 2});
  placement.scale.push_back(scale);
  return placement;
}

bool DisplayResults(TSimulation& simulation, const TResultChoice& choice) {
  if (choice.space == DataSpace::kFourierSpace)
    return simulation.ShowDiffractionPattern(choice.type, choice.outputIndex, choice.zoom);

  const TCalculationCommandHooks& hooks = CalculationCommandHooks();
  const TOutputLayout layout = ResultLayout(simulation, choice);
  // With the setting on, even a single real-space output is placed by the montage rules, with
  // their margins and cell size.
  const bool montage = layout.numbers.size() > 1 || simulation.mDisplaySettings.mMontage;
  std::vector<std::unique_ptr<TSImage>> images;
  std::vector<std::pair<int, int>> sizes;
  bool ok = true;
  for (const int n : layout.numbers) {
    if (n < 0) {
      // A blank cell gets a null image and a zero size so that the two lists keep the same
      // indices.
      images.push_back(nullptr);
      sizes.emplace_back(0, 0);
      continue;
    }
    auto array = LoadResult(simulation, choice.type, n, DataSpace::kRealSpace);
    if (!array) {
      // Stops the loading but not the display: the images made so far are still placed, and false
      // is returned at the end.
      ok = false;
      break;
    }
    auto image = MakeResultImage(simulation, *array, choice.type, n, choice.across, choice.down, choice.zoom);
    if (!image) {
      ok = false;
      break;
    }
    const platform::Rect r = image->mObjectRect;
    sizes.emplace_back(r.Width(), r.Height());
    images.push_back(std::move(image));
  }

  const platform::Rect page = hooks.displayPage ? hooks.displayPage() : platform::MakeRect(0, 0, 640, 480);
  const TResultPlacement placement =
      montage ? PlaceResultMontage(sizes, layout.columns, simulation.mDisplaySettings, page.right, page.bottom)
      : sizes.empty() ? TResultPlacement{}
                      : PlaceSingleResult(sizes[0], simulation.mDisplaySettings.mFitToWindow, page.right, page.bottom);
  const bool keptEraseMode = hooks.eraseMode ? hooks.eraseMode() : false;
  bool first = true;
  for (std::size_t i = 0; i < placement.topLeft.size() && i < images.size(); ++i) {
    if (!images[i]) continue;
    TSImage& image = *images[i];
    image.mFrameRect = image.mObjectRect;
    // Scaling comes before positioning, since a change of size about the centre moves the top-left
    // corner.
    if (placement.scale[i] < 1.0f) image.ChangeMagnification(placement.scale[i]);
    image.PositionTopLeft(placement.topLeft[i].v, placement.topLeft[i].h);
    image.mFrameRect = image.mObjectRect;
    image.FlipVertical();
    // The image gets a pointer to the simulation's settings, so the simulation has to stay alive
    // while the image uses them.
    image.mDisplaySettings = &simulation.mDisplaySettings;
    if (!first && hooks.setEraseMode) hooks.setEraseMode(false);
    first = false;
    // Ownership passes to the hook, so this has to be the last use of the image here.
    if (hooks.addDisplayObject) hooks.addDisplayObject(std::move(images[i]));
  }
  if (hooks.setEraseMode) hooks.setEraseMode(keptEraseMode);
  if (ok && placement.full) {
    PutMessage("Not all images did fit on the page");
    return false;
  }
  return ok;
}

MalOptionsRecord gMalOptionsRecord;

std::string MalSeriesName(const std::string& chosen) {
  const std::string lower = platform::AsciiLower(chosen);
  // npos is the largest value, so min picks the suffix that was found, or the earlier of two:
  // "Si.DAT" gives "Si". The position is then used on the original name, so lower-casing must not
  // change the length.
  std::size_t cut = std::min(lower.find(".mal"), lower.find(".dat"));
  return cut == std::string::npos ? chosen : chosen.substr(0, cut);
}

namespace {

// Output n as the square focal-series image of the options; null when it cannot be made (said).
std::unique_ptr<TSImage> FocalSeriesImage(TSimulation& simulation, DisplayObjectType type, int n,
                                          const MalOptionsRecord& mal) {
  std::unique_ptr<TArray> array;
  if (type == DisplayObjectType::kDisplayExitWaveComplex) {
    // The limit is lifted for this load alone, and the earlier value is put back even when the
    // load gives null.
    const bool limited = gExitWFResolutionLimited;
    gExitWFResolutionLimited = false;
    array = LoadResult(simulation, type, n, DataSpace::kRealSpace);
    gExitWFResolutionLimited = limited;
  } else {
    array = LoadResult(simulation, type, n, DataSpace::kRealSpace);
  }
  if (!array) return nullptr;
  const TSimulationSpecimen& s = simulation.mSpecimen;
  const double width = s.a * std::sin(s.beta), height = s.b * std::sin(s.alpha) * std::sin(s.gamma);
  // The factor 10 takes nm per pixel to Å: a sampling of 0.02 at 256 pixels asks for 51.2 Å.
  const double extent = 10.0 * double(mal.sampling) * mal.imageSize;  // [Å]
  // Written as !(x > 0) so that NaN is refused as well; the two cell lengths are divisors below.
  if (!(width > 0) || !(height > 0) || !(extent > 0)) {
    PutMessage("The focal-series images cannot be made: the cell or the sampling is not positive");
    return nullptr;
  }
  const auto cells = [extent](double length) {
    // The whole number of cells nearest to the wanted extent: 51.2 Å over a 5 Å side gives 10. A
    // side much longer than the extent still gives one cell, and the upper limit keeps the value
    // within a short.
    return short(std::clamp(std::lround(extent / length), 1L, 1000L));
  };
  const short nA = cells(width), nB = cells(height);
  auto image = MakeResultImage(simulation, *array, type, n, nA, nB, 1.0f);
  if (!image) return nullptr;
  const long w = image->mWidth, h = image->mHeight, side = std::min(w, h);
  if (w != h) {
    numeric::Rect square;
    // A single cell is cut about its middle: 300 by 200 pixels give side 200, left 50 and right
    // 250. For repeated cells the corner stays at the rectangle's initial values.
    if (nA == 1 && nB == 1) {
      square.left = std::int32_t((w - side) / 2);
      square.top = std::int32_t((h - side) / 2);
    }
    square.right = square.left + std::int32_t(side);
    square.bottom = square.top + std::int32_t(side);
    auto cut = std::make_unique<TSImage>(image.get(), &square);
    image = std::move(cut);
  }
  if (!image->ReSize(mal.imageSize, mal.imageSize)) return nullptr;
  return image;
}

// The MAL file's values for the series written, whose first file holds output `first`: a series
// of several files is numbered from 1, a single file bears the number chosen for it; the first
// defocus is that of number 1, counted back from the first file's focus.
MALParameterRecord MalRecordOf(const TSimulation& simulation, const MalOptionsRecord& mal, const TSImage& last,
                               int count, int first) {
  MALParameterRecord r;
  const TSimulationMicroscope& m = simulation.mMicroscope;
  r.pcFormat = mal.pcByteOrder ? 1 : 0;
  r.imageSize = mal.imageSize;
  // The mean of the two sides over the pixel count, in nm. It can differ from the sampling asked
  // for, because only whole cells are repeated: a 50 Å square at 256 pixels gives about 0.0195
  // where 0.02 was wanted.
  r.samplingRate = (last.PhysicalWidth() + last.PhysicalHeight()) * 0.1f / (2.0f * float(mal.imageSize));
  r.electronEnergy = m.voltage;
  r.sphericalAberration = float(m.aberrations.csA) * 1e-7f;
  r.semiConvergenceMrad = m.convergenceRad * 1000.0f;
  r.defocusSpread = m.focusSpread * 0.1f;
  r.apertureRadius = m.outerAperture * 10.0f;
  r.vibrationAmplitude = m.vibrationX * 0.1f;
  r.imageCount = std::int16_t(std::clamp(count, 1, 32767));
  r.firstImageNumber = count > 1 ? std::int16_t(1) : mal.firstImageNumber;
  // A single file numbered 4 with focus -500 Å and step -50 Å gives -500 + 3 * 50 = -350 Å, stored
  // as -35 nm. In a series of several files the first file is number 1, so nothing is counted
  // back.
  r.firstDefocus = (ResultFocus(simulation, first) - float(r.firstImageNumber - 1) * simulation.mFocusStep) * 0.1f;
  r.focalIncrement = simulation.mFocusStep * 0.1f;
  return r;
}

bool WriteFocalSeries(TSimulation& simulation, const TResultChoice& choice, const std::vector<int>& outputs,
                      const std::filesystem::path& folder, const std::string& chosenName, const MalOptionsRecord& mal,
                      std::vector<std::filesystem::path>* written) {
  // Checked before any file is written; MalRecordOf also divides by this size.
  if (mal.imageSize < 1) {
    PutMessage("The focal-series image size must be at least 1 pixel");
    return false;
  }
  const int count = int(outputs.size());
  std::unique_ptr<TSImage> last;
  for (int sequence = 1; sequence <= count; ++sequence) {
    auto image = FocalSeriesImage(simulation, choice.type, outputs[std::size_t(sequence - 1)], mal);
    if (!image) return false;
    auto bytes = EncodeImageFile(*image, PrintFileType::kMAL);
    if (!bytes) return false;
    // The encoder's order is kept for PC files; otherwise the two bytes of each value change
    // places, 34 12 becoming 12 34. The i + 1 test also copes with an empty buffer.
    if (!mal.pcByteOrder)
      for (std::size_t i = 0; i + 1 < bytes->size(); i += 2) std::swap((*bytes)[i], (*bytes)[i + 1]);
    const std::filesystem::path file =
        folder / OutputFileName(chosenName, OutputFileFormat::kFocalSeries, count, sequence, mal.firstImageNumber);
    if (!SaveWholeFile(file, *bytes, "Unable to write " + file.string())) return false;
    // Recorded right after each save, so after a later failure the list still names the files
    // already written.
    if (written) written->push_back(file);
    // The last image is kept for its physical size in the MAL record; its being non-null also
    // ensures that outputs.front() exists.
    last = std::move(image);
  }
  if (mal.writeParameterFile && last) {
    std::filesystem::path series = folder / MalSeriesName(chosenName);
    if (!WriteMALParameterFile(series, MalRecordOf(simulation, mal, *last, count, outputs.front()))) return false;
    if (written) written->push_back(series);
  }
  return true;
}

}  // namespace

bool WriteResults(TSimulation& simulation, const TResultChoice& choice, const std::filesystem::path& chosen,
                  const TResultFileFormat& how, const TDPFileOptions& patternOptions,
                  std::vector<std::filesystem::path>* written) {
  const std::filesystem::path folder = chosen.parent_path();
  const std::string chosenName = chosen.filename().string();
  if (choice.space == DataSpace::kFourierSpace) {
    const std::filesystem::path file = folder / chosenName;
    if (!simulation.WriteDiffractionPatternFile(choice.type, choice.outputIndex, file, patternOptions)) return false;
    if (written) written->push_back(file);
    return true;
  }
  std::vector<int> outputs;
  // Blank montage cells are dropped before counting, so indices 0, -1, 2 give two files numbered 1
  // and 2.
  for (const int n : ResultLayout(simulation, choice).numbers)
    if (n >= 0) outputs.push_back(n);
  const int count = int(outputs.size());
  if (how.format == OutputFileFormat::kFocalSeries)
    return WriteFocalSeries(simulation, choice, outputs, folder, chosenName, how.mal, written);
  TFileOutputOptions options;
  options.quantity = how.complexQuantity;
  options.phaseInDegrees = how.phaseInDegrees;
  // This value stays in force for kTiff, which has no case of its own below.
  PrintFileType printType = PrintFileType::kTiffFloat;
  switch (how.format) {
    case OutputFileFormat::kText: printType = PrintFileType::kText; break;
    case OutputFileFormat::kBinary: printType = PrintFileType::kRawBinary; break;
    case OutputFileFormat::kTiff8: printType = PrintFileType::kTiff8; break;
    case OutputFileFormat::kTiff16: printType = PrintFileType::kTiff16; break;
    case OutputFileFormat::kMRC: printType = PrintFileType::kMRC; break;
    default: break;
  }

  std::vector<std::unique_ptr<TSImage>> stack;
  for (int sequence = 1; sequence <= count; ++sequence) {
    const int n = outputs[std::size_t(sequence - 1)];
    std::unique_ptr<TArray> array;
    if (choice.type == DisplayObjectType::kDisplayExitWaveComplex) {
      // A written exit wave keeps every beam the calculation had, whatever the display limits.
      const bool limited = gExitWFResolutionLimited;
      gExitWFResolutionLimited = false;
      array = LoadResult(simulation, choice.type, n, DataSpace::kRealSpace);
      gExitWFResolutionLimited = limited;
    } else {
      array = LoadResult(simulation, choice.type, n, DataSpace::kRealSpace);
    }
    if (!array) return false;
    auto image = MakeResultImage(simulation, *array, choice.type, n, choice.across, choice.down, choice.zoom);
    if (!image) return false;
    if (how.format == OutputFileFormat::kMRC) {
      // Sections wait here until all are made, as the stack's header needs their count and
      // statistics; a failure in this loop therefore leaves no MRC file.
      stack.push_back(std::move(image));
      continue;
    }
    const std::filesystem::path file = folder / OutputFileName(chosenName, how.format, count, sequence);
    // A failed write is said by the writer, naming the file.
    const auto done = DoFile(*image, file, printType, options);
    if (!done) return false;
    // The path recorded is the one DoFile returns, not the one it was asked for.
    if (written) written->push_back(*done);
  }
  if (how.format == OutputFileFormat::kMRC && !stack.empty()) {
    const std::filesystem::path file = folder / OutputFileName(chosenName, how.format, count, 1);
    std::vector<const TArray*> arrays;
    arrays.reserve(stack.size());
    // Borrowed pointers: the images in the stack own the arrays and have to live until the file is
    // written.
    for (const auto& image : stack) arrays.push_back(image->mData.get());
    const TSImage& first = *stack.front();
    // Cell size and angle come from the first image alone and are stored once for all sections.
    if (!WriteOutputMRCStack(file, arrays, first.PhysicalWidth(), first.PhysicalHeight(), first.mGamma)) return false;
    if (written) written->push_back(file);
  }
  return true;
}

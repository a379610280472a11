#pragma once
// The reconstruction record: what every reconstruction, the alignment of a series and the making
// of stacks read. It names the series (numbered files or one multi-image file) and reads its
// images by one rule (SeriesFileName, SeriesFilePath, ReadSeriesImage), holds the imaging
// conditions, the areas, the options of every method and one entry of per-image results per
// image.
//
// Units: the microscope holds its own units (lengths [Å], convergence [rad]); dialogs and files
// convert Cs and Cs5 from and to [mm] and the convergence from and to [mrad]. Areas are fractions
// 0..1 of the image height (top, bottom) and width (left, right).

#include "fileformats/TFocalSeriesValues.h"
#include "image/ImageTypes.h"
#include "numeric/FRect.h"
#include "reconstruction/ImageAlignment.h"
#include "specimen/TMicroscope.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class TImage;
class TImageStack;

// One image of the series: its assigned focus and the focus the search found [Å], whether the
// search holds it fixed, and the shift alignment found [pixels].
struct TSeriesImageData {
  float startingFocus = 0;
  float foundFocus = 0;
  bool focusLocked = false;
  TImageShift shift;
};


struct TIERecord {
  TIERecord();
  ~TIERecord();
  // A copy of everything but the image stack (a copy never shares it); the per-image entries
  // are taken from the source, or filled with the default focus values when it has none.
  TIERecord(const TIERecord& source);
  TIERecord& operator=(const TIERecord& source);

  // n ≥ 1 entries, each focus starting focus + (i × numberIncrement) × focus step, unlocked,
  // no shift; numberOfImages = n.
  void allocateArrays(int n);
  void clearArrays();
  bool arraysAllocated() const { return !perImage.empty(); }
  // Focus of image i by start and step: starting focus + (i × numberIncrement) × focus step.
  float DefaultFocus(int i) const;

  // Name of image k (0-based) of a numbered series: baseName, firstNumber + k × numberIncrement
  // and extension; numberDigits 0 writes the number as it is, n ≥ 1 with at least n + 1 digits.
  std::string SeriesFileName(int k) const;
  std::filesystem::path SeriesFilePath(int k) const;
  // Image k read by fileFormat; null when the reader gives none.
  std::unique_ptr<TImage> ReadSeriesImage(int k) const;

  // Series description.
  bool seriesSelected = false;
  std::filesystem::path firstImageSpec;
  std::filesystem::path startingWaveSpec;
  std::int32_t imageWidth = 256;
  std::int32_t imageHeight = 256;
  std::int16_t firstNumber = 0;
  std::int16_t lastNumber = 0;
  std::int16_t numberOfImages = 10;
  std::int16_t numberOfImagesToUse = 0;
  std::vector<TSeriesImageData> perImage;  // numberOfImages entries, or none
  float intensityEpsilon = 0.001f;
  std::string firstImagePath;
  std::string baseName = " -";
  std::string folderPath;
  std::string extension;
  std::int32_t numberDigits = 0;
  std::int16_t numberIncrement = 1;

  // Imaging conditions and processing options.
  TMicroscope microscope;
  float sampling = 0.2f;  // [Å]
  float preHighFrequencyCutOff = 1.5f;  // [1/Å]
  float preLowFrequencyCutOff = 0.1f;
  float postLowFrequencyCutOff = 0.1f;
  std::int16_t numberOfIterations = 10;
  std::int16_t numberOfCycles = 3;
  float chiSquareChangeLimit = 0.25f;  // [%]
  bool showIntermediateImages = false;
  bool showCTFImages = false;
  bool imagesAreSimulated = false;
  FRect reconstructionRect{0, 0, 1, 1};
  FRect alignmentRect{0.25f, 0.25f, 0.75f, 0.75f};
  FRect normalizationRect{0, 0, 1, 1};
  bool searchForFocus = true;
  bool useNonLinearImaging = false;
  bool alignImages = true;
  bool alignWithFocusStep = false;
  AlignmentMethod alignmentMethod = AlignmentMethod::kPhaseCorrelation;
  float maxAlignmentFrequency = 2.0f / 3.0f;
  SourceFileFormat fileFormat = SourceFileFormat::kRaw;
  ImageDataType dataType = ImageDataType::kFloat32;
  std::int32_t dataOffset = 0;
  bool byteSwap = false;
  bool showPropagatedImages = false;
  float regularizationConstant = 0.01f;
  bool subtractBackground = false;
  float backgroundValue = 0;
  bool normalizeImages = true;
  bool normalizeIndividually = true;
  bool saveImageShifts = false;
  bool spareFlag = false;
  std::int32_t spareCount = 0;
  bool applyPreFilter = true;
  bool applyWienerFilter = false;
  bool applyPreHighFrequencyCutOff = false;
  bool applyPreLowFrequencyCutOff = false;
  bool applyPostLowFrequencyCutOff = false;
  bool applyAverageCTFTransfer = false;
  bool showAverageCTF = false;
  bool averageCTFAsDamping = false;
  bool useCustomFocii = false;
  bool showIterationImages = false;
  bool showAlignedImages = false;
  bool saveAlignedImages = false;
  bool startFromWave = false;
  bool startingWaveSelected = false;
  bool seriesInMultiImageFile = false;
  std::unique_ptr<TImageStack> imageStack;
};

// Keeps what an opened image file said of its focal series: sampling, focus step, starting
// focus and image count, each only when the file gave it.
void StoreFocalSeries(const TFocalSeriesValues& focal, TIERecord& record);

// The program's one reconstruction record.
extern TIERecord gTIERecord;

// The name of a file a run writes for a series of that base name: the base, one "_" (none when the
// base already ends in one) and the suffix.
std::string SeriesResultName(const std::string& baseName, const std::string& suffix);

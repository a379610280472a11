/*
 * Holds the settings of a reconstruction run and turns them into file names, focus values and
 * loaded images. An image index k leads to a number, then a name, a path and finally the reader
 * chosen by fileFormat. Focus values follow from the microscope's focus and step together with
 * numberIncrement, so these must be set before the per-image entries are filled. Changing them
 * later leaves existing entries as they were. Copies are independent records that start without an
 * image stack.
 */
#include "reconstruction/TIERecord.h"

#include "fileformats/ImageFiles.h"
#include "fileformats/RawData.h"
#include "fileformats/SerFile.h"
#include "fileformats/TiffReader.h"
#include "image/TImage.h"
#include "image/TImageStack.h"

#include <cstdio>

TIERecord gTIERecord;

TIERecord::TIERecord() {
  // The record's imaging defaults differ from a simulation's microscope.
  microscope.SetVoltage(300.0f);
  microscope.mFocusSpread = 30.0f;
  microscope.mCsA = 0.6e7f;           // 0.6 mm
  microscope.mConvergenceRad = 0.2e-3f;  // 0.2 mrad
  microscope.mInnerAperture = 0;
  microscope.mAperture = 1.5f;
  microscope.mPhasePlate.reset();
  // With numberIncrement at 1, these two values put images 0, 1 and 2 at −2400, −2380 and −2360 Å.
  microscope.mFocus = -2400.0f;
  microscope.mFocusStep = 20.0f;
}

// Defined here, where TImageStack.h is included, because the unique_ptr to the stack needs the
// complete type to delete it; the header only declares the class.
TIERecord::~TIERecord() = default;

// The members first take their header defaults, without the imaging values of the default
// constructor, and the assignment then overwrites them. A member added to the record must also be
// added to operator=, or copies silently keep its default.
TIERecord::TIERecord(const TIERecord& source) { *this = source; }

TIERecord& TIERecord::operator=(const TIERecord& source) {
  // Without this test, self-assignment would clear the per-image entries before reading them and
  // drop the record's own stack.
  if (this == &source) return *this;
  // Everything but the stack: the saved byte order and the other spare settings travel too, so
  // that a copy reads and saves its series as the original does.
  seriesSelected = source.seriesSelected;
  firstImageSpec = source.firstImageSpec;
  startingWaveSpec = source.startingWaveSpec;
  imageWidth = source.imageWidth;
  imageHeight = source.imageHeight;
  firstNumber = source.firstNumber;
  lastNumber = source.lastNumber;
  numberOfImages = source.numberOfImages;
  numberOfImagesToUse = source.numberOfImagesToUse;
  intensityEpsilon = source.intensityEpsilon;
  firstImagePath = source.firstImagePath;
  baseName = source.baseName;
  folderPath = source.folderPath;
  extension = source.extension;
  numberDigits = source.numberDigits;
  numberIncrement = source.numberIncrement;
  microscope = source.microscope;
  sampling = source.sampling;
  preHighFrequencyCutOff = source.preHighFrequencyCutOff;
  preLowFrequencyCutOff = source.preLowFrequencyCutOff;
  postLowFrequencyCutOff = source.postLowFrequencyCutOff;
  numberOfIterations = source.numberOfIterations;
  numberOfCycles = source.numberOfCycles;
  chiSquareChangeLimit = source.chiSquareChangeLimit;
  showIntermediateImages = source.showIntermediateImages;
  showCTFImages = source.showCTFImages;
  imagesAreSimulated = source.imagesAreSimulated;
  reconstructionRect = source.reconstructionRect;
  alignmentRect = source.alignmentRect;
  normalizationRect = source.normalizationRect;
  searchForFocus = source.searchForFocus;
  useNonLinearImaging = source.useNonLinearImaging;
  alignImages = source.alignImages;
  alignWithFocusStep = source.alignWithFocusStep;
  alignmentMethod = source.alignmentMethod;
  maxAlignmentFrequency = source.maxAlignmentFrequency;
  fileFormat = source.fileFormat;
  dataType = source.dataType;
  dataOffset = source.dataOffset;
  byteSwap = source.byteSwap;
  showPropagatedImages = source.showPropagatedImages;
  regularizationConstant = source.regularizationConstant;
  subtractBackground = source.subtractBackground;
  backgroundValue = source.backgroundValue;
  normalizeImages = source.normalizeImages;
  normalizeIndividually = source.normalizeIndividually;
  saveImageShifts = source.saveImageShifts;
  spareFlag = source.spareFlag;
  spareCount = source.spareCount;
  applyPreFilter = source.applyPreFilter;
  applyWienerFilter = source.applyWienerFilter;
  applyPreHighFrequencyCutOff = source.applyPreHighFrequencyCutOff;
  applyPreLowFrequencyCutOff = source.applyPreLowFrequencyCutOff;
  applyPostLowFrequencyCutOff = source.applyPostLowFrequencyCutOff;
  applyAverageCTFTransfer = source.applyAverageCTFTransfer;
  showAverageCTF = source.showAverageCTF;
  averageCTFAsDamping = source.averageCTFAsDamping;
  useCustomFocii = source.useCustomFocii;
  showIterationImages = source.showIterationImages;
  showAlignedImages = source.showAlignedImages;
  saveAlignedImages = source.saveAlignedImages;
  startFromWave = source.startFromWave;
  startingWaveSelected = source.startingWaveSelected;
  seriesInMultiImageFile = source.seriesInMultiImageFile;
  // The per-image entries: the source's, or (where it has none) the default focus values with
  // the starting focus included.
  perImage.clear();
  // The result has exactly numberOfImages entries: with 10 images and 4 source entries, 0…3 are
  // copied and 4…9 get default foci, while surplus source entries are dropped. A copy can
  // therefore have entries where its source had none. DefaultFocus reads this record, so
  // microscope and numberIncrement must already have been assigned above.
  if (numberOfImages > 0) {
    std::vector<TSeriesImageData> entries(static_cast<std::size_t>(numberOfImages));
    for (int i = 0; i < numberOfImages; ++i) {
      if (static_cast<std::size_t>(i) < source.perImage.size()) {
        entries[static_cast<std::size_t>(i)] = source.perImage[static_cast<std::size_t>(i)];
      } else {
        entries[static_cast<std::size_t>(i)].startingFocus = DefaultFocus(i);
        entries[static_cast<std::size_t>(i)].foundFocus = DefaultFocus(i);
      }
    }
    perImage = std::move(entries);
  }
  // Any stack the target held before the assignment is released, since it belonged to the series
  // just replaced.
  imageStack.reset();
  return *this;
}

float TIERecord::DefaultFocus(int i) const {
  // The step counts file numbers, not images: with numberIncrement 2, focus −2400 and step 20,
  // image 3 lies at −2400 + 6 × 20 = −2280 Å.
  return microscope.mFocus + static_cast<float>(i * numberIncrement) * microscope.mFocusStep;
}

// Discards found foci, locks and shifts from earlier runs. For n below 1 the entries go but
// numberOfImages keeps its old value. n must fit the 16 bits of numberOfImages.
void TIERecord::allocateArrays(int n) {
  perImage.clear();
  if (n < 1) return;
  std::vector<TSeriesImageData> entries(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    entries[static_cast<std::size_t>(i)].startingFocus = DefaultFocus(i);
    entries[static_cast<std::size_t>(i)].foundFocus = DefaultFocus(i);
  }
  perImage = std::move(entries);
  numberOfImages = static_cast<std::int16_t>(n);
}

// numberOfImages is left alone, so arraysAllocated() is the test for entries, not the count.
void TIERecord::clearArrays() { perImage.clear(); }

std::string TIERecord::SeriesFileName(int k) const {
  const long number = static_cast<long>(firstNumber) + static_cast<long>(k) * numberIncrement;
  // The width is a minimum, capped at 10, so longer numbers are not cut. With firstNumber 5,
  // numberIncrement 2 and numberDigits 3, image 3 has number 11 and is written "0011"; with
  // numberDigits 0 it is "11". The extension is appended as it stands, so it must bring its own
  // dot.
  const int width = numberDigits <= 0 ? 1 : std::min(numberDigits + 1, 10);
  char digits[32];
  std::snprintf(digits, sizeof digits, "%0*ld", width, number);
  return baseName + digits + extension;
}

std::filesystem::path TIERecord::SeriesFilePath(int k) const {
  return std::filesystem::path(folderPath + "/" + SeriesFileName(k));
}

std::string SeriesResultName(const std::string& baseName, const std::string& suffix) {
  // Both "run" and "run_" with suffix "a" give "run_a"; an empty base gives "_a".
  return baseName + (!baseName.empty() && baseName.back() == '_' ? "" : "_") + suffix;
}

std::unique_ptr<TImage> TIERecord::ReadSeriesImage(int k) const {
  const std::filesystem::path path = SeriesFilePath(k);
  switch (fileFormat) {
    case SourceFileFormat::kRaw:
      // Only this format takes size, data type, offset and byte order from the record; the other
      // readers are given just the path.
      return ImportRawImageFile(path, imageWidth, imageHeight, dataType, dataOffset, byteSwap);
    case SourceFileFormat::kTiff:
      return std::unique_ptr<TImage>(ImportTiffFile(path));
    case SourceFileFormat::kDigitalMicrograph:
      return ImportGatanFile(path);
    case SourceFileFormat::kEBN:
      return ImportEBNFile(path);
    case SourceFileFormat::kMRC:
      return ImportMRCFile(path);
    case SourceFileFormat::kSER: {
      TImageFileContents contents = ReadSERFile(path);
      if (contents.image) return std::move(contents.image);
      // A file may yield a stack instead of a single image. Its first image is then copied,
      // because contents, which owns the stack, ends with this block.
      if (contents.stack && contents.stack->ImageCount() > 0 && contents.stack->GetImage(0) != nullptr)
        return std::make_unique<TImage>(*contents.stack->GetImage(0));
      return nullptr;
    }
    default:
      return nullptr;
  }
}

// Per-image entries are not refilled here, so foci already stored do not follow a new start or
// step until allocateArrays runs again. A count below 1 is ignored and the old one stays.
void StoreFocalSeries(const TFocalSeriesValues& focal, TIERecord& record) {
  if (focal.sampling) record.sampling = *focal.sampling;
  if (focal.focusStep) record.microscope.mFocusStep = *focal.focusStep;
  if (focal.startDefocus) record.microscope.mFocus = *focal.startDefocus;
  if (focal.numberOfImages && *focal.numberOfImages >= 1) record.numberOfImages = *focal.numberOfImages;
}

#include "reconstruction/SeriesSelection.h"

#include "app/UserMessages.h"
#include "fileformats/DMFile.h"
#include "fileformats/FileUtilities.h"
#include "image/TImage.h"
#include "image/TImageStack.h"
#include "reconstruction/MALParameterFile.h"
#include "reconstruction/ReconstructionHooks.h"
#include "reconstruction/TIERecord.h"

#include <algorithm>
#include <cstdlib>
#include <cctype>
#include <memory>

namespace {

std::string LowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The pixel size of the image in Å (an image in nm is turned into Å first).
std::optional<float> PixelSizeInAngstrom(TImage& image) {
  if (image.mCalibrationUnit == CalibrationUnit::kNanometre) {
    image.mXScale *= 10.0f;
    image.mYScale *= 10.0f;
    image.mCalibrationUnit = CalibrationUnit::kAngstrom;
    image.UpdateCalibrationUnitString();
  }
  if (image.mCalibrationUnit == CalibrationUnit::kAngstrom) return image.mXScale;
  return std::nullopt;
}

std::string WithoutExtension(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string WithoutTrailingDigits(std::string name) {
  while (!name.empty() && std::isdigit(static_cast<unsigned char>(name.back()))) name.pop_back();
  return name;
}

// The multi-image file's stack as the series: its count, a first image used at index 0.
void TakeMultiImageFile(TIERecord& record, const TImage& first, const std::string& extension, SeriesDialogKind kind,
                        TFirstImageChoice& choice) {
  record.seriesInMultiImageFile = true;
  record.extension = extension;
  record.firstNumber = 0;
  record.numberIncrement = 1;
  record.numberDigits = 0;
  record.numberOfImages = static_cast<std::int16_t>(std::clamp(record.imageStack->ImageCount(), 1, 32767));
  if (kind == SeriesDialogKind::kAlign) {
    record.useCustomFocii = false;
    record.allocateArrays(record.numberOfImages);
  }
  record.imageWidth = static_cast<std::int32_t>(first.mWidth);
  record.imageHeight = static_cast<std::int32_t>(first.mHeight);
  (void)choice;
}

// A DM3 or DM4 file (the first of the two its name holds): its image into image, or a stack of
// more than one image taken whole as the series. True when the choice is made (the stack taken,
// or a failure said); false to go on with the image, if any, as a numbered series' first.
bool ChooseDMFile(TIERecord& record, const std::filesystem::path& path, const std::string& name,
                  const std::string& lower, SeriesDialogKind kind, std::unique_ptr<TImage>& image,
                  TFirstImageChoice& choice) {
  for (const int version : {3, 4}) {
    const std::string ext = version == 3 ? ".dm3" : ".dm4";
    if (lower.find(ext) == std::string::npos) continue;
    WriteStatus(version == 3 ? "Reading in DM3 file..." : "Reading in DM4 file...");
    TDMReadResult read = ReadDMFile(path, version);
    if (read.contents.image) image = std::move(read.contents.image);
    else if (read.contents.stack && read.contents.stack->ImageCount() > 0 && read.contents.stack->GetImage(0) != nullptr)
      image = std::make_unique<TImage>(*read.contents.stack->GetImage(0));
    if (!image) {
      PutMessage(version == 3 ? "Error reading the DM3 File" : "Error reading the DM4 File");
      return true;
    }
    WriteStatus("Finished");
    record.baseName = WithoutExtension(name);
    record.fileFormat = SourceFileFormat::kDigitalMicrograph;
    choice.pixelSize = PixelSizeInAngstrom(*image);
    if (read.contents.stack && read.contents.stack->ImageCount() > 1) {
      record.imageStack = std::move(read.contents.stack);
      TakeMultiImageFile(record, *image, ext, kind, choice);
      choice.fileName = name;
      record.seriesSelected = true;
      record.useCustomFocii = false;
      choice.taken = true;
      return true;
    }
    break;
  }
  return false;
}

// An MRC file: its stack taken whole as the series.
TFirstImageChoice ChooseMRCStack(TIERecord& record, const std::filesystem::path& path, const std::string& name,
                                 SeriesDialogKind kind, TFirstImageChoice choice) {
  WriteStatus("Reading in MRC file...");
  record.imageStack = TImageStack::ReadMRC(path);
  WriteStatus("Finished");
  if (!record.imageStack || record.imageStack->ImageCount() < 1 || record.imageStack->GetImage(0) == nullptr) {
    record.imageStack.reset();
    PutMessage("Error creating and Image Stack from the specified MRC File");
    return choice;
  }
  const auto image = std::make_unique<TImage>(*record.imageStack->GetImage(0));
  record.baseName = WithoutExtension(name);
  record.fileFormat = SourceFileFormat::kMRC;
  choice.pixelSize = PixelSizeInAngstrom(*image);
  TakeMultiImageFile(record, *image, ".mrc", kind, choice);
  choice.fileName = name;
  record.seriesSelected = true;
  record.useCustomFocii = false;
  choice.taken = true;
  return choice;
}

// The values of a .dat series' own MAL file: sampling, voltage, image count, focus step and the
// focus of the chosen file (numbered after the base name). False when the file gives none.
bool TakeSeriesMALFile(TIERecord& record, const std::filesystem::path& malFile, const std::string& name,
                       const std::string& base, TFirstImageChoice& choice) {
  std::string tooLarge;
  const std::optional<std::string> text = ReadFileContent(malFile, kMALFileKind, tooLarge);
  if (!tooLarge.empty()) PutMessage(tooLarge);
  const std::optional<TMALSeriesDescription> values = text ? ParseMALParameterText(*text) : std::nullopt;
  if (!values) return false;
  if (values->samplingNm) {
    record.sampling = 10.0f * *values->samplingNm;
    choice.pixelSize = record.sampling;
  }
  if (values->energyKeV && *values->energyKeV > 0) {
    record.microscope.SetVoltage(*values->energyKeV);
    choice.voltage = *values->energyKeV;
  }
  record.numberOfImages = static_cast<std::int16_t>(values->imageCount);
  if (values->focalIncrementNm) {
    record.microscope.mFocusStep = 10.0f * *values->focalIncrementNm;
    choice.focusStep = record.microscope.mFocusStep;
  }
  // The MAL file gives the defocus of file number 1; the series starts at the chosen file.
  if (values->firstDefocusNm) {
    const std::string digits = name.substr(base.size());
    const long number = !digits.empty() && std::isdigit(static_cast<unsigned char>(digits[0])) != 0
                            ? std::min(std::strtol(digits.c_str(), nullptr, 10), 1'000'000L)
                            : values->firstImageNumber;
    record.microscope.mFocus =
        10.0f * *values->firstDefocusNm + static_cast<float>(number - 1) * record.microscope.mFocusStep;
  }
  return true;
}

// The base name of a numbered series: up to the "_" before ".dat", or the name less its
// extension and number. A .dat series' own MAL file is used when there is one and the user wants
// it; countedByMAL then says the MAL file gave the count.
std::string NumberedSeriesBase(TIERecord& record, const std::filesystem::path& path, const std::string& name,
                               const std::string& lower, bool mal, TFirstImageChoice& choice, bool& countedByMAL) {
  const std::size_t datAt = lower.find(".dat");
  if (datAt == std::string::npos) return WithoutTrailingDigits(WithoutExtension(name));
  std::string base;
  const std::size_t underscore = name.rfind('_', datAt);
  if (underscore != std::string::npos) {
    base = name.substr(0, underscore + 1);
  } else {
    base = WithoutTrailingDigits(name.substr(0, name.find('.')));
  }
  const std::filesystem::path malFile = path.parent_path() / (base.substr(0, base.empty() ? 0 : base.size() - 1) + ".mal");
  if (!mal && std::filesystem::exists(malFile) && ReconstructionHooks().ask &&
      ReconstructionHooks().ask("Do you want to use existing MAL file ?")) {
    if (TakeSeriesMALFile(record, malFile, name, base, choice)) countedByMAL = true;
  }
  return base;
}

// A numbered series from its first file, a MAL file or any image (image, when a DM file gave one
// already).
TFirstImageChoice ChooseNumberedSeries(TIERecord& record, const std::filesystem::path& path, std::string name,
                                       std::string lower, std::unique_ptr<TImage> image,
                                       const RawLayoutAsker& askRawLayout, TFirstImageChoice choice) {
  std::optional<RawImageFileRecord> rawLayout;
  const std::size_t dot = lower.rfind('.');
  const bool mal = dot != std::string::npos && lower.compare(dot, 4, ".mal") == 0;
  TMALRawLayout malLayout;
  if (!image) {
    if (mal) {
      image = ReadImageSeriesFromMALFile(path, record, &malLayout);
    } else {
      const RawLayoutAsker asker = [&askRawLayout, &rawLayout](const RawImageFileRecord& proposed) {
        std::optional<RawImageFileRecord> answer = askRawLayout ? askRawLayout(proposed) : std::nullopt;
        rawLayout = answer;
        return answer;
      };
      image.reset(ReadImageFromFile(path, asker));
    }
  }
  if (!image) {
    PutMessage("Error Reading the starting File");
    return choice;
  }
  record.firstImageSpec = path;
  choice.pixelSize = PixelSizeInAngstrom(*image);
  // A MAL file's own name carries no number: the series is named by its first image file.
  if (mal) {
    name = std::filesystem::path(record.firstImagePath).filename().string();
    lower = LowerCase(name);
  }
  if (std::none_of(name.begin(), name.end(), [](unsigned char c) { return std::isdigit(c) != 0; })) {
    PutMessage("File name does not contain a sequence number");
    return choice;
  }
  choice.fileName = name;
  bool countedByMAL = mal;
  const std::string base = NumberedSeriesBase(record, path, name, lower, mal, choice, countedByMAL);
  record.fileFormat = image->mSourceFormat;
  record.imageWidth = static_cast<std::int32_t>(image->mWidth);
  record.imageHeight = static_cast<std::int32_t>(image->mHeight);
  record.baseName = base;
  record.useCustomFocii = false;
  // Without a MAL file the series is as long as its files run on from the chosen one.
  if (!countedByMAL && ParseSeriesFirstName(record)) {
    if (record.numberIncrement < 1) record.numberIncrement = 1;
    int count = 0;
    std::error_code error;
    while (count < 32767 && std::filesystem::is_regular_file(record.SeriesFilePath(count), error)) ++count;
    if (count > 0) record.numberOfImages = static_cast<std::int16_t>(count);
  }
  if (mal) {
    record.fileFormat = SourceFileFormat::kRaw;
    record.dataType = ImageDataType::kUnsigned16;
    record.dataOffset = malLayout.headerLength;
    record.byteSwap = malLayout.swapBytes;
  } else if (rawLayout) {
    record.fileFormat = SourceFileFormat::kRaw;
    record.dataType = rawLayout->dataType;
    record.dataOffset = rawLayout->headerOffset;
    record.byteSwap = rawLayout->swapBytes;
  }
  record.seriesSelected = true;
  choice.taken = true;
  return choice;
}

}  // namespace

TFirstImageChoice SelectFirstImage(TIERecord& record, const std::filesystem::path& path, SeriesDialogKind kind,
                                   const RawLayoutAsker& askRawLayout) {
  TFirstImageChoice choice;
  const std::string name = path.filename().string();
  const std::string lower = LowerCase(name);
  record.firstImagePath = path.string();
  record.folderPath = path.parent_path().string();
  record.firstImageSpec = path;
  record.imageStack.reset();
  record.seriesInMultiImageFile = false;
  std::unique_ptr<TImage> image;
  if (ChooseDMFile(record, path, name, lower, kind, image, choice)) return choice;
  if (!image && lower.find(".mrc") != std::string::npos) return ChooseMRCStack(record, path, name, kind, choice);
  return ChooseNumberedSeries(record, path, name, lower, std::move(image), askRawLayout, choice);
}

bool ParseSeriesFirstName(TIERecord& record) {
  record.folderPath = std::filesystem::path(record.firstImagePath).parent_path().string();
  const std::string name = std::filesystem::path(record.firstImagePath).filename().string();
  std::size_t i = 0;
  while (i < name.size() && i < record.baseName.size() && name[i] == record.baseName[i]) ++i;
  if (i < name.size() && name[i] == '_') ++i;
  std::size_t start = i;
  while (start < name.size() && !std::isdigit(static_cast<unsigned char>(name[start]))) ++start;
  if (start >= name.size()) return false;
  std::size_t end = start;
  while (end < name.size() && std::isdigit(static_cast<unsigned char>(name[end]))) ++end;
  const std::string run = name.substr(start, std::min<std::size_t>(end - start, 9));
  // A run that starts with 0 keeps its width: img_0007 is followed by img_0008.
  record.numberDigits = run.size() >= 2 && run[0] == '0' ? static_cast<std::int32_t>(run.size() - 1) : 0;
  record.firstNumber = static_cast<std::int16_t>(std::min(std::stol(run), 32767L));
  record.extension = name.substr(end);
  return true;
}

short CheckNumberedSeries(TIERecord& record, int n) {
  if (!ParseSeriesFirstName(record)) {
    PutMessage("The file name " + std::filesystem::path(record.firstImagePath).filename().string() +
               " holds no number after the base name " + record.baseName);
    return 13;
  }
  if (n < 1) {
    PutMessage("The number of images must be at least 1");
    return 20;
  }
  const int increment = std::max<int>(1, record.numberIncrement);
  const std::int16_t kept = record.numberIncrement;
  record.numberIncrement = static_cast<std::int16_t>(increment);
  if (n > 1 && !std::filesystem::exists(record.SeriesFilePath(1))) {
    PutMessage("The next file " + record.SeriesFileName(1) + " does not exist! Error in the base name?");
    record.numberIncrement = kept;
    return 13;
  }
  if (!std::filesystem::exists(record.SeriesFilePath(n - 1))) {
    PutMessage("The last file " + record.SeriesFileName(n - 1) + " does not exist! Error in the number (" +
               std::to_string(n) + ") of images?");
    record.numberIncrement = kept;
    return 20;
  }
  record.numberIncrement = kept;
  return 0;
}

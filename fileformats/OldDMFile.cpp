/*
 * Searches the bytes of an old DigitalMicrograph file for markers and tag names and turns the
 * values found near them into one calibrated image. Loading from a path reads the whole file and
 * hands its bytes to the in-memory loader, which settles the byte order and picks the version 2 or
 * version 3 reader. Both readers find type, size and calibration, and build the image only once
 * the pixels are known to fit. Missing calibration never causes a refusal.
 */
#include "fileformats/OldDMFile.h"

#include "fileformats/FileUtilities.h"

#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

namespace {

using TOldDMRead = TReadOrRefusal<std::unique_ptr<TImage>>;

struct TOldDMType {
  ImageDataType type = ImageDataType::kNoDataType;
  int bytes = 0;
};

// The byte count must be the true element size, since the fit check and the pixel copy are sized
// by it; 0 marks an unknown type, which the readers refuse.
TOldDMType OldDMTypeOf(std::uint32_t code, int version) {
  switch (code) {
    case 1: return {ImageDataType::kSigned16, 2};
    case 2: return {ImageDataType::kFloat32, 4};
    case 3: return {ImageDataType::kComplex32, 8};
    case 6: return {ImageDataType::kUnsigned8, 1};
    case 7: return {ImageDataType::kSigned32, 4};
    case 8: return {ImageDataType::kRGB32, 4};
    case 9: return {ImageDataType::kSigned8, 1};
    case 10: return {ImageDataType::kUnsigned16, 2};
    case 11: return {ImageDataType::kUnsigned32, 4};
    case 12: return {ImageDataType::kFloat64, 8};
    case 13: return {ImageDataType::kComplex64, 16};
    // For version 3 this is reached only when the second image's type is 23 too, because a first
    // 23 makes the reader move on to the second image.
    case 23: return version == 3 ? TOldDMType{ImageDataType::kSigned32, 4} : TOldDMType{};
    default: return {};
  }
}

// A view that does not own the bytes, so the buffer must outlive it. Methods returning an optional
// check their range; At does not, so its callers check first. The byte order affects U32 alone.
class TOldDMBytes {
public:
  TOldDMBytes(const std::uint8_t* bytes, std::size_t size, bool big) : mBytes(bytes), mSize(size), mBig(big) {}
  std::size_t Size() const { return mSize; }
  std::optional<std::size_t> Find(std::string_view text, std::size_t from) const {
    if (from >= mSize) return std::nullopt;
    const std::uint8_t* p = FindStringInStream(mBytes + from, text, mBytes + mSize);
    if (p == nullptr) return std::nullopt;
    return static_cast<std::size_t>(p - mBytes);
  }
  // Subtracting, once at <= mSize is known, keeps a huge offset or length from wrapping round and
  // passing.
  bool Has(std::size_t at, std::size_t n) const { return at <= mSize && n <= mSize - at; }
  std::optional<std::uint32_t> U32(std::size_t at) const {
    if (!Has(at, 4)) return std::nullopt;
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | mBytes[at + static_cast<std::size_t>(mBig ? i : 3 - i)];
    return v;
  }
  std::optional<std::uint16_t> BE16(std::size_t at) const {
    if (!Has(at, 2)) return std::nullopt;
    return static_cast<std::uint16_t>((mBytes[at] << 8) | mBytes[at + 1]);
  }
  std::uint8_t At(std::size_t at) const { return mBytes[at]; }
  const std::uint8_t* Data() const { return mBytes; }
  // Where the value of the tag whose "%%%%" stands at `marks` begins: after the marks, the count
  // word (its last byte, signed) and that many info words.
  std::optional<std::size_t> TagValue(std::size_t marks) const {
    // With marks at 100 and a count byte of 3, the value begins at 100 + 8 + 12 = 120. The result
    // may equal the file size, so callers still check the bytes they read there.
    if (!Has(marks, 8)) return std::nullopt;
    const auto n = static_cast<std::int8_t>(mBytes[marks + 7]);
    if (n < 0) return std::nullopt;
    const std::size_t value = marks + 8 + 4 * static_cast<std::size_t>(n);
    if (value > mSize) return std::nullopt;
    return value;
  }
  std::optional<std::size_t> TagValueOf(std::string_view name, std::size_t from) const {
    const std::string key = std::string(name) + "%%%%";
    const auto at = Find(key, from);
    if (!at) return std::nullopt;
    return TagValue(*at + name.size());
  }

private:
  const std::uint8_t* mBytes;
  std::size_t mSize;
  bool mBig;
};

struct TOldDMCalibration {
  CalibrationUnit unit = CalibrationUnit::kPixels;
  float scale = 1.0f;
};

// Starts behind the pixels so that image data is not taken for a marker. The record used begins at
// the second AA 55 after "UpdateFetch"; a failed step returns the defaults.
TOldDMCalibration VersionTwoCalibration(const TOldDMBytes& file, std::size_t dataEnd) {
  TOldDMCalibration cal;
  const auto fetch = file.Find("UpdateFetch", dataEnd);
  if (!fetch) return cal;
  const auto first = file.Find("\xAA\x55", *fetch);
  if (!first) return cal;
  const auto q = file.Find("\xAA\x55", *first + 2);
  // The scale fills offsets 38 to 41, so requiring 42 bytes lets U32 below be dereferenced
  // untested.
  if (!q || !file.Has(*q, 42) || file.At(*q + 11) != '5') return cal;
  std::string unit;
  for (std::size_t i = *q + 16; i < file.Size() && file.At(i) != 0 && unit.size() < 32; ++i)
    unit.push_back(static_cast<char>(file.At(i)));
  const std::uint32_t bits = *file.U32(*q + 38);
  float scale;
  std::memcpy(&scale, &bits, sizeof scale);
  const struct {
    const char* text;
    CalibrationUnit unit;
    float factor;
  } units[] = {{"pixels", CalibrationUnit::kPixels, 1.0f},
               {"\x81", CalibrationUnit::kAngstrom, 1.0f},
               {"nm", CalibrationUnit::kNanometre, 1.0f},
               {"\xB5m", CalibrationUnit::kNanometre, 1000.0f},
               {"1/\x81", CalibrationUnit::kReciprocalAngstrom, 1.0f},
               {"1/nm", CalibrationUnit::kReciprocalNanometre, 1.0f},
               {"1/\xB5m", CalibrationUnit::kReciprocalNanometre, 0.001f}};
  // The text must match whole. A stored 0.5 with "\xB5m" becomes 500 nanometres; a unit not in the
  // table leaves the defaults and drops the stored scale.
  for (const auto& u : units)
    if (unit == u.text) {
      cal.unit = u.unit;
      cal.scale = u.factor * scale;
    }
  return cal;
}

// The caller must have passed PixelsFit for the same size and type, because the pixel copy is not
// checked again here.
std::unique_ptr<TImage> BuildOldDMImage(const std::uint8_t* pixels, long width, long height, TOldDMType type,
                                        bool swap, TOldDMCalibration cal, const std::string& fileName) {
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  std::vector<std::uint8_t> values(pixels, pixels + count * static_cast<std::size_t>(type.bytes));
  if (swap) SwapBytes(values.data(), static_cast<long>(count), type.type);
  auto image = std::make_unique<TImage>(width, height, values.data(), 90.0f, type.type);
  image->mXScale = image->mYScale = cal.scale;
  image->mCalibrationUnit = cal.unit;
  image->UpdateCalibrationUnitString();
  image->SetName(fileName);
  image->SetInfo("Image: " + fileName + "\nWidth=" + std::to_string(width) + "\nHeight=" + std::to_string(height));
  return image;
}

// Dividing the bytes left avoids a product of count and bytes that could overflow: 100 bytes left
// at 4 per pixel hold up to 25 pixels. Negative sizes are refused before the casts to unsigned.
bool PixelsFit(const TOldDMBytes& file, std::size_t at, long width, long height, int bytes) {
  if (width <= 0 || height <= 0 || bytes <= 0) return false;
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  return at <= file.Size() && count <= (file.Size() - at) / static_cast<std::size_t>(bytes);
}

TOldDMRead ReadVersionTwo(const TOldDMBytes& file, const std::string& name) {
  const auto marker = file.Find("\xFF\xFF", 0);
  if (!marker) {
    return TOldDMRead::Refused(name + ": no image header found");
  }
  // Positions follow from the first FF FF: found at 10, it puts the width at 16, the height at 18,
  // the type code at 22 and the pixels at 24.
  const std::size_t header = *marker + 6;
  const auto width = file.BE16(header), height = file.BE16(header + 2), code = file.BE16(header + 6);
  if (!width || !height || !code) {
    return TOldDMRead::Refused(name + ": the image header is cut short");
  }
  const TOldDMType type = OldDMTypeOf(*code, 2);
  if (type.bytes == 0) {
    return TOldDMRead::Refused("Unknown Image Format");
  }
  const std::size_t data = header + 8;
  if (!PixelsFit(file, data, *width, *height, type.bytes)) {
    return TOldDMRead::Refused(name + ": an image of " + std::to_string(*width) + " × " + std::to_string(*height) +
                               " pixels does not fit in the file");
  }
  // The cast comes first so that the product is formed in size_t; two large 16-bit values
  // multiplied as int could overflow.
  const std::size_t dataEnd = data + static_cast<std::size_t>(*width) * *height * static_cast<std::size_t>(type.bytes);
  return {BuildOldDMImage(file.Data() + data, *width, *height, type, true, VersionTwoCalibration(file, dataEnd), name),
          {}};
}

TOldDMRead ReadVersionThree(const TOldDMBytes& file, bool big, const std::string& name) {
  auto fail = [&](const std::string& what) { return TOldDMRead::Refused(name + ": " + what); };
  const auto typeValue = file.TagValueOf("DataType", 0);
  if (!typeValue || !file.U32(*typeValue)) return fail("no data type found");
  std::uint32_t code = *file.U32(*typeValue);
  auto d = file.Find("Data%%%%", 0);
  if (!d) return fail("no image data found");
  std::size_t start = 0;
  // Code 23 on the first image selects the second: `d` moves to the second "Data" tag and the type
  // is read again from there. `start` moves behind the first tag, so the calibration and pixel
  // searches skip it too.
  if (code == 23) {
    const auto second = file.Find("Data%%%%", *d + 8);
    if (!second) return fail("no second image found");
    start = *d + 8;
    d = second;
    const auto again = file.TagValueOf("DataType", *d);
    if (!again || !file.U32(*again)) return fail("no data type found");
    code = *file.U32(*again);
  }
  const auto dims = file.Find("Dimensions", *d);
  if (!dims) return fail("no dimensions found");
  // Names under "Dimensions" are not looked at: the first marks give the width, and the next ones
  // behind its four bytes give the height.
  const auto wMarks = file.Find("%%%%", *dims);
  const auto wValue = wMarks ? file.TagValue(*wMarks) : std::nullopt;
  if (!wValue || !file.U32(*wValue)) return fail("no width found");
  const auto hMarks = file.Find("%%%%", *wValue + 4);
  const auto hValue = hMarks ? file.TagValue(*hMarks) : std::nullopt;
  if (!hValue || !file.U32(*hValue)) return fail("no height found");
  const auto width = static_cast<std::int32_t>(*file.U32(*wValue));
  const auto height = static_cast<std::int32_t>(*file.U32(*hValue));
  if (!file.Find("PixelDepth%%%%", *d)) return fail("no pixel depth found");

  TOldDMCalibration cal;
  const auto firstScale = file.Find("Scale%%%%", start);
  // The first "Scale" tag is passed over and the second one used. The 9 is the length of the
  // search key; the 5 below steps over the name to the marks.
  const auto secondScale = firstScale ? file.Find("Scale%%%%", *firstScale + 9) : std::nullopt;
  const auto scaleValue = secondScale ? file.TagValue(*secondScale + 5) : std::nullopt;
  if (scaleValue && file.U32(*scaleValue)) {
    const std::uint32_t bits = *file.U32(*scaleValue);
    std::memcpy(&cal.scale, &bits, sizeof cal.scale);
    if (cal.scale == 0) cal.scale = 1.0f;
    if (const auto unitsValue = file.TagValueOf("Units", *secondScale); unitsValue && *unitsValue > 0) {
      const auto n = static_cast<std::int8_t>(file.At(*unitsValue - 1));
      std::string units;
      // Characters are two bytes wide and only the low byte is kept: "nm" is 00 6E 00 6D in a
      // big-endian file. A negative count gives an empty text.
      for (int i = 0; i < std::min<int>(n, 11) && file.Has(*unitsValue + 2 * static_cast<std::size_t>(i), 2); ++i)
        units.push_back(static_cast<char>(file.At(*unitsValue + 2 * static_cast<std::size_t>(i) + (big ? 1 : 0))));
      const auto is = [&](std::string_view prefix) { return units.compare(0, prefix.size(), prefix) == 0; };
      float factor = 1.0f;
      // Angstrom units match by prefix, the others whole. Unlike in version 2, an unlisted unit
      // stays pixels but keeps the stored scale.
      if (is("\xC5")) cal.unit = CalibrationUnit::kAngstrom;
      else if (units == "nm") cal.unit = CalibrationUnit::kNanometre;
      else if (units == "\xB5m") { cal.unit = CalibrationUnit::kNanometre; factor = 1000.0f; }
      else if (is("1/\xC5")) cal.unit = CalibrationUnit::kReciprocalAngstrom;
      else if (units == "1/nm") cal.unit = CalibrationUnit::kReciprocalNanometre;
      else if (units == "1/\xB5m") { cal.unit = CalibrationUnit::kReciprocalNanometre; factor = 0.001f; }
      cal.scale *= factor;
    }
  }
  const TOldDMType type = OldDMTypeOf(code, 3);
  if (type.bytes == 0) {
    return TOldDMRead::Refused("Unknown Image Format");
  }
  // Searching from `start` finds the same "Data" tag that `d` stands on. Width and height are
  // signed, so PixelsFit also turns away negative ones.
  const auto data = file.TagValueOf("Data", start);
  if (!data) return fail("no image data found");
  if (!PixelsFit(file, *data, width, height, type.bytes))
    return fail("an image of " + std::to_string(width) + " × " + std::to_string(height) +
                " pixels does not fit in the file");
  return {BuildOldDMImage(file.Data() + *data, width, height, type, big, cal, name), {}};
}

}  // namespace

// Version 2 is read as big-endian whatever creatorFlag says; any other version goes to the version
// 3 reader.
TReadOrRefusal<std::unique_ptr<TImage>> LoadOldGatanImage(const std::uint8_t* bytes, std::size_t size, int version,
                                                       bool creatorFlag, const std::string& fileName) {
  try {
    if (version == 2) return ReadVersionTwo(TOldDMBytes(bytes, size, true), fileName);
    const bool big = creatorFlag || FindStringInStream(bytes, "Mac%%%%", bytes + size) != nullptr;
    return ReadVersionThree(TOldDMBytes(bytes, size, big), big, fileName);
  } catch (const std::bad_alloc&) {  // TOutOfMemory among them
    return TOldDMRead::Refused("Out of Memory");
  }
}

TReadOrRefusal<std::unique_ptr<TImage>> LoadOldGatanFile(const std::filesystem::path& path, int version,
                                                      bool creatorFlag) {
  const auto bytes = ReadFileContent(path);
  if (!bytes) return TOldDMRead::Refused("Failed to open the file");
  return LoadOldGatanImage(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size(), version, creatorFlag,
                           path.filename().string());
}

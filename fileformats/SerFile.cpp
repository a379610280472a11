/*
 * Decodes a SER series in one forward pass: the header fixes the byte order and the offset width,
 * the offset table is loaded whole, and each listed element is then sought and turned into an
 * image. A single image is returned by itself and several are gathered into a stack. The parser's
 * cursor, byte order, running byte total and first refusal are shared by all steps, so the header
 * must be read before any element. A refusal at any point leaves the returned contents empty, and
 * the outer loader turns the recorded text into the result.
 */
#include "fileformats/SerFile.h"

#include "app/UserMessages.h"
#include "fileformats/FileUtilities.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint32_t kSpectrumSeries = 0x4120;
constexpr std::uint32_t kImageSeries = 0x4122;
constexpr double kMetre = 1.0;

// A size of 0 bytes marks an unknown element type; the element reader tests for that before
// dividing by the size.
struct TSerElementType {
  ImageDataType type = ImageDataType::kNoDataType;
  int bytes = 0;
  int wordBytes = 0;  // the width of the words whose order the file decides
};

TSerElementType SerElementType(std::uint16_t code) {
  switch (code) {
    case 1: return {ImageDataType::kUnsigned8, 1, 1};
    case 2: return {ImageDataType::kUnsigned16, 2, 2};
    case 3: return {ImageDataType::kUnsigned32, 4, 4};
    case 4: return {ImageDataType::kSigned8, 1, 1};
    case 5: return {ImageDataType::kSigned16, 2, 2};
    case 6: return {ImageDataType::kSigned32, 4, 4};
    case 7: return {ImageDataType::kFloat32, 4, 4};
    case 8: return {ImageDataType::kFloat64, 8, 8};
    // A complex element is swapped as two separate words. Reversing all 8 bytes at once would also
    // exchange the real and imaginary parts.
    case 9: return {ImageDataType::kComplex32, 8, 4};
    case 10: return {ImageDataType::kComplex64, 16, 8};
    default: return {};
  }
}

// Copies the bit pattern into a double with memcpy, which avoids the undefined behaviour of
// reading an integer through a double pointer.
double SerReal(TByteCursor& cursor, bool bigEndian) {
  const std::uint64_t bits = cursor.U64(bigEndian);
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// Meant for one Parse call per object: the refusal and the byte total build up and are never
// reset. It holds a reference to the source, which must outlive it.
class TSerParser {
public:
  TSerParser(TByteSource& source, std::string name) : mSource(source), mCursor(source), mName(std::move(name)) {}
  TImageFileContents Parse();
  const std::string& Refusal() const { return mRefusal; }

private:
  // Returns false so that callers can record a reason and leave in one statement. The text passes
  // through the source's FailureMessage, whereas RefuseWith stores its text as given.
  bool Refuse(const std::string& why) { return RefuseWith(mSource.FailureMessage(mName + ": " + why)); }
  bool RefuseWith(std::string text) {
    // The first reason wins, so a later consequence cannot hide the original cause.
    if (mRefusal.empty()) mRefusal = std::move(text);
    return false;
  }
  bool ReadElement(std::uint64_t offset, bool twoD, std::unique_ptr<TImage>& out);

  TByteSource& mSource;
  TByteCursor mCursor;
  std::string mName;
  std::string mRefusal;
  bool mBig = false;
  std::uint64_t mElementBytes = 0;  // bytes of the elements read so far
};

// Reads one element's calibration, type, size and values. True with `out` left null means an empty
// image element to skip; false means a refusal has been recorded. The cursor may end anywhere,
// since each call seeks first.
bool TSerParser::ReadElement(std::uint64_t offset, bool twoD, std::unique_ptr<TImage>& out) {
  if (!mCursor.Seek(offset)) return Refuse("data element offset " + std::to_string(offset) + " lies past the end");
  double scaleX = 1, origin = 0;
  double deltaY = 1;
  if (twoD) {
    // Values that are not used are still read, to move the cursor on. An image has two groups of 8
    // + 8 + 4 bytes before its type code, a spectrum one, so dropping a read would shift every
    // later field.
    SerReal(mCursor, mBig);
    scaleX = SerReal(mCursor, mBig);
    mCursor.U32(mBig);
    SerReal(mCursor, mBig);
    deltaY = SerReal(mCursor, mBig);
    mCursor.U32(mBig);
  } else {
    const double o = SerReal(mCursor, mBig);
    scaleX = SerReal(mCursor, mBig);
    const auto e = static_cast<std::int32_t>(mCursor.U32(mBig));
    // The stored offset belongs to channel e, so it is carried back to channel 0. With o = 100, e
    // = 10 and a step of 0.5, the origin is 95.
    origin = o - static_cast<double>(e) * scaleX;
  }
  const std::uint16_t code = mCursor.U16(mBig);
  const auto width = static_cast<std::int32_t>(mCursor.U32(mBig));
  const std::int32_t height = twoD ? static_cast<std::int32_t>(mCursor.U32(mBig)) : 1;
  // One check covers all the reads above; none of the fields is acted on before it.
  if (mCursor.Failed()) return Refuse("a data element at offset " + std::to_string(offset) + " is cut short");
  const TSerElementType type = SerElementType(code);
  if (type.bytes == 0) return Refuse("unknown element type " + std::to_string(code));
  if (!twoD && width == 0) return RefuseWith("Invalid Image Dimension - (0,1)");
  // Sizes are read as signed, so a value with its top bit set shows up as negative and is refused
  // here instead of becoming a huge count.
  if (width <= 0 || height <= 0) {
    if (twoD && (width == 0 || height == 0)) return true;  // an empty element is left out
    return Refuse("element size " + std::to_string(width) + " × " + std::to_string(height));
  }
  const std::uint64_t count = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  // Dividing the remaining bytes, rather than multiplying the count, keeps the test free of
  // overflow. The multiplications below are then known to fit, and the buffer cannot be larger
  // than the rest of the file.
  if (count > mCursor.Remaining() / static_cast<std::uint64_t>(type.bytes))
    return Refuse("an element of " + std::to_string(width) + " × " + std::to_string(height) +
                  " values passes the end of the file");
  // Elements lie apart in the file: a table that names one element over and over would make far
  // more images than the file holds.
  const std::uint64_t elementBytes = mCursor.Position() - offset + count * static_cast<std::uint64_t>(type.bytes);
  // The running total never exceeds the file size, so this subtraction cannot wrap. An element is
  // charged for its header too: a 1024 × 1024 image of 2-byte values costs 50 + 2,097,152 bytes.
  if (elementBytes > mSource.Size() - mElementBytes)
    return Refuse("the data elements read add up to more than the file's " + std::to_string(mSource.Size()) +
                  " bytes: the offset table names an element more than once");
  mElementBytes += elementBytes;
  std::vector<std::uint8_t> values(static_cast<std::size_t>(count) * static_cast<std::size_t>(type.bytes));
  if (!mCursor.Bytes(values.data(), values.size())) return Refuse("an element could not be read");
  if (mBig && type.wordBytes > 1) {
    const std::size_t words = values.size() / static_cast<std::size_t>(type.wordBytes);
    for (std::size_t i = 0; i < words; ++i)
      ByteSwap(values.data() + i * static_cast<std::size_t>(type.wordBytes), static_cast<std::size_t>(type.wordBytes));
  }
  if (twoD) {
    // Images are stored bottom row first; we show the top row first, as the acquisition did.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(type.bytes);
    // Height is at least 1 here, so the subtraction cannot wrap. With three rows, rows 0 and 2
    // change places and row 1 stays; a single row skips the loop.
    for (std::size_t top = 0, bottom = static_cast<std::size_t>(height) - 1; top < bottom; ++top, --bottom)
      std::swap_ranges(values.begin() + static_cast<std::ptrdiff_t>(top * rowBytes),
                       values.begin() + static_cast<std::ptrdiff_t>((top + 1) * rowBytes),
                       values.begin() + static_cast<std::ptrdiff_t>(bottom * rowBytes));
  }
  auto image = std::make_unique<TImage>(width, height, values.data(), 90.0f, type.type);
  if (twoD) {
    const double dx = scaleX == 0 ? 1.0 : scaleX;
    const double dy = deltaY == 0 ? 1.0 : deltaY;
    // A delta of a metre or more cannot be the pixel of an image: diffraction patterns are
    // calibrated in 1/m.
    const bool reciprocal = (scaleX != 0 && std::fabs(scaleX) >= kMetre) || (deltaY != 0 && std::fabs(deltaY) >= kMetre);
    const double toUnit = reciprocal ? 1e-9 : 1e9;  // 1/m to 1/nm, m to nm
    image->mXScale = static_cast<float>(dx * toUnit);
    image->mYScale = static_cast<float>(dy * toUnit);
    image->mCalibrationUnit = reciprocal ? CalibrationUnit::kReciprocalNanometre : CalibrationUnit::kNanometre;
  } else {
    image->mXOffset = static_cast<float>(origin);
    image->mXScale = static_cast<float>(scaleX);
    image->mCalibrationUnit = CalibrationUnit::kSpectrum;
  }
  image->UpdateCalibrationUnitString();
  image->SetName(FileBaseName(mName));
  image->SetInfo("Image: " + mName + "\nWidth=" + std::to_string(width) + "\nHeight=" + std::to_string(height));
  image->mFileFormat = 2;
  image->mSourceFormat = SourceFileFormat::kSER;
  image->mModified = false;
  out = std::move(image);
  return true;
}

TImageFileContents TSerParser::Parse() {
  TImageFileContents contents;
  // Both accepted marks consist of two equal bytes, so they read the same in either order and can
  // be tested before the order is known.
  const std::uint16_t mark = mCursor.U16(false);
  if (mark == 0x4949) mBig = false;
  else if (mark == 0x4D4D) mBig = true;
  else {
    Refuse("not a SER file (byte-order mark " + std::to_string(mark) + ")");
    return contents;
  }
  mCursor.U16(mBig);  // series identifier
  const std::uint16_t version = mCursor.U16(mBig);
  const std::uint32_t dataType = mCursor.U32(mBig);
  const std::uint32_t tagType = mCursor.U32(mBig);
  const std::uint32_t total = mCursor.U32(mBig);
  const std::uint32_t valid = mCursor.U32(mBig);
  if (version > 0x210 && version < 0x220) {
    Refuse("series version " + std::to_string(version) + " is not known");
    return contents;
  }
  // This decides the width of the table position in the header as well as of each table entry, so
  // it must be known before the next read.
  const bool wide = version >= 0x220;
  const std::uint64_t tables = wide ? mCursor.U64(mBig) : mCursor.U32(mBig);
  if (mCursor.Failed()) {
    Refuse("the header is cut short");
    return contents;
  }
  if (valid > total) {
    Refuse(std::to_string(valid) + " valid elements of " + std::to_string(total));
    return contents;
  }
  const std::uint64_t entry = wide ? 8 : 4;
  // Room is required for two tables of `total` entries each, hence the halving. In a 1000-byte
  // file with tables at 30, 485 bytes are available per table: 100 four-byte entries pass, 100
  // eight-byte entries do not. Testing the position first keeps the subtraction from wrapping.
  if (tables > mSource.Size() || static_cast<std::uint64_t>(total) * entry > (mSource.Size() - tables) / 2) {
    Refuse("the offset tables (" + std::to_string(total) + " elements at " + std::to_string(tables) +
           ") pass the end of the file");
    return contents;
  }
  if (dataType != kSpectrumSeries && dataType != kImageSeries) {
    Refuse("unknown data type " + std::to_string(dataType));
    return contents;
  }
  // Since valid is at most total, and the tables were found to fit, the file's size limits this
  // allocation.
  std::vector<std::uint64_t> offsets(valid);
  mCursor.Seek(tables);
  for (auto& o : offsets) {
    // Four-byte offsets are signed: a negative one is refused below.
    o = wide ? mCursor.U64(mBig)
             : static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(mCursor.U32(mBig))));
  }
  if (mCursor.Failed()) {
    Refuse("the offset table is cut short");
    return contents;
  }
  const bool twoD = dataType == kImageSeries;
  std::vector<std::unique_ptr<TImage>> images;
  for (std::uint32_t k = 0; k < valid; ++k) {
    // Only an image series treats offset 0 as an unused slot; a spectrum at offset 0 goes on to
    // the element reader.
    if (twoD && offsets[k] == 0) continue;
    // A negative four-byte offset was sign-extended, so as an unsigned number it exceeds any real
    // file size and is caught here. The message casts it back, so 0xFFFFFFFF is shown as -1.
    if (offsets[k] >= mSource.Size()) {
      Refuse("element " + std::to_string(k + 1) + " has offset " +
             std::to_string(static_cast<std::int64_t>(offsets[k])));
      return contents;
    }
    std::unique_ptr<TImage> image;
    if (!ReadElement(offsets[k], twoD, image)) return contents;
    if (image) images.push_back(std::move(image));
  }
  // The tag table is not read, so an unfamiliar tag type is only reported and does not stop the
  // images from loading.
  if (tagType != 0x4152 && tagType != 0x4142)
    Report("Unknown time tag type " + std::to_string(tagType) + " in " + mName + "\n");
  if (images.empty()) {
    // Nothing to show is said as such, not left for the caller to guess at.
    Refuse(valid == 0 ? "the series holds no image (0 valid elements)"
                      : "the series holds no image: every element's offset is 0");
    return contents;
  }
  Report("Total elements read: " + std::to_string(valid) + " in " + mName + "\n");
  if (images.size() == 1) {
    contents.image = std::move(images.front());
  } else if (images.size() > 1) {
    auto stack = std::make_unique<TImageStack>();
    stack->mName = FileBaseName(mName);
    // The stack is handed to the contents only after every image has been accepted, so a mismatch
    // midway returns nothing rather than part of a series.
    for (auto& image : images)
      if (!stack->AddImage(std::move(image))) {
        Refuse("the elements of the series differ in size or kind");
        return contents;
      }
    stack->mCurrentImage = stack->GetImage(0);
    contents.stack = std::move(stack);
  }
  return contents;
}

}  // namespace

TReadOrRefusal<TImageFileContents> LoadSER(TByteSource& source, const std::string& fileName) {
  try {
    TSerParser parser(source, fileName);
    TReadOrRefusal<TImageFileContents> read;
    read.value = parser.Parse();
    // The refusal text, not the contents, decides the outcome: every failing path in the parser
    // records one, and an empty text means success.
    if (parser.Refusal().empty()) return read;
    return TReadOrRefusal<TImageFileContents>::Refused(parser.Refusal());
  } catch (const std::bad_alloc&) {  // TOutOfMemory among them
    // Allocation can fail even for a well-formed large file; catching it here covers the offset
    // table, the element buffers and the images alike, and the caller gets an ordinary refusal.
    return TReadOrRefusal<TImageFileContents>::Refused("Out of Memory");
  }
}

TReadOrRefusal<TImageFileContents> LoadSERFile(const std::filesystem::path& path) {
  TFileByteSource source(path);
  if (!source.Open()) return TReadOrRefusal<TImageFileContents>::Refused("Failed to open the file");
  // Only the file name without its folder is passed on, and it appears in the messages and the
  // image labels.
  return LoadSER(source, path.filename().string());
}

TImageFileContents ReadSERFile(const std::filesystem::path& path) { return TellRefusal(LoadSERFile(path)); }

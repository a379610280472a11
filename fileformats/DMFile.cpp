/*
 * Reads DM3 and DM4 files in two passes. TDMTagWalker::Read first walks the tag tree, where
 * ReadGroup and ReadEntry call each other and ReadData decodes a value; StoreNumber and StoreText
 * pick out what matters by its label and group path. Pixel arrays are only noted by size and
 * offset, and BuildResults reads them in the second pass. The order of the tags counts, since a
 * pixel array opens an image entry that later tags complete. The first refusal is kept and fails
 * the cursor, which ends the loops of the walk, and Read hands it to the caller.
 */
#include "fileformats/DMFile.h"

#include "app/UserMessages.h"
#include "fileformats/FileUtilities.h"
#include "image/TMRCFileHeader.h"
#include "numeric/TArray.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Groups are read by recursion, so this bounds the stack a file can use up.
constexpr int kMaxTagDepth = 128;
constexpr std::size_t kMaxImageEntries = 4096;
// Bounds the list of info words that ReadData allocates for one tag.
constexpr std::uint64_t kMaxInfoWords = 1u << 16;

// Encoded tag value types and their sizes; -1 for codes without one.
int EncodedTypeSize(std::int64_t type, int version) {
  // Three kinds of answer: a positive size can be read as a number, 0 is refused as a single value
  // but let through as an array element, and −1 is refused everywhere. Type 11 exists only from
  // version 4 on.
  switch (type) {
    case 0: return 0;
    case 2: case 4: return 2;
    case 3: case 5: case 6: return 4;
    case 7: return 8;
    case 8: case 9: case 10: return 1;
    case 11: return version >= 4 ? 8 : -1;
    default: return -1;
  }
}

// One image as the tags describe it, filled piece by piece. What the file does not name stays 0,
// and BuildResults drops an entry whose width is still 0.
struct TDMImageEntry {
  std::int64_t width = 0, height = 0, depth = 0;
  std::uint64_t offset = 0, size = 0;
  std::int64_t dataType = 0;
};

// The calibrated value of a pixel is (pixel − origin) × scale; the defaults leave the pixel number
// as it is.
struct TDMCalibration {
  float scale = 1.0f;
  float origin = 0.0f;  // the pixel at which the calibrated value is 0
  std::string units;
};

struct TDMPixelType {
  ImageDataType type = ImageDataType::kNoDataType;
  // 0 marks a type that cannot be read; BuildResults tests this after the colour flag.
  int bytes = 0;
  // Without a mode a stack cannot stay in the file and is read into memory whole.
  int mrcMode = -1;   // the MRC mode of the same element type, -1 when there is none
  bool colour = false;
};

TDMPixelType PixelTypeOf(std::int64_t dmType) {
  switch (dmType) {
    case 1: return {ImageDataType::kSigned16, 2, 1};
    case 2: return {ImageDataType::kFloat32, 4, 2};
    case 3: return {ImageDataType::kComplex32, 8, 4};
    case 6: return {ImageDataType::kUnsigned8, 1, -1};
    case 7: return {ImageDataType::kSigned32, 4, -1};
    case 9: return {ImageDataType::kSigned8, 1, 0};
    case 10: return {ImageDataType::kUnsigned16, 2, 6};
    case 11: return {ImageDataType::kUnsigned32, 4, -1};
    case 12: return {ImageDataType::kFloat64, 8, -1};
    case 13: return {ImageDataType::kComplex64, 16, -1};
    case 8: case 23: return {ImageDataType::kNoDataType, 0, -1, true};
    default: return {};
  }
}

std::string WithoutZeroBytes(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
  return text;
}

bool Holds(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// An array with this label holds an image entry's pixels, whatever its size or type.
bool LabelsPixels(const std::string& label) { return Holds(label + ".Size", "Data.Size"); }

// U+00B5 becomes C2 B5 and U+00C5 becomes C3 85, the very bytes BuildResults compares units with.
void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Text stored as 16-bit characters (UTF-16 in the tag values' byte order) as UTF-8: "µm" is
// 0x00B5 0x006D. Zero characters are dropped; a lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(const std::uint8_t* bytes, std::size_t count, bool bigEndian) {
  auto unit = [&](std::size_t i) -> std::uint32_t {
    // Taken byte by byte, so the text needs no alignment and the machine's own order does not
    // matter.
    const std::uint8_t* p = bytes + 2 * i;
    return bigEndian ? (std::uint32_t{p[0]} << 8 | p[1]) : (std::uint32_t{p[1]} << 8 | p[0]);
  };
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t cp = unit(i);
    if (cp == 0) continue;
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < count && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
      // A surrogate pair gives one character: D83D DE00 is 0x10000 + (0x3D << 10) + 0x200 =
      // 0x1F600.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    AppendUtf8(out, cp);
  }
  return out;
}


struct TDMResultPlan;

// Holds the state of one pass through one file: the cursor, the path of the open groups, and the
// entries and calibrations found so far. Slot k of mSlots calibrates entry k of mEntries.
class TDMTagWalker {
public:
  TDMTagWalker(TByteSource& source, int version, std::string fileName)
      : mSource(source), mCursor(source), mVersion(version), mFileName(std::move(fileName)) {}

  TReadOrRefusal<TDMReadResult> Read(const std::filesystem::path& path, std::uint64_t fileBackedAbove);

private:
  bool Refuse(const std::string& why) {
    // Later refusals are mostly consequences of the first, so only the first is kept. The source's
    // own reason, a file changed meanwhile, takes the place of the text.
    if (mRefusal.empty()) mRefusal = mSource.FailureMessage(mFileName + ": " + why);
    mCursor.Fail();
    return false;
  }
  bool ValuesBigEndian() const { return mValuesBigEndian; }
  // Counts are big-endian in both versions, eight bytes wide in version 4 and four in version 3;
  // only tag values and pixels follow the file's byte-order word.
  std::uint64_t Count() { return mVersion >= 4 ? mCursor.BE64() : mCursor.BE32(); }

  void ReadGroup();
  void ReadEntry();
  void ReadData(std::uint64_t entryEnd);
  bool ReadSimple(std::int64_t type, double* value);
  void ReadArray(const std::vector<std::int64_t>& types, std::uint64_t count);
  void StoreNumber(const std::string& name, double value, std::int64_t type);
  void StoreText(const std::string& text);
  TDMCalibration& Slot();
  std::string Line(const std::string& name) const { return mGroupPath + "." + name; }

  bool BuildResults(const std::filesystem::path& path, std::uint64_t fileBackedAbove,
                    TReadOrRefusal<TDMReadResult>& read);
  std::unique_ptr<TImage> ReadSingle(const TDMResultPlan& p);
  std::unique_ptr<TImage> ReadPixels(std::uint64_t offset, long width, long height,
                                     const TDMPixelType& type);

  TByteSource& mSource;
  TByteCursor mCursor;
  int mVersion;
  std::string mFileName;
  bool mValuesBigEndian = false;
  bool mSwapPixels = false;
  std::string mRefusal;  // the first, the one the file is refused for
  bool mDelimiterReported = false;
  // Labels of the open groups, each with a dot before it; ReadEntry lengthens it for a group and
  // puts it back afterwards.
  std::string mGroupPath;
  std::string mLabel;
  // One running number for each open group, from which entries without a label get their name.
  std::vector<std::int64_t> mCounters;
  std::vector<TDMImageEntry> mEntries;
  std::vector<TDMCalibration> mSlots;
  TFocalSeriesValues mFocal;
};

TDMCalibration& TDMTagWalker::Slot() {
  // An image's calibration comes before its pixel array, so while k entries exist a calibration
  // tag belongs to entry k, the one still to be opened. Tags read before the first array go to
  // slot 0.
  const std::size_t slot = mEntries.size();
  if (mSlots.size() <= slot) mSlots.resize(slot + 1);
  return mSlots[slot];
}

void TDMTagWalker::ReadGroup() {
  if (mCursor.Failed()) return;
  if (static_cast<int>(mCounters.size()) >= kMaxTagDepth) {
    Refuse("tag groups nested more than " + std::to_string(kMaxTagDepth) + " deep");
    return;
  }
  mCounters.push_back(0);
  mCursor.Skip(2);  // sorted and open flags
  const std::uint64_t n = Count();
  // The count comes straight from the file, yet a wrong one cannot keep the loop going: an entry
  // takes at least one byte, and the loop ends at the end of the source or at the first failure.
  for (std::uint64_t i = 0; i < n && !mCursor.Failed(); ++i) {
    // The last entry of a version 4 group may end the file.
    if (mCursor.Remaining() == 0) break;
    ReadEntry();
  }
  mCounters.pop_back();
}

void TDMTagWalker::ReadEntry() {
  const std::uint8_t kind = mCursor.U8();
  if (mCursor.Failed() || (mVersion >= 4 && kind == 0)) return;
  // Labelled entries count too, so an unlabelled one is named by its place in the group. This is
  // where paths such as "Dimensions.1" and "Dimension.1.Scale" get their numbers.
  const std::int64_t counter = ++mCounters.back();
  const std::uint16_t labelLength = mCursor.BE16();
  std::string name;
  if (labelLength == 0) {
    name = std::to_string(counter);
  } else if (labelLength > 255) {
    // Such a label is stepped over, and a placeholder that matches none of the names looked for
    // stands in.
    mCursor.Skip(labelLength);
    name = "Moving ahead " + std::to_string(labelLength);
  } else {
    name = WithoutZeroBytes(mCursor.Text(labelLength));
  }
  std::uint64_t entryEnd = 0;
  if (mVersion >= 4) {
    const auto size = static_cast<std::int64_t>(mCursor.BE64());
    // In version 4 an entry with no bytes after its size has nothing to read.
    if (mCursor.Failed() || size <= 0) return;
    if (static_cast<std::uint64_t>(size) > mCursor.Remaining()) {
      Refuse("tag entry \"" + name + "\" of " + std::to_string(size) + " bytes passes the end of the file");
      return;
    }
    // Cannot wrap around, as the size has just been held against the bytes left.
    entryEnd = mCursor.Position() + static_cast<std::uint64_t>(size);
  }
  if (mCursor.Failed()) return;
  const std::string savedPath = mGroupPath;
  if (kind == 21) {
    mLabel = name;
    ReadData(entryEnd);
  } else if (kind == 20 || mVersion < 4) {
    mGroupPath += "." + name;
    ReadGroup();
  }
  mGroupPath = savedPath;
  // Version 4 relies on this step: ReadData returns early from text and from types it cannot
  // decode, and the cursor then moves past the rest. A group is left where its last entry ended.
  if (mVersion >= 4 && !mCursor.Failed() && kind != 20) {
    // Step to the entry's end whatever was read of it; never back.
    if (mCursor.Position() > entryEnd) Refuse("tag \"" + name + "\" is longer than its entry");
    else mCursor.Seek(entryEnd);
  }
}

void TDMTagWalker::ReadData(std::uint64_t entryEnd) {
  const std::string delimiter = WithoutZeroBytes(mCursor.Text(4));
  // Told once for a file, and reading goes on.
  if (!mCursor.Failed() && delimiter != "%%%%" && !mDelimiterReported) {
    mDelimiterReported = true;
    Report("Tag type delimiter is not '%%%%'\n");
  }
  const std::uint64_t n = Count();
  const std::uint64_t wordBytes = mVersion >= 4 ? 8 : 4;
  if (mCursor.Failed()) return;
  // The limit is tested first, so the product that follows stays small and cannot overflow.
  if (n > kMaxInfoWords || n * wordBytes > mCursor.Remaining()) {
    Refuse("tag \"" + mLabel + "\" has " + std::to_string(n) + " info words");
    return;
  }
  std::vector<std::int64_t> w(n);
  for (auto& word : w) word = static_cast<std::int64_t>(mVersion >= 4 ? mCursor.BE64() : mCursor.BE32());
  if (n == 0 || mCursor.Failed()) return;
  const bool stepsByEntry = mVersion >= 4;
  auto cannotStep = [&](const std::string& what) {
    // Version 3 has no entry sizes: a value of unknown size cannot be passed over.
    if (!stepsByEntry) Refuse(what);
  };
  const std::int64_t t = w[0];
  // In version 4 a number has exactly one info word; with more, the tag falls through to the cases
  // below.
  if (EncodedTypeSize(t, mVersion) > 0 && (mVersion < 4 || n == 1)) {
    double value = 0;
    if (ReadSimple(t, &value)) StoreNumber(mLabel, value, t);
    return;
  }
  if (t == 18) {
    if (mVersion >= 4) return;  // stepped over by the entry's size
    // The void() after the comma lets the refusal, which answers a bool, end a function that
    // returns nothing.
    if (n < 2) return Refuse("text tag \"" + mLabel + "\" without a length"), void();
    const auto length = static_cast<std::uint64_t>(w[1]);
    if (length > mCursor.Remaining()) return Refuse("text tag \"" + mLabel + "\" passes the end of the file"), void();
    StoreText(WithoutZeroBytes(mCursor.Text(length)));
    return;
  }
  if (t == 15) {
    // Structure: name length, member count m, then (name length, type) pairs.
    if (n < 3) return cannotStep("structure tag \"" + mLabel + "\" without members");
    // The words are 15, a name length, m, then m pairs, so member i has its type at w[4 + 2i]. Two
    // members need 7 words, and (7 − 3) / 2 = 2 lets them through. Dividing n avoids doubling an
    // unchecked m.
    const auto m = static_cast<std::uint64_t>(w[2]);
    if (m > (n - 3) / 2) return cannotStep("structure tag \"" + mLabel + "\" lists " + std::to_string(m) + " members");
    std::vector<double> values(m);
    for (std::uint64_t i = 0; i < m; ++i) {
      const std::int64_t type = w[4 + 2 * i];
      if (EncodedTypeSize(type, mVersion) <= 0) return cannotStep("structure member of type " + std::to_string(type));
      // The members' values follow the info words in order, so one that fails ends the tag.
      if (!ReadSimple(type, &values[i])) return;
      if (mVersion >= 4) StoreNumber(mLabel, values[i], type);
    }
    // A structure calibrates with its first member, read as its last member's type.
    if (mVersion < 4 && m > 0) {
      const std::int64_t last = w[4 + 2 * (m - 1)];
      if (last == 6 || last == 7) {
        const std::string line = Line(mLabel);
        if (Holds(line, "Dimension.1.Scale")) Slot().scale = static_cast<float>(values[0]);
        if (Holds(line, "Dimension.1.Origin")) Slot().origin = static_cast<float>(values[0]);
      }
    }
    return;
  }
  if (t == 20) {
    // Arrays of arrays repeat the code 20; the element type is the first word after the run.
    std::size_t i = 1;
    while (i < n && w[i] == 20) ++i;
    std::vector<std::int64_t> types;
    std::uint64_t countIndex = 0;
    if (i < n && w[i] == 15) {
      if (i + 2 >= n) return cannotStep("array tag \"" + mLabel + "\" without its structure");
      // For an array of structures the words 20, 15, 0, 2, 0, 4, 0, 5, 100 give i = 1 and m = 2,
      // the member types 4 and 5 at places 5 and 7, and the count 100 at place 8.
      const auto m = static_cast<std::uint64_t>(w[i + 2]);
      // m is held against n before it is doubled, so a huge m cannot wrap the sum.
      if (m > n || i + 3 + 2 * m >= n)
        return cannotStep("array tag \"" + mLabel + "\" lists " + std::to_string(m) + " members");
      for (std::uint64_t k = 0; k < m; ++k) types.push_back(w[i + 4 + 2 * k]);
      countIndex = i + 3 + 2 * m;
    } else if (i + 1 < n) {
      // A plain array is simply type and count: 20, 4, 10 means ten elements of type 4.
      types.push_back(w[i]);
      countIndex = i + 1;
    } else {
      return cannotStep("array tag \"" + mLabel + "\" without a count");
    }
    for (const auto type : types)
      if (EncodedTypeSize(type, mVersion) < 0) return cannotStep("array of element type " + std::to_string(type));
    ReadArray(types, static_cast<std::uint64_t>(w[countIndex]));
    return;
  }
  cannotStep("tag \"" + mLabel + "\" of value type " + std::to_string(t));
  (void)entryEnd;
}

// Reads one number in the file's value order and widens it to double, which is exact for all types
// here but 64-bit integers beyond 2^53. False for a type not listed or when the bytes ran out.
bool TDMTagWalker::ReadSimple(std::int64_t type, double* value) {
  const bool be = ValuesBigEndian();
  switch (type) {
    case 2: *value = static_cast<std::int16_t>(mCursor.U16(be)); break;
    case 3: *value = static_cast<std::int32_t>(mCursor.U32(be)); break;
    case 4: *value = mCursor.U16(be); break;
    case 5: *value = mCursor.U32(be); break;
    case 6: {
      // The cursor has put the bits in the machine's order, so copying them into a float gives the
      // value for either byte order.
      const std::uint32_t bits = mCursor.U32(be);
      float f;
      std::memcpy(&f, &bits, 4);
      *value = f;
      break;
    }
    case 7: {
      const std::uint64_t bits = mCursor.U64(be);
      double d;
      std::memcpy(&d, &bits, 8);
      *value = d;
      break;
    }
    case 8: case 10: *value = mCursor.U8(); break;
    case 9: *value = static_cast<std::int8_t>(mCursor.U8()); break;
    case 11: *value = static_cast<double>(static_cast<std::int64_t>(mCursor.U64(be))); break;
    default: return false;
  }
  return !mCursor.Failed();
}

void TDMTagWalker::ReadArray(const std::vector<std::int64_t>& types, std::uint64_t count) {
  std::uint64_t elementSize = 0;
  for (const auto type : types) elementSize += static_cast<std::uint64_t>(EncodedTypeSize(type, mVersion));
  // Dividing what is left avoids an overflow in count × elementSize, which therefore fits on the
  // line below. Elements of size 0 skip the division and give a total of 0.
  if (elementSize != 0 && count > mCursor.Remaining() / elementSize) {
    Refuse("array \"" + mLabel + "\" of " + std::to_string(count) + " elements passes the end of the file");
    return;
  }
  const std::uint64_t total = count * elementSize;
  const std::uint64_t position = mCursor.Position();
  // A short array of 16-bit characters is text (units, names), but never the pixels of an image:
  // a small unsigned 16-bit image is stored the same way.
  if (types.size() == 1 && types.back() == 4 && total <= 255 && !LabelsPixels(mLabel)) {
    // The total is at most 255 bytes, so the buffer holds it; that makes 127 characters at most.
    std::uint8_t characters[256];
    if (mCursor.Bytes(characters, static_cast<std::size_t>(total)))
      StoreText(Utf16ToUtf8(characters, static_cast<std::size_t>(count), ValuesBigEndian()));
    return;
  }
  // The size has to be stored before the offset: StoreNumber opens a new entry on "Data.Size" and
  // gives "Data.Offset" to the last entry. A "Data" array of 1024 × 1024 two-byte pixels at 5000
  // is stored as 2097152 and 5000. Type 5 keeps both out of the floating-point part of
  // StoreNumber.
  StoreNumber(mLabel + ".Size", static_cast<double>(total), 5);
  StoreNumber(mLabel + ".Offset", static_cast<double>(position), 5);
  // The elements are not read here, so walking a large file touches little more than its tags.
  mCursor.Skip(total);
}

// Sorts a number by parts of its name or full path and drops what matches nothing. Size, offset
// and data type are matched by the name alone, dimensions and calibration by the path.
void TDMTagWalker::StoreNumber(const std::string& name, double value, std::int64_t type) {
  const std::string line = Line(name);
  const bool floating = type == 6 || type == 7;
  const auto integer = TruncatedInteger<std::int64_t>(value);
  // Tags read before the first pixel array have no entry to go to and are passed over.
  TDMImageEntry* current = mEntries.empty() ? nullptr : &mEntries.back();
  if (Holds(name, "Data.Size")) {
    if (mEntries.size() < kMaxImageEntries) {
      mEntries.emplace_back();
      mEntries.back().size = static_cast<std::uint64_t>(std::max<std::int64_t>(integer, 0));
    }
  } else if (Holds(name, "Data.Offset")) {
    if (current) current->offset = static_cast<std::uint64_t>(std::max<std::int64_t>(integer, 0));
  } else if (Holds(name, "DataType")) {
    if (current) current->dataType = integer;
  } else if (Holds(line, "Dimensions.1")) {
    if (current) {
      // The first dimension resets the other two to 1, so a file that lists only a width describes
      // a single row; the second and third then replace them.
      current->width = integer;
      current->height = current->depth = 1;
    }
  } else if (Holds(line, "Dimensions.2")) {
    if (current) current->height = integer;
  } else if (Holds(line, "Dimensions.3")) {
    if (current) current->depth = integer;
  }
  // Calibrations and focal values count only when stored as floating point.
  if (!floating) return;
  // Only the first axis is looked at; CalibrateDMImage uses its scale for both directions.
  if (Holds(line, "Dimension.1.Scale")) Slot().scale = static_cast<float>(value);
  if (Holds(line, "Dimension.1.Origin")) Slot().origin = static_cast<float>(value);
  if (mVersion >= 4) return;
  // The file gives nanometres and the values are kept in ångströms: a step of 5 nm is stored as
  // 50.
  if (Holds(line, "Focal Series Parameters.Focus step (nm)"))
    mFocal.focusStep = static_cast<float>(10.0 * value);
  else if (Holds(line, "Focal Series Parameters.Starting defocus (nm)"))
    mFocal.startDefocus = static_cast<float>(10.0 * value);
  else if (Holds(line, "Focal Series Parameters.Number of defoci"))
    mFocal.numberOfImages = TruncatedInteger<std::int16_t>(value);
}

void TDMTagWalker::StoreText(const std::string& text) {
  // Of all text only the units of the first axis are kept. The cut at 15 bytes is longer than any
  // unit BuildResults knows.
  if (Holds(Line(mLabel), "Dimension.1.Units")) Slot().units = text.substr(0, 15);
}

std::unique_ptr<TImage> TDMTagWalker::ReadPixels(std::uint64_t offset, long width, long height,
                                                 const TDMPixelType& type) {
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  const std::size_t bytes = count * static_cast<std::size_t>(type.bytes);
  // Only floats in the machine's own order can be read in place; swapped data and the other types
  // go through the buffer below.
  if (!mSwapPixels && (type.type == ImageDataType::kFloat32 || type.type == ImageDataType::kComplex32)) {
    // Floats go straight into the image's pixels.
    auto image = std::make_unique<TImage>(width, height, nullptr, 90.0f, type.type);
    if (!mSource.ReadAt(offset, image->mData->mData, bytes)) return nullptr;
    // The pixels were written directly into the data after the image was made, so statistics from
    // before no longer hold.
    image->mData->ResetStatistics();
    return image;
  }
  std::vector<std::uint8_t> buffer(bytes);
  if (!mSource.ReadAt(offset, buffer.data(), bytes)) return nullptr;
  // Swapped before the image is made from the buffer, so that it starts from proper values.
  if (mSwapPixels) SwapBytes(buffer.data(), static_cast<long>(count), type.type);
  return std::make_unique<TImage>(width, height, buffer.data(), 90.0f, type.type);
}

// The entry whose pixels make the result, with its calibration.
struct TDMResultPlan {
  std::uint64_t offset = 0;
  std::int32_t width = 0;
  long height = 0;
  std::int32_t depth = 0;
  TDMPixelType type;
  // Bytes of one image, and so the step from one image of a stack to the next.
  std::uint64_t imageBytes = 0;
  float scale = 1.0f;
  CalibrationUnit unit = CalibrationUnit::kPixels;
  float origin = 0.0f;
};

void CalibrateDMImage(TImage& image, float scale, CalibrationUnit unit) {
  image.mXScale = image.mYScale = scale;
  image.mCalibrationUnit = unit;
  // The string is made from the unit, so the unit is set first.
  image.UpdateCalibrationUnitString();
}

// The pixels of a single image or spectrum entry, calibrated and named after the file; null after
// a message when they cannot be read.
std::unique_ptr<TImage> TDMTagWalker::ReadSingle(const TDMResultPlan& p) {
  const long w = p.width, h = p.height;
  auto single = ReadPixels(p.offset, w, h, p.type);
  if (!single) {
    // Takes the source's own reason when the file changed while it was read.
    mRefusal = mSource.FailureMessage("Failed to read data in the file");
    return nullptr;
  }
  CalibrateDMImage(*single, p.scale, p.unit);
  // A single row counts as a spectrum, and only this case uses the origin.
  if (h == 1) {
    // The origin is the pixel whose calibrated value is 0: pixel 0 lies at −origin × scale.
    single->mXOffset = -p.origin * p.scale;
    single->SetInfo("Spectrum: " + mFileName);
  } else {
    single->SetInfo("Image: " + mFileName + "\nWidth=" + std::to_string(w) + "\nHeight=" + std::to_string(h));
  }
  single->SetName(FileBaseName(mFileName));
  single->mFileFormat = 2;
  single->mSourceFormat = SourceFileFormat::kDigitalMicrograph;
  single->mModified = false;
  return single;
}

// First plans every entry that can be read and collects reasons for those that cannot, then reads
// the pixels. Pixels that pass the end of the file answer false with mRefusal set; a file without
// a readable image answers true with read.refusal set.
bool TDMTagWalker::BuildResults(const std::filesystem::path& path, std::uint64_t fileBackedAbove,
                                TReadOrRefusal<TDMReadResult>& read) {
  TDMReadResult& out = read.value;
  std::vector<TDMResultPlan> plans;  // the readable entries, in file order
  std::vector<std::string> refused;  // what cannot be read, and why
  std::vector<std::pair<std::size_t, std::int64_t>> colours;
  for (std::size_t k = 0; k < mEntries.size(); ++k) {
    const TDMImageEntry& e = mEntries[k];
    // An entry for which no calibration tag was met gets scale 1, origin 0 and no units.
    const TDMCalibration cal = k < mSlots.size() ? mSlots[k] : TDMCalibration{};
    float scale = cal.scale;
    // Each entry has its own calibration: units it does not name are pixels, not the last
    // entry's.
    CalibrationUnit unit = CalibrationUnit::kPixels;
    const std::string& u = cal.units;
    // Micrometres are turned into nanometres: 0.002 µm becomes 2 nm with a sampling of 20, and
    // reciprocal micrometres are divided by 1000 in the same way. The sampling belongs to the
    // whole file, so the last entry given in pixels or a length decides it.
    if (u == "pixels") { unit = CalibrationUnit::kPixels; mFocal.sampling = 0.2f; }
    else if (u == "\xC3\x85") { unit = CalibrationUnit::kAngstrom; mFocal.sampling = scale; }
    else if (u == "nm") { unit = CalibrationUnit::kNanometre; mFocal.sampling = 10.0f * scale; }
    else if (u == "\xC2\xB5m") { unit = CalibrationUnit::kNanometre; scale *= 1000.0f; mFocal.sampling = 10.0f * scale; }
    else if (u == "1/\xC3\x85") unit = CalibrationUnit::kReciprocalAngstrom;
    else if (u == "1/nm") unit = CalibrationUnit::kReciprocalNanometre;
    else if (u == "1/\xC2\xB5m") { unit = CalibrationUnit::kReciprocalNanometre; scale /= 1000.0f; }
    else if (u == "eV") unit = CalibrationUnit::kSpectrum;

    // Only the low 32 bits count; read as signed, a width with the top one set is negative and the
    // entry is dropped below.
    const auto width = static_cast<std::int32_t>(e.width & 0xFFFFFFFF);
    if (width <= 0) continue;
    const TDMPixelType type = PixelTypeOf(static_cast<std::int32_t>(e.dataType & 0xFFFFFFFF));
    // Only noted here, because whether a colour image is worth a message depends on its place and
    // on the number of entries.
    if (type.colour) {
      colours.emplace_back(k, e.dataType);
      continue;
    }
    if (type.bytes == 0) {
      refused.push_back("image " + std::to_string(k + 1) + " has data type " + std::to_string(e.dataType) +
                        ", which is not supported");
      continue;
    }
    const auto height = static_cast<std::int32_t>(e.height & 0xFFFFFFFF);
    const auto depth = static_cast<std::int32_t>(e.depth & 0xFFFFFFFF);
    // One row with several planes is passed over without a message.
    if (height <= 1 && depth > 1) continue;
    // A missing height or depth of 0 counts as 1 in the size of the pixels.
    const std::uint64_t rows = static_cast<std::uint64_t>(std::max(height, 1));
    const std::uint64_t images = static_cast<std::uint64_t>(std::max(depth, 1));
    const std::uint64_t imageBytes = static_cast<std::uint64_t>(width) * rows * static_cast<std::uint64_t>(type.bytes);
    const std::uint64_t size = mSource.Size();
    if (e.offset > size || imageBytes > (size - e.offset) / images) {
      mRefusal = mFileName + ": the pixels of image " + std::to_string(k + 1) + " (" + std::to_string(images) + " × " +
                 std::to_string(imageBytes) + " bytes at offset " + std::to_string(e.offset) +
                 ") pass the end of the file";
      return false;
    }
    plans.push_back(TDMResultPlan{e.offset, width, static_cast<long>(rows), depth, type, imageBytes, scale, unit, cal.origin});
  }
  // The colour thumbnail that leads a file of several entries is passed over in silence; any other
  // colour image cannot be read.
  for (const auto& [k, dataType] : colours)
    if (k != 0 || mEntries.size() == 1)
      refused.push_back("image " + std::to_string(k + 1) + " is a colour image (" +
                        (dataType == 23 ? std::string("RGB, ") : std::string()) + "data type " +
                        std::to_string(dataType) + "), which is not supported");
  // One alert for everything the file holds that cannot be read: the file's refusal when it holds
  // nothing else, else said as the rest opens.
  std::string unread;
  if (!refused.empty()) {
    unread = mFileName + ": ";
    for (std::size_t i = 0; i < refused.size(); ++i) unread += (i > 0 ? "; " : "") + refused[i];
  }
  if (plans.empty()) {
    read.refusal = unread.empty() ? mFileName + ": the file holds no image" : unread;
    return true;
  }
  if (!unread.empty()) PutMessage(unread);
  // The last readable entry is the file's image or stack; the single images before it open too,
  // each on its own.
  for (std::size_t i = 0; i + 1 < plans.size(); ++i) {
    // A stack that is not the last plan is not opened.
    if (plans[i].depth > 1) continue;
    auto single = ReadSingle(plans[i]);
    if (!single) return false;
    out.contents.others.push_back(std::move(single));
  }
  const TDMResultPlan& p = plans.back();
  const long w = p.width, h = p.height;
  // Depths 0 and 1 both mean a single image.
  if (p.depth <= 1) {
    auto single = ReadSingle(p);
    if (!single) return false;
    out.contents.image = std::move(single);
    return true;
  }

  auto series = std::make_unique<TImageStack>();
  series->mName = FileBaseName(mFileName);
  series->mImageWidth = p.width;
  series->mImageHeight = static_cast<std::int32_t>(h);
  // A stack stays in its file only when there is a path to find it again, the source is larger
  // than the limit and the element type has an MRC mode for the header below.
  const bool fileBacked = !path.empty() && mSource.Size() > fileBackedAbove && p.type.mrcMode >= 0;
  // A file-backed stack reads just its first image now, which serves as the current one.
  const std::int32_t readCount = fileBacked ? 1 : p.depth;
  for (std::int32_t i = 0; i < readCount; ++i) {
    auto member = ReadPixels(p.offset + static_cast<std::uint64_t>(i) * p.imageBytes, w, h, p.type);
    if (!member) {
      mRefusal =
          mSource.FailureMessage(mFileName + ": image " + std::to_string(i + 1) + " of the stack could not be read");
      return false;
    }
    CalibrateDMImage(*member, p.scale, p.unit);
    member->SetName(series->mName);
    member->mFileFormat = 2;
    member->mSourceFormat = SourceFileFormat::kDigitalMicrograph;
    member->mModified = false;
    if (!series->AddImage(std::move(member))) return false;
  }
  if (fileBacked) {
    // The header describes the pixels as an MRC file of the same element type would, with the byte
    // order found in this file.
    TMRCFileHeader& header = series->mFileHeader;
    header.nx = p.width;
    header.ny = static_cast<std::int32_t>(h);
    header.nz = p.depth;
    header.mode = p.type.mrcMode;
    header.needsSwap = mSwapPixels;
    series->mFileBacked = true;
    // The images still in the file have no calibration of their own yet, so the stack keeps the
    // common one.
    series->mFileCalibration = TImageStack::TFileCalibration{p.scale, p.scale, p.unit};
    series->mImageCountInFile = p.depth;
    // One position per image: with the pixels at 1000 and 400 bytes an image these are 1000, 1400,
    // 1800 and so on.
    series->mFilePositions.resize(static_cast<std::size_t>(p.depth));
    for (std::int32_t i = 0; i < p.depth; ++i)
      series->mFilePositions[static_cast<std::size_t>(i)] = p.offset + static_cast<std::uint64_t>(i) * p.imageBytes;
    series->mCurrentImage = static_cast<TImage*>(series->GetObject(0));
    series->mFilePath = path.string();
  } else {
    series->mCurrentImage = series->GetImage(0);
  }
  out.contents.stack = std::move(series);
  return true;
}

TReadOrRefusal<TDMReadResult> TDMTagWalker::Read(const std::filesystem::path& path, std::uint64_t fileBackedAbove) {
  TReadOrRefusal<TDMReadResult> read;
  const std::string formatName = mVersion >= 4 ? "DM4" : "DM3";
  // The header words are big-endian whatever the byte-order word says, and the version has to
  // match the one the caller asked for.
  const std::uint32_t version = mCursor.BE32();
  // The length is read only to move past it; it is eight bytes in version 4 and four in version 3.
  if (mVersion >= 4) mCursor.BE64(); else mCursor.BE32();  // root length
  const std::uint32_t order = mCursor.BE32();
  if (mCursor.Failed() || version != static_cast<std::uint32_t>(mVersion))
    return TReadOrRefusal<TDMReadResult>::Refused(mSource.FailureMessage("File not a valid " + formatName + " format"));
  // The byte-order word: 1 little-endian, anything else big-endian, for tag values and pixels.
  mValuesBigEndian = order != 1;
  mSwapPixels = mValuesBigEndian;
  ReadGroup();
  // A cursor that merely ran out of bytes leaves no refusal, and the entries found up to then are
  // still built.
  if (!mRefusal.empty()) return TReadOrRefusal<TDMReadResult>::Refused(mRefusal);
  // The tags stopped where the file was cut: what was read of them is not the file.
  if (mSource.Changed()) return TReadOrRefusal<TDMReadResult>::Refused(mSource.FailureMessage({}));
  if (!BuildResults(path, fileBackedAbove, read)) return TReadOrRefusal<TDMReadResult>::Refused(mRefusal);
  // Copied last, because BuildResults fills in the sampling.
  read.value.focal = mFocal;
  return read;
}

}  // namespace

TReadOrRefusal<TDMReadResult> LoadDM(TByteSource& source, int version, const std::string& fileName,
                                     const std::filesystem::path& path, std::uint64_t fileBackedAbove) {
  // Sizes named in the file decide how much is allocated, so running out of memory is answered as
  // a refusal like any other.
  try {
    TDMTagWalker walker(source, version, fileName);
    return walker.Read(path, fileBackedAbove);
  } catch (const std::bad_alloc&) {  // TOutOfMemory among them
    return TReadOrRefusal<TDMReadResult>::Refused("Out of Memory");
  }
}

TReadOrRefusal<TDMReadResult> LoadDMFile(const std::filesystem::path& path, int version) {
  // The source lives only for this call; a stack left in the file keeps the path handed on below,
  // not the source.
  TFileByteSource source(path);
  if (!source.Open()) return TReadOrRefusal<TDMReadResult>::Refused("Unable to open the file");
  return LoadDM(source, version, path.filename().string(), path);
}

TDMReadResult ReadDMFile(const std::filesystem::path& path, int version) {
  // Passes the result through TellRefusal and returns the plain value, for callers that do not
  // handle a refusal themselves.
  return TellRefusal(LoadDMFile(path, version));
}

// The MRC header: defaults, the headers of images and volumes, decoding with the byte-order rule
// and the plausibility checks, encoding, labels and value conversion.

#include "image/TMRCFileHeader.h"

#include "app/UserMessages.h"
#include "image/TImage.h"
#include "image/TImage3D.h"
#include "numeric/FloatBlock.h"
#include "platform/AsciiCase.h"
#include "platform/TInputFile.h"
#include "platform/NumberText.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>


namespace {

// Settled at compile time. Decode compares it with the file's stamp to decide on swapping, and
// MachineStamp uses it to label what Encode writes.
constexpr bool kMRCHostLittle = std::endian::native == std::endian::little;

// The argument's type picks the width: 0x11223344 becomes 0x44332211, and the 16-bit 0x1122
// becomes 0x2211. A value widened to 32 bits by mistake would have its bytes moved to the wrong
// half.
inline std::uint32_t MRCSwap(std::uint32_t v) { return __builtin_bswap32(v); }
inline std::uint16_t MRCSwap(std::uint16_t v) { return __builtin_bswap16(v); }

// Copies the bytes instead of casting the pointer, so p needs no alignment; four bytes must be
// readable there.
std::uint32_t MRCLoad32(const std::uint8_t* p, bool swap) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return swap ? MRCSwap(v) : v;
}

// The conversion keeps the bit pattern, so 0xFFFFFFFF reads as -1 and the range checks in
// CheckMRCWords can catch it.
std::int32_t MRCInt(const std::uint8_t* p, bool swap) {
  return static_cast<std::int32_t>(MRCLoad32(p, swap));
}

// The bytes are swapped while still an integer; only the finished pattern becomes a float, so no
// intermediate pattern passes through a floating-point register.
float MRCFloat(const std::uint8_t* p, bool swap) { return std::bit_cast<float>(MRCLoad32(p, swap)); }

// Both overloads write in the machine's order without swapping, which is why Encode has to write
// the machine's own stamp. The argument's type selects the overload, so fields must be exactly
// int32 or float.
void MRCStore(std::uint8_t* p, std::int32_t v) { std::memcpy(p, &v, 4); }
void MRCStore(std::uint8_t* p, float v) { std::memcpy(p, &v, 4); }

// Half-precision bits to float.
float MRCHalfToFloat(std::uint16_t h) {
  const std::uint32_t sign = static_cast<std::uint32_t>(h & 0x8000u) << 16;
  const std::uint32_t exponent = (h >> 10) & 0x1f;
  std::uint32_t mantissa = h & 0x3ffu;
  std::uint32_t bits;
  // Exponent 0 holds zero and the subnormals. Zero keeps its sign bit, so 0x8000 becomes -0.0.
  if (exponent == 0) {
    if (mantissa == 0) {
      bits = sign;
    } else {  // subnormal: normalise
      // Shifts the mantissa up until its leading 1 reaches bit 10, and e ends at one less than the
      // number of shifts. For 0x0001 that takes ten shifts, so e is 9 and the float exponent is
      // 127 - 15 - 9 = 103, giving 2^-24. The loop ends because the mantissa is not 0 here.
      int e = -1;
      do {
        ++e;
        mantissa <<= 1;
      } while ((mantissa & 0x400u) == 0);
      // The mask drops the leading 1, which a normal float implies and does not store.
      bits = sign | (static_cast<std::uint32_t>(127 - 15 - e) << 23) | ((mantissa & 0x3ffu) << 13);
    }
  } else if (exponent == 31) {
    // A zero mantissa gives infinity with the sign kept; any other stays non-zero after the shift
    // and so remains a NaN.
    bits = sign | 0x7f800000u | (mantissa << 13);
  } else {
    // Moves the exponent bias from 15 to 127 and widens the mantissa from 10 to 23 bits. 0x3E00
    // has exponent 15 and mantissa 0x200, which gives exponent 127 and the value 1.5.
    bits = sign | ((exponent + 127 - 15) << 23) | (mantissa << 13);
  }
  return std::bit_cast<float>(bits);
}

// The reason is set into the middle of a sentence, so it is passed without a full stop.
std::string MRCRefusal(const std::string& name, const std::string& reason) {
  return "The MRC file \"" + name + "\" cannot be read: " + reason + ".";
}

// The sizes, mode and nsymbt of a header read in one byte order, checked against the file.
struct MRCPlausibility {
  // Starts as false, so each early return in CheckMRCWords is a refusal with its reason filled in;
  // only the end of that function sets it to true.
  bool plausible = false;
  std::string reason;
};

// Reads up to byte 95 without a length test; Decode makes sure of a whole header first. It changes
// nothing, so Decode can try it in both byte orders.
MRCPlausibility CheckMRCWords(const std::uint8_t* bytes, bool swap, std::uint64_t fileLength) {
  MRCPlausibility result;
  const char* sizeNames[3] = {"nx", "ny", "nz"};
  std::uint64_t count = 1;
  for (int i = 0; i < 3; ++i) {
    const std::int32_t n = MRCInt(bytes + 4 * i, swap);
    if (n < 1) {
      result.reason = std::string(sizeNames[i]) + " is " + std::to_string(n) + " (at least 1 is needed)";
      return result;
    }
    // Each factor is below 2^31: the product of two cannot overflow, the third is checked.
    if (count > std::numeric_limits<std::uint64_t>::max() / static_cast<std::uint64_t>(n)) {
      result.reason = "nx × ny × nz overflows (nz is " + std::to_string(n) + ")";
      return result;
    }
    count *= static_cast<std::uint64_t>(n);
  }
  const std::int32_t mode = MRCInt(bytes + 12, swap);
  // Has to come before the size checks: ElementBytes is 0 for an unknown mode, and the overflow
  // test below divides by it.
  if (!TMRCFileHeader::KnownMode(mode)) {
    result.reason = "mode is " + std::to_string(mode) + " (known modes: 0 to 4, 6 and 12)";
    return result;
  }
  const std::int32_t nsymbt = MRCInt(bytes + 92, swap);
  if (nsymbt < 0) {
    result.reason = "nsymbt is " + std::to_string(nsymbt) + " (it cannot be negative)";
    return result;
  }
  const std::uint64_t element = TMRCFileHeader::ElementBytes(mode);
  // The byte count must fit 64 bits, signed as well as unsigned, and the element count must be at
  // most half of a long's maximum, so that the two floats per complex element can still be counted
  // in a long.
  if (count > std::numeric_limits<std::uint64_t>::max() / element ||
      count * element > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ||
      count > static_cast<std::uint64_t>(std::numeric_limits<long>::max() / 2)) {
    result.reason = "nx × ny × nz = " + std::to_string(count) + " values cannot be addressed";
    return result;
  }
  // The data follow the header and the nsymbt bytes after it. A 100 × 100 × 1 file of kFloat32
  // with nsymbt 0 ends at 1024 + 0 + 40000 = 41024. The limits checked above keep this sum from
  // overflowing.
  const std::uint64_t end = TMRCFileHeader::kHeaderSize + static_cast<std::uint64_t>(nsymbt) + count * element;
  // Only a file that is too short is refused; extra bytes after the data are accepted.
  if (end > fileLength) {
    result.reason = "the data end at byte " + std::to_string(end) + ", past the end of the file (" +
                    std::to_string(fileLength) + " bytes; nx " + std::to_string(MRCInt(bytes, swap)) +
                    ", ny " + std::to_string(MRCInt(bytes + 4, swap)) + ", nz " +
                    std::to_string(MRCInt(bytes + 8, swap)) + ", mode " + std::to_string(mode) +
                    ", nsymbt " + std::to_string(nsymbt) + ")";
    return result;
  }
  result.plausible = true;
  return result;
}

bool IsReciprocalUnit(CalibrationUnit unit) {
  return unit == CalibrationUnit::kReciprocalPixels || unit == CalibrationUnit::kReciprocalAngstrom ||
         unit == CalibrationUnit::kReciprocalNanometre;
}

// Å of real space per reciprocal unit's length: 10 for 1/nm, else 1 (pixels counting as Å).
float AngstromPerUnit(CalibrationUnit unit) { return unit == CalibrationUnit::kReciprocalNanometre ? 10.0f : 1.0f; }

// The real-space extent [Å] whose transform has pixels of `scale` reciprocal units, the cell's
// axes meeting at γ (the transform's angle or the real one: both have the same sine).
float TransformCell(float scale, CalibrationUnit unit, float gamma) {
  // At γ = 90° a pixel of 0.01 1/Å gives 1 / 0.01 = 100 Å, and so does one of 0.1 1/nm, as 10 /
  // 0.1. A scale that is zero, negative or NaN gives 0, which AxisScale later reports as no scale.
  return scale > 0 ? static_cast<float>(AngstromPerUnit(unit) / (scale * CellAngleSine(gamma))) : 0.0f;
}

// The cell's x and y [Å] and angle of an image or volume: its extent, or for a transform (when
// transforms may be marked) the real-space cell it belongs to at the real angle, labelled with
// the transform's unit. True for a transform so marked.
template <typename Object>
bool SetPlaneCell(TMRCFileHeader& h, const Object& o, bool markTransforms) {
  const CalibrationUnit unit = o.mCalibrationUnit;
  if (markTransforms && IsReciprocalUnit(unit)) {
    h.xlen = TransformCell(o.mXScale, unit, o.mGamma);
    h.ylen = TransformCell(o.mYScale, unit, o.mGamma);
    // The real cell's angle is the supplement of the transform's: 120° in the image is written as
    // 60°.
    h.gamma = 180.0f - o.mGamma;
    h.SetTransformLabel(unit);
    return true;
  }
  // Nanometres are converted to Å. Other units that reach this point, pixels among them, are
  // written with their numbers unchanged.
  const float toAngstrom = unit == CalibrationUnit::kNanometre ? 10.0f : 1.0f;
  h.xlen = o.PhysicalWidth() * toAngstrom;
  h.ylen = o.PhysicalHeight() * toAngstrom;
  h.gamma = o.mGamma;
  return false;
}

}  // namespace

// Undoes TransformCell. A 100 Å cell over 256 samples has a cellScale of 0.390625, and 1 /
// (0.390625 × 256) at 90° gives back 0.01 1/Å. The caller gets nullopt when the result cannot
// serve as a pixel size.
std::optional<float> TMRCFileHeader::TransformScale(float cellScale, long count, CalibrationUnit unit, float gamma) {
  const auto scale =
      static_cast<float>(AngstromPerUnit(unit) / (cellScale * static_cast<float>(count) * CellAngleSine(gamma)));
  // The transform's extent (count pixels of that scale) must be finite as well: a cell of 10⁻³⁸ Å
  // gives a finite pixel and an infinite extent.
  if (!std::isfinite(scale) || !(scale > 0) || !std::isfinite(scale * static_cast<float>(count))) return std::nullopt;
  return scale;
}

std::array<std::uint8_t, 4> MachineStamp() {
  if (kMRCHostLittle) return {0x44, 0x44, 0x00, 0x00};
  return {0x11, 0x11, 0x00, 0x00};
}

TMRCFileHeader::TMRCFileHeader() {
  machst = MachineStamp();
  SetVersion(kVersion);
}

// The version lies 12 bytes into extra, which is byte 108 of the header, as extra starts at byte
// 96. It is held in the machine's order, so Version reads it back without swapping.
void TMRCFileHeader::SetVersion(std::int32_t version) {
  MRCStore(extra.data() + 12, version);
}

std::int32_t TMRCFileHeader::Version() const { return MRCInt(extra.data() + 12, false); }

// Starts from the defaults and then describes the image, whose mData must not be null. Sampling is
// set equal to size, so AxisScale returns the cell length divided by the pixel count.
TMRCFileHeader::TMRCFileHeader(const TImage& image) : TMRCFileHeader() {
  const TArray& array = *image.mData;
  nx = mx = static_cast<std::int32_t>(array.mWidth);
  ny = my = static_cast<std::int32_t>(array.mHeight);
  nz = mz = 1;
  mode = array.mIsComplex ? kComplexFloat32 : kFloat32;
  SetPlaneCell(*this, image, true);
  // Written only for images outside real space; when the label is absent, ReciprocalSpace returns
  // nullopt.
  if (!image.mIsRealSpace)
    SetReciprocalSpaceLabel({array.mStorageMode == kReciprocalSpaceStorage, image.mInverseIsReal});
  zlen = 1.0f;
  ispg = 0;
  // The count is in elements, not floats: for complex data SetStatistics reads two floats for
  // each.
  SetStatistics(array.mData, static_cast<std::size_t>(array.mCount), array.mIsComplex);
}

TMRCFileHeader::TMRCFileHeader(const TImage3D& volume) : TMRCFileHeader() {
  nx = mx = static_cast<std::int32_t>(volume.mWidth);
  ny = my = static_cast<std::int32_t>(volume.mHeight);
  nz = mz = static_cast<std::int32_t>(volume.mDepth);
  mode = volume.mIsComplex ? kComplexFloat32 : kFloat32;
  // Kind 8 is written as STEM data: its cell is not marked as a transform, its depth is not
  // converted from nanometres, and it gets the STEM labels at the end.
  const bool stem = volume.mImageKind == 8;
  if (SetPlaneCell(*this, volume, !stem))
    zlen = TransformCell(volume.mZScale, volume.mCalibrationUnit, 90.0f);
  else
    zlen = volume.PhysicalDepth() * (stem || volume.mCalibrationUnit != CalibrationUnit::kNanometre ? 1.0f : 10.0f);
  // By the format's convention 1 marks a volume, while the image constructor writes 0.
  ispg = 1;
  if (volume.mData)
    SetStatistics(volume.mData->mData, static_cast<std::size_t>(volume.mWidth * volume.mHeight * volume.mDepth),
                  volume.mIsComplex);
  // Left to the end because SetSTEMLabels empties all label slots and would erase any label added
  // before it.
  if (stem) SetSTEMLabels(volume.mWavelength);
}

void TMRCFileHeader::SetUndeterminedStatistics() {
  // The conventions for unknown values: dmax below dmin, dmean below both, rms negative.
  dmin = 0.0f;
  dmax = -1.0f;
  dmean = -2.0f;
  rms = -1.0f;
}

// Goes over the values twice, first for the mean and then for the spread about it, accumulating in
// double. The divisor is the number of elements, so 1 and 3 give a mean of 2 and an rms of 1.
void TMRCFileHeader::SetStatistics(const float* values, std::size_t elements, bool complex) {
  if (elements == 0 || values == nullptr) {
    SetUndeterminedStatistics();
    return;
  }
  if (complex) {
    // Minimum, maximum and mean have no meaning; rms is the spread of the complex values.
    double re = 0, im = 0;
    for (std::size_t i = 0; i < elements; ++i) {
      re += values[2 * i];
      im += values[2 * i + 1];
    }
    re /= static_cast<double>(elements);
    im /= static_cast<double>(elements);
    double squares = 0;
    for (std::size_t i = 0; i < elements; ++i) {
      const double dr = values[2 * i] - re, di = values[2 * i + 1] - im;
      squares += dr * dr + di * di;
    }
    // Must come before rms is stored, since it sets all four fields, rms among them, to their
    // unknown values.
    SetUndeterminedStatistics();
    rms = static_cast<float>(std::sqrt(squares / static_cast<double>(elements)));
    return;
  }
  double sum = 0;
  float lo = values[0], hi = values[0];
  for (std::size_t i = 0; i < elements; ++i) {
    sum += values[i];
    lo = std::min(lo, values[i]);
    hi = std::max(hi, values[i]);
  }
  const double mean = sum / static_cast<double>(elements);
  double squares = 0;
  for (std::size_t i = 0; i < elements; ++i) squares += (values[i] - mean) * (values[i] - mean);
  dmin = lo;
  dmax = hi;
  dmean = static_cast<float>(mean);
  rms = static_cast<float>(std::sqrt(squares / static_cast<double>(elements)));
}

bool TMRCFileHeader::KnownMode(std::int32_t m) { return ElementBytes(m) != 0; }

// The 0 for an unlisted mode is what KnownMode tests. A mode added here is accepted by Decode at
// once, so it needs its own case in ConvertMRCValues as well.
std::size_t TMRCFileHeader::ElementBytes(std::int32_t m) {
  switch (m) {
    case kInt8: return 1;
    case kInt16: case kUInt16: case kFloat16: return 2;
    case kFloat32: case kComplexInt16: return 4;
    case kComplexFloat32: return 8;
    default: return 0;
  }
}

// Each factor is widened before multiplying: 50000 × 50000 elements already exceed 32 bits. The
// sizes must not be negative, which Decode ensures for a header read from a file.
std::uint64_t TMRCFileHeader::SectionBytes() const {
  return static_cast<std::uint64_t>(nx) * static_cast<std::uint64_t>(ny) * ElementBytes(mode);
}

std::uint64_t TMRCFileHeader::DataBytes() const {
  return SectionBytes() * static_cast<std::uint64_t>(nz);
}

// Tells which cell axis each file dimension runs along, counted from 0. Fields 2, 1, 3 give {1, 0,
// 2}. One value out of range or repeated, as in 1, 1, 3, discards all three in favour of {0, 1,
// 2}, so the result is a permutation in every case.
std::array<int, 3> TMRCFileHeader::AxisOrder() const {
  // Each field is checked before it is counted from 0: a field of −2^31 has no predecessor.
  const std::int32_t fields[3] = {mapc, mapr, maps};
  std::array<int, 3> order{};
  bool seen[3] = {false, false, false};
  for (int d = 0; d < 3; ++d) {
    const std::int32_t field = fields[d];
    if (field < 1 || field > 3 || seen[field - 1]) return {0, 1, 2};
    seen[field - 1] = true;
    order[static_cast<std::size_t>(d)] = field - 1;
  }
  return order;
}

// Gives the length of one sample along a cell axis, not along a file dimension. The matching size
// is found by searching AxisOrder, which names each axis exactly once.
std::optional<float> TMRCFileHeader::AxisScale(int axis) const {
  if (axis < 0 || axis > 2) return std::nullopt;
  const float cell[3] = {xlen, ylen, zlen};
  const std::int32_t sampling[3] = {mx, my, mz};
  const std::int32_t sizes[3] = {nx, ny, nz};
  const std::array<int, 3> order = AxisOrder();
  std::int32_t size = 0;
  for (int d = 0; d < 3; ++d)
    if (order[static_cast<std::size_t>(d)] == axis) size = sizes[d];
  const float length = cell[axis];
  // Written as a negation so that a NaN length is refused too.
  if (!(length > 0) || !std::isfinite(length) || size < 1) return std::nullopt;
  // The sampling count takes precedence over the size: 100 Å with a sampling of 50 gives 2 Å, and
  // with a sampling of 0 and a size of 200 it gives 0.5 Å.
  return length / static_cast<float>(sampling[axis] >= 1 ? sampling[axis] : size);
}

// Settles the byte order, then fills a separate header and copies it over this one at the end, so
// a refusal leaves the object unchanged. A null error is allowed.
bool TMRCFileHeader::Decode(std::span<const std::uint8_t> bytes, std::uint64_t fileLength,
                            const std::string& name, std::string* error) {
  auto refuse = [&](const std::string& reason) {
    if (error) *error = MRCRefusal(name, reason);
    return false;
  };
  if (bytes.size() < kHeaderSize || fileLength < kHeaderSize)
    return refuse("its header holds " + std::to_string(std::min<std::uint64_t>(bytes.size(), fileLength)) +
                  " bytes, not 1024");
  const std::uint8_t* b = bytes.data();
  // Which order do the words follow? The stamp first, then plausibility against the file.
  const bool stampLittle = b[212] == 0x44 && (b[213] == 0x44 || b[213] == 0x41);
  const bool stampBig = b[212] == 0x11 && b[213] == 0x11;
  const bool nativeBig = !kMRCHostLittle;
  const MRCPlausibility native = CheckMRCWords(b, false, fileLength);
  bool swap;
  if ((stampLittle && !nativeBig) || (stampBig && nativeBig)) {
    swap = false;  // stamped in the machine's order
  } else if (stampLittle || stampBig) {
    swap = !native.plausible;  // stamped in the other order: believed unless the machine's fits
  } else {
    // Without a known stamp the bytes are swapped only if the machine's order fails and the other
    // one fits. When neither fits, the refusal quotes the numbers as read in the machine's order.
    swap = !native.plausible && CheckMRCWords(b, true, fileLength).plausible;
  }
  // A file stamped in the machine's order gets no second try: if its words do not fit, it is
  // refused.
  const MRCPlausibility chosen = swap ? CheckMRCWords(b, true, fileLength) : native;
  if (!chosen.plausible) return refuse(chosen.reason);

  TMRCFileHeader h;
  // Kept for ReadMRCValues, because the pixel data follow the same byte order as the header.
  h.needsSwap = swap;
  // The order of this list is the layout of bytes 0 to 39, and that of the cell list below is
  // bytes 40 to 63. Encode repeats both lists, so they have to change together.
  std::int32_t* ints[] = {&h.nx, &h.ny, &h.nz, &h.mode, &h.nxstart, &h.nystart, &h.nzstart,
                          &h.mx, &h.my, &h.mz};
  for (int i = 0; i < 10; ++i) *ints[i] = MRCInt(b + 4 * i, swap);
  float* cell[] = {&h.xlen, &h.ylen, &h.zlen, &h.alpha, &h.beta, &h.gamma};
  for (int i = 0; i < 6; ++i) *cell[i] = MRCFloat(b + 40 + 4 * i, swap);
  h.mapc = MRCInt(b + 64, swap);
  h.mapr = MRCInt(b + 68, swap);
  h.maps = MRCInt(b + 72, swap);
  h.dmin = MRCFloat(b + 76, swap);
  h.dmax = MRCFloat(b + 80, swap);
  h.dmean = MRCFloat(b + 84, swap);
  h.ispg = MRCInt(b + 88, swap);
  h.nsymbt = MRCInt(b + 92, swap);
  // Copied as raw bytes, since most of its layout is not interpreted here; only the version word
  // inside it is converted, in the next step.
  std::memcpy(h.extra.data(), b + 96, h.extra.size());
  h.SetVersion(MRCInt(b + 108, swap));  // kept in the machine's order
  h.originX = MRCFloat(b + 196, swap);
  h.originY = MRCFloat(b + 200, swap);
  h.originZ = MRCFloat(b + 204, swap);
  std::memcpy(h.map.data(), b + 208, 4);
  std::memcpy(h.machst.data(), b + 212, 4);
  h.rms = MRCFloat(b + 216, swap);
  // Taken from the file without a range check, which is why the label functions clamp it before
  // using it as a count.
  h.nlabl = MRCInt(b + 220, swap);
  for (int i = 0; i < kLabelCount; ++i)
    std::memcpy(h.labels[static_cast<std::size_t>(i)].data(), b + 224 + kLabelSize * static_cast<std::size_t>(i),
                kLabelSize);
  *this = h;
  return true;
}

std::string TMRCFileHeader::Load(const std::filesystem::path& path) {
  platform::TInputFile file(path);
  return Load(file);
}

// An empty string means success; anything else is the message to show. A file shorter than a
// header is read as far as it goes, and Decode then refuses it with its length.
std::string TMRCFileHeader::Load(platform::TInputFile& file) {
  const std::string name = file.Path().filename().string();
  // Only a regular file: a named pipe would block the read, a device never end.
  if (!file.IsOpen()) return "Unable to open " + name + (file.Why() == "does not exist" ? "" : ": it " + file.Why());
  const std::uint64_t length = file.Size();
  std::array<std::uint8_t, kHeaderSize> bytes{};
  const std::size_t got = static_cast<std::size_t>(std::min<std::uint64_t>(kHeaderSize, length));
  if (!file.ReadAt(0, bytes.data(), got))
    return file.Changed() ? platform::FileChangedMessage(file.Path()) : "Unable to open " + name;
  std::string error;
  if (!Decode(std::span<const std::uint8_t>(bytes.data(), got), length, name, &error))
    return error.empty() ? "Unable to open " + name : error;
  return {};
}


// The mirror of Decode: each offset here has to match the one there. Bytes not stored stay 0.
std::array<std::uint8_t, TMRCFileHeader::kHeaderSize> TMRCFileHeader::Encode() const {
  std::array<std::uint8_t, kHeaderSize> out{};
  std::uint8_t* b = out.data();
  const std::int32_t ints[] = {nx, ny, nz, mode, nxstart, nystart, nzstart, mx, my, mz};
  for (int i = 0; i < 10; ++i) MRCStore(b + 4 * i, ints[i]);
  const float cell[] = {xlen, ylen, zlen, alpha, beta, gamma};
  for (int i = 0; i < 6; ++i) MRCStore(b + 40 + 4 * i, cell[i]);
  MRCStore(b + 64, mapc);
  MRCStore(b + 68, mapr);
  MRCStore(b + 72, maps);
  MRCStore(b + 76, dmin);
  MRCStore(b + 80, dmax);
  MRCStore(b + 84, dmean);
  MRCStore(b + 88, ispg);
  MRCStore(b + 92, nsymbt);
  std::memcpy(b + 96, extra.data(), extra.size());
  MRCStore(b + 196, originX);
  MRCStore(b + 200, originY);
  MRCStore(b + 204, originZ);
  std::memcpy(b + 208, map.data(), 4);
  // The machine's stamp is written instead of the machst field, which after Decode holds the stamp
  // of the file that was read and may name the other byte order.
  const auto stamp = MachineStamp();
  std::memcpy(b + 212, stamp.data(), 4);
  MRCStore(b + 216, rms);
  MRCStore(b + 220, nlabl);
  for (int i = 0; i < kLabelCount; ++i)
    std::memcpy(b + 224 + kLabelSize * static_cast<std::size_t>(i), labels[static_cast<std::size_t>(i)].data(),
                kLabelSize);
  return out;
}

// Ends at the first null or at the full slot width, as a full slot has no terminator, and drops
// the blanks AddLabel pads with. Without the trimming, comparisons with the fixed label texts
// would fail.
std::string TMRCFileHeader::Label(int index) const {
  if (index < 0 || index >= kLabelCount) return {};
  const auto& slot = labels[static_cast<std::size_t>(index)];
  std::size_t n = 0;
  while (n < kLabelSize && slot[n] != '\0') ++n;
  std::string text(slot.data(), n);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Writes to the first slot not counted by nlabl. With all slots taken the text is dropped without
// notice, and a text longer than a slot is cut.
void TMRCFileHeader::AddLabel(const std::string& text) {
  const int used = std::clamp(nlabl, 0, kLabelCount);
  if (used >= kLabelCount) return;
  auto& slot = labels[static_cast<std::size_t>(used)];
  slot.fill(' ');
  std::memcpy(slot.data(), text.data(), std::min(text.size(), kLabelSize));
  nlabl = used + 1;
}

bool TMRCFileHeader::IsSTEMData() const {
  return nlabl > 1 && Label(0) == kSTEMMaker && Label(1) == kSTEMDescription;
}

// Needs both STEM labels and a third one that starts with the keyword; a value that is zero,
// negative or not finite counts as absent.
std::optional<double> TMRCFileHeader::STEMWavelength() const {
  if (!IsSTEMData() || nlabl < 3) return std::nullopt;
  const std::string text = Label(2);
  double wavelength = 0;
  if (text.rfind("Wavelength:", 0) != 0 || platform::ScanText(text.c_str(), "Wavelength: %lf", &wavelength) != 1 ||
      !std::isfinite(wavelength) || wavelength <= 0)
    return std::nullopt;
  return wavelength;
}

void TMRCFileHeader::SetSTEMLabels(double wavelength) {
  // The count goes back to 0 before the labels are added, because IsSTEMData and STEMWavelength
  // look for them in slots 0, 1 and 2 exactly.
  nlabl = 0;
  for (auto& slot : labels) slot.fill('\0');
  AddLabel(kSTEMMaker);
  AddLabel(kSTEMDescription);
  char text[64];
  platform::FormatInto(text, sizeof text, "Wavelength: %f", wavelength);
  AddLabel(text);
}

namespace {

// Both the writer and the reader build on this text and compare it in full, so changing it would
// leave labels in existing files unrecognised.
constexpr const char* kTransformLabel = "Fourier transform, calibrated in ";

struct TTransformUnitName {
  CalibrationUnit unit;
  const char* name;
};
// The one table for both directions. SetTransformLabel adds nothing for a unit that is not listed.
constexpr TTransformUnitName kTransformUnits[] = {{CalibrationUnit::kReciprocalPixels, "1/Pixels"},
                                                  {CalibrationUnit::kReciprocalAngstrom, "1/Angstrom"},
                                                  {CalibrationUnit::kReciprocalNanometre, "1/nm"}};

}  // namespace

// The labels may stand in any used slot, and the first match decides: "Fourier transform,
// calibrated in 1/nm" gives kReciprocalNanometre.
std::optional<CalibrationUnit> TMRCFileHeader::TransformUnit() const {
  const int used = std::clamp(nlabl, 0, kLabelCount);
  for (int i = 0; i < used; ++i)
    for (const TTransformUnitName& u : kTransformUnits)
      if (Label(i) == std::string(kTransformLabel) + u.name) return u.unit;
  return std::nullopt;
}

void TMRCFileHeader::SetTransformLabel(CalibrationUnit unit) {
  for (const TTransformUnitName& u : kTransformUnits)
    if (u.unit == unit) AddLabel(std::string(kTransformLabel) + u.name);
}

namespace {

// The pieces combine into four labels, the longest of 58 characters. Longer wording must still fit
// a slot, since AddLabel cuts the text and ReciprocalSpace compares the whole of it.
constexpr const char* kReciprocalSpaceLabel = "Reciprocal space, ";
constexpr const char* kFourierOrderText = "Fourier order";
constexpr const char* kCentredOrderText = "centred order";
constexpr const char* kOfRealText = ", transform of a real image";

}  // namespace

// Builds each of the four possible texts and compares, instead of parsing the label, so a label
// that differs by one character is ignored.
std::optional<TMRCFileHeader::TReciprocalSpace> TMRCFileHeader::ReciprocalSpace() const {
  const int used = std::clamp(nlabl, 0, kLabelCount);
  for (int i = 0; i < used; ++i)
    for (const bool fourier : {true, false})
      for (const bool ofReal : {true, false}) {
        const std::string text = std::string(kReciprocalSpaceLabel) +
                                 (fourier ? kFourierOrderText : kCentredOrderText) + (ofReal ? kOfRealText : "");
        if (Label(i) == text) return TReciprocalSpace{fourier, ofReal};
      }
  return std::nullopt;
}

void TMRCFileHeader::SetReciprocalSpaceLabel(TReciprocalSpace space) {
  AddLabel(std::string(kReciprocalSpaceLabel) + (space.fourierOrder ? kFourierOrderText : kCentredOrderText) +
           (space.ofReal ? kOfRealText : ""));
}

// The caller provides room in out for one float per element, or two for complex modes. Only the
// two 32-bit float modes may have bytes and out at the same place; the narrower ones would
// overwrite input they have not read yet.
void ConvertMRCValues(const std::uint8_t* bytes, std::int32_t mode, std::size_t elements, bool swap,
                      float* out) {
  // Counts in 16-bit words, not elements, so complex data are read with indices up to twice the
  // element count.
  auto u16 = [&](std::size_t i) {
    std::uint16_t v;
    std::memcpy(&v, bytes + 2 * i, 2);
    return swap ? MRCSwap(v) : v;
  };
  switch (mode) {
    case TMRCFileHeader::kInt8:
      for (std::size_t i = 0; i < elements; ++i) out[i] = static_cast<float>(static_cast<std::int8_t>(bytes[i]));
      break;
    case TMRCFileHeader::kInt16:
      // The cast to a signed type matters: the word 0xFFFF becomes -1 here and 65535 in the
      // unsigned case below.
      for (std::size_t i = 0; i < elements; ++i) out[i] = static_cast<float>(static_cast<std::int16_t>(u16(i)));
      break;
    case TMRCFileHeader::kUInt16:
      for (std::size_t i = 0; i < elements; ++i) out[i] = static_cast<float>(u16(i));
      break;
    case TMRCFileHeader::kFloat16:
      for (std::size_t i = 0; i < elements; ++i) out[i] = MRCHalfToFloat(u16(i));
      break;
    case TMRCFileHeader::kComplexInt16:
      for (std::size_t i = 0; i < 2 * elements; ++i)
        out[i] = static_cast<float>(static_cast<std::int16_t>(u16(i)));
      break;
    case TMRCFileHeader::kFloat32:
    case TMRCFileHeader::kComplexFloat32: {
      const std::size_t floats = mode == TMRCFileHeader::kFloat32 ? elements : 2 * elements;
      // Skips the copy when the data are already in place, because memcpy must not be given
      // overlapping blocks.
      if (static_cast<const void*>(bytes) != static_cast<const void*>(out)) std::memcpy(out, bytes, 4 * floats);
      if (swap)
        for (std::size_t i = 0; i < floats; ++i)
          out[i] = std::bit_cast<float>(MRCSwap(std::bit_cast<std::uint32_t>(out[i])));
      break;
    }
    default:
      break;
  }
}

std::int32_t numberOfImagesInMRCFile(const std::filesystem::path& path) {
  TMRCFileHeader header;
  const std::string refusal = header.Load(path);
  TellRefusal(refusal);
  // A header that loads has nz of at least 1, so 0 can only mean that the file was refused.
  return refusal.empty() ? header.nz : 0;
}

// A dot counts as the start of an extension only after the last slash: "run.1/scan" becomes
// "run.1/scan.mrc" and "scan.tif" becomes "scan.mrc". Only the first four characters of the
// extension are compared, ignoring case, so "scan.MRCS" is returned as it is.
std::filesystem::path MRCFileName(const std::filesystem::path& path) {
  const std::string text = path.string();
  const std::size_t slash = text.find_last_of('/');
  const std::size_t dot = text.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return text + ".mrc";
  if (platform::AsciiLower(text.substr(dot, 4)) == ".mrc") return path;
  return text.substr(0, dot) + ".mrc";
}

// The offset is in bytes from the start of the file, so the caller adds the header and the nsymbt
// bytes. After a failed read, out may already hold part of the values.
bool ReadMRCValues(platform::TInputFile& file, const TMRCFileHeader& header, std::uint64_t offset, std::size_t elements,
                   float* out) {
  const std::int32_t mode = header.mode;
  const std::size_t elementBytes = TMRCFileHeader::ElementBytes(mode);
  if (elementBytes == 0) return false;
  const std::size_t floatsPerElement = header.IsComplex() ? 2 : 1;
  PreferHugePages(out, elements * floatsPerElement * sizeof(float));
  if (mode == TMRCFileHeader::kFloat32 || mode == TMRCFileHeader::kComplexFloat32) {
    // Straight into place, then swapped there.
    const std::size_t floats = elements * floatsPerElement;
    if (!file.ReadAt(offset, out, floats * sizeof(float))) return false;
    if (header.needsSwap) ConvertMRCValues(reinterpret_cast<const std::uint8_t*>(out), mode, elements, true, out);
    return true;
  }
  // Narrower modes pass through a buffer of 1 MiB, so memory use does not grow with the file; for
  // kInt16 that is 524288 elements a round.
  constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
  const std::size_t perBlock = std::max<std::size_t>(1, kBlockBytes / elementBytes);
  std::vector<std::uint8_t> block(std::min(elements, perBlock) * elementBytes);
  for (std::size_t done = 0; done < elements;) {
    const std::size_t n = std::min(perBlock, elements - done);
    if (!file.ReadAt(offset + done * elementBytes, block.data(), n * elementBytes)) return false;
    // The file position advances in bytes and out in floats: after 262144 elements of
    // kComplexInt16 the next read starts 1048576 bytes on and writes from float 524288.
    ConvertMRCValues(block.data(), mode, n, header.needsSwap, out + done * floatsPerElement);
    done += n;
  }
  return true;
}

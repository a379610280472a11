// Work-file header bytes and checks.

#include "multislice/WorkFileHeader.h"
#include "platform/FormatText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// sizeof counts the terminating zero, so encoding copies 12 bytes and the zone begins right after
// them at byte 12. The first kOldMagicLength characters are the whole magic of older files, so one
// prefix comparison finds both kinds; changing those nine characters would make older files look
// headerless.
constexpr char kCurrentMagic[] = "QUORVALIS-1";  // 11 characters and the terminating zero
constexpr std::size_t kOldMagicLength = 9;

// Stores the low byte first whatever the byte order of the machine. Going through the unsigned
// type keeps the bit pattern of negative values: −2 becomes 0xFFFE and is stored as FE FF.
void PutInt16(std::uint8_t* p, std::int16_t v) {
  const auto u = static_cast<std::uint16_t>(v);
  p[0] = static_cast<std::uint8_t>(u & 0xff);
  p[1] = static_cast<std::uint8_t>(u >> 8);
}

// memcpy takes the bit pattern of the float without breaking the aliasing rules; 1.0f is
// 0x3F800000 and is stored as 00 00 80 3F.
void PutFloat32(std::uint8_t* p, float v) {
  std::uint32_t u;
  std::memcpy(&u, &v, 4);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(u >> (8 * i));
}

std::int16_t GetInt16(const std::uint8_t* p) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}

float GetFloat32(const std::uint8_t* p) {
  const std::uint32_t u = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                          (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
  float v;
  std::memcpy(&v, &u, 4);
  return v;
}

}  // namespace

std::array<std::uint8_t, kWorkFileHeaderBytes> EncodeWorkFileHeader(const TWorkFileHeader& h) {
  // The braces zero the whole array, so bytes 25 to 31 and 48 to 79, which nothing below writes,
  // are zero in the file.
  std::array<std::uint8_t, kWorkFileHeaderBytes> bytes{};
  std::memcpy(bytes.data(), kCurrentMagic, sizeof kCurrentMagic);
  for (int i = 0; i < 3; ++i) PutInt16(&bytes[12 + 2 * i], h.zone[i]);
  PutInt16(&bytes[18], h.nx);
  PutInt16(&bytes[20], h.ny);
  PutInt16(&bytes[22], h.version);
  bytes[24] = h.complex ? 1 : 0;
  PutFloat32(&bytes[32], h.a);
  PutFloat32(&bytes[36], h.b);
  PutFloat32(&bytes[40], h.gamma);
  PutFloat32(&bytes[44], h.gMax);
  return bytes;
}

// The size test stands first so that the magic comparisons stay inside the span. On kNoHeader
// nothing is written to h, and for an old header a, b, gamma and gMax keep whatever the caller had
// in them.
WorkFileHeaderKind ParseWorkFileHeader(std::span<const std::uint8_t> bytes, TWorkFileHeader& h) {
  if (bytes.size() < kOldWorkFileHeaderBytes || std::memcmp(bytes.data(), kCurrentMagic, kOldMagicLength) != 0)
    return WorkFileHeaderKind::kNoHeader;
  const bool current = std::memcmp(bytes.data(), kCurrentMagic, 11) == 0;
  // A span of 50 bytes with the current magic passes the 32-byte test above but ends inside the
  // reserved tail, so it is turned away here before h is touched.
  if (current && bytes.size() < kWorkFileHeaderBytes) return WorkFileHeaderKind::kNoHeader;
  for (int i = 0; i < 3; ++i) h.zone[i] = GetInt16(&bytes[12 + 2 * i]);
  h.nx = GetInt16(&bytes[18]);
  h.ny = GetInt16(&bytes[20]);
  h.version = GetInt16(&bytes[22]);
  h.complex = bytes[24] != 0;
  if (!current) return WorkFileHeaderKind::kOldHeader;
  h.a = GetFloat32(&bytes[32]);
  h.b = GetFloat32(&bytes[36]);
  h.gamma = GetFloat32(&bytes[40]);
  h.gMax = GetFloat32(&bytes[44]);
  return WorkFileHeaderKind::kCurrentHeader;
}

// Every kind without its own case gets 80 bytes, kHeaderMismatch included, so pass the kind that
// parsing returned and not the result of a failed check.
std::size_t WorkFileHeaderLength(WorkFileHeaderKind kind) {
  switch (kind) {
    case WorkFileHeaderKind::kNoHeader:
      return 0;
    case WorkFileHeaderKind::kOldHeader:
      return kOldWorkFileHeaderBytes;
    default:
      return kWorkFileHeaderBytes;
  }
}

// The tests run from zone to g-max and the first mismatch returns, so message describes one
// difference; it is left as it was when all agree. Kinds other than the two header kinds pass
// straight through.
WorkFileHeaderKind CheckWorkFileHeader(WorkFileHeaderKind kind, const TWorkFileHeader& file,
                                       const TWorkFileHeader& current, std::string& message) {
  if (kind != WorkFileHeaderKind::kCurrentHeader && kind != WorkFileHeaderKind::kOldHeader) return kind;
  const auto mismatch = [&message](std::string text) {
    message = std::move(text);
    return WorkFileHeaderKind::kHeaderMismatch;
  };
  if (file.zone[0] != current.zone[0] || file.zone[1] != current.zone[1] || file.zone[2] != current.zone[2])
    return mismatch(platform::FormatText(
        "The Zone [%d,%d,%d] in the input file does not match current ZONE [%d,%d,%d]: ", file.zone[0], file.zone[1],
        file.zone[2], current.zone[0], current.zone[1], current.zone[2]));
  if (file.nx != current.nx || file.ny != current.ny)
    return mismatch(
        platform::FormatText("The Size (%d by %d) of input file does not match current Settings (%ld,%ld) : ", file.nx,
                             file.ny, static_cast<long>(current.nx), static_cast<long>(current.ny)));
  if (file.version != 1) return mismatch("The Information in the File does not match current ZONE: ");
  // An old header has no cell or g-max in its bytes, so the comparisons below would test values
  // that never came from the file.
  if (kind == WorkFileHeaderKind::kOldHeader) return kind;
  // NaN in the file fails every comparison below, so it is refused as well.
  const auto differs = [](float mine, float theirs) { return !(std::abs(mine - theirs) <= 0.1f); };
  // With the tolerance of 0.1 a stored 5.43 matches a current 5.50 but not a current 5.60.
  if (differs(current.a, file.a))
    return mismatch(platform::FormatText("The lattice parameter A (%.2f) does not match the file (%.2f): ",
                                         static_cast<double>(current.a), static_cast<double>(file.a)));
  if (differs(current.b, file.b))
    return mismatch(platform::FormatText("The lattice parameter B (%.2f) does not match the file (%.2f): ",
                                         static_cast<double>(current.b), static_cast<double>(file.b)));
  if (differs(current.gamma, file.gamma))
    return mismatch(platform::FormatText("The lattice parameter gamma (%.2f) does not match the file (%.2f): ",
                                         static_cast<double>(current.gamma), static_cast<double>(file.gamma)));
  if (differs(current.gMax, file.gMax))
    return mismatch(platform::FormatText("The g-max (%.2f) does not match the file (%.2f): ",
                                         static_cast<double>(current.gMax), static_cast<double>(file.gMax)));
  return kind;
}

// Parsing, checking and the length test all come before the copy, so out is unchanged whenever the
// result is false.
bool ReadExternalWave(std::span<const std::uint8_t> bytes, const TWorkFileHeader& current, bool ignoreZone,
                      std::span<float> out, std::string& message) {
  TWorkFileHeader header;
  const WorkFileHeaderKind kind = ParseWorkFileHeader(bytes, header);
  if (kind != WorkFileHeaderKind::kNoHeader) {
    // Overwriting the parsed zone with the current one makes the zone test pass, while size and
    // version are still checked.
    if (ignoreZone) std::copy_n(current.zone, 3, header.zone);
    // Zone, size and version decide whether the wave fits; its cell is not compared.
    header.a = current.a, header.b = current.b, header.gamma = current.gamma, header.gMax = current.gMax;
    if (CheckWorkFileHeader(kind, header, current, message) == WorkFileHeaderKind::kHeaderMismatch) return false;
  }
  const std::size_t start = WorkFileHeaderLength(kind);
  const std::size_t need = out.size() * sizeof(float);
  // The first test keeps the unsigned subtraction in the second from wrapping round. For a complex
  // 256 × 256 wave, need is 524288 bytes, so a file with a current header must have at least
  // 524368; bytes beyond that are ignored.
  if (bytes.size() < start || bytes.size() - start < need) {
    message.clear();
    return false;
  }
  std::memcpy(out.data(), bytes.data() + start, need);
  return true;
}

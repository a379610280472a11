/*
 * Converts the preferences record between its big-endian bytes and a struct, and replaces unusable
 * fields on the way in. Defaults come in layers: built-in values repair the bundled record, and
 * the result repairs the user's file. The class holds one record and its path; constructing it
 * does not read an existing file, so LoadPreferences must run before the record reflects that
 * file.
 */
#include "builder/CBuilderPreferences.h"

#include <cmath>
#include <cstring>
#include <string_view>
#include <system_error>

#include "app/FileSaving.h"
#include "app/UserMessages.h"
#include "builder/BuilderResources.h"
#include "platform/FilePaths.h"
#include "platform/WholeFile.h"

namespace qrvs::builder {

namespace {

// The window rectangles that stand in for missing or empty ones (top, left, bottom, right):
// the tools window on the left, the atom and info windows beside it, each palette as wide as
// its title bar needs for the title and the window manager's icon and close box, then the
// canvas; at least 10 pixels between the windows for their frames, so that nothing overlaps on a
// 1024 x 768 screen.
constexpr TWindowRect kMainWindow{44, 216, 476, 728};
constexpr TWindowRect kAtomWindow{44, 108, 332, 204};
constexpr TWindowRect kToolsWindow{44, 8, 476, 96};
constexpr TWindowRect kInfoWindow{372, 108, 462, 204};
constexpr std::int32_t kDefaultMaxAtoms = 10000;
constexpr float kFallbackRadius = 1.5f;  // [Å]

// Reads big-endian values in sequence, each call moving the position on. Nothing checks the
// bounds, so callers compare the size of the bytes first.
class TReader {
public:
  explicit TReader(std::span<const std::uint8_t> bytes) : mBytes(bytes) {}
  std::uint32_t U32() {
    // Each byte is widened to 32 bits before shifting, because a byte of 0x80 or more shifted by
    // 24 would not fit a signed int. The bytes 00 00 27 10 give 10000.
    const std::uint32_t v = (std::uint32_t(mBytes[mPos]) << 24) |
                            (std::uint32_t(mBytes[mPos + 1]) << 16) |
                            (std::uint32_t(mBytes[mPos + 2]) << 8) | std::uint32_t(mBytes[mPos + 3]);
    mPos += 4;
    return v;
  }
  std::int16_t I16() {
    const auto v = static_cast<std::uint16_t>((mBytes[mPos] << 8) | mBytes[mPos + 1]);
    mPos += 2;
    // Going through the unsigned type restores negative coordinates: FF F6 is 65526 and becomes
    // -10.
    return static_cast<std::int16_t>(v);
  }
  float F32() {
    const std::uint32_t bits = U32();
    float f;
    // Copying the bits reinterprets them as a float without breaking the aliasing rules: 43 48 00
    // 00 becomes 200.
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }
  TWindowRect Rect() {
    TWindowRect r;
    // The comma operator fixes the left-to-right order that the reads depend on.
    r.top = I16(), r.left = I16(), r.bottom = I16(), r.right = I16();
    return r;
  }
  void Bytes(char* out, std::size_t n) {
    std::memcpy(out, mBytes.data() + mPos, n);
    mPos += n;
  }

private:
  std::span<const std::uint8_t> mBytes;
  std::size_t mPos = 0;
};

// The mirror of TReader; the caller provides a buffer large enough for all that is written.
class TWriter {
public:
  explicit TWriter(std::uint8_t* out) : mOut(out) {}
  void U32(std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) mOut[mPos++] = std::uint8_t(v >> shift);
  }
  void I16(std::int16_t v) {
    const auto u = static_cast<std::uint16_t>(v);
    mOut[mPos++] = std::uint8_t(u >> 8);
    mOut[mPos++] = std::uint8_t(u);
  }
  void F32(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    U32(bits);
  }
  void Rect(const TWindowRect& r) { I16(r.top), I16(r.left), I16(r.bottom), I16(r.right); }
  void Bytes(const char* in, std::size_t n) {
    std::memcpy(mOut + mPos, in, n);
    mPos += n;
  }

private:
  std::uint8_t* mOut;
  std::size_t mPos = 0;
};

// The order of the reads is the file layout and must match EncodePreference. Needs kPreferenceSize
// bytes; the values are taken unchecked, and Repair judges them afterwards.
aPreference Decode(std::span<const std::uint8_t> bytes) {
  TReader r(bytes);
  aPreference p;
  r.Bytes(p.microscopeName.data(), p.microscopeName.size());
  for (float* f : {&p.voltage, &p.sphericalAberration, &p.focusSpread, &p.convergenceMrad,
                   &p.defocus, &p.thickness, &p.gMaximum, &p.objectiveAperture})
    *f = r.F32();
  p.mainWindowRect = r.Rect();
  p.atomWindowRect = r.Rect();
  p.toolsWindowRect = r.Rect();
  p.infoWindowRect = r.Rect();
  p.maxAtoms = static_cast<std::int32_t>(r.U32());
  for (float& radius : p.covalentRadius) radius = r.F32();
  return p;
}

// The strict comparisons make a rectangle of zero width or height unusable, including a
// zero-filled one.
bool UsableRect(const TWindowRect& r) { return r.bottom > r.top && r.right > r.left; }
bool UsableRadius(float r) { return std::isfinite(r) && r > 0.0f; }

// Replaces what cannot be used by the defaults; the names of what was replaced.
std::string Repair(aPreference& p, const aPreference& defaults) {
  std::string replaced;
  auto note = [&replaced](std::string_view what) {
    if (!replaced.empty()) replaced += ", ";
    replaced += what;
  };
  // The name must hold a zero within its 16 bytes, or reading it as a C string would run past the
  // array.
  if (std::memchr(p.microscopeName.data(), 0, p.microscopeName.size()) == nullptr) {
    p.microscopeName = defaults.microscopeName;
    note("the microscope name");
  }
  if (p.maxAtoms < kMinMaxAtoms || p.maxAtoms > kMaxMaxAtoms) {
    // Noted before the replacement, so that the message shows the rejected number.
    note("the atom limit " + std::to_string(p.maxAtoms) + " (100 to 16777216)");
    p.maxAtoms = defaults.maxAtoms;
  }
  const std::pair<TWindowRect*, const TWindowRect*> rects[] = {
      {&p.mainWindowRect, &defaults.mainWindowRect},
      {&p.atomWindowRect, &defaults.atomWindowRect},
      {&p.toolsWindowRect, &defaults.toolsWindowRect},
      {&p.infoWindowRect, &defaults.infoWindowRect}};
  bool emptyRect = false;
  for (const auto& [rect, fallback] : rects)
    if (!UsableRect(*rect)) *rect = *fallback, emptyRect = true;
  if (emptyRect) note("empty window rectangles");
  bool badRadius = false;
  // Only the bad entries are replaced, and the flag yields one note however many there are.
  for (int z = 0; z < kNumRadii; ++z)
    if (!UsableRadius(p.covalentRadius[z]))
      p.covalentRadius[z] = defaults.covalentRadius[z], badRadius = true;
  if (badRadius) note("covalent radii that are not finite and positive");
  return replaced;
}

}  // namespace

aPreference BuiltInPreference() {
  aPreference p;
  // Copies at most 15 characters into a zero-initialized array, so the last byte stays zero.
  std::strncpy(p.microscopeName.data(), "TEM", p.microscopeName.size() - 1);
  p.voltage = 200.0f;
  p.sphericalAberration = 1.2f;
  p.focusSpread = 60.0f;
  p.convergenceMrad = 0.5f;
  p.defocus = -600.0f;  // underfocus, as QuorvalisX reads a structure file's defocus line
  p.thickness = 100.0f;
  p.gMaximum = 2.0f;
  p.objectiveAperture = 1.0f;
  p.mainWindowRect = kMainWindow;
  p.atomWindowRect = kAtomWindow;
  p.toolsWindowRect = kToolsWindow;
  p.infoWindowRect = kInfoWindow;
  p.maxAtoms = kDefaultMaxAtoms;
  // Filled first, so 1.5 Å remains for all elements when the table is absent or not 368 bytes
  // long, and for single entries that are unusable.
  p.covalentRadius.fill(kFallbackRadius);
  const auto radii = GetBuilderResource("tRad", 1001);
  if (radii && radii->size() == 4 * kNumRadii) {
    TReader r(*radii);
    for (float& radius : p.covalentRadius) {
      const float v = r.F32();
      if (UsableRadius(v)) radius = v;
    }
  }
  return p;
}

aPreference DefaultPreference() {
  const aPreference builtIn = BuiltInPreference();
  const auto bytes = GetBuilderResource("pref", 128);
  // The size test protects Decode, which reads without bounds checks.
  if (!bytes || bytes->size() != kPreferenceSize) return builtIn;
  aPreference p = Decode(*bytes);
  Repair(p, builtIn);
  return p;
}

// Writes 16 + 8·4 + 4·8 + 4 + 92·4 = 452 bytes, which fills the array exactly. A new field needs
// the same place here and in Decode, and a new kPreferenceSize.
std::array<std::uint8_t, kPreferenceSize> EncodePreference(const aPreference& p) {
  std::array<std::uint8_t, kPreferenceSize> bytes{};
  TWriter w(bytes.data());
  w.Bytes(p.microscopeName.data(), p.microscopeName.size());
  for (float f : {p.voltage, p.sphericalAberration, p.focusSpread, p.convergenceMrad, p.defocus,
                  p.thickness, p.gMaximum, p.objectiveAperture})
    w.F32(f);
  w.Rect(p.mainWindowRect);
  w.Rect(p.atomWindowRect);
  w.Rect(p.toolsWindowRect);
  w.Rect(p.infoWindowRect);
  w.U32(static_cast<std::uint32_t>(p.maxAtoms));
  for (float radius : p.covalentRadius) w.F32(radius);
  return bytes;
}

TPreferenceReading DecodePreference(std::span<const std::uint8_t> bytes,
                                    const aPreference& defaults) {
  TPreferenceReading reading;
  if (bytes.size() != kPreferenceSize) {
    reading.record = defaults;
    reading.problem = "is " + std::to_string(bytes.size()) + " bytes long, not " +
                      std::to_string(kPreferenceSize);
    return reading;
  }
  reading.record = Decode(bytes);
  const std::string replaced = Repair(reading.record, defaults);
  if (!replaced.empty()) reading.problem = "holds unusable values (" + replaced + ")";
  return reading;
}

std::filesystem::path PreferencesFile() {
  return platform::PreferencesFolder("PrismolithX") / "Prismolith Prefs";
}

CBuilderPreferences::CBuilderPreferences() : CBuilderPreferences(PreferencesFile()) {}

// The record starts as the defaults, so the object is usable even if creating a missing file
// fails.
CBuilderPreferences::CBuilderPreferences(std::filesystem::path file) : mRecord(DefaultPreference()), mFile(std::move(file)) {
  std::error_code ec;
  if (!std::filesystem::exists(mFile, ec)) CreateDefaultPreference();
}

bool CBuilderPreferences::LoadPreferences() {
  const aPreference defaults = DefaultPreference();
  // The record has one legal size: a larger file is refused from its size before it is read.
  std::string why, tooLarge;
  // Only the upper size is limited here; a shorter file passes and is refused by DecodePreference.
  const auto text = platform::ReadWholeFileOfKind(mFile, {"a preferences file", kPreferenceSize}, &why, &tooLarge);
  if (!text) {
    mRecord = defaults;
    // When set, tooLarge takes the place of the whole first part of the message, while why only
    // completes it.
    PutMessage((tooLarge.empty() ? "The preferences file " + mFile.string() + " " + why : tooLarge) +
               ": PrismolithX runs on its default preferences");
    return false;
  }
  const auto* data = reinterpret_cast<const std::uint8_t*>(text->data());
  const TPreferenceReading reading = DecodePreference({data, text->size()}, defaults);
  mRecord = reading.record;
  if (reading.problem.empty()) return true;
  PutMessage("The preferences file " + mFile.string() + " " + reading.problem +
             ": the defaults are used instead");
  // A file of the right length counts as loaded even after single fields were replaced; one of
  // another length does not.
  return text->size() == kPreferenceSize;
}

bool CBuilderPreferences::SavePreferences() {
  const auto bytes = EncodePreference(mRecord);
  // The error code keeps create_directories from throwing; its value is not examined, and the
  // result comes from the write that follows.
  std::error_code ec;
  std::filesystem::create_directories(mFile.parent_path(), ec);
  return SaveWholeFile(mFile, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                       "Unable to write the preferences file " + mFile.string());
}

// The record is replaced even when the write then fails; the return value tells only of the write.
bool CBuilderPreferences::CreateDefaultPreference() {
  mRecord = DefaultPreference();
  return SavePreferences();
}

}  // namespace qrvs::builder

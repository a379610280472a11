#pragma once
// The builder's preferences: one 452-byte big-endian record, the whole content of the file
// "$XDG_CONFIG_HOME/PrismolithX/Prismolith Prefs" (~/.config when the variable is unset).
//
// Offsets: 0 microscope name (16 bytes, zero-terminated); 16..44 voltage, spherical aberration,
// focus spread, convergence, defocus, thickness, g maximum, objective aperture (float32 each);
// 48, 56, 64, 72 the main, atom, tools and info window rectangles (top, left, bottom, right as
// int16, global coordinates); 80 maxAtoms (int32); 84 the covalent radii [Å] of Z = 1..92
// (float32 each).

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace qrvs::builder {

inline constexpr std::size_t kPreferenceSize = 452;
inline constexpr int kNumRadii = 92;
// The atom capacity a record may ask for; outside it the default is taken.
inline constexpr std::int32_t kMinMaxAtoms = 100;
inline constexpr std::int32_t kMaxMaxAtoms = std::int32_t{1} << 24;

struct TWindowRect {
  std::int16_t top = 0, left = 0, bottom = 0, right = 0;
  bool operator==(const TWindowRect&) const = default;
};

struct aPreference {
  std::array<char, 16> microscopeName{};
  float voltage = 0;              // [kV]
  float sphericalAberration = 0;  // [mm]
  float focusSpread = 0;          // [Å]
  float convergenceMrad = 0;
  float defocus = 0;              // [Å]
  float thickness = 0;            // [Å]
  float gMaximum = 0;             // [1/Å]
  float objectiveAperture = 0;    // [1/Å]
  TWindowRect mainWindowRect, atomWindowRect, toolsWindowRect, infoWindowRect;
  std::int32_t maxAtoms = 0;
  std::array<float, kNumRadii> covalentRadius{};
  bool operator==(const aPreference&) const = default;
};

// The defaults: 'pref' 128 of the builder's tables when it is there and sound, else the same
// values built in (radii from 'tRad' 1001, else 1.5 Å).
aPreference DefaultPreference();
// The built-in values alone.
aPreference BuiltInPreference();

std::array<std::uint8_t, kPreferenceSize> EncodePreference(const aPreference& record);

struct TPreferenceReading {
  aPreference record;
  // What was wrong, for one message; empty when the bytes were taken as they are.
  std::string problem;
};
// Reads a record from the file's bytes. Bytes of another length than 452 are refused whole: the
// record is `defaults`. A 452-byte record keeps every field but those that cannot be used, which
// take their default: maxAtoms outside 100..2^24, an empty window rectangle, a radius that is not
// finite and positive, a microscope name without its terminating zero.
TPreferenceReading DecodePreference(std::span<const std::uint8_t> bytes, const aPreference& defaults);

// $XDG_CONFIG_HOME (else ~/.config) / PrismolithX / Prismolith Prefs.
std::filesystem::path PreferencesFile();

// One load or one save of the preferences file. Problems are told through PutMessage (once per
// load or save, naming the file); the program then runs on the defaults.
class CBuilderPreferences {
public:
  // The file in the preferences folder; a missing file is created from the defaults.
  CBuilderPreferences();
  explicit CBuilderPreferences(std::filesystem::path file);

  // Reads the file into the record; false (after the message) when it could not be read or was
  // refused, the record then holding the defaults.
  bool LoadPreferences();
  // Writes the record beside the file and renames it into place; false (after the message) when
  // that failed, the old file then unchanged.
  bool SavePreferences();
  // Makes the file from the defaults; the record holds them afterwards.
  bool CreateDefaultPreference();
  void GetPreferences(aPreference& out) const { out = mRecord; }
  void SetPreferences(const aPreference& in) { mRecord = in; }
  const std::filesystem::path& File() const { return mFile; }

private:
  aPreference mRecord;
  std::filesystem::path mFile;
};

}  // namespace qrvs::builder

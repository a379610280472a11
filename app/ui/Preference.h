#pragma once
// The user's settings that outlive a run: one fixed record of 9,324 bytes, stored bare in the
// preferences file, big-endian. In memory the rectangles, the microscope count and the
// microscope numbers are in host order; the fit tables, colours and radii stay big-endian and
// their readers convert them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "app/ui/TUserMicroscope.h"

struct TPrefsRect {
  std::int16_t mTop = 0;
  std::int16_t mLeft = 0;
  std::int16_t mBottom = 0;
  std::int16_t mRight = 0;
};

// A stored microscope has the 48-byte layout of an entry of the user's list.
using TPrefsMicroscope = TUserMicroscope;
static_assert(sizeof(TPrefsMicroscope) == 48);

// The record keeps the whole user list, twenty microscopes; the old record kept ten.
inline constexpr int kPrefsMicroscopes = 20;
inline constexpr int kOldPrefsMicroscopes = 10;
// The record keeps a colour and a radius for the elements H to U.
inline constexpr int kPrefsElements = 92;

struct Preference {
  TPrefsRect mDisplayWindowRect;
  TPrefsRect mStatusWindowRect;
  TPrefsRect mCursorWindowRect;
  TPrefsRect mSpareRect1;
  TPrefsRect mControlWindowRect;
  TPrefsRect mImageControlWindowRect;
  TPrefsRect mToolWindowRect;
  TPrefsRect mSpareRect2;
  TPrefsRect mAtomWindowRect;
  TPrefsRect mSpareRect3;
  std::int16_t mMicroscopeCount = 0;  // 0 to 20
  std::uint8_t mReserved1[2] = {};
  TPrefsMicroscope mUserMicroscopes[kPrefsMicroscopes];
  std::uint8_t mElectronFits[92 * 40] = {};  // row Z - 1: symbol, Z, A1 B1 ... A4 B4
  std::uint8_t mXRayFits[92 * 44] = {};      // row Z - 1: symbol, Z, A1 B1 ... A4 B4, C
  std::uint8_t mElementColors[92 * 2] = {};  // colour-table index of element Z - 1
  std::uint8_t mElementRadii[92 * 4] = {};   // atom radius of element Z - 1 [Å]
};

inline constexpr std::size_t kPreferenceBytes = 9324;
static_assert(sizeof(Preference) == kPreferenceBytes);
static_assert(offsetof(Preference, mMicroscopeCount) == 80);
static_assert(offsetof(Preference, mUserMicroscopes) == 84);
static_assert(kPrefsMicroscopes == kMaxUserMicroscopes);
static_assert(offsetof(Preference, mElectronFits) == 1044);
static_assert(offsetof(Preference, mXRayFits) == 4724);
static_assert(offsetof(Preference, mElementColors) == 8772);
static_assert(offsetof(Preference, mElementRadii) == 8956);

// The record as stored: the first 9,324 bytes of the file, big-endian.
Preference DecodePreference(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> EncodePreference(const Preference& record);

// The length of the old record, which holds the rectangles, the count and the ten microscopes.
inline constexpr std::size_t kOldPreferenceBytes = 1052;

// What a preferences file's bytes hold.
enum class PreferenceForm {
  kCurrent,  // 9,324 bytes or more: the record is read from the first 9,324
  kOld,      // an old 1,052-byte record: the fit tables, colours and radii are left zero
  kDamaged,  // any other length, or a microscope count outside 0 to 20 (old record: 0 to 10) either way
};

// Reads the bytes of a preferences file into record. The tool palette always comes back
// 24 x 288; a count that only makes sense byte-reversed is taken as a little-endian count and
// microscope numbers; a microscope name without its terminator is cut to 31 characters. A damaged
// record comes back as Preference{}.
PreferenceForm ReadPreferenceRecord(std::span<const std::uint8_t> bytes, Preference& record);

// The bundle's 'pref' 128 table: the ten rectangles as 40 big-endian 16-bit numbers. False, with
// the rectangles unchanged, when the table is shorter than 80 bytes.
bool ReadDefaultWindowRects(std::span<const std::uint8_t> table, Preference& record);
// A bundled table that the record keeps byte for byte ('elSF' 128, 'ScFL' 128, 'tCol' 1001,
// 'tRad' 1001) into its field: as many bytes as both hold, the rest of the field unchanged.
void CopyDefaultTable(std::span<const std::uint8_t> table, std::span<std::uint8_t> field);

// Reverses the bytes of the count and of the forty microscope numbers, for a record whose
// writer stored them little-endian.
void ReverseCountAndMicroscopes(Preference& record);

// Element tables kept big-endian inside the record.
std::int16_t ElementColorIndex(const Preference& record, int element);
void SetElementColorIndex(Preference& record, int element, std::int16_t index);
float ElementRadius(const Preference& record, int element);
void SetElementRadius(Preference& record, int element, float radius);

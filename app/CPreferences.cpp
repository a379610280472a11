/*
 * Keeps one preference record in memory and moves it to and from a file. On loading, the file's
 * size picks the path: a full record is decoded, an old one is converted and written back, and
 * anything else is replaced by defaults. The constructor writes defaults when the file is missing
 * but does not read an existing one, so LoadPreferences has to be called for that. Each path that
 * fills in new values ends in SavePreferences.
 */
#include "app/CPreferences.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "app/TUserMicroscope.h"
#include "app/UserMessages.h"
#include "platform/FilePaths.h"
#include "platform/Resources.h"

namespace {

constexpr std::size_t kOldPreferenceBytes = 1052;
// The rectangles, count and ten microscopes, which the old record shares with the new one.
constexpr std::size_t kSharedPrefix = offsetof(Preference, mReserved2);

// Copies no more than the destination holds. A missing resource leaves the destination as it was,
// and a short one leaves its tail.
void CopyResource(const char* type, int id, std::uint8_t* to, std::size_t size) {
  if (const auto bytes = platform::GetResource(type, id))
    std::memcpy(to, bytes->data(), std::min(size, bytes->size()));
}

// Lets the rectangles be indexed as an array, so the ten fields from mDisplayWindowRect on must
// stay adjacent and in order.
TPrefsRect* Rects(Preference& record) { return &record.mDisplayWindowRect; }

void FixToolPaletteAndCount(Preference& record) {
  // The tool window keeps its stored corner, but its size is forced to 24 by 288.
  TPrefsRect& tool = record.mToolWindowRect;
  tool.mBottom = static_cast<std::int16_t>(tool.mTop + 288);
  tool.mRight = static_cast<std::int16_t>(tool.mLeft + 24);
  // This has to come before the clamp. A count of 3 with its two bytes swapped reads as 768, and
  // the clamp would turn that into the limit and hide the case.
  if (record.mMicroscopeCount > kPrefsMicroscopes) ReverseCountAndMicroscopes(record);
  // A damaged count would otherwise let start-up copy past the ten stored entries.
  record.mMicroscopeCount =
      std::clamp<std::int16_t>(record.mMicroscopeCount, 0, kPrefsMicroscopes);
}

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

CPreferences::CPreferences(std::filesystem::path file) : mFile(std::move(file)) {
  mPrefsRecord.mMicroscopeCount = 0;
  std::error_code error;
  // With the error_code form a failed check also answers false, so defaults are tried then too.
  if (!std::filesystem::exists(mFile, error)) CreateDefaultPreference(true);
}

std::filesystem::path CPreferences::DefaultFile() {
  return platform::PreferencesFolder() / "QuorvalisV2 Prefs";
}

void CPreferences::LoadPreferences() {
  // An unreadable file counts as an empty one and so ends in the defaults.
  const auto bytes = ReadWholeFile(mFile).value_or(std::vector<std::uint8_t>());
  if (bytes.size() >= kPreferenceBytes) {
    mPrefsRecord = DecodePreference(bytes);
    FixToolPaletteAndCount(mPrefsRecord);
  } else if (bytes.size() == kOldPreferenceBytes) {
    // Only the shared prefix is decoded; the fields after it are cleared or filled from resources
    // below.
    mPrefsRecord = DecodePreference(std::span(bytes).first(kSharedPrefix));
    std::memset(mPrefsRecord.mReserved2, 0, sizeof mPrefsRecord.mReserved2);
    FixToolPaletteAndCount(mPrefsRecord);
    CopyResource("elSF", 128, mPrefsRecord.mElectronFits, sizeof mPrefsRecord.mElectronFits);
    CopyResource("ScFL", 128, mPrefsRecord.mXRayFits, sizeof mPrefsRecord.mXRayFits);
    CopyResource("tCol", 1001, mPrefsRecord.mElementColors, sizeof mPrefsRecord.mElementColors);
    CopyResource("tRad", 1001, mPrefsRecord.mElementRadii, sizeof mPrefsRecord.mElementRadii);
    SavePreferences();
  } else {
    // A zero count is what makes CreateDefaultPreference fetch the microscopes again; with any
    // other count it keeps those in the record.
    mPrefsRecord.mMicroscopeCount = 0;
    CreateDefaultPreference(false);
  }
}

void CPreferences::CreateDefaultPreference(bool /*createFile*/) {
  // The file itself is made by SavePreferences below, whether or not it existed.
  // The bundle's 'pref' 128 table: the ten rectangles as 40 big-endian 16-bit numbers.
  TPrefsRect* rects = Rects(mPrefsRecord);
  // Ten rectangles of four 2-byte numbers need 80 bytes. With a missing or shorter table the
  // rectangles stay unchanged.
  if (const auto table = platform::GetResource("pref", 128); table && table->size() >= 80) {
    for (int i = 0; i < 10; ++i) {
      auto value = [&](int k) {
        // Rectangle i starts at byte 8i: for i = 2 and k = 1 the number is in bytes 18 and 19,
        // high byte first.
        const std::size_t at = static_cast<std::size_t>(8 * i + 2 * k);
        return static_cast<std::int16_t>(((*table)[at] << 8) | (*table)[at + 1]);
      };
      rects[i] = {value(0), value(1), value(2), value(3)};
    }
  }
  if (mPrefsRecord.mMicroscopeCount == 0) {
    GetUserMicroscopes();
    const int count = std::min<int>(TUserMicroscope::mNumUserMicroscopes, kPrefsMicroscopes);
    mPrefsRecord.mMicroscopeCount = static_cast<std::int16_t>(count);
    for (int i = 0; i < kPrefsMicroscopes; ++i) {
      TPrefsMicroscope& entry = mPrefsRecord.mUserMicroscopes[i];
      // Slots past the count get fixed values, so no stale entry is saved.
      entry = i < count ? gUserMicroscope[i] : TPrefsMicroscope{{}, 200.0f, 2.0f, 50.0f, 0.5f};
    }
  }
  CopyResource("elSF", 128, mPrefsRecord.mElectronFits, sizeof mPrefsRecord.mElectronFits);
  CopyResource("ScFL", 128, mPrefsRecord.mXRayFits, sizeof mPrefsRecord.mXRayFits);
  CopyResource("tCol", 1001, mPrefsRecord.mElementColors, sizeof mPrefsRecord.mElementColors);
  CopyResource("tRad", 1001, mPrefsRecord.mElementRadii, sizeof mPrefsRecord.mElementRadii);
  SavePreferences();
}

bool CPreferences::SavePreferences() {
  const std::vector<std::uint8_t> bytes = EncodePreference(mPrefsRecord);
  // Writing beside the real file and renaming afterwards keeps the old preferences intact if the
  // write fails.
  std::filesystem::path temporary = mFile;
  temporary += ".new";
  bool written = false;
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (out) {
      out.write(reinterpret_cast<const char*>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
      // Closing flushes the last buffered bytes, so a full disk may show only now; the test has to
      // follow it.
      out.close();
      written = !out.fail();
    }
  }
  std::error_code error;
  if (written) std::filesystem::rename(temporary, mFile, error);
  if (!written || error) {
    std::filesystem::remove(temporary, error);
    PutMessage("Could not save the preferences to " + mFile.string());
    return false;
  }
  return true;
}

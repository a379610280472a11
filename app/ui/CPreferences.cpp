#include "app/ui/CPreferences.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "app/ui/TUserMicroscope.h"
#include "app/UserMessages.h"
#include "platform/FilePaths.h"
#include "platform/FileReplace.h"
#include "platform/Resources.h"

namespace {

constexpr std::size_t kOldPreferenceBytes = 1052;
// The rectangles, count and ten microscopes, which the old record shares with the new one.
constexpr std::size_t kSharedPrefix = offsetof(Preference, mReserved2);

void CopyResource(const char* type, int id, std::uint8_t* to, std::size_t size) {
  if (const auto bytes = platform::GetResource(type, id))
    std::memcpy(to, bytes->data(), std::min(size, bytes->size()));
}

TPrefsRect* Rects(Preference& record) { return &record.mDisplayWindowRect; }

// The tool palette always comes back 24 x 288. A count above ten is taken as a count and
// microscope numbers written little-endian. False when the count is still outside 0 to 10: the
// record is damaged, and a count taken from it would reach past the ten stored entries.
bool FixToolPaletteAndCount(Preference& record) {
  TPrefsRect& tool = record.mToolWindowRect;
  tool.mBottom = static_cast<std::int16_t>(tool.mTop + 288);
  tool.mRight = static_cast<std::int16_t>(tool.mLeft + 24);
  if (record.mMicroscopeCount > kPrefsMicroscopes) ReverseCountAndMicroscopes(record);
  return record.mMicroscopeCount >= 0 && record.mMicroscopeCount <= kPrefsMicroscopes;
}

void CopyDefaultTables(Preference& record) {
  CopyResource("elSF", 128, record.mElectronFits, sizeof record.mElectronFits);
  CopyResource("ScFL", 128, record.mXRayFits, sizeof record.mXRayFits);
  CopyResource("tCol", 1001, record.mElementColors, sizeof record.mElementColors);
  CopyResource("tRad", 1001, record.mElementRadii, sizeof record.mElementRadii);
}

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::filesystem::path& file) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
  try {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
    if (in.bad()) return std::nullopt;
    return bytes;
  } catch (const std::ios_base::failure&) {
    return std::nullopt;
  }
}

}  // namespace

CPreferences::CPreferences(std::filesystem::path file) : mFile(std::move(file)) {
  mPrefsRecord.mMicroscopeCount = 0;
  std::error_code error;
  if (!std::filesystem::exists(mFile, error)) CreateDefaultPreference(true);
}

std::filesystem::path CPreferences::DefaultFile() {
  return platform::PreferencesFolder() / "QuorvalisV2 Prefs";
}

void CPreferences::LoadPreferences() {
  const auto read = ReadWholeFile(mFile);
  if (!read) {
    // An unreadable file is left for the user to mend; this run uses the defaults.
    std::error_code error;
    if (std::filesystem::exists(mFile, error))
      PutMessage("Could not read the preferences " + mFile.string() + "; using the defaults");
    mPrefsRecord.mMicroscopeCount = 0;
    BuildDefaultRecord();
    return;
  }
  const std::vector<std::uint8_t>& bytes = *read;
  if (bytes.size() >= kPreferenceBytes) {
    mPrefsRecord = DecodePreference(bytes);
    if (FixToolPaletteAndCount(mPrefsRecord)) return;
  } else if (bytes.size() == kOldPreferenceBytes) {
    mPrefsRecord = DecodePreference(std::span(bytes).first(kSharedPrefix));
    std::memset(mPrefsRecord.mReserved2, 0, sizeof mPrefsRecord.mReserved2);
    if (FixToolPaletteAndCount(mPrefsRecord)) {
      CopyDefaultTables(mPrefsRecord);
      SavePreferences();
      return;
    }
  }
  // An empty, cut or damaged file is replaced by the defaults.
  mPrefsRecord = Preference{};
  CreateDefaultPreference(false);
}

void CPreferences::CreateDefaultPreference(bool /*createFile*/) {
  // The file itself is made by SavePreferences below, whether or not it existed.
  BuildDefaultRecord();
  SavePreferences();
}

void CPreferences::BuildDefaultRecord() {
  // The bundle's 'pref' 128 table: the ten rectangles as 40 big-endian 16-bit numbers.
  TPrefsRect* rects = Rects(mPrefsRecord);
  if (const auto table = platform::GetResource("pref", 128); table && table->size() >= 80) {
    for (int i = 0; i < 10; ++i) {
      auto value = [&](int k) {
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
      entry = i < count ? gUserMicroscope[i] : TPrefsMicroscope{{}, 200.0f, 2.0f, 50.0f, 0.5f};
    }
  }
  CopyDefaultTables(mPrefsRecord);
}

bool CPreferences::SavePreferences() {
  const std::vector<std::uint8_t> bytes = EncodePreference(mPrefsRecord);
  std::error_code error;
  std::filesystem::create_directories(mFile.parent_path(), error);
  if (!platform::ReplaceFileContents(
          mFile, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
    PutMessage("Could not save the preferences to " + mFile.string());
    return false;
  }
  return true;
}

void ResetElectronScatteringFactors(Preference& record) {
  CopyResource("elSF", 128, record.mElectronFits, sizeof record.mElectronFits);
}

void ResetXRayScatteringFactors(Preference& record) {
  CopyResource("ScFL", 128, record.mXRayFits, sizeof record.mXRayFits);
}

void ResetDefaultAtomicRadii(Preference& record) {
  CopyResource("tRad", 1001, record.mElementRadii, sizeof record.mElementRadii);
}

void ResetDefaultColors(Preference& record) {
  CopyResource("tCol", 1001, record.mElementColors, sizeof record.mElementColors);
}

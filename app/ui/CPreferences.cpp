#include "app/ui/CPreferences.h"

#include <algorithm>
#include <cstring>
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
#include "platform/WholeFile.h"

namespace {

void CopyResource(const char* type, int id, std::span<std::uint8_t> field) {
  if (const auto bytes = platform::GetResource(type, id)) CopyDefaultTable(*bytes, field);
}

void CopyDefaultTables(Preference& record) {
  CopyResource("elSF", 128, record.mElectronFits);
  CopyResource("ScFL", 128, record.mXRayFits);
  CopyResource("tCol", 1001, record.mElementColors);
  CopyResource("tRad", 1001, record.mElementRadii);
}

}  // namespace

CPreferences::CPreferences(std::filesystem::path file, Missing missing) : mFile(std::move(file)) {
  mPrefsRecord.mMicroscopeCount = 0;
  std::error_code error;
  if (missing == Missing::kCreate && !std::filesystem::exists(mFile, error)) CreateDefaultPreference(true);
}

std::filesystem::path CPreferences::DefaultFile() {
  return platform::PreferencesFolder() / "QuorvalisV2 Prefs";
}

void CPreferences::LoadPreferences() {
  // The record is the file's first 9,324 bytes; whatever follows it is never read, so a file
  // of any length costs no more than the record.
  std::string why;
  const auto read = platform::ReadFileStart(mFile, kPreferenceBytes, &why);
  if (!read) {
    // An unreadable file (or a folder of its name) is left for the user to mend; this run uses
    // the defaults.
    std::error_code error;
    if (std::filesystem::exists(mFile, error))
      PutMessage("Could not read the preferences " + mFile.string() + " (it " + why + "); using the defaults");
    mPrefsRecord.mMicroscopeCount = 0;
    BuildDefaultRecord();
    return;
  }
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(read->data()), read->size());
  switch (ReadPreferenceRecord(bytes, mPrefsRecord)) {
    case PreferenceForm::kCurrent:
      return;
    case PreferenceForm::kOld:
      CopyDefaultTables(mPrefsRecord);
      SavePreferences();
      return;
    case PreferenceForm::kDamaged:
      break;
  }
  // An empty, cut or damaged file is replaced by the defaults, and the user is told so.
  PutMessage("Could not read the preferences " + mFile.string() + " (it " +
             (read->empty() ? "is empty" : "holds no usable record") + "); using the defaults");
  mPrefsRecord = Preference{};
  CreateDefaultPreference(false);
}

void CPreferences::CreateDefaultPreference(bool /*createFile*/) {
  // The file itself is made by SavePreferences below, whether or not it existed.
  BuildDefaultRecord();
  SavePreferences();
}

void CPreferences::BuildDefaultRecord() {
  if (const auto table = platform::GetResource("pref", 128))
    ReadDefaultWindowRects(*table, mPrefsRecord);
  if (mPrefsRecord.mMicroscopeCount == 0) {
    // Start-up has read the list already and told of a file it refused.
    GetUserMicroscopes(false);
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
  std::string why;
  if (!platform::ReplaceFileContents(mFile, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                                     &why)) {
    PutMessage("Could not save the preferences to " + mFile.string() + ": " + why);
    return false;
  }
  return true;
}

void ResetElectronScatteringFactors(Preference& record) {
  CopyResource("elSF", 128, record.mElectronFits);
}

void ResetXRayScatteringFactors(Preference& record) {
  CopyResource("ScFL", 128, record.mXRayFits);
}

void ResetDefaultAtomicRadii(Preference& record) {
  CopyResource("tRad", 1001, record.mElementRadii);
}

void ResetDefaultColors(Preference& record) {
  CopyResource("tCol", 1001, record.mElementColors);
}

/*
 * Lets the user reset element data and edit two settings, under two different rules. The reset
 * buttons change the live preferences and global element tables at once, so DoModal takes a
 * snapshot first and copies it back on Cancel. The memory limit and the Option key are only shown
 * in the dialog until CollectDialogInput applies them, so they need no snapshot. The free reset
 * functions do nothing while GetPreferences returns null.
 */
#include "app/ui/TPreferenceDialog.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <string>

#include "app/ui/ApplicationColors.h"
#include "app/ui/ApplicationFunctions.h"
#include "app/ui/CPreferences.h"
#include "app/ui/OptionKeySetting.h"
#include "app/ui/ScriptMemoryLimitSetting.h"
#include "app/UserMessages.h"
#include "app/ui/TQuorvalisApp.h"
#include "crystal/ElementData.h"
#include "platform/FilePaths.h"
#include "platform/ui/Events.h"

namespace {

// The box that makes Super+Alt stand for Option.
constexpr int kOptionKeyItem = 6;

}  // namespace

// What the dialog's buttons may change: the record and the element tables in use.
struct TPreferenceDialog::TSaved {
  Preference record;
  std::array<float, kNumElements> radii;
  std::array<platform::RGBColor, kNumElements> colors;
  std::array<std::uint16_t, kNumElements> colorIndices;
};

TPreferenceDialog::TPreferenceDialog() : TNibDialog("main", "Preferences") {}

TPreferenceDialog::~TPreferenceDialog() = default;

// A result of 0 is treated as Cancel. The snapshot must be taken before the base class runs the
// dialog, because a button may alter the tables at any moment after that. The tables are saved
// along with the record since the radius and colour resets write to both.
short TPreferenceDialog::DoModal() {
  Preference* preferences = GetPreferences();
  if (preferences != nullptr) {
    mSaved = std::make_unique<TSaved>();
    mSaved->record = *preferences;
    std::copy(std::begin(gCovRad), std::end(gCovRad), mSaved->radii.begin());
    std::copy(std::begin(gColors), std::end(gColors), mSaved->colors.begin());
    std::copy(std::begin(gColorIndices), std::end(gColorIndices), mSaved->colorIndices.begin());
  }
  SetDialogItemText(5, std::to_string(ScriptMemoryLimitMegabytes()));
  SetControlValue(kOptionKeyItem, platform::CurrentOptionKey() == platform::OptionKey::kSuperAlt ? 1 : 0);
  const short result = TNibDialog::DoModal();
  if (result == 0 && mSaved && GetPreferences() != nullptr) {
    *GetPreferences() = mSaved->record;
    std::copy(mSaved->radii.begin(), mSaved->radii.end(), std::begin(gCovRad));
    std::copy(mSaved->colors.begin(), mSaved->colors.end(), std::begin(gColors));
    std::copy(mSaved->colorIndices.begin(), mSaved->colorIndices.end(), std::begin(gColorIndices));
  }
  return result;
}

// Returns 0 when the input is acceptable, otherwise the number of the field at fault. A missing
// field counts as acceptable.
short TPreferenceDialog::VerifyInput() {
  const std::optional<std::string> text = GetDialogItemText(5);
  if (!text || ParseScriptMemoryMegabytes(*text)) return 0;
  PutMessage("The script memory limit must be a whole number of megabytes from 0 to " +
             std::to_string(kMaxScriptMemoryMegabytes));
  return 5;
}

// Each setting is applied only when it differs from the current one, so confirming an untouched
// dialog sets neither. Text that does not parse leaves the limit alone.
void TPreferenceDialog::CollectDialogInput() {
  const std::optional<std::string> text = GetDialogItemText(5);
  const std::optional<std::uint64_t> megabytes = text ? ParseScriptMemoryMegabytes(*text) : std::nullopt;
  if (megabytes && *megabytes != ScriptMemoryLimitMegabytes()) SetScriptMemoryLimitMegabytes(*megabytes);
  const platform::OptionKey key =
      GetControlValue(kOptionKeyItem) != 0 ? platform::OptionKey::kSuperAlt : platform::OptionKey::kAlt;
  if (key != platform::CurrentOptionKey()) SetOptionKeySetting(platform::PreferencesFolder(), key);
}

bool TPreferenceDialog::DoDialogCommand(std::uint32_t cmd) {
  switch (cmd) {
    case platform::FourChar("dg01"): ResetXRayScatteringFactors(); return true;
    case platform::FourChar("dg02"): ResetElectronScatteringFactors(); return true;
    case platform::FourChar("dg03"): ResetDefaultAtomicRadii(); return true;
    case platform::FourChar("dg04"): ResetDefaultColors(); return true;
    default: return false;
  }
}

void ResetElectronScatteringFactors() {
  if (Preference* preferences = GetPreferences()) ResetElectronScatteringFactors(*preferences);
}

void ResetXRayScatteringFactors() {
  if (Preference* preferences = GetPreferences()) ResetXRayScatteringFactors(*preferences);
}

// The record is reset first, because ElementRadius then reads the new values from it into the
// table in use.
void ResetDefaultAtomicRadii() {
  Preference* preferences = GetPreferences();
  if (preferences == nullptr) return;
  ResetDefaultAtomicRadii(*preferences);
  for (int i = 0; i < kPrefsElements; ++i) gCovRad[i] = ElementRadius(*preferences, i);
}

void ResetDefaultColors() {
  Preference* preferences = GetPreferences();
  if (preferences == nullptr) return;
  ResetDefaultColors(*preferences);
  // Without a colour table the indices are still updated, but gColors keeps its previous colours,
  // as there is nothing to look the indices up in.
  const platform::ColorTable* table = GetAppColorTable();
  for (int i = 0; i < kPrefsElements; ++i) {
    const std::int16_t index = ElementColorIndex(*preferences, i);
    gColorIndices[i] = static_cast<std::uint16_t>(index);
    if (table != nullptr) gColors[i] = ElementColor(*table, index);
  }
}

#pragma once
// The preferences dialog ("main", "Preferences"): its buttons restore the default X-ray ('dg01')
// and electron ('dg02') scattering-factor tables, atomic radii ('dg03') and colours ('dg04') in
// the application's copy of the preferences, and its field 5 sets the script memory limit in
// megabytes (0 for none below what the machine can give); its box 6 makes Super+Alt stand for
// Option (platform/OptionKey.h). OK keeps what was restored, the limit typed and the Option key
// chosen; Cancel puts back what the tables held when the dialog opened and keeps the limit and
// the Option key.

#include <memory>

#include "app/ui/Preference.h"
#include "app/ui/TNibDialog.h"

class TPreferenceDialog : public TNibDialog {
public:
  TPreferenceDialog();
  ~TPreferenceDialog() override;

  bool DoDialogCommand(std::uint32_t cmd) override;
  // Runs the dialog; on Cancel the tables and element settings are as before.
  short DoModal() override;
  // 5 when the memory limit is not a whole number of megabytes in range (said).
  short VerifyInput() override;
  void CollectDialogInput() override;

private:
  struct TSaved;
  std::unique_ptr<TSaved> mSaved;
};

// Each restores one part of the application's preferences from the bundle's tables (nothing
// before the application exists); radii and colours also reach the element tables in use.
// Nothing is written to the file until quit.
void ResetElectronScatteringFactors();
void ResetXRayScatteringFactors();
void ResetDefaultAtomicRadii();
void ResetDefaultColors();

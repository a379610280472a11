#pragma once
// The absorption dialog ("options" / "Absorption"): none (radio 3), a percentage of the elastic
// potential (radio 4 with the field 5), or the complex scattering factors (radio 6), and whether
// the inelastic term is added (check box 7, enabled once a kind is chosen).

#include <cstdint>

#include "app/ui/TNibDialog.h"

class TQuorvalisDataObject;

struct TAbsorptionChoice {
  std::int32_t type = 1;  // 1 none, 2 percentage, 3 complex
  float percent = 0;
  bool inelastic = false;
};

class TAbsorptionDialog : public TNibDialog {
public:
  // Shows the choice: the kind's radio, the percentage "%.2f" selected for type 2, the inelastic
  // check box set for types 2 and 3 but disabled until a kind is chosen again.
  explicit TAbsorptionDialog(const TAbsorptionChoice& current);
  bool DoDialogCommand(std::uint32_t cmd) override;
  // Typing into the percentage field chooses the percentage.
  void DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) override;
  // With the percentage chosen, a field that is neither empty nor a percentage from 0 to 100 is
  // refused and the dialog stays.
  short VerifyInput() override;
  // The choice the dialog shows (after OK): the first radio that is on decides; an empty
  // percentage field turns absorption off.
  TAbsorptionChoice Choice(const TAbsorptionChoice& current) const;

private:
  void ChooseKind(int radio);
};

// Runs the dialog on the document's specimen; on OK a changed choice is applied to the document.
bool RunAbsorptionDialog(TQuorvalisDataObject& document);

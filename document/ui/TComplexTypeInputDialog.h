#pragma once
// The complex-output dialog ("options" / "ComplexOutput"): which form of a complex wave the
// palette shows (radio buttons 1 complex, 2 intensity, 3 amplitude, 4 phase), the resolution
// limit of exit waves shown in real space (field 10 in Å, check box 12) and the phase scale
// (pop-up 20: 1 −π … π, 2 0 … 2π). OK stores the limit and the scale in the program's exit-wave
// display options.

#include <string>

#include "app/ui/TNibDialog.h"

class TComplexTypeInputDialog : public TNibDialog {
public:
  // Radio button `form` (1 … 4) on; the limit shown is the one in force, else 1 / gMax [Å].
  TComplexTypeInputDialog(short form, float gMax, const std::string& title);
  bool DoDialogCommand(std::uint32_t cmd) override;
  // Typing a limit turns the limit on.
  void DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) override;
  // A limit that is no positive length is refused (field 10).
  short VerifyInput() override;
  void CollectDialogInput() override;

  short chosenForm = 1;   // 1 … 4, the answer
  short currentForm = 1;  // the radio button now on
  float resolution = 0;   // [1/Å] at the start
};

// The dialog for the form `current` (0 … 3) of exit waves (type 2) or image-plane waves (7);
// the new form 0 … 3, or `current` after Cancel.
short GetComplexTypeInput(short current, long outputType, float gMax);

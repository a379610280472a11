#pragma once
// The motif-origin command of the image window: a dialog asks for a plane group, whose best
// phase origin the image is moved onto, or for a plain cyclic translation (half or quarter of
// the image, or typed).

#include "app/ui/TNibDialog.h"

class TImage;

// The group chosen last (1 to 17), whether the last dialog chose a group, and the translation
// radio (20 to 28) chosen last, 0 for none yet; kept for the next dialog in the same run.
extern int gPlaneGroup;
extern bool gUsePlaneGroup;
extern short gLastSpecifiedTranslation;

class TShitfOriginDialog : public TNibDialog {
public:
  // The dialog for a W × H image starting on the group; it opens on the translation choice.
  TShitfOriginDialog(int planeGroup, long width, long height);
  bool DoDialogCommand(std::uint32_t cmd) override;
  void DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) override;
  // A typed translation must hold two numbers within the image, -W to W and -H to H pixels.
  short VerifyInput() override;

private:
  void ChooseTranslation(int id);
  void ChooseCustomTranslation();
  void SetTranslationEnabled(bool enable);
  int mPlaneGroup = 1;
  long mWidth = 0, mHeight = 0;
};

// Runs the dialog. False when cancelled. With the plane-group choice the group goes to group;
// with a translation the shift goes to x and y (a negative one taken from the far edge).
bool GetPlaneGroup(int& group, float& x, float& y, long width, long height);

// The command: a translation shifts the image cyclically; a plane group moves it onto the
// group's best phase origin (power-of-two sizes only). Nothing changes when cancelled.
void SetMotifOrigin(TImage& image);

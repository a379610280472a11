#pragma once
// The common part of the dialogs that pick the images of an operation on two images (or an image
// and a template) from the open image windows: one or two pop-ups listing the image windows by
// title (controls 3 and 4, commands 'dg03' and 'dg04'), preselecting the window the command was
// given in.

#include "app/ui/TNibDialog.h"
#include "image/ImageTypes.h"

#include <string>
#include <vector>

class TImageWindow;
class TWindowList;

class TTwoImageDialog : public TNibDialog {
public:
  bool DoDialogCommand(std::uint32_t cmd) override;
  // Fill pop-up 3 or 4 with the window titles and show the choice.
  void DrawPopupMenu1();
  void DrawPopupMenu2();

  const std::vector<TImageWindow*>& Windows() const { return mWindows; }

protected:
  // The image windows of the list (the application's when null), in its order; both choices
  // are the given window, or 1.
  TTwoImageDialog(const std::string& nib, const std::string& window, const TWindowList* source,
                  const TImageWindow* given, bool twoPopups);
  // The window of a 1-based choice; null outside the list.
  TImageWindow* WindowAt(int choice) const;
  // The calibration unit of the image in the window of the choice; pixels when none.
  CalibrationUnit UnitAt(int choice) const;
  // The phase-correlation fields OK reads: the frequency limit (field 10) and, with `focus`, the
  // focus difference and the voltage (7 and 8). The first that holds no number in range, after
  // saying why; 0 when all do.
  short RefusedCorrelationField(bool focus);

  std::vector<TImageWindow*> mWindows;
  int mFirstChoice = 1;
  int mSecondChoice = 1;
  bool mTwoPopups;
};

// The unit text of the highest spatial frequency for an image's calibration: 1/Å for Å images,
// 1/nm for nm images, 1/Pixels otherwise.
std::string FrequencyUnitText(CalibrationUnit unit);
bool IsLengthCalibrated(CalibrationUnit unit);

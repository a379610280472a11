#pragma once
// Picks two images to align and the method: cross-correlation or phase correlation with its
// frequency limit and optional focus difference.

#include "image/ui/TTwoImageDialog.h"

#include <cstdint>

class TAlignImagesDialog : public TTwoImageDialog {
public:
  TAlignImagesDialog(const TWindowList* windows, const TImageWindow* given);
  bool DoDialogCommand(std::uint32_t cmd) override;
  void DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) override;
  short VerifyInput() override;
  // Windows, method (0 cross-correlation, 1 phase correlation), frequency limit (left as it is
  // for cross-correlation), focus difference and wavelength [Å] (0 unless asked for).
  void GetImageChoices(TImageWindow** first, TImageWindow** second, std::int32_t& method,
                       float& limit, float& focusDifference, float& wavelength) const;

};

// The analysis commands of the image menu that are carried out here before another part of the
// program takes over: the aberration correction asks for the microscope and the sampling, then
// squares the working area, and hands the window to the installed correction.

#include "imagewindow/ImageMenuActions.h"

#include "app/ui/TSelection.h"
#include "specimen/TMicroscope.h"
#include "image/TImage.h"
#include "imagewindow/ImageCommandTable.h"
#include "imagewindow/TAberrationMicroscopeSettingsDialog.h"
#include "imagewindow/TImageWindow.h"
#include "numeric/TArray.h"
#include "reconstruction/TIERecord.h"

#include <algorithm>

namespace imagemenu {

bool AberrationCorrection(TImageWindow& window, const TAberrationCorrection& correct) {
  TImage& image = *window.Image();
  // The reconstruction record's microscope, which keeps what the user last confirmed.
  TMicroscope& microscope = gTIERecord.microscope;
  {
    TAberrationMicroscopeSettingsDialog dialog(&image, &microscope, &gTIERecord.sampling);
    if (dialog.DoModal() != 1) return true;
  }
  // The working area: a centred square, of the selection or of at most 256 pixels.
  platform::Rect square;
  if (const TSelection* selection = window.Selection()) {
    const platform::Rect& r = selection->mSelectionRect;
    const int h = std::min(r.right - r.left, r.bottom - r.top) / 2;
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    square = platform::MakeRect(cx - h, cy - h, cx + h, cy + h);
  } else {
    const int w = static_cast<int>(image.mData->mWidth), ht = static_cast<int>(image.mData->mHeight);
    const int s = std::min({w, ht, 256});
    square = platform::MakeRect((w - s) / 2, (ht - s) / 2, (s + w) / 2, (s + ht) / 2);
  }
  auto selection = std::make_unique<TSelection>(square, &window);
  selection->Select(true);
  window.SetSelection(std::move(selection));
  window.DoUpdate();
  correct(window, microscope);
  return true;
}

}  // namespace imagemenu

void InstallAberrationCorrection(const TAberrationCorrection& correction) {
  if (!correction) {
    InstallImageCommand(platform::FourChar("abcr"), {});
    return;
  }
  InstallImageCommand(platform::FourChar("abcr"), [correction](TImageWindow& window) {
    return imagemenu::AberrationCorrection(window, correction);
  });
}

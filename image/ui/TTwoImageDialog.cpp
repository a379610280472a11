/*
 * Gathers the image windows of a list into one vector, shows their titles in one or two pop-ups,
 * and turns a 1-based pop-up number back into a window. The vector and the pop-ups must keep the
 * same order, since the number is the one link between them. Pop-up commands update the stored
 * choices, and WindowAt and UnitAt look a choice up in the vector. The window pointers are
 * borrowed, not owned.
 */
#include "image/ui/TTwoImageDialog.h"

#include "image/TImage.h"
#include "imagewindow/TImageWindow.h"
#include "app/ui/ApplicationFunctions.h"
#include "app/ui/TWindowList.h"
#include "platform/ui/PlatformWindow.h"

#include <cmath>
#include <limits>

TTwoImageDialog::TTwoImageDialog(const std::string& nib, const std::string& window,
                                 const TWindowList* source, const TImageWindow* given,
                                 bool twoPopups)
    : TNibDialog(nib, window), mTwoPopups(twoPopups) {
  if (source == nullptr) source = GetApplicationWindowList();
  // The application's list is tested as well; without it the dialog lists nothing.
  if (source != nullptr)
    for (int i = 0; i < source->WindowCount(); ++i) {
      TWindow* w = source->GetTWindow(i);
      if (w == nullptr || w->WindowType() != TImageWindow::kWindowType) continue;
      if (auto* imageWindow = dynamic_cast<TImageWindow*>(w)) {
        mWindows.push_back(imageWindow);
        // The size after the push is the window's 1-based number: the third image window found
        // gives 3. A given window that is not listed leaves both choices at 1.
        if (imageWindow == given) mFirstChoice = mSecondChoice = static_cast<int>(mWindows.size());
      }
    }
  DrawPopupMenu1();
  DrawPopupMenu2();
}

void TTwoImageDialog::DrawPopupMenu1() {
  platform::TPlatformWindow* window = PlatformWindow();
  if (window == nullptr) return;
  std::vector<std::string> titles;
  for (const TImageWindow* w : mWindows)
    titles.push_back(w->PlatformWindow() != nullptr ? w->PlatformWindow()->Title() : std::string());
  window->SetPopupItems(platform::QrvsId(3), titles);
  // Without titles there is no item to select.
  if (!titles.empty()) SetControlValue(3, mFirstChoice);
}

void TTwoImageDialog::DrawPopupMenu2() {
  platform::TPlatformWindow* window = PlatformWindow();
  // The constructor calls this for dialogs with one pop-up too, and they leave here.
  if (window == nullptr || !mTwoPopups) return;
  std::vector<std::string> titles;
  for (const TImageWindow* w : mWindows)
    titles.push_back(w->PlatformWindow() != nullptr ? w->PlatformWindow()->Title() : std::string());
  window->SetPopupItems(platform::QrvsId(4), titles);
  if (!titles.empty()) SetControlValue(4, mSecondChoice);
}

bool TTwoImageDialog::DoDialogCommand(std::uint32_t cmd) {
  if (cmd == platform::FourChar("dg03")) {
    mFirstChoice = GetControlValue(3);
    return true;
  }
  if (cmd == platform::FourChar("dg04") && mTwoPopups) {
    mSecondChoice = GetControlValue(4);
    return true;
  }
  return false;
}

TImageWindow* TTwoImageDialog::WindowAt(int choice) const {
  // Choice 1 is element 0. With no windows even the default choice 1 fails this test.
  if (choice < 1 || choice > static_cast<int>(mWindows.size())) return nullptr;
  return mWindows[static_cast<std::size_t>(choice - 1)];
}

short TTwoImageDialog::RefusedCorrelationField(bool focus) {
  // The smallest positive normal double, used as the lower limit to keep 0 itself out of range.
  constexpr double kAboveZero = std::numeric_limits<double>::min();
  if (!TypedNumber(*this, 10, kAboveZero, 1.0e6, false, "The frequency limit must be above 0")) return 10;
  if (!focus) return 0;
  // [Å]: 100 µm is far beyond any focal series.
  if (!TypedNumber(*this, 7, -1.0e6, 1.0e6, false, "The focus difference must lie from -1000000 to 1000000 Å"))
    return 7;
  if (!TypedNumber(*this, 8, kAboveZero, 10000, false, "The voltage must be greater than 0 kV and at most 10000 kV"))
    return 8;
  return 0;
}

CalibrationUnit TTwoImageDialog::UnitAt(int choice) const {
  const TImageWindow* w = WindowAt(choice);
  return w != nullptr && w->Image() != nullptr ? w->Image()->mCalibrationUnit
                                               : CalibrationUnit::kPixels;
}

bool IsLengthCalibrated(CalibrationUnit unit) {
  return unit == CalibrationUnit::kAngstrom || unit == CalibrationUnit::kNanometre;
}

std::string FrequencyUnitText(CalibrationUnit unit) {
  switch (unit) {
    case CalibrationUnit::kAngstrom: return "1/\u00c5";
    case CalibrationUnit::kNanometre: return "1/nm";
    default: return "1/Pixels";
  }
}

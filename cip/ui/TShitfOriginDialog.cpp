/*
 * Asks how an image's origin should move, either by a plane group or by a translation, and applies
 * the answer. SetMotifOrigin opens the dialog through GetPlaneGroup, which reports the chosen mode
 * in gUsePlaneGroup and fills either the group or the shift. Controls 20 to 28 act as one radio
 * set: 20 to 27 are fixed fractions of the image size and 28 uses the two typed fields. The last
 * translation is held in a global, so it is offered again the next time, even if the dialog was
 * cancelled.
 */
#include "cip/ui/TShitfOriginDialog.h"

#include <string>
#include <utility>

#include "app/FieldNumber.h"
#include "app/UserMessages.h"

#include "cip/PhaseOrigin.h"
#include "image/ImageMatching.h"
#include "image/TImage.h"
#include "platform/ui/PlatformWindow.h"

int gPlaneGroup = 1;
bool gUsePlaneGroup = false;
// Control number of the last translation, or 0 while none has been chosen.
short gLastSpecifiedTranslation = 0;

namespace {

using platform::FourChar;

constexpr int kPopup = 3, kByGroup = 18, kByTranslation = 19, kCustom = 28, kCustomX = 29, kCustomY = 30;

}  // namespace

TShitfOriginDialog::TShitfOriginDialog(int planeGroup, long width, long height)
    : TNibDialog("Processing2", "ShiftOrigin"), mPlaneGroup(planeGroup), mWidth(width), mHeight(height) {
  SetControlValue(kPopup, planeGroup);
  // The group mode is offered only when both sides are powers of two.
  if (!(IsPowerOfTwo(width) && IsPowerOfTwo(height))) DisableControlByID(platform::QrvsId(kByGroup));
  // Each opening starts in translation mode, whatever was used before, so a cancelled dialog
  // leaves this false.
  gUsePlaneGroup = false;
  SetControlValue(kByGroup, 0);
  SetControlValue(kByTranslation, 1);
  DisableControlByID(platform::QrvsId(kPopup));
  for (int id = 20; id <= kCustom; ++id) SetControlValue(id, id == gLastSpecifiedTranslation ? 1 : 0);
}

void TShitfOriginDialog::SetTranslationEnabled(bool enable) {
  // The popup and the translation buttons are never enabled together; enabling one side disables
  // the other.
  enable ? DisableControlByID(platform::QrvsId(kPopup)) : EnableControlByID(platform::QrvsId(kPopup));
  for (int id = 20; id <= kCustom; ++id)
    enable ? EnableControlByID(platform::QrvsId(id)) : DisableControlByID(platform::QrvsId(id));
}

void TShitfOriginDialog::ChooseTranslation(int id) {
  // The previous button is cleared before the new one is set, because the global holds the only
  // record of which one was on.
  if (gLastSpecifiedTranslation != 0 && gLastSpecifiedTranslation != id) SetControlValue(gLastSpecifiedTranslation, 0);
  SetControlValue(id, 1);
  gLastSpecifiedTranslation = short(id);
  // Choosing a translation also leaves the group mode.
  if (GetControlValue(kByTranslation) == 0) {
    SetControlValue(kByTranslation, 1);
    SetControlValue(kByGroup, 0);
    SetTranslationEnabled(true);
  }
}

void TShitfOriginDialog::ChooseCustomTranslation() {
  if (GetControlValue(kByTranslation) == 0) {
    SetControlValue(kByTranslation, 1);
    SetControlValue(kByGroup, 0);
    SetTranslationEnabled(true);
  }
  // Nothing is reselected when the custom button is already on, so repeated keystrokes in the
  // fields do no extra work.
  if (gLastSpecifiedTranslation != kCustom || GetControlValue(kCustom) == 0) ChooseTranslation(kCustom);
}

bool TShitfOriginDialog::DoDialogCommand(std::uint32_t cmd) {
  if (cmd == FourChar("dg03")) {
    // The popup counts only while the group mode is on.
    if (GetControlValue(kByGroup) != 0) mPlaneGroup = GetControlValue(kPopup);
    return true;
  }
  if (cmd == FourChar("dg18")) {
    SetControlValue(kByGroup, 1);
    SetControlValue(kByTranslation, 0);
    SetTranslationEnabled(false);
    mPlaneGroup = GetControlValue(kPopup);
    return true;
  }
  if (cmd == FourChar("dg19")) {
    SetControlValue(kByTranslation, 1);
    SetControlValue(kByGroup, 0);
    SetTranslationEnabled(true);
    return true;
  }
  if (cmd == FourChar("dg29") || cmd == FourChar("dg30")) {
    ChooseCustomTranslation();
    return true;
  }
  for (int id = 20; id <= kCustom; ++id)
    if (cmd == FourChar("dg" + std::to_string(id))) {
      ChooseTranslation(id);
      return true;
    }
  return false;
}

short TShitfOriginDialog::VerifyInput() {
  // The typed fields matter only for a custom translation. For a width of 256, −256 to 256 is
  // accepted.
  if (GetControlValue(kByGroup) != 0 || gLastSpecifiedTranslation != kCustom) return 0;
  for (const auto& [item, size] : {std::pair{kCustomX, mWidth}, std::pair{kCustomY, mHeight}}) {
    if (!TypedNumber(*this, {item, -double(size), double(size), false,
                             "The translation must lie within the image, -" + std::to_string(size) + " to " +
                                 std::to_string(size) + " pixels"}))
      return static_cast<short>(item);
  }
  return 0;
}

void TShitfOriginDialog::DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) {
  // Typing in either field selects the custom translation first; the key then goes on to the usual
  // handling.
  if (controlId == kCustomX || controlId == kCustomY) ChooseCustomTranslation();
  TNibDialog::DoKeyDownInControl(controlId, key);
}

bool GetPlaneGroup(int& group, float& x, float& y, long width, long height) {
  TShitfOriginDialog dialog(group, width, height);
  if (dialog.DoModal() == 0) return false;
  gUsePlaneGroup = dialog.GetControlValue(kByGroup) != 0;
  // In group mode x and y are left untouched, so the caller must check gUsePlaneGroup before using
  // them.
  if (gUsePlaneGroup) {
    group = dialog.GetControlValue(kPopup);
    return true;
  }
  // Accepting without ever choosing a translation means half the image in both directions.
  if (gLastSpecifiedTranslation == 0) gLastSpecifiedTranslation = 20;
  const long W = width, H = height;
  switch (gLastSpecifiedTranslation) {
    // Whole-number division: a width of 255 gives 127.
    case 20: x = float(W / 2), y = float(H / 2); break;
    case 21: x = float(W / 4), y = float(H / 4); break;
    case 22: x = float(W / 4), y = float(H / 2); break;
    case 23: x = float(W / 2), y = float(H / 4); break;
    case 24: x = float(W / 2), y = 0; break;
    case 25: x = 0, y = float(H / 2); break;
    case 26: x = float(W / 4), y = 0; break;
    case 27: x = 0, y = float(H / 4); break;
    default:
      x = float(ReadFieldNumber(dialog.GetDialogItemText(kCustomX).value_or("")).value_or(0));
      y = float(ReadFieldNumber(dialog.GetDialogItemText(kCustomY).value_or("")).value_or(0));
      break;
  }
  // Negative shifts are turned into the equivalent positive ones: −10 on a width of 256 becomes
  // 246.
  if (x < 0) x += float(W);
  if (y < 0) y += float(H);
  return true;
}

void SetMotifOrigin(TImage& image) {
  float x = 0, y = 0;
  const long W = image.mData->mWidth, H = image.mData->mHeight;
  // The global is passed by reference, so an accepted group is preselected next time.
  if (!GetPlaneGroup(gPlaneGroup, x, y, W, H)) return;
  if (!gUsePlaneGroup) {
    image.ShiftOrigin(x, y);
    return;
  }
  long sx = 0, sy = 0;
  SetMotifOrigin(image, ::PlaneGroup(gPlaneGroup), sx, sy);
}

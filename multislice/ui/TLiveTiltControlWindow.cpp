/*
 * Edits the tilt of one bound simulated image and has that image recompute after each accepted
 * change. mTilt holds the tilt twice, as components x and y and as angle z in radians with
 * direction w; the edited pair is the master and the other is derived from it with the
 * simulation's wavelength and specimen. Both key handlers end in Recompute, which hands the tilt
 * to the image, remakes the diffraction pattern from the new wave and redraws. The parameter the
 * arrow keys step is a global, so a later window starts with it.
 */
#include "multislice/ui/TLiveTiltControlWindow.h"

#include <algorithm>
#include <optional>

#include "ctf/LensFieldBounds.h"
#include "diffraction/ui/RecipLatticeWindows.h"
#include "multislice/LiveMicroscopeControl.h"
#include "multislice/TDiffractionPattern.h"
#include "multislice/TSImage.h"
#include "multislice/TSimulation.h"
#include "platform/ui/Menus.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "platform/FormatText.h"

TLiveTiltControlWindow* gLiveTiltControlWindow = nullptr;
std::int16_t gLTSelectedControl = 3;

TLiveTiltControlWindow::TLiveTiltControlWindow(TSImage* image) : TWindow("Parameters", "LiveTilt") {
  using namespace lens_fields;
  mFields.Add(5, kTiltMrad);
  mFields.Add(6, kAngleDegrees);
  for (int field : {7, 8}) mFields.Add(field, kTiltComponent);
  SelectImage(image);
  Show();
  Draw();
}

// The pointer is cleared only when it names this window, so destroying one window cannot wipe the
// entry of another.
TLiveTiltControlWindow::~TLiveTiltControlWindow() {
  if (gLiveTiltControlWindow == this) gLiveTiltControlWindow = nullptr;
}

// A null image or one without a live simulation changes nothing: the earlier binding and its tilt
// stay in force. mTilt is the window's own copy, which reaches the image again through Recompute.
void TLiveTiltControlWindow::SelectImage(TSImage* image) {
  if (image == nullptr || image->LiveSimulation() == nullptr) return;
  mImage = image;
  mTilt = image->LiveSimulation()->mCrystalTilt;
  ShowTilt(true, true);
  SetControlValue(3, gLTSelectedControl == 3 ? 1 : 0);
  SetControlValue(4, gLTSelectedControl == 4 ? 1 : 0);
  ComputeDiffractionPattern();
  Draw();
}

// The image is not owned, so this must run before the bound image is destroyed. Any other image is
// ignored. The fields keep their last text, but with mImage null the key handlers return at once.
void TLiveTiltControlWindow::RemoveImage(TSImage* image) {
  if (image == nullptr || image != mImage) return;
  mImage = nullptr;
  mPattern.reset();
}

void TLiveTiltControlWindow::ComputeDiffractionPattern() {
  mPattern.reset();
  if (mImage != nullptr && mImage->LiveSimulation() != nullptr)
    mPattern = TDiffractionPattern::OfLiveWave(*mImage->LiveSimulation());
}

void TLiveTiltControlWindow::ShowTilt(bool components, bool angles) {
  if (components) {
    SetDialogItemText(7, platform::FormatText("%0.2f", mTilt.x));
    SetDialogItemText(8, platform::FormatText("%0.2f", mTilt.y));
  }
  if (angles) {
    // The angle is kept in radians and shown in mrad: 0.0125 reads 12.50.
    SetDialogItemText(5, platform::FormatText("%0.2f", mTilt.z * 1000.0));
    SetDialogItemText(6, platform::FormatText("%0.2f", mTilt.w));
  }
}

// The pattern is made after the image has taken the tilt, because it is computed from the
// simulation's current wave.
void TLiveTiltControlWindow::Recompute() {
  if (mImage == nullptr) return;
  mImage->UpdateWithNewTiltParameters(mTilt);
  ComputeDiffractionPattern();
  Draw();
}

void TLiveTiltControlWindow::DoKeyDown(const platform::TKeyEvent& key) {
  if (mImage == nullptr || mImage->LiveSimulation() == nullptr) return;
  // 0x1C is the left arrow and steps down, 0x1D the right arrow and steps up; other keys go to the
  // base window.
  if (key.charCode != 0x1C && key.charCode != 0x1D) {
    TWindow::DoKeyDown(key);
    return;
  }
  const TSimulation& simulation = *mImage->LiveSimulation();
  const float sign = key.charCode == 0x1C ? -1.0f : 1.0f;
  if (gLTSelectedControl == 3) {
    // One press is 0.1 mrad: 0.0125 becomes 0.0126, shown as 12.60. The angle stops at 0, while
    // the direction below moves by one degree without being wrapped.
    mTilt.z = std::max(0.0f, mTilt.z + 1e-4f * sign);
    SetDialogItemText(5, platform::FormatText("%0.2f", mTilt.z * 1000.0));
  } else if (gLTSelectedControl == 4) {
    mTilt.w += sign;
    SetDialogItemText(6, platform::FormatText("%0.2f", mTilt.w));
  }
  if (gLTSelectedControl == 3 || gLTSelectedControl == 4) {
    TiltComponentsFromAngle(mTilt, simulation.mMicroscope.wavelength, simulation.mSpecimen);
    ShowTilt(true, false);
  }
  Recompute();
}

void TLiveTiltControlWindow::DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) {
  if (mImage == nullptr || mImage->LiveSimulation() == nullptr) return;
  const TSimulation& simulation = *mImage->LiveSimulation();
  const TLiveNumberFields::TTyped typed = mFields.KeyTyped(*this, controlId, key);
  if (!typed.number) return;
  // The fields go by pairs: the tilt changes once both hold numbers.
  const bool angles = typed.item == 5 || typed.item == 6;
  // Both fields of the pair must hold a number, since one angle or one component alone does not
  // define a tilt.
  const std::optional<double> first = mFields.Number(*this, angles ? 5 : 7);
  const std::optional<double> second = mFields.Number(*this, angles ? 6 : 8);
  if (!first || !second) return;
  if (angles) {
    mTilt.z = static_cast<float>(*first * 0.001);
    mTilt.w = static_cast<float>(*second);
    TiltComponentsFromAngle(mTilt, simulation.mMicroscope.wavelength, simulation.mSpecimen);
  } else if (typed.item == 7 || typed.item == 8) {
    mTilt.x = static_cast<float>(*first);
    mTilt.y = static_cast<float>(*second);
    TiltAngleFromComponents(mTilt, simulation.mMicroscope.wavelength, simulation.mSpecimen);
    // Only the derived pair is written here. Rewriting the typed fields would replace the user's
    // text between keystrokes, 1.5 turning into 1.50.
    SetDialogItemText(5, platform::FormatText("%.2f", mTilt.z * 1000.0));
    SetDialogItemText(6, platform::FormatText("%.1f", mTilt.w));
  } else {
    return;
  }
  Recompute();
}

void TLiveTiltControlWindow::Draw() {
  TWindow::Draw();
  if (mImage == nullptr || !PlatformWindow()) return;
  platform::TPort& port = PlatformWindow()->Port();
  for (int id : {100, 101}) {
    const platform::Rect frame = PlatformWindow()->ControlBounds(platform::QrvsId(id));
    port.EraseRect(frame);
    if (id == 100 && mPattern) {
      // The pattern is clipped to its frame, and the old clip is put back before the frame is
      // drawn and the next area erased.
      const platform::TRegion kept = port.GetClip();
      port.ClipRect(frame);
      PaintPatternGeometry(port, mPattern->LayoutInRect(frame, 1.25f));
      port.SetClip(kept);
    }
    port.ForeColor(platform::kBlack);
    port.FrameRect(frame);
  }
  port.Flush();
}

bool TLiveTiltControlWindow::HandleCommand(std::uint32_t cmd) {
  using platform::FourChar;
  if (cmd == FourChar("clos")) return TWindow::HandleCommand(cmd);
  if (mImage == nullptr) return false;
  int selection = 0;
  if (cmd == FourChar("dg03") || cmd == FourChar("dg05")) selection = 3;
  if (cmd == FourChar("dg04") || cmd == FourChar("dg06")) selection = 4;
  if (selection != 0) {
    if (selection != gLTSelectedControl) {
      // The global is also the id of the lit radio control, so the old one is switched off before
      // the global changes.
      SetControlValue(gLTSelectedControl, 0);
      gLTSelectedControl = static_cast<std::int16_t>(selection);
    }
    // Set even when the selection is unchanged, so that a click on the lit radio cannot leave both
    // off.
    SetControlValue(selection, 1);
    return true;
  }
  if (cmd == FourChar("lvmc")) {
    mImage->ActivateLiveControlWindow();
    return true;
  }
  return false;
}

bool TLiveTiltControlWindow::UpdateCommandStatus(std::uint32_t cmd) {
  using platform::FourChar;
  if (cmd == FourChar("clos") || (cmd == FourChar("lvmc") && mImage != nullptr)) {
    platform::EnableMenuCommand(cmd, true);
    platform::CheckMenuCommand(cmd, false);
    return true;
  }
  return false;
}

/*
 * Fills the crystal's callback table with functions that use ports, windows, dialogs and the
 * keyboard. The installer takes the current table out, replaces the entries served here and puts
 * the table back; it also installs the atom palette and the symmetry conversion window. Drawing
 * callbacks work on a port they are handed, on the current port or on the crystal's own window,
 * and do nothing when one of the latter two is absent. For dragging, one callback reports mouse
 * steps and another shows the crystal as a finished frame.
 */
#include "crystal/ui/CrystalWindowHooks.h"

#include <memory>
#include <string>

#include "app/TObjectWindow.h"
#include "app/ui/ApplicationFunctions.h"
#include "app/ui/FilePanels.h"
#include "app/ui/PenDrawing.h"
#include "app/ui/TNibDialog.h"
#include "app/ui/TWindow.h"
#include "crystal/CrystalUserHooks.h"
#include "crystal/TCrystal.h"
#include "crystal/ui/AtomPalette.h"
#include "crystal/ui/CrystalDrawing.h"
#include "crystal/ui/TAtomDialog.h"
#include "crystal/ui/TBasisDialog.h"
#include "crystal/ui/TSymTransformDialog.h"
#include "crystal/ui/TSymmetryDialog.h"
#include "platform/ui/Events.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/Port.h"
#include "platform/ui/SystemBeep.h"

void InstallCrystalWindowHooks() {
  // Only the hooks served here change; the others stay as whoever connected them left them.
  TCrystalUserHooks hooks = InstallCrystalUserHooks({});
  hooks.chooseSaveFile = [](std::string_view prompt, std::string_view defaultName) {
    return ChooseSaveFile(std::string(prompt), std::string(defaultName),
                          platform::FourChar("TEXT"), platform::FourChar("ttxt"));
  };
  hooks.drawCrystal = [](TCrystal& crystal, platform::TPort& port) {
    DrawCrystalView(crystal, port);
  };
  hooks.redrawCrystal = [](TCrystal& crystal) {
    // Without a current port there is nowhere to draw, so the request is dropped.
    if (platform::TPort* port = platform::CurrentPort()) crystal.Draw(*port, true);
  };
  hooks.drawMark = [](const TCrystal&, const TCrystalMark& mark) {
    platform::TPort* port = platform::CurrentPort();
    if (!port) return;
    // The clip and colour set below are meant for this mark alone. Each case leaves by break, not
    // return, so that the state saved here is put back on the port.
    const auto saved = port->SaveState();
    port->ClipRect(mark.clip);
    port->ForeColor(mark.color);
    switch (mark.kind) {
      case TCrystalMark::Kind::kCross:
        DrawCross(mark.a.h, mark.a.v);
        break;
      case TCrystalMark::Kind::kLine:
        DrawLine(mark.a.h, mark.a.v, mark.b.h, mark.b.v);
        break;
      case TCrystalMark::Kind::kRing:
        DrawCircle(mark.a.h, mark.a.v, mark.radius);
        break;
    }
    port->RestoreState(*saved);
  };
  hooks.trackDrag = [](TCrystal& crystal, std::optional<platform::Point> start,
                      const std::function<void(platform::Point, platform::Point)>& step) {
    // The cast gives null both for a crystal without a window and for a window of another class;
    // either way no step is reported.
    auto* window = dynamic_cast<TWindow*>(crystal.GetWindow());
    if (window == nullptr || window->PlatformWindow() == nullptr) return;
    platform::Point last = start ? *start : platform::GetMouse(*window->PlatformWindow());
    platform::TrackMouse(*window->PlatformWindow(), [&](platform::Point p) {
      // A sample at an unchanged position is skipped, and last moves on after each step, so the
      // steps join end to end: from 10, the samples 10, 12, 15 give (10, 12) and (12, 15).
      if (p == last) return;
      step(last, p);
      last = p;
    });
  };
  hooks.redrawDrag = [](TCrystal& crystal, bool scene) {
    auto* window = dynamic_cast<TWindow*>(crystal.GetWindow());
    if (window == nullptr || window->PlatformWindow() == nullptr) return;
    if (scene && window->WindowType() == platform::FourChar("glWn")) {
      window->DoUpdate();
      return;
    }
    // The frame is made whole offscreen and shown in one copy, so the picture never flickers.
    platform::TPort& port = window->PlatformWindow()->Port();
    platform::TOffscreenWorld world(port.Bounds(), 32);
    // The view rectangle is the part copied out, so it must be cleared first. The world takes the
    // port's bounds, which lets the same rectangle serve as source and destination.
    world.Port().EraseRect(crystal.mViewRect);
    crystal.Draw(world.Port(), true);
    platform::CopyBits(world.Port(), port, crystal.mViewRect, crystal.mViewRect,
                       platform::TransferMode::Copy);
    port.Flush();
  };
  hooks.alertMultipleSite = [](std::string_view text) {
    platform::TPortSaver port(platform::CurrentPort());
    auto dialog = std::make_unique<TNibDialog>("prompts", "AlertMultipleSite");
    dialog->SetDialogItemText(4, std::string(text));
    // OK and No both go on checking; only closing or cancelling stops the checks.
    return dialog->DoModal() != 0;
  };
  hooks.openDialog = [](TCrystal& crystal, TCrystalDialog dialog) {
    switch (dialog) {
      case TCrystalDialog::kAtomsInUnitCell: RunAtomDialog(crystal); break;
      case TCrystalDialog::kSymmetryOperators: RunSymmetryDialog(crystal); break;
      case TCrystalDialog::kBasis: RunBasisDialog(crystal); break;
    }
  };
  hooks.shiftKeyDown = [] { return ShiftKeyDown(); };
  hooks.optionKeyDown = [] { return OptionKeyDown(); };
  hooks.beep = [] { platform::Beep(); };
  // Taking the table out above left an empty one in its place, so the callbacks are connected
  // again from this call on.
  InstallCrystalUserHooks(std::move(hooks));
  InstallAtomPalette();
  // The window belongs to the application's window list and deletes itself when closed.
  InstallSymmetryConversion([](TCrystal& crystal) { new TSymTransformDialog(crystal); });
}

/*
 * Connects a smaller set of crystal callbacks to the user interface: naming a save file, drawing
 * the crystal and its marks, reading the Shift and Option keys, and opening the symmetry
 * conversion window. The callback table is taken out, changed and put back, so the entries for
 * mouse dragging, alerts, dialogs and the beep keep whatever an earlier installer gave them. Where
 * two installers set the same entry, the later call wins.
 */
#include "crystal/ui/CrystalWindowServices.h"

#include "app/ui/ApplicationFunctions.h"
#include "app/ui/FilePanels.h"
#include "app/ui/PenDrawing.h"
#include "crystal/CrystalUserHooks.h"
#include "crystal/ui/CrystalDrawing.h"
#include "platform/ui/Port.h"
#include "crystal/TCrystal.h"
#include "crystal/ui/TSymTransformDialog.h"

void InstallCrystalWindowServices() {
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
    if (platform::TPort* port = platform::CurrentPort()) crystal.Draw(*port, true);
  };
  hooks.drawMark = [](const TCrystal&, const TCrystalMark& mark) {
    platform::TPort* port = platform::CurrentPort();
    // With no current port the mark is skipped before any state is saved, so nothing needs
    // restoring on this path.
    if (!port) return;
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
  hooks.shiftKeyDown = [] { return ShiftKeyDown(); };
  hooks.optionKeyDown = [] { return OptionKeyDown(); };
  InstallCrystalUserHooks(std::move(hooks));
  // The window belongs to the application's window list and deletes itself when closed.
  InstallSymmetryConversion([](TCrystal& crystal) { new TSymTransformDialog(crystal); });
}

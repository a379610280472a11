/*
 * Passes the crystal code's requests for windows, dialogs, drawing and input to one replaceable
 * set of callbacks. Each wrapper tests its callback before calling it, so the crystal code also
 * runs with no user interface: requests for action then do nothing, and questions get a fixed
 * answer.
 */
#include "crystal/CrystalUserHooks.h"

#include <utility>

namespace {
TCrystalUserHooks& Hooks() {
  // Built on the first call, so the hooks are usable even during static initialisation elsewhere.
  static TCrystalUserHooks hooks;
  return hooks;
}
}  // namespace

// Replaces the whole set, so a member left empty falls back to its default and not to the previous
// hook. Installing the returned set again restores the earlier state.
TCrystalUserHooks InstallCrystalUserHooks(TCrystalUserHooks hooks) {
  return std::exchange(Hooks(), std::move(hooks));
}

void UpdateAtomWindow(const TCrystal& crystal, TAtomList* list) {
  if (Hooks().updateAtomWindow) Hooks().updateAtomWindow(crystal, list);
}

void RemoveAtomWindowList(TAtomList* list) {
  if (Hooks().removeAtomWindowList) Hooks().removeAtomWindowList(list);
}

bool AlertMultipleSite(std::string_view text) {
  // With no hook the answer is true, whereas the key and window questions below answer false.
  return Hooks().alertMultipleSite ? Hooks().alertMultipleSite(text) : true;
}

std::optional<std::filesystem::path> ChooseCrystalSaveFile(std::string_view prompt,
                                                           std::string_view defaultName) {
  if (!Hooks().chooseSaveFile) return std::nullopt;
  return Hooks().chooseSaveFile(prompt, defaultName);
}

void DrawCrystalMark(const TCrystal& crystal, const TCrystalMark& mark) {
  if (Hooks().drawMark) Hooks().drawMark(crystal, mark);
}

void RedrawCrystal(TCrystal& crystal) {
  if (Hooks().redrawCrystal) Hooks().redrawCrystal(crystal);
}

void CrystalBeep() {
  if (Hooks().beep) Hooks().beep();
}

bool CrystalShiftKeyDown() { return Hooks().shiftKeyDown && Hooks().shiftKeyDown(); }

bool CrystalOptionKeyDown() { return Hooks().optionKeyDown && Hooks().optionKeyDown(); }

bool OpenCrystalWindow(TCrystal& crystal) {
  return Hooks().openCrystalWindow && Hooks().openCrystalWindow(crystal);
}

void DrawCrystalPicture(TCrystal& crystal, platform::TPort& port) {
  if (Hooks().drawCrystal) Hooks().drawCrystal(crystal, port);
}

void TrackCrystalDrag(TCrystal& crystal, std::optional<platform::Point> start,
                      const std::function<void(platform::Point, platform::Point)>& step) {
  // With no hook, step is never called.
  if (Hooks().trackDrag) Hooks().trackDrag(crystal, start, step);
}

void RedrawCrystalDrag(TCrystal& crystal, bool scene) {
  if (Hooks().redrawDrag) Hooks().redrawDrag(crystal, scene);
}

void OpenCrystalDialog(TCrystal& crystal, TCrystalDialog dialog) {
  if (Hooks().openDialog) Hooks().openDialog(crystal, dialog);
}

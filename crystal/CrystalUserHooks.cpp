#include "crystal/CrystalUserHooks.h"

#include <utility>

namespace {
TCrystalUserHooks& Hooks() {
  static TCrystalUserHooks hooks;
  return hooks;
}
}  // namespace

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
  return Hooks().alertMultipleSite ? Hooks().alertMultipleSite(text) : true;
}

std::optional<std::filesystem::path> ChooseCrystalSaveFile(std::string_view prompt,
                                                           std::string_view defaultName) {
  if (!Hooks().chooseSaveFile) return std::nullopt;
  return Hooks().chooseSaveFile(prompt, defaultName);
}

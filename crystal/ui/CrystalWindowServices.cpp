#include "crystal/ui/CrystalWindowServices.h"

#include "app/ui/ApplicationFunctions.h"
#include "app/ui/FilePanels.h"
#include "crystal/CrystalUserHooks.h"
#include "crystal/TCrystal.h"
#include "crystal/ui/TSymTransformDialog.h"

void InstallCrystalWindowServices() {
  // Only the hooks served here change; the others stay as whoever connected them left them.
  TCrystalUserHooks hooks = InstallCrystalUserHooks({});
  hooks.chooseSaveFile = [](std::string_view prompt, std::string_view defaultName) {
    return ChooseSaveFile(std::string(prompt), std::string(defaultName),
                          platform::FourChar("TEXT"), platform::FourChar("ttxt"));
  };
  InstallCrystalUserHooks(std::move(hooks));
  // The window belongs to the application's window list and deletes itself when closed.
  InstallSymmetryConversion([](TCrystal& crystal) { new TSymTransformDialog(crystal); });
}

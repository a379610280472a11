#include "app/ui/QuorvalisMain.h"
#include "numeric/TFftPlan.h"
#include "platform/FilePaths.h"
#include "quorvalisx/QuorvalisSubsystems.h"

int main(int argc, char** argv) {
  InstallQuorvalisSubsystems();
  // Every session plans its transforms as the first did, so the same input gives the same bits.
  return QuorvalisMain(argc, argv, [] { TFftPlan::KeepWisdomIn(platform::PreferencesFolder() / "Fourier Plans"); });
}

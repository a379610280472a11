#include "app/ui/QuorvalisMain.h"
#include "image/ui/ImageWindowServices.h"
#include "script/ui/TScriptWindow.h"

int main(int argc, char** argv) {
  // The image and script windows sit above the application library, so the executable connects them.
  InstallImageWindowServices();
  qrvs::script_ui::InstallScriptWindowServices();
  return QuorvalisMain(argc, argv);
}

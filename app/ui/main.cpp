#include "app/ui/QuorvalisMain.h"
#include "crystal/ui/CrystalWindowServices.h"
#include "fileformats/ui/ImageFileServices.h"
#include "glview/TCrystalWindow.h"
#include "image/ui/ImageWindowServices.h"
#include "script/ui/TScriptWindow.h"

int main(int argc, char** argv) {
  // The image, crystal and script windows sit above the application library, so the executable
  // connects them.
  InstallImageWindowServices();
  InstallImageFileServices();
  InstallCrystalWindowServices();
  InstallCrystalOpenGLWindow();
  qrvs::script_ui::InstallScriptWindowServices();
  return QuorvalisMain(argc, argv);
}

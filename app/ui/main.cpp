#include "app/ui/QuorvalisMain.h"
#include "crystal/ui/CrystalWindowServices.h"
#include "fileformats/ui/ImageFileServices.h"
#include "glview/TCrystalWindow.h"
#include "image/ui/ImageWindowServices.h"
#include "script/ui/TScriptWindow.h"
#include "simulation/ui/SimulationDocumentServices.h"

int main(int argc, char** argv) {
  // The image, crystal, simulation and script windows sit above the application library, so the executable
  // connects them.
  InstallImageWindowServices();
  InstallImageFileServices();
  InstallCrystalWindowServices();
  InstallCrystalOpenGLWindow();
  InstallSimulationDocumentServices();
  qrvs::script_ui::InstallScriptWindowServices();
  return QuorvalisMain(argc, argv);
}

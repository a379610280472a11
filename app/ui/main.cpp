#include "app/ui/QuorvalisMain.h"
#include "crystal/ui/CrystalWindowServices.h"
#include "image/ui/ImageWindowServices.h"

int main(int argc, char** argv) {
  // The image and crystal windows sit above the application library, so the executable connects
  // them.
  InstallImageWindowServices();
  InstallCrystalWindowServices();
  return QuorvalisMain(argc, argv);
}

#include "app/ui/QuorvalisMain.h"
#include "image/ui/ImageWindowServices.h"

int main(int argc, char** argv) {
  // The image windows sit above the application library, so the executable connects them.
  InstallImageWindowServices();
  return QuorvalisMain(argc, argv);
}

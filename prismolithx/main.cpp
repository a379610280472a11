/*
 * Passes the command line to PrismolithMain and returns its result.
 */
#include "builder/ui/PrismolithMain.h"

int main(int argc, char** argv) { return PrismolithMain(argc, argv); }

/*
 * Hands the command line to QuorvalisMain and returns its result as exit code.
 */
#include "app/QuorvalisMain.h"

int main(int argc, char** argv) { return QuorvalisMain(argc, argv); }

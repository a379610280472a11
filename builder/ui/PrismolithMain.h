#pragma once

// Runs PrismolithX from start-up to quit and returns the process exit status: the preferences,
// the menus and windows, the structure file named on the command line (into crystal A), the
// event loop, and at the quit the preferences written back.
int PrismolithMain(int argc, char** argv);

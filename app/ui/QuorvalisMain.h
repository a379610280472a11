#pragma once

// Runs QuorvalisX from start-up to quit and returns the process exit status.
int QuorvalisMain(int argc, char** argv);

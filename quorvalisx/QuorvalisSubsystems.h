#pragma once
// Connects the image, crystal, simulation and script windows, which sit above the application
// library, to it: their commands, dialogs, hooks and services. The program calls this once before
// its event loop; tests call it to run with what the program runs with.

void InstallQuorvalisSubsystems();

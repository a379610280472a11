#pragma once
// Connects the crystal model to the windows: the save panel its files are named in, and the
// symmetry-conversion window that the application opens on the document's crystal ('sytc').
// The program calls it once at start-up; tests call it to reach those windows.

void InstallCrystalWindowHooks();

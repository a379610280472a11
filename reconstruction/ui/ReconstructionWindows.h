#pragma once
// Connects the reconstructions to the windows at start-up: the host calls the runs reach windows
// through, the Reconstruction menu's Align Image Series… ('algN') and Image Stack Series…
// ('cStk'), the align item of a stack's menu and the log window's opener.

void InstallReconstructionWindows();

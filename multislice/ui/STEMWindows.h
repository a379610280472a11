#pragma once
// Connects the 'stem' command to its windows: the STEM parameter dialog, the memory dialog, the
// STEM output window and the Option key (Ronchigram).

void InstallSTEMWindows();

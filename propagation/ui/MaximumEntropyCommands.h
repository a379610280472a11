#pragma once
// Image > Maximum Entropy Deconvolution ('mxed') and Weak Phase Maximum Entropy Deconvolution
// ('memx'): the dialog, the run on the window's image, and the results in new windows.

class TImageWindow;

void InstallMaximumEntropyCommands();
void MaximumEntropyDeconvolution(TImageWindow* window);
void WPOMaximumEntropyDeconvolution(TImageWindow* window);

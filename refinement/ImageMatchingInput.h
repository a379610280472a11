#pragma once
// What every comparison with the simulation starts from: the readers that fetch one simulated
// image or one exit wave of the current calculation (gCurrentSimulation) into a working image.

class TImage;

enum class ExitWaveMode { kAmplitude = 0, kPhase = 1, kComplex = 2 };

// Simulated image n (thickness-major: t × foci + f) in real space as real float pixels. With
// onGrid the image keeps the calculation's sampling (its on-grid flag set); otherwise it is
// calibrated in Å from the cell and its x and y sampling made equal. False, with the image
// unchanged, when there is no simulation or the image cannot be read.
bool ReadImageFromCalculation(TImage* image, short n, bool onGrid);
// Exit wave n (by thickness index) as amplitude or phase, or complex for kComplex (the complex
// wave in real space); otherwise as ReadImageFromCalculation.
bool ReadExitWaveFromCalculation(TImage* image, ExitWaveMode mode, short n, bool onGrid);

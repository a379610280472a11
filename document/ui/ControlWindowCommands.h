#pragma once
// What the buttons of the results palette (app/ui/TControlWindow.h) do with the current
// simulation: the result buttons choose the kind and, through a prompt, the output; the
// Fourier-transform button turns the choice into its transform (a diffraction pattern), or an
// exit wave's pattern back into the wave; the display button shows the choice on the display
// window, the file button writes it, cancel forgets it.

#include "multislice/SimulationTypes.h"

class TWindow;

// The space of the next display (real, or Fourier for diffraction patterns).
extern DataSpace gOutputDisplayMode;
// The kind being displayed or written.
extern DisplayObjectType gDisplayObjectType;
// The output chosen last (from 0), -1 at first; with gAutoIncrementOutput the next prompt
// proposes the one after it.
extern short gLastOutput;
extern bool gAutoIncrementOutput;

void CBPotentialCommand(TWindow* window);
void CBExitWaveFunctionCommand(TWindow* window);
void CBDiffractionPatternCommand(TWindow* window);
void CBImageCommand(TWindow* window);
void CBFFTCommand(TWindow* window);
void CBDisplayCommand(TWindow* window);
void CBFileCommand(TWindow* window);
void CBCancelCommand(TWindow* window);

// Installs the callbacks as the palette's actions and its repeats as those of simulated images.
void InstallControlWindowCommands();

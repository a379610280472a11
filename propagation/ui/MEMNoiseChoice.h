#pragma once
// The noise controls both deconvolution dialogs share: radios 8 (Wiener estimate), 9 (a
// percentage, text 10) and 11 (an image, pop-up 12 of the open image windows). Without an image
// window the image choice is disabled.

#include "propagation/MEMRecord.h"

#include <cstdint>
#include <vector>

class TImageWindow;
class TNibDialog;
class TWindow;

// The image windows of the application, in its window list's order.
std::vector<TImageWindow*> ListedImageWindows();
// Fills pop-up 12 (and `also`, when not 0) with the windows' titles; sets the radios. OK then
// refuses a percentage that is no number of 0 or more.
void SetUpNoiseChoice(TNibDialog& dialog, const std::vector<TImageWindow*>& windows, MEMNoiseSource source,
                      float percentage, int also = 0);
// The radio commands 'dg08', 'dg09', 'dg11' and 'dg12'; true when taken.
bool DoNoiseChoiceCommand(TWindow& dialog, std::uint32_t cmd);
// The number fields both dialogs share: the step size (13), the iterations (14, none is a run
// that shows its start) and the restart count (15).
void RequireDeconvolutionNumbers(TNibDialog& dialog);
// The record's noise source, percentage and image from the controls.
void CollectNoiseChoice(const TWindow& dialog, const std::vector<TImageWindow*>& windows, MEMNoiseSource& source,
                        float& percentage, const TImage*& image);

#pragma once
// The window of one of a run's iteration images (the amplitude or the phase of the current exit
// wave). It clears the handle the run reaches it through when the user closes it, so the run
// opens a new window rather than using a deleted one.

#include "imagewindow/TImageWindow.h"

class TIterationImageWindow : public TImageWindow {
public:
  // Takes the image; *handle points at the window until it closes.
  TIterationImageWindow(TImage* image, TIterationImageWindow** handle);
  ~TIterationImageWindow() override;

private:
  TIterationImageWindow** mHandle;
};

// The window of iteration slot 0 (amplitude) or 1 (phase), or null when none is open.
TIterationImageWindow* IterationImageWindow(int slot);
// Shows the image of a slot as the reconstruction host's showIterationImage describes it.
void ShowIterationImage(int slot, std::unique_ptr<TImage> image, std::string_view text, int left, int top, float zoom);

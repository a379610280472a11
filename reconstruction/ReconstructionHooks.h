#pragma once
// How the reconstruction runs reach windows without knowing them: reconstruction/ui installs the
// calls at start-up; tests install their own. Until then every call does nothing (a question
// answers false).

#include <functional>
#include <utility>
#include <memory>
#include <string_view>
#include <vector>

class TImage;
class TImageStack;
struct TIERecord;

struct TReconstructionHooks {
  // Opens the aligned-images window on a copy of the record, taking over the images.
  std::function<void(const TIERecord&, std::vector<std::unique_ptr<TImage>>)> showAligned;
  // Shows an image or a stack in a new window, which takes it over.
  std::function<void(std::unique_ptr<TImage>)> showImage;
  std::function<void(std::unique_ptr<TImageStack>)> showStack;
  // An OK/Cancel question; true for OK.
  std::function<bool(std::string_view)> ask;
  // A Continue/Cancel question; true for Continue. Without it, ask serves.
  std::function<bool(std::string_view)> askContinue;
  // A graph window of y against x with that title and x label.
  std::function<void(std::string_view title, const std::vector<float>& x, const std::vector<float>& y,
                     std::string_view xLabel)>
      showGraph;
  // The run's iteration images: slot 0 the amplitude, 1 the phase of the current exit wave. The
  // first call of a slot opens a window at (left, top) with magnification zoom, which takes the
  // image; later calls show the new values in that window and retitle it "<title> : <text>",
  // or open a new one when the user has closed it. Slot −1 forgets the windows of an earlier run.
  std::function<void(int slot, std::unique_ptr<TImage> image, std::string_view text, int left, int top, float zoom)>
      showIterationImage;
  // The width and height of the main screen in pixels; without it a screen of 1024 × 1024 is
  // assumed.
  std::function<std::pair<int, int>()> screenSize;
  // A new text window of that title holding the text.
  std::function<void(std::string_view title, std::string_view text)> showText;
  // The propagated-images window of a finished run: the record (counting exactly the images),
  // the model amplitudes of the run, the measured amplitudes and the exit wave, which the window
  // takes over; nonLinear says the model images come from non-linear imaging and are shown as
  // they are. Without it the run offers no such window.
  std::function<void(const TIERecord&, std::vector<std::unique_ptr<TImage>> models,
                     std::vector<std::unique_ptr<TImage>> measured, std::unique_ptr<TImage> exitWave, bool nonLinear)>
      showPropagated;
};

// Installs the calls and returns the previous ones.
TReconstructionHooks InstallReconstructionHooks(TReconstructionHooks hooks);
const TReconstructionHooks& ReconstructionHooks();

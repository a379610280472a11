#pragma once
// The floating results palette "Display": four result buttons (potential, exit wave, diffraction
// pattern, image) choose what to show, four action buttons (Fourier transform, display, file,
// cancel) act on the choice, and three fields give the cell repeats across and down and the zoom
// of each shown image. The part of the program that owns the results installs what the buttons
// do (TControlWindowActions) before the palette is made; a button without an action is dimmed.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "app/ui/TPictureControl.h"
#include "app/ui/TWindow.h"

struct TControlWindowActions {
  TControl::Callback potential = nullptr, exitWave = nullptr, diffractionPattern = nullptr, image = nullptr;
  TControl::Callback fourier = nullptr, display = nullptr, file = nullptr, cancel = nullptr;
  // Whether there are results to choose from (a current simulation); clicks are ignored without.
  std::function<bool()> hasResults;
  // Whether the potential button is refused (a layered simulation without layers).
  std::function<bool()> noPotentials;
};
// Returns the previous actions.
TControlWindowActions InstallControlWindowActions(TControlWindowActions actions);
const TControlWindowActions& ControlWindowActions();

class TControlWindow : public TWindow {
public:
  static constexpr int kPotentialButton = 0, kExitWaveButton = 1, kDiffractionButton = 2, kImageButton = 3;
  static constexpr int kFourierButton = 0, kDisplayButton = 1, kFileButton = 2, kCancelButton = 3;

  TControlWindow();
  ~TControlWindow() override;

  // Two etched separators and the eight buttons.
  void Draw() override;
  // Keeps the palette's size; only its top-left corner follows the rectangle.
  void SetWindowRect(const platform::Rect& rect) override;
  // 'clos' closes the palette; nothing else is taken.
  bool HandleCommand(std::uint32_t cmd) override;
  bool UpdateCommandStatus(std::uint32_t) override { return false; }
  // A result button chooses (deselecting the previous one); an action button acts only while a
  // result is chosen. Nothing happens without results.
  bool DoMouseDownInContent(const platform::TMouseEvent& event) override;

  // Deselects the chosen result button; no result is chosen afterwards.
  void DeselectCurrentDisplayObject();
  // Deselects every button and forgets the Fourier transform: the end of every display, file
  // output and cancel.
  void ResetButtons();
  // The cell repeats of the fields 1 and 2, kept within 1 … 50 (a field that holds no number
  // keeps the last value); the fields then show the values used.
  void GetNumberOfDisplayUnits(short* across, short* down);
  // The zoom of field 3 (above 0, at most 50; otherwise the value kept).
  float GetZoomFactor();
  void SelectButton(TControl& button, bool on);

  long outputType = 6;       // the DisplayObjectType of the next display (1 … 10)
  std::array<std::unique_ptr<TPictureControl>, 4> resultButtons;
  short selectedResult = -1;  // 0 … 3, -1 for none
  short outputIndex = 0;      // the output chosen last, from 0
  short exitWaveForm = 0;     // last choice 0 … 3 of the complex-output dialog for exit waves
  short imageWaveForm = 0;    // and for image-plane waves
  short cellsAcross = 1, cellsDown = 1;
  float zoomFactor = 1.0f;
  bool fourierPressed = false;
  std::array<std::unique_ptr<TPictureControl>, 4> actionButtons;
};

extern TControlWindow* gControlWindow;

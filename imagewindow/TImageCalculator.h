#pragma once
// The image calculator: a pocket calculator in reverse Polish notation whose operands may be
// whole images as well as numbers. Numbers are typed on the keyboard (or sent as commands by
// its buttons); the operations of the stack run on X and Y; any image on the stack can be
// opened in a window of its own. At most one exists, reached through gImageCalculator.
//
// The window is the layout "Calculator" of "Processing2": a button per command, the image
// selector and the angle-unit buttons; the five stack levels and the typed entry are drawn as
// text into its rows and display area.

#include "app/ui/TWindow.h"
#include "imagewindow/TImageCalculatorStack.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TImageCalculator : public TWindow {
public:
  TImageCalculator();
  ~TImageCalculator() override;

  void DoKeyDown(const platform::TKeyEvent& key) override;
  bool HandleCommand(std::uint32_t cmd) override;
  bool UpdateCommandStatus(std::uint32_t cmd) override;
  void Draw() override;

  // Shows X after an operation; with `lift` the next number typed pushes the stack first.
  void SetNewValue(bool lift);
  void StartNewInput();
  // The typed text's value into X (and the X row redrawn).
  void DrawCurrentValue();
  void DrawCalculatorStack();
  void DrawCalculatorDisplay();
  // Lists the open image and graph windows, oldest first; the newest becomes the choice.
  void UpdateImageSelector(bool redraw);
  // Takes a copy of the image of the listed window (1 = oldest) into X ('isel'); nothing when
  // the number is out of range or the window has closed since it was listed.
  void ChooseImage(int item);
  void Activated() override;
  // A double click on a stack row holding an image opens a copy of it in a window.
  bool DoMouseDownInContent(const platform::TMouseEvent& event) override;

  // Runs one command; false when the id is not the calculator's.
  bool ExecuteCommand(std::uint32_t id);

  TImageCalculatorStack stack;
  int entryMode = 1;
  std::string entryText;
  double entryValue = 0.0;
  TImage* displayedImage = nullptr;
  bool mantissaPositive = true;
  bool exponentPositive = true;
  bool newInputPending = false;
  bool liftPending = false;
  std::vector<TWindow*> windowList;  // not owned; checked against the open windows when chosen
  int selectorItem = 0;
  platform::Rect displayRect;
  std::array<platform::Rect, 5> rowRects{};

private:
  void DigitEntry(char digit);
  void PointEntry();
  void ExponentEntry();
  void ChangeSign();
  void DeleteEntry();
  void Enter();
  void EntryReset();
  void Lift();
  // The unary operation for the command, or null.
  static void (TImageCalculatorStackElement::*UnaryFor(std::uint32_t id))();
};

extern TImageCalculator* gImageCalculator;

// Where the calculator finds the open windows (newest first); the application's window list
// unless replaced (a program without the application object, such as a test, gives its own).
void SetCalculatorWindowSource(std::function<std::vector<TWindow*>()> source);

// Brings the calculator to the front, or opens it when there is none.
void OpenImageCalculator();
// Makes 'ical' (Image ▸ Image Calculator) an application command.
void InstallImageCalculatorCommand();

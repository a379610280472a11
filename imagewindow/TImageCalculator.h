#pragma once
// The image calculator: a pocket calculator in reverse Polish notation whose operands may be
// whole images as well as numbers. Numbers are typed on the keyboard (or sent as commands by
// its buttons); the operations of the stack run on X and Y; any image on the stack can be
// opened in a window of its own. At most one exists, reached through gImageCalculator.
//
// The window is the layout "Calculator" of "Processing2": a button per command, the image
// selector and the angle-unit buttons; the five stack levels are drawn as text into its rows,
// and the typed entry (or the label of the image in X) is drawn in the display area from the
// bundle's glyph pictures, 'PICT' 4096 to 4151, as a calculator readout.

#include "app/ui/TWindow.h"
#include "image/PlainBitmap.h"
#include "imagewindow/TImageCalculatorStack.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// One glyph of the display at its place: its index (0 to 55), the x of its left edge and the
// y of its baseline, in window coordinates.
struct TCalculatorGlyphPlace {
  int glyph = 0;
  int x = 0;
  int baseline = 0;
  bool operator==(const TCalculatorGlyphPlace&) const = default;
};

class TImageCalculator : public TWindow {
public:
  static constexpr int kGlyphCount = 56;
  static constexpr int kFirstGlyphResource = 4096;

  TImageCalculator();
  ~TImageCalculator() override;

  void DoKeyDown(const platform::TKeyEvent& key) override;
  bool HandleCommand(std::uint32_t cmd) override;
  void Draw() override;

  // Shows X after an operation; with `lift` the next number typed pushes the stack first.
  void SetNewValue(bool lift);
  void StartNewInput();
  // The typed text's value into X (and the X row redrawn).
  void DrawCurrentValue();
  void DrawCalculatorStack();
  void DrawCalculatorDisplay();
  // The glyphs the display shows for the present entry or image, right to left as drawn (the
  // background, glyph 0, not included).
  std::vector<TCalculatorGlyphPlace> DisplayLayout() const;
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
  // Glyph k is the picture 'PICT' 4096 + k; a missing one is not drawn.
  std::array<std::optional<TPlainBitmap>, kGlyphCount> glyphs;
  std::array<platform::Rect, 5> rowRects{};

private:
  void DrawGlyph(platform::TPort& port, int glyph, int x, int baseline) const;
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

// An image or graph window opened (or is closing): the calculator's image selector, when there is
// a calculator, lists the windows again (without the closing one).
void TellImageCalculator(TWindow* window, bool opened);

// Brings the calculator to the front, or opens it when there is none.
void OpenImageCalculator();
// Makes 'ical' (Image ▸ Image Calculator) an application command.
void InstallImageCalculatorCommand();

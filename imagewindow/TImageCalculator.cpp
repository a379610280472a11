/*
 * Runs a stack calculator for numbers and images. Keys become the same four-character commands
 * that ExecuteCommand handles, which edit the typed entry or work on the stack, whose levels[0] is
 * X. Typed text reaches X through drawing: DrawCalculatorDisplay ends in DrawCurrentValue, which
 * parses the entry and stores it, so an edit has to redraw before an operation reads X.
 * SetNewValue goes the other way and loads the entry from X. Two flags link the steps:
 * newInputPending makes the next digit start a new entry, and liftPending makes it push the old X
 * first.
 */
#include "imagewindow/TImageCalculator.h"

#include "app/FieldNumber.h"
#include "app/UserMessages.h"
#include "app/ui/ApplicationCommands.h"
#include "app/ui/ApplicationFunctions.h"
#include "app/ui/TWindowList.h"
#include "imagewindow/TImageWindow.h"
#include "image/TImage.h"
#include "imagewindow/TNewImageDialog.h"
#include "platform/EventRecords.h"
#include "platform/Resources.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <optional>

// The open calculator, or null. The constructor sets it and the destructor clears it.
TImageCalculator* gImageCalculator = nullptr;

namespace {

using platform::FourChar;
using platform::MakeRect;
using Element = TImageCalculatorStackElement;

// The mantissa (before an "e") and the exponent (after it, when there is one).
std::string CalculatorMantissa(const std::string& text) { return text.substr(0, text.find('e')); }
bool CalculatorHasExponent(const std::string& text) { return text.find('e') != std::string::npos; }

// The number an entry stands for: its mantissa and exponent with the signs typed for them (a text
// shown for a value carries its own signs); an exponent marker with no digits yet is no exponent.
// None for an entry of no mantissa or a value beyond double's range.
std::optional<double> CalculatorEntryValue(const std::string& text, bool mantissaPositive, bool exponentPositive) {
  const std::string mantissa = CalculatorMantissa(text);
  const std::string exponent = CalculatorHasExponent(text) ? text.substr(text.find('e') + 1) : std::string();
  const auto signed_ = [](const std::string& part) { return !part.empty() && (part[0] == '-' || part[0] == '+'); };
  // The typed signs live in the flags, not in the text: "12e5" with both flags false reads as
  // "-12e-5". A text that already has its sign, such as "-3", is left alone, or it would become
  // "--3".
  std::string number = (signed_(mantissa) || mantissaPositive ? "" : "-") + mantissa;
  if (!exponent.empty()) number += (signed_(exponent) || exponentPositive ? "e" : "e-") + exponent;
  return ReadFieldNumber(number);
}

// A copy of the image, named "untitled", in a window of its own.
void OpenCalculatorImage(const TImage& image) {
  auto copy = std::make_unique<TImage>(&image, nullptr);
  copy->SetName("untitled");
  try {
    copy->Display(nullptr, nullptr);
    // If Display throws or makes no window, the unique_ptr still holds the copy and deletes it.
    if (copy->GetWindow() != nullptr) static_cast<void>(copy.release());  // the new window owns it
  } catch (const std::exception& error) {
    PutMessage(error.what());
  }
}

}  // namespace

TImageCalculator::TImageCalculator() : TWindow("Processing2", "Calculator") {
  // These places are a fallback that the window's own control bounds replace where they are not
  // empty. Rows run upwards: row 0 has its top at 200, row 4 at 80.
  displayRect = MakeRect(10, 10, 290, 40);
  for (int i = 0; i < 5; ++i) rowRects[static_cast<std::size_t>(i)] = MakeRect(10, 200 - 30 * i, 290, 220 - 30 * i);
  if (platform::TPlatformWindow* window = PlatformWindow()) {
    if (const platform::Rect r = window->ControlBounds(platform::QrvsId(1)); !r.IsEmpty()) displayRect = r;
    for (int i = 0; i < 5; ++i)
      if (const platform::Rect r = window->ControlBounds(platform::QrvsId(101 + i)); !r.IsEmpty())
        rowRects[static_cast<std::size_t>(i)] = r;
  }
  // A picture that is not found leaves its slot empty, and DrawGlyph then skips that glyph.
  for (int k = 0; k < kGlyphCount; ++k)
    if (const auto bytes = platform::GetResource("PICT", kFirstGlyphResource + k))
      glyphs[static_cast<std::size_t>(k)] = ReadPlainBitmap(bytes->data(), bytes->size());
  gImageCalculator = this;
  // No redraw here, because the constructor ends with a full Draw.
  UpdateImageSelector(false);
  if (PlatformWindow() != nullptr) {
    PlatformWindow()->SetControlValue(platform::QrvsId(10), gAngleMode == 1 ? 1 : 0);
    PlatformWindow()->SetControlValue(platform::QrvsId(18), gAngleMode == 0 ? 1 : 0);
    PlatformWindow()->Port().TextSize(10);
    PlatformWindow()->Show();
    // The number keys typed once the calculator is in front reach it (DoKeyDown) through a control
    // that has the keyboard: the angle-mode button, which takes none of them itself.
    PlatformWindow()->FocusControl(platform::QrvsId(gAngleMode == 1 ? 10 : 18));
  }
  Draw();
}

TImageCalculator::~TImageCalculator() {
  // The test keeps a calculator that is not the registered one from clearing the pointer to the
  // one that is.
  if (gImageCalculator == this) gImageCalculator = nullptr;
}

// ---- Keys and commands ----------------------------------------------------------------------------

void TImageCalculator::DoKeyDown(const platform::TKeyEvent& key) {
  const std::uint32_t c = key.charCode;
  // Zero means that the key has no command. The codes end in the typed character: '7' adds 7 to
  // 'cal0' and gives 'cal7', while '*' replaces the blank last byte of 'cal ' and gives 'cal*'.
  std::uint32_t cmd = 0;
  if (c == 13 || c == 3)
    cmd = FourChar("Entr");
  else if (c == 8)
    cmd = FourChar("dele");
  else if (c >= '0' && c <= '9')
    cmd = FourChar("cal0") + (c - '0');
  else if (c == '.')
    cmd = FourChar("cal.");
  else if (c == 'e')
    cmd = FourChar("cexp");
  else if (c == '+' || c == '-' || c == '*' || c == '/')
    cmd = (FourChar("cal ") & 0xFFFFFF00u) | c;
  if (cmd != 0) HandleCommand(cmd);
}

bool TImageCalculator::HandleCommand(std::uint32_t cmd) { return ExecuteCommand(cmd); }

// Looks up the operation on X that belongs to a command. Null means that the command is not a
// unary one, and ExecuteCommand then goes on to its other cases.
void (TImageCalculatorStackElement::*TImageCalculator::UnaryFor(std::uint32_t id))() {
  struct Entry {
    std::uint32_t id;
    void (Element::*op)();
  };
  static const Entry table[] = {
      {FourChar("sin "), &Element::sin},       {FourChar("cos "), &Element::cos},
      {FourChar("tan "), &Element::tan},       {FourChar("asin"), &Element::asin},
      {FourChar("acos"), &Element::acos},      {FourChar("atan"), &Element::atan},
      {FourChar("loge"), &Element::log},       {FourChar("lg10"), &Element::log10},
      {FourChar("log2"), &Element::log2},      {FourChar("c2rt"), &Element::sqrt},
      {FourChar("c3rt"), &Element::x_root_3},  {FourChar("cx2 "), &Element::sq},
      {FourChar("cx3 "), &Element::x_pow_3},   {FourChar("ex  "), &Element::exp},
      {FourChar("10x "), &Element::pow10_x},   {FourChar("2x  "), &Element::pow2_x},
      {FourChar("c1/x"), &Element::inverse},   {FourChar("crnd"), &Element::round},
      {FourChar("cfct"), &Element::factorial}, {FourChar("cfft"), &Element::fft},
      {FourChar("cift"), &Element::ifft},      {FourChar("crl "), &Element::real},
      {FourChar("cima"), &Element::imaginary}, {FourChar("mdsq"), &Element::intensity},
      {FourChar("cphs"), &Element::phase},     {FourChar("conj"), &Element::complexconjugate}};
  for (const Entry& e : table)
    if (e.id == id) return e.op;
  return nullptr;
}

bool TImageCalculator::ExecuteCommand(std::uint32_t id) {
  // The ten digit codes follow one another because they differ only in their last character, so
  // one range test covers them.
  if (id >= FourChar("cal0") && id <= FourChar("cal9")) {
    DigitEntry(static_cast<char>('0' + (id - FourChar("cal0"))));
    return true;
  }
  // A unary operation changes X in place; SetNewValue then shows the result and lets the next
  // digit push it up the stack.
  if (auto op = UnaryFor(id)) {
    (stack.X()->*op)();
    SetNewValue(true);
    return true;
  }
  using StackOp = bool (TImageCalculatorStack::*)();
  // Shared ending of the stack operations: the rows and the display are refreshed whatever the
  // operation returns.
  const auto binary = [&](StackOp op) {
    (stack.*op)();
    DrawCalculatorStack();
    SetNewValue(true);
    return true;
  };
  // These pointers describe the stack before the command. Y and Z may be null on a short stack and
  // are tested before use, and code that pushes has to fetch X again.
  Element* x = stack.X();
  Element* y = stack.Y();
  Element* z = stack.Z();
  switch (id) {
    case FourChar("cal."): PointEntry(); return true;
    case FourChar("cexp"): ExponentEntry(); return true;
    case FourChar("c+/-"): ChangeSign(); return true;
    case FourChar("dele"): DeleteEntry(); return true;
    case FourChar("Entr"): Enter(); return true;
    case FourChar("cpi "): {
      // Read before Lift, which clears the flag.
      const bool lifted = liftPending;
      Lift();
      entryMode = 1;
      auto pi = std::make_unique<Element>();
      pi->SetValue(std::numbers::pi);
      stack.levels[0] = std::move(pi);
      if (lifted) DrawCalculatorStack();
      SetNewValue(true);
      return true;
    }
    case FourChar("cnew"): {
      {
        // The block destroys the dialog before the image is made; its choices live on in
        // gNewImageDialogRecord. Any result but 1 leaves the stack as it was.
        TNewImageDialog dialog(&gNewImageDialogRecord);
        if (dialog.DoModal() != 1) return true;
      }
      std::unique_ptr<TImage> made = MakeCalculatorImage(gNewImageDialogRecord);
      if (!made) return true;
      const bool lifted = liftPending;
      // The stack is touched only now that the image exists, so a cancelled dialog or a failed
      // creation keeps the pending lift. Without a lift the image goes into the present X and
      // replaces what it held.
      if (lifted) {
        stack.Push(false);
        auto below = std::make_unique<Element>();
        if (displayedImage != nullptr) below->label = "A1";
        stack.levels[0] = std::move(below);
        liftPending = false;
      }
      Element* target = stack.X();
      target->image = std::move(made);
      target->kind = Element::kImageKind;
      if (lifted) DrawCalculatorStack();
      SetNewValue(true);
      return true;
    }
    case FourChar("isel"):
      // Without a platform window the last stored selectorItem is used.
      if (PlatformWindow() != nullptr) selectorItem = PlatformWindow()->GetControlValue(platform::QrvsId(2));
      ChooseImage(selectorItem);
      return true;
    case FourChar("Drop"): stack.Pop(); DrawCalculatorStack(); SetNewValue(true); return true;
    case FourChar("swap"): stack.Swap(); DrawCalculatorStack(); SetNewValue(true); return true;
    case FourChar("roll"):
      // A typed number is written into X before the levels rotate, so that it travels with its
      // level. An empty entry keeps the text X already has.
      if (entryMode == 1 && !x->IsImage()) {
        x->value = entryValue;
        x->text = entryText.empty() ? x->text : entryText;
      }
      stack.Roll();
      DrawCalculatorStack();
      SetNewValue(true);
      return true;
    // 'caAC' empties the whole stack, 'calC' replaces X alone. EntryReset has to follow the
    // change, since it reads the new X and drops the pointer to an image that may be gone.
    case FourChar("caAC"): stack.clear(); EntryReset(); Draw(); return true;
    case FourChar("calC"): stack.levels[0] = std::make_unique<Element>(); EntryReset(); Draw(); return true;
    case FourChar("cal+"): return binary(&TImageCalculatorStack::Add);
    case FourChar("cal-"): return binary(&TImageCalculatorStack::Subtract);
    case FourChar("cal*"): return binary(&TImageCalculatorStack::Multiply);
    case FourChar("cal/"): return binary(&TImageCalculatorStack::Divide);
    case FourChar("cxn "): return binary(&TImageCalculatorStack::x_pow_y);
    case FourChar("cnrt"): return binary(&TImageCalculatorStack::x_root_y);
    // This and the next image commands run only when the levels they need hold images; 'flor' and
    // 'ceil' also want a number in X. Otherwise the command counts as handled and changes nothing.
    case FourChar("cxiy"):
    case FourChar("cxey"):
      if (x->IsImage() && y != nullptr && y->IsImage())
        return binary(id == FourChar("cxiy") ? &TImageCalculatorStack::XiY : &TImageCalculatorStack::XexpIY);
      return true;
    case FourChar("eqx "):
      if (y != nullptr && y->IsImage()) return binary(&TImageCalculatorStack::equalX);
      return true;
    case FourChar("eqxy"):
      if (z != nullptr && z->IsImage()) return binary(&TImageCalculatorStack::equalXiY);
      return true;
    case FourChar("flor"):
    case FourChar("ceil"):
      if (y != nullptr && y->IsImage() && !x->IsImage())
        return binary(id == FourChar("flor") ? &TImageCalculatorStack::floor : &TImageCalculatorStack::ceiling);
      return true;
    case FourChar("cmin"):
    case FourChar("cmax"):
    case FourChar("cmen"):
    case FourChar("cstd"):
      // The push moves the image up to Y and the statistic is worked out in the new X, so the
      // image stays available below the result.
      if (displayedImage != nullptr && x->IsImage()) {
        entryMode = 1;
        stack.Push(true);
        Element* copy = stack.X();
        if (id == FourChar("cmin")) copy->Min();
        else if (id == FourChar("cmax")) copy->Max();
        else if (id == FourChar("cmen")) copy->Mean();
        else copy->Stdv();
        DrawCalculatorStack();
        SetNewValue(true);
      }
      return true;
    case FourChar("cal%"):
      if (!x->IsImage()) {
        x->percent();
        SetNewValue(true);
      }
      return true;
    case FourChar("cmod"): x->modulus(); DrawCalculatorDisplay(); return true;
    case FourChar("cwin"):
      // The new window gets a copy, so editing there does not reach the image on the stack.
      if (x->IsImage()) OpenCalculatorImage(*x->image);
      return true;
    case FourChar("crad"):
    case FourChar("cdeg"):
      // 1 stands for radians and 0 for degrees. The two buttons get opposite values, so that one
      // of them is on. Numbers already on the stack are not converted.
      gAngleMode = id == FourChar("crad") ? 1 : 0;
      if (PlatformWindow() != nullptr) {
        PlatformWindow()->SetControlValue(platform::QrvsId(10), gAngleMode);
        PlatformWindow()->SetControlValue(platform::QrvsId(18), 1 - gAngleMode);
      }
      DrawCalculatorDisplay();
      return true;
    case FourChar("clos"): OnCommandClose(); return true;
    case FourChar("copy"):
    case FourChar("past"): return true;
    default: return false;
  }
}

// ---- Entry --------------------------------------------------------------------------------------------

void TImageCalculator::Lift() {
  if (liftPending) stack.Push(false);
  liftPending = false;
}

// Begins a fresh entry in X. After 5 and Enter no lift is pending, so typing 3 overwrites the copy
// and leaves X = 3, Y = 5. After an addition one is pending, so typing 2 moves the sum to Y first.
void TImageCalculator::StartNewInput() {
  const bool lifted = liftPending;
  if (liftPending) stack.Push(false);
  stack.levels[0] = std::make_unique<Element>();
  mantissaPositive = exponentPositive = true;
  entryText.clear();
  newInputPending = false;
  // The pointer led to the image of the old X, which has just been destroyed if nothing was
  // pushed.
  displayedImage = nullptr;
  if (lifted) DrawCalculatorStack();
  liftPending = false;
}

void TImageCalculator::DigitEntry(char digit) {
  entryMode = 1;
  if (newInputPending) {
    StartNewInput();
  } else if (CalculatorHasExponent(entryText)) {
    // An exponent takes three digits: in "1e308" the count after the 'e' is 5 - 1 - 1 = 3, so a
    // fourth is refused. Without an exponent the limit is 16 characters, the point included.
    if (entryText.size() - entryText.find('e') - 1 >= 3) return;
  } else if (entryText.size() >= 16) {
    return;
  }
  // A digit that carries the value beyond double's range is refused like one too many.
  if (!CalculatorEntryValue(entryText + digit, mantissaPositive, exponentPositive)) return;
  entryText.push_back(digit);
  DrawCalculatorDisplay();
}

void TImageCalculator::PointEntry() {
  entryMode = 1;
  if (newInputPending) {
    StartNewInput();
    entryText = "0.";
  } else {
    // One point per mantissa, none in an exponent, and the same limit of 16 characters as for
    // digits.
    if (entryText.find('.') != std::string::npos || CalculatorHasExponent(entryText) || entryText.size() >= 16) return;
    entryText.push_back('.');
  }
  DrawCalculatorDisplay();
}

void TImageCalculator::ExponentEntry() {
  // An exponent needs a mantissa typed before it.
  if (newInputPending || entryText.empty()) return;
  entryMode = 1;
  if (CalculatorHasExponent(entryText)) return;
  entryText.push_back('e');
  newInputPending = false;
  DrawCalculatorDisplay();
}

void TImageCalculator::ChangeSign() {
  Element* x = stack.X();
  // An image is negated in place, so the statistics held for its old data have to be reset.
  if (displayedImage != nullptr && x->IsImage()) {
    *x->image->mData *= -1.0f;
    x->image->mData->ResetStatistics();
    DrawCalculatorDisplay();
    return;
  }
  // A finished result carries its sign in its value and text, so X itself is negated; flipping a
  // flag would have no effect on a text that has its own sign.
  if (newInputPending) {
    x->SetValue(-x->value);
    SetNewValue(true);
    return;
  }
  // While typing, a sign is just a flag, and the redraw below carries it into X. Turning the
  // exponent positive can overflow: "25e308" is fine as 25e-308 but too large as 25e+308. The
  // mantissa's sign cannot change the size, so it needs no such test.
  if (CalculatorHasExponent(entryText)) {
    // A sign that carries the value beyond double's range is refused.
    if (!CalculatorEntryValue(entryText, mantissaPositive, !exponentPositive)) return;
    exponentPositive = !exponentPositive;
  } else {
    mantissaPositive = !mantissaPositive;
  }
  DrawCalculatorDisplay();
}

void TImageCalculator::DeleteEntry() {
  if (displayedImage != nullptr) {
    displayedImage = nullptr;
    entryText.clear();
  }
  entryMode = 1;
  if (!entryText.empty()) entryText.pop_back();
  // Deleting the last exponent digit takes the 'e' with it: "12e5" goes straight to "12".
  if (entryText.size() > 1 && entryText.back() == 'e') entryText.pop_back();
  // An emptied entry must not hand its old signs to the next number typed.
  if (entryText.empty()) mantissaPositive = exponentPositive = true;
  DrawCalculatorDisplay();
}

// Duplicates X: after 5 and Enter both X and Y hold 5, so an addition gives 10. An image in X is
// duplicated the same way.
void TImageCalculator::Enter() {
  stack.Push(false);
  if (displayedImage != nullptr && stack.Y() != nullptr && stack.Y()->IsImage()) {
    stack.levels[0] = std::make_unique<Element>(*stack.Y());
  } else {
    auto e = std::make_unique<Element>();
    if (!entryText.empty()) {
      e->value = entryValue;
      // The copy gets the formatted value and not the typed characters, so an entry such as "5."
      // need not look the same in X and Y.
      e->text = FormatCalculatorValue(entryValue);
    }
    stack.levels[0] = std::move(e);
    displayedImage = nullptr;
  }
  DrawCalculatorStack();
  // False, because the new X is a mere duplicate that the next digit should overwrite.
  SetNewValue(false);
}

// Empties the entry after X was replaced. The text is left blank, which the display shows as zero,
// and no lift is pending, so typing fills the present X.
void TImageCalculator::EntryReset() {
  entryMode = 1;
  displayedImage = nullptr;
  liftPending = false;
  entryValue = stack.X()->value;
  entryText.clear();
  mantissaPositive = entryValue >= 0;
  // A cleared entry starts with a positive exponent too, or the next exponent typed would
  // take the old sign.
  exponentPositive = true;
}

// Shows X as a finished result. `lift` tells whether the next entry pushes this value (true after
// an operation) or overwrites it (false after Enter).
void TImageCalculator::SetNewValue(bool lift) {
  Element* x = stack.X();
  if (x->IsImage()) {
    displayedImage = x->image.get();
    entryMode = 0;
  } else {
    // DisplayLayout draws the mantissa's minus from this flag, because it skips sign characters in
    // the text.
    mantissaPositive = x->value >= 0;
    entryValue = x->value;
    entryText = x->text;
    displayedImage = nullptr;
    entryMode = 1;
  }
  DrawCalculatorDisplay();
  newInputPending = true;
  liftPending = lift;
}

// Stores the typed entry in X and repaints the rows. With an image shown or an empty entry there
// is nothing to parse, so X stays as it is.
void TImageCalculator::DrawCurrentValue() {
  Element* x = stack.X();
  if (displayedImage != nullptr || entryText.empty()) {
    DrawCalculatorStack();
    return;
  }
  // An entry that is no number leaves X the number it holds.
  const std::optional<double> typed = CalculatorEntryValue(entryText, mantissaPositive, exponentPositive);
  if (!typed) {
    DrawCalculatorStack();
    return;
  }
  const double value = *typed;
  // The text shows the value itself, whatever its size: fixed decimals lose small numbers.
  x->kind = Element::kNumberKind;
  // X may have held an image until now; its kind and image change together so that it becomes a
  // plain number.
  x->image.reset();
  x->SetValue(value);
  entryValue = value;
  DrawCalculatorStack();
}

// ---- Drawing --------------------------------------------------------------------------------------------

namespace {

// Places of the display, from its left edge L and bottom edge B [pixels].
constexpr int kMantissaBaseline = 7;        // B − 7
constexpr int kLastMantissaPlace = 315;     // L + 315, each further character 19 to the left
constexpr int kMantissaPlaceWidth = 19;
constexpr int kPointAfterCharacter = 15;    // a point inside the mantissa: its left character + 15
constexpr int kTrailingPoint = 330;         // L + 330 when the mantissa has no point
constexpr int kExponentBaseline = 23;       // B − 23
constexpr int kExponentMinus = 332;
constexpr int kFirstExponentDigit = 341;
constexpr int kExponentDigitWidth = 9;
// Indices into glyphs, where 0 is the display's background. Digits follow one another, so a large
// '7' is 1 + 7 = 8 and a small one 21 + 7 = 28.
constexpr int kLargeDigit0 = 1, kLargeA = 11, kLargeMinus = 20, kSmallDigit0 = 21, kSmallMinus = 31, kPoint = 36;

// The characters of a mantissa or an image label, right to left from the last place: digits,
// the letter A and points; every other character is skipped. Returns the next free place.
int PlaceMantissa(const std::string& text, int left, int baseline, bool letters,
                  std::vector<TCalculatorGlyphPlace>& places) {
  // A point takes no place of its own. For "12.5" the 5 lands at L + 315, the point at 296 + 15 =
  // L + 311, the 2 at L + 296 and the 1 at L + 277, and the result is 3.
  int place = 0;
  const auto xOf = [&](int p) { return left + kLastMantissaPlace - kMantissaPlaceWidth * p; };
  for (auto it = text.rbegin(); it != text.rend(); ++it) {
    const char c = *it;
    if (c >= '0' && c <= '9') {
      places.push_back({kLargeDigit0 + (c - '0'), xOf(place++), baseline});
    } else if (letters && c == 'A') {
      places.push_back({kLargeA, xOf(place++), baseline});
    } else if (c == '.') {
      places.push_back({kPoint, xOf(place) + kPointAfterCharacter, baseline});
    }
  }
  return place;
}

}  // namespace

std::vector<TCalculatorGlyphPlace> TImageCalculator::DisplayLayout() const {
  std::vector<TCalculatorGlyphPlace> places;
  const int left = displayRect.left, bottom = displayRect.bottom;
  const int mantissaBaseline = bottom - kMantissaBaseline;
  if (displayedImage != nullptr) {
    // An image shows its label in place of a number, which is why the letter A is allowed here.
    const std::string label = stack.X() != nullptr && stack.X()->IsImage() ? stack.X()->ImageText() : entryText;
    PlaceMantissa(label, left, mantissaBaseline, true, places);
    return places;
  }
  // An empty entry is displayed as "0.".
  if (entryText.empty()) {
    places.push_back({kPoint, left + kTrailingPoint, mantissaBaseline});
    places.push_back({kLargeDigit0, left + kLastMantissaPlace, mantissaBaseline});
    return places;
  }
  const std::size_t e = entryText.find('e');
  const std::string mantissa = entryText.substr(0, e);
  if (e != std::string::npos) {
    const int exponentBaseline = bottom - kExponentBaseline;
    if (!exponentPositive) places.push_back({kSmallMinus, left + kExponentMinus, exponentBaseline});
    // Exponent digits run left to right from a fixed start, at L + 341, 350 and 359, while the
    // mantissa is filled from the right.
    int x = left + kFirstExponentDigit;
    for (const char c : entryText.substr(e + 1))
      if (c >= '0' && c <= '9') {
        places.push_back({kSmallDigit0 + (c - '0'), x, exponentBaseline});
        x += kExponentDigitWidth;
      }
  }
  if (mantissa.find('.') == std::string::npos) places.push_back({kPoint, left + kTrailingPoint, mantissaBaseline});
  const int next = PlaceMantissa(mantissa, left, mantissaBaseline, false, places);
  // The minus takes the first free place to the left: after the three digits of "12.5" that is L +
  // 315 - 57 = L + 258.
  if (!mantissaPositive)
    places.push_back({kLargeMinus, left + kLastMantissaPlace - kMantissaPlaceWidth * next, mantissaBaseline});
  return places;
}

void TImageCalculator::DrawGlyph(platform::TPort& port, int glyph, int x, int baseline) const {
  const std::optional<TPlainBitmap>& bitmap = glyphs[static_cast<std::size_t>(glyph)];
  if (!bitmap) return;
  // The glyph stands on the baseline. Its inked pixels are painted one by one in the port's
  // present colour, so the caller chooses black or grey.
  const int top = baseline - bitmap->height;
  for (int y = 0; y < bitmap->height; ++y)
    for (int i = 0; i < bitmap->width; ++i)
      if (bitmap->Inked(i, y)) port.PaintRect(MakeRect(x + i, top + y, x + i + 1, top + y + 1));
}

void TImageCalculator::DrawCalculatorDisplay() {
  if (PlatformWindow() != nullptr) {
    platform::TPort& port = PlatformWindow()->Port();
    port.ForeColor(IsActive() ? platform::kBlack : platform::RGBColor{40000, 40000, 40000});
    // The background glyph, scaled over the display.
    if (const std::optional<TPlainBitmap>& paper = glyphs[0]) {
      const int w = displayRect.Width(), h = displayRect.Height();
      port.EraseRect(displayRect);
      // Neighbouring cells share their computed edge, so rounding leaves no gaps: a background 3
      // pixels wide on a display of 10 gets the edges 0, 3, 6 and 10.
      for (int y = 0; y < paper->height; ++y)
        for (int x = 0; x < paper->width; ++x)
          if (paper->Inked(x, y))
            port.PaintRect(MakeRect(displayRect.left + x * w / paper->width, displayRect.top + y * h / paper->height,
                                    displayRect.left + (x + 1) * w / paper->width,
                                    displayRect.top + (y + 1) * h / paper->height));
    } else {
      port.EraseRect(displayRect);
    }
    for (const TCalculatorGlyphPlace& place : DisplayLayout()) DrawGlyph(port, place.glyph, place.x, place.baseline);
    port.ForeColor(platform::kBlack);
    PlatformWindow()->InvalidateAll();
  }
  // Kept outside the window test so that a typed entry reaches X even when there is no platform
  // window.
  if (displayedImage != nullptr || !entryText.empty()) DrawCurrentValue();
}

void TImageCalculator::DrawCalculatorStack() {
  if (PlatformWindow() == nullptr) return;
  platform::TPort& port = PlatformWindow()->Port();
  for (int i = 0; i < 5; ++i) {
    const platform::Rect& r = rowRects[static_cast<std::size_t>(i)];
    // The margin of 3 pixels also clears what was drawn slightly outside the row.
    port.EraseRect(MakeRect(r.left - 3, r.top - 3, r.right + 3, r.bottom + 3));
    // Level counts from 1, so row 0 shows level 1. A row without a level stays blank.
    const Element* e = stack.Level(i + 1);
    if (e == nullptr) continue;
    if (e->IsImage()) {
      port.MoveTo(r.left + 4, r.bottom - 3);
      port.DrawString(e->ImageText());
    } else {
      // Numbers are aligned at the right edge, image labels at the left.
      port.MoveTo(r.right - port.StringWidth(e->text), r.bottom - 3);
      port.DrawString(e->text);
    }
  }
  PlatformWindow()->InvalidateAll();
}

void TImageCalculator::Draw() {
  DrawCalculatorStack();
  DrawCalculatorDisplay();
}

void OpenImageCalculator() {
  if (gImageCalculator == nullptr) {
    // The constructor registers the new window in gImageCalculator, so its address need not be
    // kept here.
    new TImageCalculator;
    return;
  }
  gImageCalculator->Select();
}

void InstallImageCalculatorCommand() {
  InstallApplicationCommand(platform::FourChar("ical"), [] { OpenImageCalculator(); });
}

// ---- Image selector ---------------------------------------------------------------------------------

namespace {

constexpr std::uint32_t kCalculatorGraphWindowType = platform::FourChar("igrf");

std::function<std::vector<TWindow*>()>& CalculatorWindowSource() {
  // While no source is set, the application's window list is used.
  static std::function<std::vector<TWindow*>()> source;
  return source;
}

// A window that is going away while the selector is rebuilt: still listed, no longer offered.
TWindow*& CalculatorClosingWindow() {
  static TWindow* closing = nullptr;
  return closing;
}

// The open image and graph windows, oldest first.
std::vector<TWindow*> CalculatorImageWindows() {
  std::vector<TWindow*> newestFirst;
  if (CalculatorWindowSource()) {
    newestFirst = CalculatorWindowSource()();
  } else if (const TWindowList* list = GetApplicationWindowList()) {
    for (int i = 0; i < list->WindowCount(); ++i) newestFirst.push_back(list->GetTWindow(i));
  }
  std::vector<TWindow*> windows;
  // Walking backwards turns newest first into oldest first, so the newest window becomes the last
  // item.
  for (auto it = newestFirst.rbegin(); it != newestFirst.rend(); ++it)
    if (TWindow* w = *it; w != nullptr && w != CalculatorClosingWindow() &&
                          (w->WindowType() == TImageWindow::kWindowType || w->WindowType() == kCalculatorGraphWindowType))
      windows.push_back(w);
  return windows;
}

// The window tag text: an image window's own, a graph window's from its title "<tag> : <name>".
std::string CalculatorWindowLabel(const TWindow& window) {
  if (const auto* imageWindow = dynamic_cast<const TImageWindow*>(&window)) return imageWindow->WindowTagText();
  const std::string title = window.PlatformWindow() != nullptr ? window.PlatformWindow()->Title() : std::string();
  // "A1 : cell" gives "A1"; a title without the separator is returned whole, because substr then
  // runs to the end.
  return title.substr(0, title.find(" : "));
}

}  // namespace

void TellImageCalculator(TWindow* window, bool opened) {
  if (gImageCalculator == nullptr || window == nullptr || window == gImageCalculator) return;
  TWindow*& closing = CalculatorClosingWindow();
  // A closing window is still in the window list, so it is marked while the selector is rebuilt
  // and unmarked right after. An opened window needs no mark.
  closing = opened ? nullptr : window;
  gImageCalculator->UpdateImageSelector(true);
  closing = nullptr;
}

void SetCalculatorWindowSource(std::function<std::vector<TWindow*>()> source) {
  CalculatorWindowSource() = std::move(source);
}

void TImageCalculator::UpdateImageSelector(bool redraw) {
  windowList = CalculatorImageWindows();
  // Popup items count from 1, so the size selects the newest window, and 0 means that there is
  // none.
  selectorItem = static_cast<int>(windowList.size());
  if (platform::TPlatformWindow* window = PlatformWindow()) {
    std::vector<std::string> titles;
    for (const TWindow* w : windowList)
      titles.push_back(w->PlatformWindow() != nullptr ? w->PlatformWindow()->Title() : std::string());
    // The items have to be in place before the value that selects one of them. With no windows the
    // popup is disabled.
    window->SetPopupItems(platform::QrvsId(2), titles);
    if (selectorItem > 0) window->SetControlValue(platform::QrvsId(2), selectorItem);
    window->EnableControl(platform::QrvsId(2), selectorItem > 0);
  }
  if (redraw) Draw();
}

void TImageCalculator::ChooseImage(int item) {
  if (item < 1 || item > static_cast<int>(windowList.size())) return;
  TWindow* chosen = windowList[static_cast<std::size_t>(item - 1)];
  // The list may be older than the windows: a window closed since then is not touched.
  const std::vector<TWindow*> open = CalculatorImageWindows();
  // The stored pointer is merely compared until it is found among the open windows; ShownImage is
  // called on it after that, thanks to the order of the two tests.
  if (std::find(open.begin(), open.end(), chosen) == open.end() || chosen->ShownImage() == nullptr) {
    UpdateImageSelector(true);
    return;
  }
  // Read before Lift clears it. The lift keeps a finished result by moving it up; without one, the
  // chosen image replaces X.
  const bool lifted = liftPending;
  Lift();
  entryMode = 0;
  stack.levels[0] = std::make_unique<Element>(*chosen->ShownImage(), CalculatorWindowLabel(*chosen));
  if (lifted) DrawCalculatorStack();
  SetNewValue(true);
}

void TImageCalculator::Activated() {
  TWindow::Activated();
  // Windows may have come, gone or been renamed while another one was in front. The redraw also
  // brings the digits back from grey to black. The selection returns to the newest window.
  UpdateImageSelector(true);
}

bool TImageCalculator::DoMouseDownInContent(const platform::TMouseEvent& event) {
  // A click on a calculator that is not in front brings it forward and does nothing else.
  if (!IsFrontDocumentWindow()) {
    Select();
    return false;
  }
  // From here on it takes a double click, which opens a copy of the image in the row under the
  // mouse. Rows with numbers and empty rows return false.
  if (event.clickCount < 2) return false;
  for (int i = 0; i < 5; ++i)
    if (rowRects[static_cast<std::size_t>(i)].Contains(event.where))
      if (const Element* e = stack.Level(i + 1); e != nullptr && e->IsImage()) {
        OpenCalculatorImage(*e->image);
        return true;
      }
  return false;
}

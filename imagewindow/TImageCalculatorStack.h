#pragma once
// The operand stack of the image calculator: five levels, level 1 (X) first, each holding a
// real number or an image. Unary operations change X in place; two-operand operations combine
// X and Y, leave the result in Y and pop X. Every image on the stack is a private copy.
//
// Model code: no window is needed; the calculator window draws the elements.

#include "platform/Geometry.h"

#include <array>
#include <memory>
#include <string>

class TImage;

// The angle unit of the trigonometric operations: 0 degrees, 1 radians.
extern int gAngleMode;

// A number as the calculator shows it: at most 16 characters, significant digits kept, an
// exponent when fixed notation does not fit ("1500", "1e-07", "1e+300", "inf", "nan").
std::string FormatCalculatorValue(double value);

class TImageCalculatorStackElement {
public:
  static constexpr platform::FourCharCode kImageKind = platform::FourChar("imag");
  static constexpr platform::FourCharCode kNumberKind = platform::FourChar("numb");

  // The zero element: the number 0, text "0.".
  TImageCalculatorStackElement();
  // A copy of the image (the caller keeps its own), labelled with the window tag.
  TImageCalculatorStackElement(const TImage& image, const std::string& label);
  ~TImageCalculatorStackElement();
  TImageCalculatorStackElement(const TImageCalculatorStackElement& other);
  TImageCalculatorStackElement& operator=(const TImageCalculatorStackElement& other);

  bool IsImage() const { return kind == kImageKind && image != nullptr; }
  // A number value; the text shows it.
  void SetValue(double v);
  void EncodeNewValue() { text = FormatCalculatorValue(value); }
  // "A3.2": the label and the change count of an image.
  std::string ImageText() const;
  // Back to the zero element (the image deleted).
  void clear();

  void sin();
  void cos();
  void tan();
  void asin();
  void acos();
  void atan();
  void log();
  void log2();
  void log10();
  void sqrt();
  void sq();
  void x_pow_3();
  void x_root_3();
  void exp();
  void pow10_x();
  void pow2_x();
  void pow(double p);
  void inverse();
  void round();
  void factorial();
  void percent();
  void fft();
  void ifft();
  void real();
  void imaginary();
  void modulus();
  void intensity();
  void phase();
  void complexconjugate();
  void Min();
  void Max();
  void Mean();
  void Stdv();

  // The image after an operation changed its values: statistics and display follow the data.
  void DisplayReset();

  std::unique_ptr<TImage> image;
  double value = 0.0;
  std::string text = "0.";
  short changeCount = 0;
  std::string label;
  platform::FourCharCode kind = kNumberKind;

private:
  // Replaces a number by f(value) when `valid` holds for it.
  template <typename F>
  void NumberOp(F f);
  void MakeReal(int part);
  void BecomeNumber(double v);
};

class TImageCalculatorStack {
public:
  using Element = TImageCalculatorStackElement;

  TImageCalculatorStack();

  Element* X() const { return levels[0].get(); }
  Element* Y() const { return levels[1].get(); }
  Element* Z() const { return levels[2].get(); }
  Element* Level(int n) const { return levels[static_cast<std::size_t>(n - 1)].get(); }
  int FilledLevels() const;

  // Level 5 is dropped and the others move down; X becomes a copy of the new Y (copy) or a new
  // zero element.
  void Push(bool copy);
  // Puts the element into X after a push.
  void PushElement(std::unique_ptr<Element> element);
  void Pop();
  void Roll();
  void Swap();
  void clear();

  // Two-operand operations on X and Y; false (with a message for mismatched sizes) when
  // nothing changed and nothing was popped.
  bool Add();
  bool Subtract();
  bool Multiply();
  bool Divide();
  bool x_pow_y();
  bool x_root_y();
  bool XiY();
  bool XexpIY();
  bool equalX();
  bool equalXiY();
  bool floor();
  bool ceiling();

  std::array<std::unique_ptr<Element>, 5> levels;

private:
  enum class Arithmetic { kAdd, kSubtract, kMultiply, kDivide };
  bool Combine(Arithmetic op);
  bool Clamp(bool below);
};

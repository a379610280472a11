#pragma once
// A script value: numbers, complex numbers, strings, images and the other value kinds. The same
// record is a declared variable, a function argument, the result slot of calls and the scratch
// value of the evaluator.
//
// Ownership: a value owns its payload unless `mBound` is set (a variable bound with ":=") or
// the image is shown in a window, which then owns it. Releasing (DeAllocate, the destructor)
// never frees an image that a window shows.
//
// 3-D images (tags 7, 8) hold a TImage3D, image stacks (13) a TImageStack, with the same rule of
// ownership as images: a volume shown in a window belongs to the window (the variable keeps
// pointing at it), and so does a stack shown in its window. Files (9) hold a TScriptFile, microscopes
// (15) a TScriptMicroscope, simulations (14) a TScriptSimulation; a declared simulation has none
// until one is assigned.

#include "numeric/Cmplx.h"
#include "script/ScriptTokens.h"
#include "script/TScriptMicroscope.h"
#include "script/TScriptSimulation.h"

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>

class TImage;
class TImage3D;
class TImageStack;

namespace qrvs::script {

// The longest text a string value holds; a longer one (a string doubled in a loop) is cut.
inline constexpr std::size_t kMaxScriptStringLength = 65535;

class TVariable {
public:
  // Unnamed number 0 ("arg", temporary).
  TVariable();
  // Unnamed value of the type with its default payload.
  explicit TVariable(tokens type);
  // Named variable (lower-cased, not temporary) of the type with its default payload.
  TVariable(std::string_view name, tokens type);
  // Unnamed deep copy of source.
  explicit TVariable(const TVariable* source);
  TVariable(const TVariable&) = delete;
  ~TVariable();

  // Releases the payload: the variable is left empty (tag 0, temporary). A bound variable, or
  // an image shown in a window, keeps its tag and object.
  void DeAllocate();

  // Copy assignment with the language's conversions; the right value is unchanged.
  TVariable& operator=(const TVariable& right);
  // Move assignment: the left takes the right's payload where the types allow; the right is
  // left without it.
  friend void assign_var(TVariable* left, TVariable& right);

  // Operators of the language; the left operand changes in place.
  void Increment(float step);
  void Negate();
  TVariable& operator+=(const TVariable& right);
  TVariable& operator-=(const TVariable& right);
  TVariable& operator*=(const TVariable& right);
  TVariable& operator/=(const TVariable& right);
  TVariable& operator%=(const TVariable& right);

  // Whether any object or value is held (a declared variable without one holds none).
  bool HoldsPayload() const {
    return mHasValue || mImage || mVolume || mStack || mFile || mMicroscope || mSimulation;
  }
  bool IsImageType() const { return mType == kImage || mType == kComplexImage; }
  bool IsVolumeType() const { return mType == kImage3D || mType == kComplexImage3D; }
  // The first component as the language reads a condition: a number, or a complex number's
  // real part; anything else is 0.
  float ScalarValue() const;
  // Truncated toward zero and tested against 0.
  bool IsTrue() const;
  // Takes the object (the variable must be empty or a number); the variable owns it.
  void SetImage(TImage* image, tokens type);
  // Gives up the image without freeing it.
  TImage* ReleaseImage();
  // Takes the volume (tag 7 or 8) or the stack (tag 13); the variable owns it.
  void SetVolume(TImage3D* volume, tokens type);
  void SetStack(TImageStack* stack);
  // Takes the simulation (tag 14); the variable owns it.
  void SetSimulation(std::unique_ptr<TScriptSimulation> simulation);
  void SetNumber(float x);
  void SetComplex(Cmplx c);
  // Cut to kMaxScriptStringLength bytes.
  void SetString(std::string text);

  std::string mName = "arg";
  tokens mType = kNumber;
  bool mTemporary = true;
  bool mBound = false;
  TVariable* mLink = nullptr;

  // Payload, by tag: 3 mNumber; 2 mComplex; 4 mText; 5, 6 mImage; 7, 8 mVolume; 9 mFile;
  // 10 mVector; 13 mStack; 14 mSimulation; 15 mMicroscope.
  float mNumber = 0;
  Cmplx mComplex;
  std::string mText;
  TImage* mImage = nullptr;
  std::array<float, 4> mVector{};
  TImage3D* mVolume = nullptr;
  TImageStack* mStack = nullptr;
  std::unique_ptr<TScriptFile> mFile;
  std::unique_ptr<TScriptMicroscope> mMicroscope;
  std::unique_ptr<TScriptSimulation> mSimulation;
  // Tags 2, 3, 4, 10 hold a value once made; 0 and released values hold none.
  bool mHasValue = true;

  // The image part of copy assignment: a copy into a variable without image (a new name such as
  // a12 opens it in a window with that tag), the right's pixels into the left's image otherwise.
  void AssignImage(const TImage& right);
  // The volume and stack rows of the copy and move assignments (ScriptVolumes.cpp).
  void AssignVolumeOrStack(const TVariable& right);
  friend void assign_volume_or_stack(TVariable* left, TVariable& right);

private:
  void MakeDefaultPayload();
  // Releases the payload before a new one is set; an object a window shows stays the window's.
  void ClearForNewPayload();
  // Frees what the variable owns; true when something was freed.
  bool FreePayload();
};

// A comparison (kOpLess … kOpNotEqual) or logic operator (kOpAnd, kOpOr) of two numbers; false
// for any other operator.
[[gnu::always_inline]] inline bool NumberRelation(int op, float a, float b) {
  switch (op) {
    case kOpLess: return a < b;
    case kOpLessEqual: return a <= b;
    case kOpGreater: return a > b;
    case kOpGreaterEqual: return a >= b;
    case kOpEqual: return a == b;
    case kOpNotEqual: return a != b;
    case kOpAnd: return std::trunc(a) != 0 && std::trunc(b) != 0 && !std::isnan(a) && !std::isnan(b);
    case kOpOr: return (std::trunc(a) != 0 && !std::isnan(a)) || (std::trunc(b) != 0 && !std::isnan(b));
    default: return false;
  }
}

// The comparisons (kOpLess … kOpNotEqual) and the logic operators (kOpAnd, kOpOr) of the
// language: a number, or a mask image of 1 and 0, in result. The operands are unchanged.
void CompareValues(int op, const TVariable& left, const TVariable& right, TVariable& result);
void LogicValues(int op, const TVariable& left, const TVariable& right, TVariable& result);

// The remainder of two numbers truncated toward zero (fmod of the truncated values, as images
// take it), with the sign of the dividend; a divisor that truncates to 0 stops the script. An
// infinite dividend or a NaN gives NaN, an infinite divisor the truncated dividend.
float NumberRemainder(float a, float b);

// Turns a real image complex (imaginary parts 0) and resets what was computed from its pixels.
void MakeImageComplex(TImage& image);
// Marks the pixels changed: statistics and display limits are found again, and a shown image
// is redrawn.
void ImageChanged(TImage& image);

// The message "The Image %s does not exist" and its kin stop the script.
[[noreturn]] void ImageDoesNotExist(const std::string& name);

// Volumes: whether a window shows (and so owns) it; a whole copy (name kept); the volume of a
// stack's images, one section each ("The ImageStack %s holds no images" for an empty stack,
// which names no volume); a stack of a volume's sections. Voxels changed: the section view is
// rebuilt.
bool VolumeShown(const TImage3D& volume);
bool StackShown(const TImageStack& stack);
std::unique_ptr<TImage3D> CopyOfVolume(const TImage3D& volume);
std::unique_ptr<TImage3D> VolumeOfStack(TImageStack& stack, const std::string& variableName);
std::unique_ptr<TImageStack> CopyOfStack(TImageStack& stack);
void MakeVolumeComplex(TImage3D& volume);
void VolumeChanged(TImage3D& volume);

}  // namespace qrvs::script

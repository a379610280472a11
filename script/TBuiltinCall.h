#pragma once
// What a built-in handler sees: its argument expressions, evaluated when it asks, the result
// slot, and the checks and results that the families of built-ins share.
//
// Arguments: Fetch evaluates the list once. An argument written as a plain variable that holds
// an image, a volume or a stack is not copied: Arg(i) is then the variable itself, to be read
// only; Own(i) gives a copy of the call's own when a handler changes or keeps it. Every other
// argument is a new value named "arg" (or after the variable it was read from).

#include "numeric/Cmplx.h"
#include "script/TVariable.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TImage;
class TImage3D;

namespace qrvs::script {

class TScriptInterpreter;
struct TScriptNode;

class TBuiltinCall {
public:
  TBuiltinCall(TScriptInterpreter& interpreter, const TScriptNode& call);
  ~TBuiltinCall();
  TBuiltinCall(const TBuiltinCall&) = delete;
  TBuiltinCall& operator=(const TBuiltinCall&) = delete;

  // Evaluates every argument into a new value; more than max is "parentheses expected".
  std::vector<std::unique_ptr<TVariable>> GetFunctionParameters(std::size_t max);
  std::size_t ArgumentCount() const;
  // Evaluates argument i into value.
  void Evaluate(std::size_t i, TVariable& value);
  TScriptInterpreter& Interpreter() { return mInterpreter; }
  TVariable& Result();
  // The called name in lower case.
  const std::string& Name() const;

  // ---- The shared frame ---------------------------------------------------------------------
  // Reads up to max arguments (see the top of this file) and gives their count.
  std::size_t Fetch(std::size_t max);
  std::size_t Count() const { return mArgs.size(); }
  const TVariable& Arg(std::size_t i) const { return *mArgs.at(i); }
  // The argument as a value of the call's own (a variable's object is copied first).
  TVariable& Own(std::size_t i);
  // The variable that argument i names when it is written as a plain name; null otherwise.
  TVariable* Variable(std::size_t i);
  // The argument-name rule: the named variable itself, else the call's own value.
  TVariable& Target(std::size_t i);

  // Counts: the thrown text when the count is not n (not within lo … hi).
  void ExpectCount(std::size_t n, const std::string& text) const;
  void ExpectCountBetween(std::size_t lo, std::size_t hi, const std::string& text) const;

  // Numbers read without a type check: a complex number gives its real part, other values 0.
  float Number(std::size_t i) const;
  // Rounded half away from zero and held within ±1e9, so sizes and indices built from it never
  // overflow; NaN gives 0.
  long Near(std::size_t i) const;
  // Truncated toward zero, within the same bounds.
  long Whole(std::size_t i) const;
  // The text of a string; other values give an empty text.
  const std::string& Text(std::size_t i) const;

  // The image of argument i: not an image type stops the script with "Argument %s to <what> is
  // not an image"; an image variable without image with "The Image %s does not exist".
  const TImage& ImageArgument(std::size_t i, std::string_view what);
  // The same with the missing image as an alert and the thrown "Script Execution Error".
  const TImage& ImageArgumentAlerting(std::size_t i, std::string_view what);

  // Results. A handler returns true after setting one (or false when the call has no value).
  bool ReturnNumber(float x);
  bool ReturnComplex(Cmplx c);
  bool ReturnString(std::string text);
  bool ReturnImage(std::unique_ptr<TImage> image);
  bool ReturnVolume(std::unique_ptr<TImage3D> volume);
  bool ReturnNothing();

private:
  TScriptInterpreter& mInterpreter;
  const TScriptNode& mCall;
  std::vector<std::unique_ptr<TVariable>> mOwned;  // one per argument; null when borrowed
  std::vector<TVariable*> mArgs;
  std::vector<bool> mPlain;  // the argument is written as a plain variable name
};

// The alert-and-throw failure style: the text is shown, then "Script Execution Error" thrown.
[[noreturn]] void AlertAndThrow(const std::string& message);
// "<what> is not implemented on a 1D image" for an image one row high.
void RefuseOneRow(const TImage& image, std::string_view what);
// An output argument's variable becomes the number (its old content released first).
void StoreNumber(TVariable& variable, float value);
// A result variable takes a new image: a variable that holds an image gets its pixels (a window
// that shows it keeps showing it), any other takes the image itself.
void StoreImage(TVariable& target, std::unique_ptr<TImage> image);
// A new image that a handler returns: statistics not computed, display limits free, contrast 1
// and brightness 0.5.
void ResetDisplay(TImage& image);
// ResetDisplay, and the image made real: complex flag cleared, an inverse transform of it gives
// real data, shown by modulus.
void ResetReal(TImage& image);
// A copy of an image for a handler's result: no name, no window.
std::unique_ptr<TImage> CopyOfImage(const TImage& image);
// A copy of a volume named "untitled" for a handler's result; a copy that cannot be made stops
// the script with "Unable to create a new 3D Image".
std::unique_ptr<TImage3D> NewVolumeOf(const TImage3D& volume);

}  // namespace qrvs::script

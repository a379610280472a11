/*
 * Gives a built-in handler its evaluated arguments and a place for its result. The constructor
 * borrows three argument lists from the interpreter's store and the destructor hands them back, so
 * nested calls can reuse the memory. Fetch fills the lists and empties the result slot; indexed
 * readers such as Number, Text, Own and Target work on what it filled, so it has to run before
 * them. The Return functions write the interpreter's return value, and their bool tells
 * EvaluateCall whether to take that value over. The free functions at the end check, copy or store
 * the images and volumes that handlers work on.
 */
#include "script/TBuiltinCall.h"

#include "app/UserMessages.h"
#include "image/TImage.h"
#include "image/TImage3D.h"
#include "numeric/Rounding.h"
#include "script/ScriptErrors.h"
#include "script/ScriptMembers.h"
#include "script/ScriptRun.h"
#include "script/TScriptInterpreter.h"
#include "script/TScriptProgram.h"
#include "platform/FormatText.h"

#include <new>
#include <cmath>
#include <exception>

namespace qrvs::script {
namespace {

// Sizes and indices never need more; keeping within it keeps every product of two in range.
constexpr float kLargestWhole = 1e9f;

// NaN is tested first because it fails both comparisons and would reach the cast, where its result
// is undefined. Infinities are caught by the limits. So 5e12 gives 1000000000 and -3.9 gives -3.
long Bounded(float x) {
  if (std::isnan(x)) return 0;
  if (x > kLargestWhole) return static_cast<long>(kLargestWhole);
  if (x < -kLargestWhole) return -static_cast<long>(kLargestWhole);
  return static_cast<long>(x);
}

// A variable that an argument reads in place of a copy: images, volumes and stacks, also when
// the variable holds none (so that the handler can name it).
bool Borrowable(const TVariable& v) { return v.IsImageType() || v.IsVolumeType() || v.mType == kImageStack; }

}  // namespace

TBuiltinCall::TBuiltinCall(TScriptInterpreter& interpreter, const TScriptNode& call)
    : mInterpreter(interpreter), mCall(call) {
  TScriptInterpreter::TArgumentLists lists = interpreter.TakeArgumentLists();
  mOwned.swap(lists.owned);
  mArgs.swap(lists.args);
  mPlain.swap(lists.plain);
}

TBuiltinCall::~TBuiltinCall() {
  TScriptInterpreter::TArgumentLists lists;
  lists.owned.swap(mOwned);
  lists.args.swap(mArgs);
  lists.plain.swap(mPlain);
  mInterpreter.KeepArgumentLists(std::move(lists));
}

// Hands the values to the caller and leaves mOwned and mArgs alone, so Arg and Count do not see
// them. Unlike Fetch it evaluates strictly left to right and copies the images of plain variables
// too.
std::vector<std::unique_ptr<TVariable>> TBuiltinCall::GetFunctionParameters(std::size_t max) {
  if (mCall.kids.size() > max) {
    mInterpreter.mPos = mCall.pos;
    SyntaxError(12);
  }
  std::vector<std::unique_ptr<TVariable>> args;
  for (const auto& kid : mCall.kids) {
    auto v = std::make_unique<TVariable>();
    mInterpreter.Evaluate(*kid, *v);
    args.push_back(std::move(v));
  }
  // Evaluating an argument moves mPos to that argument; putting it back makes a later error point
  // at the call.
  mInterpreter.mPos = mCall.pos;
  return args;
}

std::size_t TBuiltinCall::ArgumentCount() const { return mCall.kids.size(); }

void TBuiltinCall::Evaluate(std::size_t i, TVariable& value) {
  mInterpreter.Evaluate(*mCall.kids.at(i), value);
  mInterpreter.mPos = mCall.pos;
}

TVariable& TBuiltinCall::Result() { return mInterpreter.ret_value(); }

const std::string& TBuiltinCall::Name() const { return mCall.name; }

std::size_t TBuiltinCall::Fetch(std::size_t max) {
  if (mCall.kids.size() > max) {
    mInterpreter.mPos = mCall.pos;
    SyntaxError(12);
  }
  const std::size_t n = mCall.kids.size();
  // A second Fetch on the same call first returns the earlier values to the interpreter's store.
  for (auto& value : mOwned)
    if (value) mInterpreter.KeepArgumentValue(std::move(value));
  mOwned.clear();
  mOwned.resize(n);
  mArgs.assign(n, nullptr);
  mPlain.assign(n, false);
  // Plain names are looked at only once every other argument has been evaluated, so that an
  // argument with side effects cannot free an object that an earlier one refers to.
  const auto plainName = [&](std::size_t i) {
    const TScriptNode& kid = *mCall.kids[i];
    // A name with op 1 is a coordinate name, which EvaluateName may have to fill anew for the
    // present target shape, so it is evaluated and not borrowed.
    return kid.kind == NodeKind::kName && kid.op != 1;
  };
  for (std::size_t i = 0; i < n; ++i) {
    if (plainName(i)) continue;
    mOwned[i] = mInterpreter.TakeArgumentValue();
    mInterpreter.Evaluate(*mCall.kids[i], *mOwned[i]);
    mArgs[i] = mOwned[i].get();
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (!plainName(i)) continue;
    mPlain[i] = true;
    // Null here means that no variable has the name yet; Evaluate below then binds a window's
    // image to it or stops the script.
    TVariable* v = mInterpreter.LookUp(*mCall.kids[i]);
    if (v != nullptr && Borrowable(*v)) {
      mArgs[i] = v;
      continue;
    }
    mOwned[i] = mInterpreter.TakeArgumentValue();
    mInterpreter.Evaluate(*mCall.kids[i], *mOwned[i]);
    mArgs[i] = mOwned[i].get();
  }
  mInterpreter.mPos = mCall.pos;
  // The arguments may contain calls that write the shared return slot, so it is emptied after them
  // and before the handler sets its own result.
  Result().DeAllocate();
  return n;
}

// The first request copies a borrowed variable and points mArgs[i] at the copy, so later Arg(i)
// calls see the handler's changes while the script's variable keeps its value.
TVariable& TBuiltinCall::Own(std::size_t i) {
  if (!mOwned.at(i)) {
    auto copy = std::make_unique<TVariable>(mArgs[i]);
    copy->mName = mArgs[i]->mName;
    if (copy->IsImageType() && copy->mImage != nullptr) copy->mType = kImage;
    mOwned[i] = std::move(copy);
    mArgs[i] = mOwned[i].get();
  }
  return *mOwned[i];
}

// Looks the name up afresh, because for a number or a string mArgs[i] is the evaluated copy and
// not the variable.
TVariable* TBuiltinCall::Variable(std::size_t i) {
  if (i >= Count() || !mPlain[i]) return nullptr;
  return mInterpreter.LookUp(*mCall.kids[i]);
}

TVariable& TBuiltinCall::Target(std::size_t i) {
  if (TVariable* v = Variable(i)) return *v;
  return Own(i);
}

void TBuiltinCall::ExpectCount(std::size_t n, const std::string& text) const {
  if (Count() != n) ThrowScriptText(text);
}

void TBuiltinCall::ExpectCountBetween(std::size_t lo, std::size_t hi, const std::string& text) const {
  if (Count() < lo || Count() > hi) ThrowScriptText(text);
}

float TBuiltinCall::Number(std::size_t i) const {
  if (i >= Count()) return 0;
  return Arg(i).ScalarValue();
}

long TBuiltinCall::Near(std::size_t i) const {
  const float x = Number(i);
  if (std::isnan(x) || std::fabs(x) > kLargestWhole) return Bounded(x);
  return numeric::near(x);
}

long TBuiltinCall::Whole(std::size_t i) const { return Bounded(std::trunc(Number(i))); }

// The empty text is a static object, so the returned reference stays valid when there is no such
// argument.
const std::string& TBuiltinCall::Text(std::size_t i) const {
  static const std::string kNone;
  if (i >= Count() || Arg(i).mType != kString) return kNone;
  return Arg(i).mText;
}

const TImage& TBuiltinCall::ImageArgument(std::size_t i, std::string_view what) {
  const TVariable& v = Arg(i);
  if (!v.IsImageType())
    ScriptExecutionError(platform::FormatText("Argument %s to %.*s is not an image", v.mName.c_str(),
                                              static_cast<int>(what.size()), what.data()));
  if (v.mImage == nullptr) ImageDoesNotExist(v.mName);
  return *v.mImage;
}

const TImage& TBuiltinCall::ImageArgumentAlerting(std::size_t i, std::string_view what) {
  const TVariable& v = Arg(i);
  if (!v.IsImageType())
    ScriptExecutionError(platform::FormatText("Argument %s to %.*s is not an image", v.mName.c_str(),
                                              static_cast<int>(what.size()), what.data()));
  if (v.mImage == nullptr) AlertAndThrow(platform::FormatText("The Image %s does not exist", v.mName.c_str()));
  return *v.mImage;
}

bool TBuiltinCall::ReturnNumber(float x) {
  Result().SetNumber(x);
  return true;
}

bool TBuiltinCall::ReturnComplex(Cmplx c) {
  Result().SetComplex(c);
  return true;
}

bool TBuiltinCall::ReturnString(std::string text) {
  Result().SetString(std::move(text));
  return true;
}

bool TBuiltinCall::ReturnImage(std::unique_ptr<TImage> image) {
  Result().SetImage(image.release(), kImage);
  return true;
}

bool TBuiltinCall::ReturnVolume(std::unique_ptr<TImage3D> volume) {
  Result().SetVolume(volume.release(), kImage3D);
  return true;
}

bool TBuiltinCall::ReturnNothing() {
  Result().DeAllocate();
  return false;
}

void AlertAndThrow(const std::string& message) {
  PutMessage(message);
  ThrowScriptText("Script Execution Error");
}

void RefuseOneRow(const TImage& image, std::string_view what) {
  if (image.mData->mHeight == 1) ThrowScriptText(std::string(what) + " is not implemented on a 1D image");
}

void StoreNumber(TVariable& variable, float value) { StoreNumberOutput(variable, value); }

void StoreImage(TVariable& target, std::unique_ptr<TImage> image) {
  if (target.IsImageType() && target.mImage != nullptr) {
    target.AssignImage(*image);
    // The new pixels may be complex where the old ones were real, or the reverse, so the tag is
    // taken from the data after the assignment.
    target.mType = target.mImage->mData->mIsComplex ? kComplexImage : kImage;
    return;
  }
  target.SetImage(image.release(), kImage);
}

void ResetDisplay(TImage& image) { MemberValuesChanged(image); }

void ResetReal(TImage& image) {
  // The flag follows the data, so an image whose data is still complex stays marked complex.
  image.mIsComplex = image.mData->mIsComplex;
  image.mInverseIsReal = true;
  image.mComplexDisplay = ComplexDisplay::kModulus;
  ResetDisplay(image);
}

std::unique_ptr<TImage> CopyOfImage(const TImage& image) { return std::make_unique<TImage>(&image, nullptr); }

std::unique_ptr<TImage3D> NewVolumeOf(const TImage3D& volume) {
  std::unique_ptr<TImage3D> copy;
  try {
    copy = CopyOfVolume(volume);
  } catch (const TOutOfMemory&) {
    ScriptExecutionError("Unable to create a new 3D Image");
  } catch (const std::bad_alloc&) {
    ScriptExecutionError("Unable to create a new 3D Image");
  }
  copy->mName = "untitled";
  return copy;
}

}  // namespace qrvs::script

/*
 * Builds, releases, sets and assigns script values, where the tag mType tells which payload field
 * counts. FreePayload does the freeing and leaves alone a bound payload and anything a window
 * shows, so a pointer can survive a release; ClearForNewPayload then drops it. Copy assignment
 * duplicates the right side and converts by the pair of tags, while assign_var moves the payload
 * where the left's tag allows. Volumes and stacks are handed on to AssignVolumeOrStack and
 * assign_volume_or_stack. Code that writes pixels calls ImageChanged afterwards, which brings the
 * image's own size, kind and statistics back in line with its data.
 */
#include "script/TVariable.h"

#include "app/EncodeNumber.h"
#include "app/UserMessages.h"
#include "image/TImage.h"
#include "image/TImage3D.h"
#include "image/TImageStack.h"
#include "image/TStackImage.h"
#include "script/ScriptErrors.h"
#include "platform/FormatText.h"
#include "platform/NumberText.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>

namespace qrvs::script {
namespace {

// Tests the form only: the letter a in either case and up to three digits. A bare a passes as
// well, and WindowTagNumber turns it into 0.
bool IsWindowTagName(const std::string& name) {
  if (name.empty() || (name[0] != 'a' && name[0] != 'A')) return false;
  for (std::size_t i = 1; i < name.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
  }
  return name.size() <= 4;  // tags run from A0 to A499
}

int WindowTagNumber(const std::string& name) {
  return name.size() > 1 ? std::atoi(name.c_str() + 1) : 0;
}

// %f prints six decimals, so 1.5 becomes 1.500000. The largest float has 39 digits before the
// point, which with sign, point and decimals makes 47 characters and fits the buffer.
std::string FixedText(float x) {
  char buffer[64];
  platform::FormatInto(buffer, sizeof buffer, "%f", static_cast<double>(x));
  return buffer;
}

}  // namespace

bool StackShown(const TImageStack& stack) {
  return stack.View() != nullptr && stack.View()->GetWindow() != nullptr;
}

void ImageDoesNotExist(const std::string& name) {
  ScriptExecutionError(platform::FormatText("The Image %s does not exist", name.c_str()));
}

void MakeImageComplex(TImage& image) {
  if (!image.mData->mIsComplex) image.mData->MakeComplex();
  image.mIsComplex = true;
  image.mContrast = 1.0f;
  image.mBrightness = 0.5f;
  ImageChanged(image);
}

void ImageChanged(TImage& image) {
  image.mIsComplex = image.mData->mIsComplex;
  image.mWidth = image.mData->mWidth;
  image.mHeight = image.mData->mHeight;
  image.mData->ResetStatistics();
  image.mFixedLimits = false;
  image.mModified = true;
  if (image.HasPicture() || image.GetWindow() != nullptr) image.Update(true);
}

// ---- Construction and release ------------------------------------------------------------

TVariable::TVariable() = default;

TVariable::TVariable(tokens type) : mType(type) { MakeDefaultPayload(); }

TVariable::TVariable(std::string_view name, tokens type) : mType(type) {
  mName.assign(name.substr(0, kMaxNameLength));
  for (char& c : mName) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  mTemporary = false;
  MakeDefaultPayload();
}

// The copy starts with the defaults for name, mTemporary and mBound, so it owns what it duplicates
// even when source is only bound to its payload.
TVariable::TVariable(const TVariable* source) : mType(source->mType) {
  mNumber = source->mNumber;
  mComplex = source->mComplex;
  mText = source->mText;
  mVector = source->mVector;
  mHasValue = source->mHasValue;
  if (source->mImage != nullptr && IsImageType()) {
    mImage = new TImage(*source->mImage);
    if (mType == kComplexImage && !mImage->mIsComplex) MakeImageComplex(*mImage);
  }
  if (source->mVolume != nullptr && IsVolumeType()) {
    mVolume = CopyOfVolume(*source->mVolume).release();
    if (mType == kComplexImage3D && !mVolume->mIsComplex) MakeVolumeComplex(*mVolume);
  }
  if (source->mStack != nullptr && mType == kImageStack)
    mStack = CopyOfStack(*source->mStack).release();
  if (source->mFile && mType == kFile) mFile = std::make_unique<TScriptFile>(*source->mFile);
  if (source->mMicroscope && mType == kMicroscope)
    mMicroscope = std::make_unique<TScriptMicroscope>(*source->mMicroscope);
  if (source->mSimulation && mType == kSimulation)
    mSimulation = std::make_unique<TScriptSimulation>(*source->mSimulation);
}

TVariable::~TVariable() { FreePayload(); }

void TVariable::MakeDefaultPayload() {
  mHasValue = mType == kComplexNumber || mType == kNumber || mType == kString || mType == kVector;
  if (mType == kImageStack) mStack = new TImageStack;
  if (mType == kFile) mFile = std::make_unique<TScriptFile>();
  if (mType == kMicroscope) mMicroscope = std::make_unique<TScriptMicroscope>();
  if (mStack || mFile || mMicroscope) mHasValue = true;
}

// The result tells DeAllocate whether it may clear the tag. Bound or shown objects give false and
// stay referenced; a plain number, string or vector frees nothing but gives true through
// mHasValue; an empty image variable gives false and so keeps its declared tag.
bool TVariable::FreePayload() {
  if (mBound) return false;
  if (mImage != nullptr) {
    if (mImage->GetWindow() != nullptr) return false;  // the window owns it
    delete mImage;
    mImage = nullptr;
    return true;
  }
  if (mVolume != nullptr) {
    if (VolumeShown(*mVolume)) return false;  // the window owns it
    delete mVolume;
    mVolume = nullptr;
    return true;
  }
  if (mStack != nullptr) {
    if (StackShown(*mStack)) return false;  // the window owns it
    delete mStack;
    mStack = nullptr;
    return true;
  }
  if (mFile || mMicroscope || mSimulation) {
    mFile.reset();
    mMicroscope.reset();
    mSimulation.reset();
    return true;
  }
  return mHasValue;
}

void TVariable::DeAllocate() {
  if (mBound || mType > kMicroscope) return;
  if (!FreePayload()) return;
  mHasValue = false;
  mText.clear();
  mType = kNoToken;
  // The name survives while mTemporary goes back to true; assign_var therefore sets the flag again
  // after calling this.
  mTemporary = true;
}

void TVariable::ClearForNewPayload() {
  // The order matters: DeAllocate must see the pointers to free what is owned, and mBound must
  // still be set so that a borrowed object is not freed. Only then may both be cleared.
  DeAllocate();
  // What DeAllocate left is a window's: the window keeps it.
  mImage = nullptr;
  mVolume = nullptr;
  mStack = nullptr;
  mBound = false;
}

void TVariable::SetNumber(float x) {
  if (mType != kNumber) DeAllocate();
  mBound = false;
  mType = kNumber;
  mNumber = x;
  mHasValue = true;
}

void TVariable::SetComplex(Cmplx c) {
  if (mType != kComplexNumber) DeAllocate();
  mBound = false;
  mType = kComplexNumber;
  mComplex = c;
  mHasValue = true;
}

void TVariable::SetString(std::string text) {
  if (text.size() > kMaxScriptStringLength) {
    // Cut on a character boundary: never inside a UTF-8 sequence.
    std::size_t end = kMaxScriptStringLength;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    // If a two-byte character fills bytes 65534 and 65535, byte 65535 is a continuation byte, so
    // end steps back to 65534, finds the lead byte there and stops. The whole character is dropped
    // and 65534 bytes remain.
    text.resize(end);
  }
  // The text came in by value, so it survives DeAllocate clearing mText even if the caller passed
  // this variable's own text.
  if (mType != kString) DeAllocate();
  mBound = false;
  mType = kString;
  mText = std::move(text);
  mHasValue = true;
}

void TVariable::SetImage(TImage* image, tokens type) {
  // The old payload goes first, so image must not be the one this variable already owns. A null
  // image sets the tag and leaves mHasValue false, as for a declared but empty image.
  ClearForNewPayload();
  mType = type;
  mImage = image;
  mHasValue = image != nullptr;
}

void TVariable::SetSimulation(std::unique_ptr<TScriptSimulation> simulation) {
  ClearForNewPayload();
  mType = kSimulation;
  // Read before the move, which leaves simulation null.
  mHasValue = simulation != nullptr;
  mSimulation = std::move(simulation);
}

TImage* TVariable::ReleaseImage() {
  TImage* image = mImage;
  mImage = nullptr;
  mHasValue = false;
  return image;
}

float TVariable::ScalarValue() const {
  if (mType == kNumber) return mNumber;
  if (mType == kComplexNumber) return mComplex.re;
  return 0;
}

bool TVariable::IsTrue() const {
  // 0.5 truncates to 0 and is false, -1.2 gives -1 and is true; infinity counts as true and NaN as
  // false. Strings and images are false, because ScalarValue gives 0 for them.
  const float x = ScalarValue();
  return std::isfinite(x) ? std::trunc(x) != 0.0f : !std::isnan(x);
}

// ---- Copy assignment ------------------------------------------------------------------------

TVariable& TVariable::operator=(const TVariable& right) {
  if (this == &right) return *this;
  const tokens left = mType;
  const tokens r = right.mType;
  const bool rightIsImage = r == kImage || r == kComplexImage;
  const bool rightIsVolume = r == kImage3D || r == kComplexImage3D;
  const bool leftTakesVolumes = left == kNoToken || left == kNumber || left == kImage ||
                                left == kComplexImage || left == kImage3D ||
                                left == kComplexImage3D || left == kImageStack;
  if (leftTakesVolumes && (rightIsVolume || r == kImageStack || IsVolumeType() || left == kImageStack)) {
    AssignVolumeOrStack(right);
    return *this;
  }
  switch (left) {
    case kMicroscope:
      if (r == kMicroscope && right.mMicroscope)
        mMicroscope = std::make_unique<TScriptMicroscope>(*right.mMicroscope);
      break;
    case kSimulation:
      if (r == kSimulation && right.mSimulation) {
        mSimulation = std::make_unique<TScriptSimulation>(*right.mSimulation);
        mHasValue = true;
      }
      break;
    case kNoToken:
    case kNumber:
      if (r == kComplexNumber) {
        SetComplex(right.mComplex);
      } else if (r == kNumber) {
        SetNumber(right.mNumber);
      } else if (r == kString) {
        SetString(right.mText);
      } else if (rightIsImage) {
        SetImage(right.mImage != nullptr ? new TImage(*right.mImage) : nullptr, kImage);
      }
      break;
    case kComplexNumber:
      if (r == kComplexNumber) mComplex = right.mComplex;
      // A number on the right turns the complex variable into a number here; assign_var instead
      // keeps it complex with imaginary part 0.
      if (r == kNumber) SetNumber(right.mNumber);
      break;
    case kString:
      if (r == kNumber) SetString(EncodeNumber(right.mNumber));
      if (r == kComplexNumber) SetString(EncodeNumber(right.mComplex.re, right.mComplex.im));
      if (r == kString) SetString(right.mText);
      break;
    case kImage:
    case kComplexImage:
      if (r == kComplexNumber || r == kNumber) {
        // A missing left image throws, because there are no pixels to write to; a missing right
        // image further down only shows a message and leaves the left as it was.
        if (mImage == nullptr)
          ThrowScriptText(platform::FormatText("Invalid assignment. The Image %s does not exist", mName.c_str()));
        if (r == kComplexNumber) {
          *mImage->mData = right.mComplex;
          mType = kComplexImage;
        } else {
          *mImage->mData = right.mNumber;
        }
        ImageChanged(*mImage);
      } else if (rightIsImage) {
        if (right.mImage == nullptr) {
          PutMessage(platform::FormatText("The Image %s does not exist", right.mName.c_str()));
          break;
        }
        AssignImage(*right.mImage);
      }
      break;
    default:
      break;  // void, file, vector, matrix, array, simulation, microscope: unchanged
  }
  return *this;
}

void TVariable::AssignImage(const TImage& right) {
  // Read now because the tag is set to kImage below.
  const bool leftComplex = mType == kComplexImage;
  if (mImage == nullptr) {
    auto copy = std::make_unique<TImage>(right);
    if (leftComplex) MakeImageComplex(*copy);
    mType = kImage;
    mHasValue = true;
    mBound = false;
    if (mTemporary && IsWindowTagName(mName)) {
      // A new name such as a12: the image opens in a window with that tag.
      mTemporary = false;
      copy->SetName("untitled");
      copy->mWindowTag = static_cast<std::int16_t>(WindowTagNumber(mName));
      // Ownership passes to mImage before Display, so the variable still has the image when
      // Display throws and the error is only shown as a message.
      mImage = copy.release();
      try {
        mImage->Display(nullptr, nullptr);
      } catch (const std::exception& e) {
        PutMessage(e.what());
      }
      return;
    }
    mImage = copy.release();
    return;
  }
  // The pixels are written into the existing object rather than a new one, so a window that shows
  // it keeps its image; the left's own name is put back afterwards.
  const std::string name = mImage->mName;
  const bool sameSize = mImage->mWidth == right.mWidth && mImage->mHeight == right.mHeight;
  // A complex left of equal size stays complex: the real right side is widened in a temporary, so
  // right itself is unchanged. With 256 x 256 on both sides the left stays complex; a 128 x 128
  // real right replaces size and kind together.
  if (sameSize && mImage->mIsComplex && !right.mIsComplex) {
    TImage complex(right);
    MakeImageComplex(complex);
    *mImage = complex;
  } else {
    *mImage = right;
    if (!sameSize) mImage->mSizeChanged = true;
  }
  mImage->SetName(name);
  ImageChanged(*mImage);
}

// ---- Move assignment ------------------------------------------------------------------------

void assign_var(TVariable* left, TVariable& right) {
  left->mTemporary = right.mTemporary;
  const tokens l = left->mType;
  const tokens r = right.mType;
  const bool rightIsImage = r == kImage || r == kComplexImage;
  // The two sides must be different objects, since left is released before right's fields are
  // read. The left keeps its own name.
  const auto take = [&] {
    left->DeAllocate();
    if (left->mImage != nullptr) left->mImage = nullptr;  // shown in a window, which keeps it
    // The bound flag travels with the pointers, so a borrowed payload is still not freed by its
    // new holder.
    left->mBound = right.mBound;
    left->mType = r;
    left->mNumber = right.mNumber;
    left->mComplex = right.mComplex;
    left->mText = std::move(right.mText);
    left->mVector = right.mVector;
    left->mHasValue = right.mHasValue;
    left->mImage = right.mImage;
    right.mImage = nullptr;
    left->mVolume = right.mVolume;
    right.mVolume = nullptr;
    left->mStack = right.mStack;
    right.mStack = nullptr;
    left->mFile = std::move(right.mFile);
    left->mMicroscope = std::move(right.mMicroscope);
    left->mSimulation = std::move(right.mSimulation);
    // With its pointers null and no value, right can be destroyed without touching what left now
    // holds. Its tag is left as it was.
    right.mHasValue = false;
    right.mBound = false;
    // The flag sticks with the object: a window's image stays the window's.
    left->mTemporary = right.mTemporary;
  };
  switch (l) {
    case kNoToken:
    case kNumber:
      take();
      break;
    case kComplexNumber:
      if (r == kNumber) left->mComplex = {right.mNumber, 0};
      if (r == kComplexNumber) left->mComplex = right.mComplex;
      if (rightIsImage) take();
      break;
    case kString:
      // Moves print through FixedText, so 1.5 becomes 1.500000, while copy assignment formats
      // through EncodeNumber.
      if (r == kNumber) left->SetString(FixedText(right.mNumber));
      if (r == kComplexNumber)
        left->SetString(FixedText(right.mComplex.re) + "," + FixedText(right.mComplex.im));
      if (r == kString) left->SetString(std::move(right.mText));
      break;
    case kImage:
    case kComplexImage:
      if (r == kComplexNumber || r == kNumber) {
        if (left->mImage == nullptr) break;
        if (r == kComplexNumber)
          *left->mImage->mData = right.mComplex;
        else
          *left->mImage->mData = right.mNumber;
        ImageChanged(*left->mImage);
      } else if (rightIsImage) {
        if (right.mImage == nullptr) {
          PutMessage(platform::FormatText("The Image %s does not exist", right.mName.c_str()));
          break;
        }
        const bool makeComplex = l == kComplexImage;
        if (left->mImage != nullptr) {
          left->AssignImage(*right.mImage);
          right.DeAllocate();
        } else {
          left->mImage = right.ReleaseImage();
          left->mHasValue = true;
        }
        left->mType = kImage;
        if (makeComplex) {
          MakeImageComplex(*left->mImage);
          left->mType = kComplexImage;
        }
      } else if (r == kImage3D || r == kComplexImage3D || r == kImageStack) {
        assign_volume_or_stack(left, right);
      }
      break;
    case kImage3D:
    case kComplexImage3D:
    case kImageStack:
      assign_volume_or_stack(left, right);
      break;
    case kSimulation:
      if (r == kSimulation && right.mSimulation) take();
      break;
    case kMicroscope:
      if (r == kMicroscope && right.mMicroscope) take();
      break;
    default:
      break;
  }
}

}  // namespace qrvs::script

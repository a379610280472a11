#include "script/TVariable.h"

#include "app/EncodeNumber.h"
#include "app/UserMessages.h"
#include "image/TImage.h"
#include "script/ScriptErrors.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>

namespace qrvs::script {
namespace {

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

std::string FixedText(float x) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(x));
  return buffer;
}

}  // namespace

void ImageDoesNotExist(const std::string& name) {
  ScriptExecutionError(FormatScriptText("The Image %s does not exist", name));
}

void VolumesNotAvailable() {
  ScriptExecutionError("3-D images and image stacks are not available in this version");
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
}

TVariable::~TVariable() { FreePayload(); }

void TVariable::MakeDefaultPayload() {
  mHasValue = mType == kComplexNumber || mType == kNumber || mType == kString || mType == kVector;
}

bool TVariable::FreePayload() {
  if (mBound) return false;
  if (mImage != nullptr) {
    if (mImage->GetWindow() != nullptr) return false;  // the window owns it
    delete mImage;
    mImage = nullptr;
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
  mTemporary = true;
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
    text.resize(end);
  }
  if (mType != kString) DeAllocate();
  mBound = false;
  mType = kString;
  mText = std::move(text);
  mHasValue = true;
}

void TVariable::SetImage(TImage* image, tokens type) {
  DeAllocate();
  if (mImage != nullptr) mImage = nullptr;  // a window keeps the old one
  mBound = false;
  mType = type;
  mImage = image;
  mHasValue = image != nullptr;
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
  switch (left) {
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
      } else if (rightIsVolume) {
        SetImage(nullptr, kImage3D);
      } else if (r == kImageStack) {
        ScriptExecutionError(FormatScriptText("The ImageStack %s does not exist", right.mName));
      }
      break;
    case kComplexNumber:
      if (r == kComplexNumber) mComplex = right.mComplex;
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
        if (mImage == nullptr)
          ThrowScriptText(FormatScriptText("Invalid assignment. The Image %s does not exist", mName));
        if (r == kComplexNumber) {
          *mImage->mData = right.mComplex;
          mType = kComplexImage;
        } else {
          *mImage->mData = right.mNumber;
        }
        ImageChanged(*mImage);
      } else if (rightIsImage) {
        if (right.mImage == nullptr) {
          PutMessage(FormatScriptText("The Image %s does not exist", right.mName));
          break;
        }
        AssignImage(*right.mImage);
      } else if (rightIsVolume) {
        PutMessage(FormatScriptText("The Image %s does not exist", right.mName));
      } else if (r == kImageStack) {
        PutMessage(FormatScriptText("The ImageStack %s does not exist", right.mName));
      }
      break;
    case kImage3D:
    case kComplexImage3D:
      if (r == kComplexNumber || r == kNumber)
        ThrowScriptText(FormatScriptText("Invalid assignment. The Image %s does not exist", mName));
      if (rightIsImage) {
        if (right.mImage == nullptr) ImageDoesNotExist(right.mName);
        ScriptExecutionError(FormatScriptText("The Image3D %s does not exist", mName));
      }
      if (rightIsVolume)
        ScriptExecutionError(FormatScriptText("The Image3D %s does not exist", right.mName));
      if (r == kImageStack)
        ScriptExecutionError(FormatScriptText("The ImageStack %s does not exist", right.mName));
      break;
    case kImageStack:
      if (rightIsVolume)
        ScriptExecutionError(FormatScriptText("The 3D Image %s does not exist", right.mName));
      if (r == kImageStack)
        ScriptExecutionError(FormatScriptText("The ImageStack %s does not exist", right.mName));
      break;
    default:
      break;  // void, file, vector, matrix, array, simulation, microscope: unchanged
  }
  return *this;
}

void TVariable::AssignImage(const TImage& right) {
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
  const std::string name = mImage->mName;
  const bool sameSize = mImage->mWidth == right.mWidth && mImage->mHeight == right.mHeight;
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
  const auto take = [&] {
    left->DeAllocate();
    if (left->mImage != nullptr) left->mImage = nullptr;  // shown in a window, which keeps it
    left->mBound = right.mBound;
    left->mType = r;
    left->mNumber = right.mNumber;
    left->mComplex = right.mComplex;
    left->mText = std::move(right.mText);
    left->mVector = right.mVector;
    left->mHasValue = right.mHasValue;
    left->mImage = right.mImage;
    right.mImage = nullptr;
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
          PutMessage(FormatScriptText("The Image %s does not exist", right.mName));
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
        if (left->mImage != nullptr && r != kImageStack) {
          *left->mImage->mData = 0.0f;  // a missing volume reads as zeros
          ImageChanged(*left->mImage);
        }
      }
      break;
    case kImage3D:
    case kComplexImage3D:
      if (rightIsImage && right.mImage == nullptr)
        PutMessage(FormatScriptText("The Image %s does not exist", right.mName));
      if (r == kImage3D || r == kComplexImage3D)
        PutMessage(FormatScriptText("The 3D Image %s does not exist", right.mName));
      if (r == kImageStack)
        ScriptExecutionError(FormatScriptText("The ImageStack %s does not exist", right.mName));
      break;
    case kImageStack:
      if (rightIsImage && right.mImage == nullptr)
        PutMessage(FormatScriptText("The Image %s does not exist", right.mName));
      if (rightIsImage && right.mImage != nullptr) VolumesNotAvailable();
      if (r == kImage3D || r == kComplexImage3D)
        ScriptExecutionError(FormatScriptText("The 3D Image %s does not exist", right.mName));
      break;
    default:
      break;
  }
}

}  // namespace qrvs::script

// The volume and image-stack side of script values: copies, conversions between volumes, stacks
// and images, and the volume and stack rows of the copy and move assignments.

#include "app/UserMessages.h"
#include "image/TImage.h"
#include "image/TImage3D.h"
#include "image/TImageStack.h"
#include "image/TSectionImage.h"
#include "script/ScriptErrors.h"
#include "script/TVariable.h"
#include "platform/FormatText.h"

#include <cctype>
#include <memory>

namespace qrvs::script {
namespace {

bool IsVolumeTagOf(tokens t) { return t == kImage3D || t == kComplexImage3D; }

bool IsVolumeWindowTagName(const std::string& name) {
  if (name.empty() || (name[0] != 'a' && name[0] != 'A') || name.size() > 4) return false;
  for (std::size_t i = 1; i < name.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

// The image a stack shows: the one at its current position (the first when that is outside).
TImage* CurrentStackImage(TImageStack& stack) {
  if (stack.ImageCount() == 0) return nullptr;
  std::int32_t at = stack.mCurrentPosition;
  if (at < 0 || at >= stack.ImageCount()) at = 0;
  return stack.GetImage(at);
}

// A volume into an image variable: sections fill the image (a missing volume reads as zeros).
std::unique_ptr<TImage> CurrentSectionImage(const TImage3D& volume) {
  return volume.GetImage(volume.mCurrentSection);
}

[[noreturn]] __attribute__((format(printf, 1, 0))) void StopNamed(const char* format, const std::string& name) {
  ScriptExecutionError(platform::FormatText(format, name.c_str()));
}

void ShowWithWindowTag(TVariable& left, std::unique_ptr<TImage3D> volume) {
  left.mTemporary = false;
  volume->mName = "untitled";
  volume->mWindowTag = static_cast<std::int16_t>(left.mName.size() > 1 ? std::atoi(left.mName.c_str() + 1) : 0);
  TImage3D* raw = volume.get();
  left.SetVolume(nullptr, kImage3D);
  try {
    if (TImage3D::Display(volume, nullptr)) {
      left.mVolume = raw;  // the window owns it now
      left.mHasValue = true;
      return;
    }
  } catch (const std::exception& e) {
    PutMessage(e.what());
  }
  left.SetVolume(volume.release(), kImage3D);
}

void SetAllVoxels(TImage3D& volume, const TVariable& value) {
  if (value.mType == kComplexNumber) {
    *volume.mData = value.mComplex;
    volume.mIsComplex = true;
  } else {
    *volume.mData = value.mNumber;
  }
  VolumeChanged(volume);
}

void SetAllStackPixels(TImageStack& stack, const TVariable& value) {
  for (std::int32_t k = 0; k < stack.ImageCount(); ++k) {
    TImage* image = stack.GetImage(k);
    if (image == nullptr) continue;
    if (value.mType == kComplexNumber)
      *image->mData = value.mComplex;
    else
      *image->mData = value.mNumber;
    ImageChanged(*image);
  }
}

void FillSectionsFromImage(TImage3D& volume, const TImage& image) {
  if (volume.mWidth != image.mData->mWidth || volume.mHeight != image.mData->mHeight) return;
  *volume.mData = *image.mData;
  VolumeChanged(volume);
}

}  // namespace

bool VolumeShown(const TImage3D& volume) {
  return volume.GetWindow() != nullptr ||
         (volume.Section() != nullptr && volume.Section()->GetWindow() != nullptr);
}

std::unique_ptr<TImage3D> CopyOfVolume(const TImage3D& volume) {
  auto copy = std::make_unique<TImage3D>(volume, nullptr);
  copy->mName = volume.mName;
  return copy;
}

std::unique_ptr<TImage3D> VolumeOfStack(TImageStack& stack, const std::string& variableName) {
  TImage* first = stack.ImageCount() > 0 ? stack.GetImage(0) : nullptr;
  if (first == nullptr) StopNamed("The ImageStack %s holds no images", variableName);
  const bool complex = first->mIsComplex;
  auto volume = std::make_unique<TImage3D>(first->mData->mWidth, first->mData->mHeight,
                                           static_cast<long>(stack.ImageCount()),
                                           complex ? kComplexArray : kRealArray, 90.0f);
  for (std::int32_t k = 0; k < stack.ImageCount(); ++k)
    if (TImage* image = stack.GetImage(k)) volume->SetImage(*image, k);
  volume->mName = stack.mName.empty() ? "untitled" : stack.mName;
  volume->ResetData();
  return volume;
}

std::unique_ptr<TImageStack> CopyOfStack(TImageStack& stack) {
  auto copy = std::make_unique<TImageStack>();
  for (std::int32_t k = 0; k < stack.ImageCount(); ++k)
    if (TImage* image = stack.GetImage(k)) copy->AddImage(std::make_unique<TImage>(*image));
  copy->mName = stack.mName;
  copy->mCurrentPosition = stack.mCurrentPosition < copy->ImageCount() ? stack.mCurrentPosition : 0;
  return copy;
}

void MakeVolumeComplex(TImage3D& volume) {
  if (!volume.mData->mIsComplex) volume.mData->MakeComplex();
  volume.mIsComplex = true;
  VolumeChanged(volume);
}

void VolumeChanged(TImage3D& volume) {
  volume.mIsComplex = volume.mData->mIsComplex;
  volume.ResetData();
}

void TVariable::SetVolume(TImage3D* volume, tokens type) {
  ClearForNewPayload();
  mType = type;
  mVolume = volume;
  mHasValue = volume != nullptr;
}

void TVariable::SetStack(TImageStack* stack) {
  ClearForNewPayload();
  mType = kImageStack;
  mStack = stack;
  mHasValue = stack != nullptr;
}

// ---- Copy assignment ------------------------------------------------------------------------

void TVariable::AssignVolumeOrStack(const TVariable& right) {
  const tokens l = mType;
  const tokens r = right.mType;
  const bool rightVolume = IsVolumeTagOf(r);
  switch (l) {
    case kNoToken:
    case kNumber:
      if (rightVolume)
        SetVolume(right.mVolume != nullptr ? CopyOfVolume(*right.mVolume).release() : nullptr, kImage3D);
      if (r == kImageStack) {
        if (right.mStack == nullptr) StopNamed("The ImageStack %s does not exist", right.mName);
        SetStack(CopyOfStack(*right.mStack).release());
      }
      break;
    case kImage:
    case kComplexImage: {
      if (rightVolume && right.mVolume == nullptr) {
        PutMessage(platform::FormatText("The Image %s does not exist", right.mName.c_str()));
        break;
      }
      if (r == kImageStack && right.mStack == nullptr) {
        PutMessage(platform::FormatText("The ImageStack %s does not exist", right.mName.c_str()));
        break;
      }
      const bool hadImage = mImage != nullptr;
      const std::string name = hadImage ? mImage->mName : std::string();
      const bool windowTag = !hadImage && mTemporary && IsVolumeWindowTagName(mName);
      if (rightVolume) {
        auto copy = CopyOfVolume(*right.mVolume);
        if (hadImage) copy->mName = name;
        if (windowTag) {
          ShowWithWindowTag(*this, std::move(copy));
          break;
        }
        SetVolume(copy.release(), kImage3D);
        mVolume->ResetData();
      } else {
        auto copy = CopyOfStack(*right.mStack);
        if (hadImage) copy->mName = name;
        if (windowTag) {
          mTemporary = false;
          copy->mName = "untitled";
        }
        SetStack(copy.release());
      }
      break;
    }
    case kImage3D:
    case kComplexImage3D:
      if (r == kNumber || r == kComplexNumber) {
        if (mVolume == nullptr)
          ThrowScriptText(platform::FormatText("Invalid assignment. The Image %s does not exist", mName.c_str()));
        SetAllVoxels(*mVolume, right);
      } else if (r == kImage || r == kComplexImage) {
        if (right.mImage == nullptr) ImageDoesNotExist(right.mName);
        if (mVolume == nullptr) StopNamed("The Image3D %s does not exist", mName);
        FillSectionsFromImage(*mVolume, *right.mImage);
      } else if (rightVolume) {
        if (right.mVolume == nullptr) StopNamed("The Image3D %s does not exist", right.mName);
        const TImage3D& source = *right.mVolume;
        if (mVolume == nullptr || mVolume->mWidth != source.mWidth ||
            mVolume->mHeight != source.mHeight || mVolume->mDepth != source.mDepth) {
          SetVolume(CopyOfVolume(source).release(), kImage3D);
        } else {
          *mVolume = source;
          VolumeChanged(*mVolume);
        }
      } else if (r == kImageStack) {
        if (right.mStack == nullptr) StopNamed("The ImageStack %s does not exist", right.mName);
        const tokens keep = mType;
        SetVolume(VolumeOfStack(*right.mStack, right.mName).release(), keep);
      }
      break;
    case kImageStack:
      if (rightVolume) {
        if (right.mVolume == nullptr) StopNamed("The 3D Image %s does not exist", right.mName);
        SetStack(new TImageStack(*right.mVolume));
      } else if (r == kImageStack) {
        if (right.mStack == nullptr) StopNamed("The ImageStack %s does not exist", right.mName);
        SetStack(CopyOfStack(*right.mStack).release());
      }
      break;
    default:
      break;
  }
}

// ---- Move assignment ------------------------------------------------------------------------

void assign_volume_or_stack(TVariable* left, TVariable& right) {
  const tokens l = left->mType;
  const tokens r = right.mType;
  const bool rightVolume = IsVolumeTagOf(r);
  const bool rightImage = r == kImage || r == kComplexImage;
  switch (l) {
    case kImage:
    case kComplexImage:
      if (rightVolume) {
        std::unique_ptr<TImage> section =
            right.mVolume != nullptr ? CurrentSectionImage(*right.mVolume) : nullptr;
        if (left->mImage != nullptr) {
          if (section && section->mData->mWidth == left->mImage->mData->mWidth &&
              section->mData->mHeight == left->mImage->mData->mHeight)
            *left->mImage->mData = *section->mData;
          else
            *left->mImage->mData = 0.0f;  // a missing volume reads as zeros
          ImageChanged(*left->mImage);
        } else if (section) {
          left->SetImage(section.release(), kImage);
        }
      } else if (r == kImageStack) {
        TImage* current = right.mStack != nullptr ? CurrentStackImage(*right.mStack) : nullptr;
        if (left->mImage != nullptr) {
          if (current == nullptr) {
            *left->mImage->mData = 0.0f;
            ImageChanged(*left->mImage);
          } else {
            left->AssignImage(*current);
          }
        } else if (current != nullptr) {
          left->SetImage(new TImage(*current), kImage);
        }
      }
      break;
    case kImage3D:
    case kComplexImage3D:
      if (r == kNumber || r == kComplexNumber) {
        if (left->mVolume != nullptr) SetAllVoxels(*left->mVolume, right);
      } else if (rightImage) {
        if (right.mImage == nullptr) {
          PutMessage(platform::FormatText("The Image %s does not exist", right.mName.c_str()));
          break;
        }
        if (left->mVolume != nullptr) FillSectionsFromImage(*left->mVolume, *right.mImage);
      } else if (rightVolume) {
        if (right.mVolume == nullptr) {
          PutMessage(platform::FormatText("The 3D Image %s does not exist", right.mName.c_str()));
          break;
        }
        const tokens keep = l;
        TImage3D* taken = right.mVolume;
        const bool shown = VolumeShown(*taken);
        // A volume a window shows stays with the window: the left gets a copy of it.
        if (shown) {
          left->SetVolume(CopyOfVolume(*taken).release(), keep);
        } else {
          right.mVolume = nullptr;
          right.mHasValue = false;
          left->SetVolume(taken, keep);
        }
        if (keep == kComplexImage3D) MakeVolumeComplex(*left->mVolume);
      } else if (r == kImageStack) {
        if (right.mStack == nullptr) StopNamed("The ImageStack %s does not exist", right.mName);
        const tokens keep = l;
        left->SetVolume(VolumeOfStack(*right.mStack, right.mName).release(), keep);
      }
      break;
    case kImageStack:
      if (r == kNumber || r == kComplexNumber) {
        if (left->mStack != nullptr) SetAllStackPixels(*left->mStack, right);
      } else if (rightImage) {
        if (right.mImage == nullptr) {
          PutMessage(platform::FormatText("The Image %s does not exist", right.mName.c_str()));
          break;
        }
        if (left->mStack != nullptr && left->mStack->ImageCount() > 0) {
          for (std::int32_t k = 0; k < left->mStack->ImageCount(); ++k) {
            TImage* image = left->mStack->GetImage(k);
            if (image == nullptr) continue;
            if (image->mData->mWidth == right.mImage->mData->mWidth &&
                image->mData->mHeight == right.mImage->mData->mHeight)
              *image->mData = *right.mImage->mData;
            ImageChanged(*image);
          }
        } else {
          auto stack = std::make_unique<TImageStack>();
          stack->AddImage(std::make_unique<TImage>(*right.mImage));
          left->SetStack(stack.release());
        }
      } else if (rightVolume) {
        if (right.mVolume == nullptr) StopNamed("The 3D Image %s does not exist", right.mName);
        left->SetStack(new TImageStack(*right.mVolume));
      } else if (r == kImageStack) {
        TImageStack* taken = right.mStack;
        right.mStack = nullptr;
        right.mHasValue = false;
        left->SetStack(taken);
      }
      break;
    default:
      break;
  }
}

}  // namespace qrvs::script

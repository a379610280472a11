// The Fourier commands of the image menu: transforms, the live spectrum, the power spectrum, the
// autocorrelation, rotational averages and the Fourier masks drawn on the window.
//
// Transforms follow the array code's conventions: the forward transform is unscaled, the inverse
// divides by W·H, so a forward transform followed by an inverse one gives the pixels back.

#include "imagewindow/ImageMenuActions.h"

#include "app/TDisplayObjectList.h"
#include "app/ui/TSelection.h"
#include "image/ImageDisplayHooks.h"
#include "image/ImageOrigin.h"
#include "image/ImageServices.h"
#include "image/ImageTransforms.h"
#include "image/ImageTypes.h"
#include "image/TImage.h"
#include "image/TImage3D.h"
#include "image/TImageStack.h"
#include "image/TMask.h"
#include "image/TSectionImage.h"
#include "image/TStackImage.h"
#include "imagewindow/ObjectPixels.h"
#include "imagewindow/TImageWindow.h"
#include "numeric/ArrayStatistics.h"
#include "numeric/FourierTransforms.h"
#include "numeric/Rect.h"
#include "numeric/TArray.h"
#include "platform/ui/PlatformWindow.h"

#include <algorithm>
#include <vector>

namespace imagemenu {

namespace {

constexpr long kMasksChangedMessage = static_cast<long>(platform::FourChar("cMsk"));

TImageStack* StackBehind(const TImage& image) {
  const auto* stackImage = dynamic_cast<const TStackImage*>(&image);
  return stackImage != nullptr ? stackImage->Stack() : nullptr;
}

TImage3D* VolumeBehind(const TImage& image) {
  const auto* section = dynamic_cast<const TSectionImage*>(&image);
  return section != nullptr ? section->Volume() : nullptr;
}

// A transform of a volume: a copy transformed and shown in a window of its own. A copy that does
// not fit ends the command at its event scope, which says so; the volume stays as it was.
bool TransformVolume(const TImage3D& volume, bool forward, const std::string& name) {
  auto copy = std::make_unique<TImage3D>(volume, nullptr);
  if (!(forward ? copy->FFT() : copy->IFFT(false))) return true;
  copy->mName = name;
  TImage3D::Display(copy, nullptr);
  return true;
}

// The rotational average painted over the image: every pixel (both planes), or the right half.
void PaintRotationalAverage(TImage& image, bool halfPlane) {
  CentreForRotationalAverage(image);
  TArray& a = *image.mData;
  const long w = a.mWidth, h = a.mHeight;
  // The painting reads up to w/2 + 1 values; the average fills min(w, h)/2 of them.
  std::vector<float> profile(static_cast<std::size_t>(std::max(w / 2 + 2, std::min(w, h) / 2 + 1)), 0.0f);
  CalculateAzimuthalAverage(a.mData, w, h, profile.data());
  if (halfPlane)
    SetHalfPlane(a.mData, w, h, profile.data());
  else
    SetBothPlanes(a.mData, w, h, profile.data(), false);
  a.ResetStatistics();
  image.mFixedLimits = false;
  image.mContrast = 1.0f;
  image.mBrightness = 0.5f;
}

bool RotationalAverageCommand(TImageWindow& window, bool halfPlane, const std::string& prefix) {
  TImage& image = *window.Image();
  if (TImageWindow::mProcessInPlace && window.Selection() == nullptr) {
    PaintRotationalAverage(image, halfPlane);
    window.UpdateImage(true);
    window.DoUpdate();
    return true;
  }
  std::unique_ptr<TImage> copy = CopyOfWorkingArea(window);
  PaintRotationalAverage(*copy, halfPlane);
  copy->mName = prefix + image.mName;
  DisplayInNewWindow(std::move(copy));
  return true;
}

// The mask goes on the pixels before the transform; a transform that fails or is stopped gives
// the image its unmasked pixels back.
bool MaskedTransform(TImageWindow& window, ImageMaskType mask, const std::string& prefix) {
  return window.ApplyImageOperation(
      [mask](TImage& image) {
        TArray unmasked(*image.mData);
        image.Mask(mask, 0, 0);
        if (ForwardTransformWithBookkeeping(image)) return true;
        *image.mData = unmasked;
        return false;
      },
      // One pass over the images, so that a stop leaves none of them masked and untransformed.
      [mask](TImageStack& stack) {
        return stack.ForEachImage("FFT", [mask](TImage& image) {
          image.Mask(mask, 0, 0);
          if (auto result = image.FourierTransform()) image = *result;
        });
      },
      prefix);
}

// The element-wise maximum of the factors of every mask on the window, for the image (zeros
// when no mask describes any).
TArray CombinedMask(const TImageWindow& window, const TImage& image) {
  std::unique_ptr<TArray> combined = TMask::CombinedMasks(window.DisplayObjects(), image);
  return combined ? std::move(*combined) : TArray(image.mData->mWidth, image.mData->mHeight);
}

}  // namespace

// ---- Bookkeeping ---------------------------------------------------------------------------------

void CentreForRotationalAverage(TImage& image) {
  if (image.mIsRealSpace) return;
  ShiftImageOrigin(image, image.mData->mWidth / 2, image.mData->mHeight / 2);
  image.mIsRealSpace = true;
  image.mData->mStorageMode = kRealSpaceStorage;
}

// A transform that fails or is stopped leaves the image as it was, its bookkeeping too.
bool ForwardTransformWithBookkeeping(TImage& image) {
  const bool ofReal = image.mIsRealSpace && !image.mIsComplex;
  if (!TransformForward(*image.mData)) return false;
  image.mInverseIsReal = image.mTransformOfReal = ofReal;
  image.mComplexDisplay = ComplexDisplay::kIntensity;
  image.SetForwardTransformState();
  return true;
}

bool ForwardTransformWithBookkeeping(TImage& copy, bool ofReal) {
  if (!ForwardTransformWithBookkeeping(copy)) return false;
  copy.mInverseIsReal = copy.mTransformOfReal = ofReal;
  return true;
}

bool InverseTransformWithBookkeeping(TImage& image, bool keepComplex) {
  if (!TransformBack(*image.mData, keepComplex)) return false;
  image.mTransformOfReal = false;
  image.SetInverseTransformState();
  image.mComplexDisplay = ComplexDisplay::kModulus;
  return true;
}

float FourierSampling(const TImage& image) {
  if (image.mIsRealSpace && image.mData->mWidth > 0 && image.mXScale != 0)
    return 1.0f /
           (static_cast<float>(image.mData->mWidth) * image.mXScale * static_cast<float>(CellAngleSine(image.mGamma)));
  return image.mXScale;
}

std::unique_ptr<TImage> CopyOfWorkingArea(const TImageWindow& window) {
  const TImage& image = *window.Image();
  if (const TSelection* selection = window.Selection()) {
    const platform::Rect& r = selection->mSelectionRect;
    numeric::Rect box{r.top, r.left, r.bottom, r.right};
    return std::make_unique<TImage>(image, &box);
  }
  return std::make_unique<TImage>(image);
}

platform::Rect WorkingRect(const TImageWindow& window) {
  if (const TSelection* selection = window.Selection()) return selection->mSelectionRect;
  const TArray& a = *window.Image()->mData;
  return platform::MakeRect(0, 0, static_cast<std::int32_t>(a.mWidth), static_cast<std::int32_t>(a.mHeight));
}

// ---- The commands --------------------------------------------------------------------------------

bool ForwardFFT(TImageWindow& window) {
  const TImage& image = *window.Image();
  if (const TImage3D* volume = VolumeBehind(image)) return TransformVolume(*volume, true, "FFT of " + image.mName);
  // A new window's copy is made complex as it is copied; the transform still records whether
  // the image it came from was real.
  const bool ofReal = image.mIsRealSpace && !image.mIsComplex;
  return window.ApplyImageOperation(
      [ofReal](TImage& im) { return ForwardTransformWithBookkeeping(im, ofReal); },
      [](TImageStack& stack) { return stack.FFT(); }, "FFT of ", true);
}

bool HanningFFT(TImageWindow& window) {
  return MaskedTransform(window, ImageMaskType::kHanningMask, "Hanning Masked FFT of ");
}

bool CircularMaskFFT(TImageWindow& window) {
  return MaskedTransform(window, static_cast<ImageMaskType>(0), "Circular Masked FFT of ");
}

bool InverseFFT(TImageWindow& window) {
  const TImage& image = *window.Image();
  const std::string name = "Inverse FFT of " + image.mName;
  if (const TImage3D* volume = VolumeBehind(image)) return TransformVolume(*volume, false, name);
  if (StackBehind(image) != nullptr) {
    // The image on the screen only, never the whole stack; a complex source stays complex.
    auto copy = std::make_unique<TImage>(image);
    if (InverseTransformWithBookkeeping(*copy, !image.mInverseIsReal)) {
      copy->mName = name;
      DisplayInNewWindow(std::move(copy));
    }
    return true;
  }
  return window.ApplyImageOperation(
      [](TImage& im) { return InverseTransformWithBookkeeping(im, !im.mInverseIsReal); },
      [](TImageStack&) { return false; }, "Inverse FFT of ");
}

bool PowerSpectrumCommand(TImageWindow& window) {
  return window.ApplyImageOperation(
      [](TImage& image) {
        std::unique_ptr<TImage> spectrum = image.PowerSpectrum();
        if (!spectrum) return false;
        image = *spectrum;
        return true;
      },
      [](TImageStack& stack) { return stack.PowerSpectrum(); }, "Power Spectrum of ");
}

bool Autocorrelation(TImageWindow& window) {
  std::unique_ptr<TImage> copy = CopyOfWorkingArea(window);
  copy->mData->AutoCorrelation();
  copy->mData->ConvertStorage(StorageMode::kReciprocalSpaceStorage);
  copy->mData->ResetStatistics();
  copy->mFixedLimits = false;
  const platform::Rect rect = copy->GetImageDisplayRect();
  const std::string title = "Autocorrelation of " + window.Image()->mName;
  new TImageWindow(rect, title, copy.release());
  return true;
}

bool RotationalAverage2D(TImageWindow& window) {
  return RotationalAverageCommand(window, false, "Rotational Average of ");
}

bool SplitPlaneAverage(TImageWindow& window) {
  return RotationalAverageCommand(window, true, "2D Split Plane Rotational Average of ");
}

bool LiveFFT(TImageWindow& window) {
  const TImage& image = *window.Image();
  long x = 0, y = 0, w = 0, h = 0;
  window.GetWindowPosition(&x, &y);
  window.GetWindowSize(&w, &h);
  const platform::Rect screen = platform::MainScreenBounds();
  const long screenWidth = screen.Width() > 0 ? screen.Width() : 1440;
  std::unique_ptr<TImage> copy = CopyOfWorkingArea(window);
  const bool withSelection = window.Selection() != nullptr;
  if (withSelection) copy->Mask(static_cast<ImageMaskType>(0), 0, 0);
  if (!ForwardTransformWithBookkeeping(*copy)) return true;
  long left = 0;
  if (withSelection) {
    const long s = window.Selection()->mSelectionRect.Width();
    left = x + w + s < screenWidth ? x + w : screenWidth - s;
    copy->mName = "Linked Fourier Spectrum of Selection from " + image.mName;
  } else {
    left = x + 2 * w < screenWidth ? x + w : screenWidth - w;
    copy->mName = "Linked Fourier Spectrum of " + image.mName;
  }
  copy->mWindowPosition = platform::Point{static_cast<std::int32_t>(left), static_cast<std::int32_t>(y)};
  const platform::Rect display = copy->GetImageDisplayRect();
  const std::string name = copy->mName;
  auto* spectrum = withSelection ? new TImageWindow(copy.release()) : new TImageWindow(display, name, copy.release());
  if (display.Width() > 0 && display.Width() < 512)
    spectrum->SizeAndPosition(static_cast<int>(left), static_cast<int>(y), 512.0f / static_cast<float>(display.Width()));
  if (withSelection) {
    // The spectrum follows this window's selection.
    spectrum->AttachToCommander(&window);
    spectrum->Messages().AddMessage(kLiveSpectrum);
  } else {
    // Masks drawn on the spectrum reach this window.
    window.AttachToCommander(spectrum);
    spectrum->Messages().AddMessage(kMasksChangedMessage);
    window.Messages().AddMessage(kLiveSpectrum);
  }
  return true;
}

bool ApplyMasks(TImageWindow& window) {
  TImage& image = *window.Image();
  if (TImageWindow::mProcessInPlace) {
    if (!TMask::ApplyCombinedMasks(window.DisplayObjects(), image)) {
      *image.mData *= CombinedMask(window, image);
      image.mData->ResetStatistics();
    }
    window.UpdateImage(true);
    window.DoUpdate();
    DrawImageDisplaySettings(&image, true);
    return true;
  }
  const std::string name = "Masked " + image.mName;
  if (TImageStack* stack = StackBehind(image)) {
    if (stack->mFileBacked) {
      // A stack on disk is never changed or read whole into memory: each image is masked on
      // its way to a new file beside the stack's.
      const TArray combined = CombinedMask(window, image);
      stack->ForEachImage("masked", [&combined](TImage& im) {
        *im.mData *= combined;
        im.mData->ResetStatistics();
      });
      return true;
    }
    const TArray combined = CombinedMask(window, image);
    auto copy = std::make_unique<TImageStack>();
    for (std::int32_t k = 0; k < stack->ImageCount(); ++k) {
      const TImage* source = stack->GetImage(k);
      if (source == nullptr) return true;
      auto masked = std::make_unique<TImage>(*source);
      *masked->mData *= combined;
      masked->mData->ResetStatistics();
      if (!copy->AddImage(std::move(masked))) return true;
    }
    copy->mName = name;
    if (TImage* first = copy->GetImage(0)) first->mName = name;
    TImageStack::Display(copy);
    return true;
  }
  auto copy = std::make_unique<TImage>(image);
  if (!TMask::ApplyCombinedMasks(window.DisplayObjects(), *copy)) {
    *copy->mData *= CombinedMask(window, *copy);
    copy->mData->ResetStatistics();
  }
  copy->mName = name;
  new TImageWindow(copy.release());
  return true;
}

bool EditSelectedMask(TImageWindow& window) {
  const TDisplayObjectList& objects = window.DisplayObjects();
  for (int i = 0; i < objects.Count(); ++i)
    if (auto* mask = dynamic_cast<TMask*>(objects.GetObject(i)); mask != nullptr && mask->IsSelected()) {
      mask->EditMaskParameters();
      return true;
    }
  return true;
}

}  // namespace imagemenu

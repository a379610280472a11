// The filter and pixel-value commands of the image menu: Fourier-space low- and high-pass
// filters, the noise filters, the small real-space kernels, negation, defect removal and the
// real views of complex pixels.

#include "imagewindow/ImageMenuActions.h"
#include "app/FieldNumber.h"
#include "imagewindow/TCheckedNibDialog.h"

#include "app/UserMessages.h"
#include "app/ui/Prompts.h"
#include "app/ui/TNibDialog.h"
#include "app/ui/TSelection.h"
#include "image/ImageServices.h"
#include "image/TImage.h"
#include "image/TImageStack.h"
#include "image/TSectionImage.h"
#include "image/TStackImage.h"
#include "imagewindow/TImageWindow.h"
#include "numeric/TArray.h"
#include "platform/ui/Events.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace imagemenu {

namespace {

// Goes by the type code. A section image keeps its selection in RadiusFilter and is left unchanged
// by RemoveDefects.
bool IsSectionImage(const TImage& image) { return image.GetObjectType() == TSectionImage::kSectionType; }

// Null means either that the image is no stack view or that the view holds no stack; callers then
// treat it as a single image.
TImageStack* StackOfImage(const TImage& image) {
  const auto* stackImage = dynamic_cast<const TStackImage*>(&image);
  return stackImage != nullptr ? stackImage->Stack() : nullptr;
}

// The annular kinds alone read an edge width and may drop the selection; the Gaussian kinds pass
// on nothing but the radius.
enum class RadiusFilterKind { kGaussianLow, kGaussianHigh, kAnnularLow, kAnnularHigh };

// Asks for a radius in pixels of the transform, scales it by the image's Fourier sampling and
// hands the chosen filter to ApplyImageOperation. Cancel also returns true, with the image and its
// selection untouched.
bool RadiusFilter(TImageWindow& window, RadiusFilterKind kind) {
  TImage& image = *window.Image();
  const float sampling = FourierSampling(image);
  const platform::Rect area = WorkingRect(window);
  const bool annular = kind == RadiusFilterKind::kAnnularLow || kind == RadiusFilterKind::kAnnularHigh;
  long radius = 0, edge = 0;
  {
    TCheckedNibDialog dialog("Processing1", annular ? "AnnularMask" : "GaussianMask");
    // The proposed radius is a quarter of the working width, and items 5 and 6 show half of each
    // side. A 512 by 256 area gives 128, 256 and 128.
    dialog.SetDialogItemText(2, std::to_string(area.Width() / 4));
    dialog.SetDialogItemText(5, std::to_string(area.Width() / 2));
    dialog.SetDialogItemText(6, std::to_string(area.Height() / 2));
    dialog.RequireWholeNumber(2, 1, std::numeric_limits<std::int32_t>::max(),
                              "The radius must be at least 1 pixel of the transform");
    // The edge is read only with its box on: a whole number of pixels that a short keeps.
    if (annular)
      dialog.SetVerify([&dialog] {
        // With the box off, text left in the edge field must not block OK. Zero accepts the
        // dialog; 4 is the item number of the field that failed.
        if (dialog.GetControlValue(3) == 0) return short{0};
        return TypedNumber(dialog, {4, 0, 32767, true, "The edge width must be a whole number from 0 to 32767 pixels"})
                   ? short{0}
                   : short{4};
      });
    if (dialog.DoModal() != 1) return true;
    // The fields are read before the block ends, because the dialog is destroyed there and the
    // filter starts only afterwards.
    radius = DialogInteger(dialog, 2);
    // The edge stays 0 for the Gaussian kinds and for an annular mask whose box is off.
    if (annular && dialog.GetControlValue(3) != 0) edge = DialogInteger(dialog, 4);
  }
  // The filters take the radius in units of the sampling, not in pixels: 40 pixels at a sampling
  // of 0.05 become 2.0.
  const float r = static_cast<float>(radius) * sampling;
  // The narrowing loses nothing, since the dialog's check held the edge to 0 through 32767.
  const auto e = static_cast<short>(edge);
  // The annular filters work on the whole image in place: the selection goes.
  if (annular && TImageWindow::mProcessInPlace && !IsSectionImage(image)) {
    // A stack on disk keeps the selection; a single image or a stack in memory loses it. This
    // comes after the dialog, so that Cancel does not cost the user the selection.
    const TImageStack* stack = StackOfImage(image);
    if (stack == nullptr || !stack->mFileBacked) window.SetSelection(nullptr);
  }
  // Each case supplies one operation for a single image and one for a stack. The image filters
  // give no result, so their lambdas return true, while the stack filters report their own
  // success.
  switch (kind) {
    case RadiusFilterKind::kGaussianLow:
      return window.ApplyImageOperation([r](TImage& im) { im.GaussianLowPassFilter(r); return true; },
                                        [r](TImageStack& s) { return s.GaussianLowPassFilter(r); },
                                        "Gaussian Low Pass Filtered ");
    case RadiusFilterKind::kGaussianHigh:
      return window.ApplyImageOperation([r](TImage& im) { im.GaussianHighPassFilter(r, false); return true; },
                                        [r](TImageStack& s) { return s.GaussianHighPassFilter(r, false); },
                                        "Gaussian High Pass Filtered ");
    case RadiusFilterKind::kAnnularLow:
      return window.ApplyImageOperation([r, e](TImage& im) { im.AnnularLowPassFilter(r, e); return true; },
                                        [r, e](TImageStack& s) { return s.AnnularLowPassFilter(r, e); },
                                        "Annular Low Pass Filtered ");
    case RadiusFilterKind::kAnnularHigh:
      return window.ApplyImageOperation([r, e](TImage& im) { im.AnnularHighPassFilter(r, e, false); return true; },
                                        [r, e](TImageStack& s) { return s.AnnularHighPassFilter(r, e, false); },
                                        "Annular High Pass Filtered ");
  }
  return true;
}

// The strength of a noise filter, asked; false on Cancel.
bool AskFilterStrength(float& strength) {
  // Whatever the caller passed in is replaced, so the question starts from the normal strength.
  strength = 1.0f;
  return GetNumber("Enter the strength of the filter (0.5-10) normal = 1", strength) == 1;
}

// One of the five real views of complex pixels; in a new window the result keeps the source's
// logarithmic display.
template <typename ArrayOp, typename StackOp>
bool ComplexView(TImageWindow& window, ArrayOp arrayOp, StackOp stackOp, const std::string& prefix, bool phase) {
  const bool sourceLog = window.Image()->mLogDisplay;
  const bool inPlace = TImageWindow::mProcessInPlace;
  // The image operation refers to this function's locals, so it has to run before the function
  // returns. The stack operation is passed on as it is, without the bookkeeping and display
  // changes made here.
  return window.ApplyImageOperation(
      [&](TImage& im) {
        // The pixels are converted first, because the bookkeeping copies the complex flag from the
        // array as the conversion left it.
        arrayOp(*im.mData);
        RealResultBookkeeping(im);
        if (phase) im.mLogDisplay = false;
        // This comes last and so overrides the phase case. With a logarithmic source, a phase made
        // in place is shown linearly, but one in a new window is logarithmic again.
        if (!inPlace) im.mLogDisplay = sourceLog;
        return true;
      },
      stackOp, prefix);
}

}  // namespace

// ---- Shared helpers ------------------------------------------------------------------------------

void RealResultBookkeeping(TImage& image) {
  // Call this after the pixels have changed: the flag follows the array, and the statistics
  // dropped at the end would otherwise be those of the old pixels.
  image.mIsComplex = image.mData->mIsComplex;
  image.mInverseIsReal = true;
  image.mFixedLimits = false;
  image.mComplexDisplay = ComplexDisplay::kModulus;
  image.mContrast = 1.0f;
  image.mBrightness = 0.5f;
  image.mData->ResetStatistics();
}

// A missing item and unreadable text both give 0, the same as a typed 0. A caller that must tell
// them apart has to check the field before OK, as RadiusFilter does.
long DialogInteger(const TWindow& dialog, int item) {
  // 0 when the text is no whole number; the dialogs ask OK for one.
  return ReadFieldInteger(dialog.GetDialogItemText(item).value_or(""), std::numeric_limits<long>::min(),
                          std::numeric_limits<long>::max())
      .value_or(0);
}

// ---- The commands --------------------------------------------------------------------------------

bool GaussianLowPass(TImageWindow& window) { return RadiusFilter(window, RadiusFilterKind::kGaussianLow); }
bool GaussianHighPass(TImageWindow& window) { return RadiusFilter(window, RadiusFilterKind::kGaussianHigh); }
bool AnnularLowPass(TImageWindow& window) { return RadiusFilter(window, RadiusFilterKind::kAnnularLow); }
bool AnnularHighPass(TImageWindow& window) { return RadiusFilter(window, RadiusFilterKind::kAnnularHigh); }

// Takes the strength as given, so it also serves callers that do not ask the user;
// AskedBackgroundSubtract puts the question first.
bool BackgroundSubtract(TImageWindow& window, float strength) {
  return window.ApplyImageOperation(
      [strength](TImage& im) {
        std::unique_ptr<TImage> filtered = im.BackgroundSubtractFilter(strength);
        // The filter builds a separate image, so a failure is reported before anything in the
        // source has been overwritten.
        if (!filtered) return false;
        // Assigning the contents keeps the same image object, so pointers to it stay valid.
        im = *filtered;
        return true;
      },
      [strength](TImageStack& s) { return s.BackgroundSubtractFilter(strength); }, "Background Subtracted Filtered ");
}

bool WienerFilterCommand(TImageWindow& window, float strength) {
  return window.ApplyImageOperation([strength](TImage& im) { return im.wienerFilter(strength); },
                                    [strength](TImageStack& s) { return s.WienerFilter(strength); },
                                    "Wiener Filtered ");
}

bool AskedBackgroundSubtract(TImageWindow& window) {
  float strength = 1.0f;
  // Cancel counts as a handled command: it returns true and no filter runs.
  if (!AskFilterStrength(strength)) return true;
  return BackgroundSubtract(window, strength);
}

bool AskedWienerFilter(TImageWindow& window) {
  float strength = 1.0f;
  if (!AskFilterStrength(strength)) return true;
  return WienerFilterCommand(window, strength);
}

bool LaplacianCommand(TImageWindow& window) {
  return window.ApplyImageOperation([](TImage& im) { im.Laplacian(); return true; },
                                    [](TImageStack& s) { return s.Laplacian(); }, "Laplacian of ");
}

bool SobelCommand(TImageWindow& window) {
  return window.ApplyImageOperation([](TImage& im) { im.Sobel(); return true; },
                                    [](TImageStack& s) { return s.Sobel(); }, "Sobel of ");
}

bool SharpenCommand(TImageWindow& window) {
  return window.ApplyImageOperation([](TImage& im) { im.Sharpen(); return true; },
                                    [](TImageStack& s) { return s.Sharpen(); }, "Sharpened ");
}

bool SmoothCommand(TImageWindow& window) {
  return window.ApplyImageOperation([](TImage& im) { im.Smooth(); return true; },
                                    [](TImageStack& s) { return s.Smooth(); }, "Smoothed ");
}

bool NegateCommand(TImageWindow& window) {
  // With Option the command is the angular-projection test of the peak analysis, which is not
  // part of the program yet: the image is left as it is.
  if (platform::OptionKeyDown()) return true;
  const bool sourceLog = window.Image()->mLogDisplay;
  return window.ApplyImageOperation(
      [sourceLog](TImage& im) {
        im.Invert();
        // Set after the inversion, so the result has the source's logarithmic setting whatever
        // Invert does to it, both in place and in a new window.
        im.mLogDisplay = sourceLog;
        return true;
      },
      [](TImageStack& s) { return s.Invert(); }, "Inverse of ");
}

bool RemoveDefects(TImageWindow& window) {
  float threshold = 10.0f;
  // The question appears only with Option held; otherwise the limit of 10 standard deviations
  // applies at once.
  if (platform::OptionKeyDown() &&
      GetNumber("Maximum times standard deviation to allow for a pixel value", threshold) != 1)
    return true;
  TImage& image = *window.Image();
  if (IsSectionImage(image)) return true;
  if (TImageStack* stack = StackOfImage(image)) {
    // Always the whole stack, whatever the in-place switch says.
    if (stack->RemoveCCDDefects(threshold)) stack->Display();
    DrawImageDisplaySettings(window.Image(), true);
    return true;
  }
  // This path bypasses ApplyImageOperation and changes the window's own image, so the in-place
  // switch has no say here either.
  image.RemoveCCDDefects(threshold);
  image.mData->ResetStatistics();
  // UpdateImage marks the image modified and its world changed but draws nothing; DoUpdate then
  // does the drawing. The statistics are reset before both, so that neither works from figures of
  // the old pixels.
  window.UpdateImage(true);
  window.DoUpdate();
  DrawImageDisplaySettings(&image, true);
  return true;
}

bool RealPartCommand(TImageWindow& window) {
  return ComplexView(window, [](TArray& a) { a.RealPart(false); }, [](TImageStack& s) { return s.Real(false); },
                     "Real Part of ", false);
}

bool ImaginaryPartCommand(TImageWindow& window) {
  return ComplexView(window, [](TArray& a) { a.ImaginaryPart(false); },
                     [](TImageStack& s) { return s.Imaginary(false); }, "Imaginary Part of ", false);
}

bool ModulusCommand(TImageWindow& window) {
  return ComplexView(window, [](TArray& a) { a.Modulus(false); }, [](TImageStack& s) { return s.Modulus(); },
                     "Modulus of ", false);
}

bool PhaseCommand(TImageWindow& window) {
  // The one view that passes true for phase: phases can be negative, where a logarithm is
  // undefined.
  return ComplexView(window, [](TArray& a) { a.Phase(false); }, [](TImageStack& s) { return s.Phase(); },
                     "Phase of ", true);
}

bool ModulusSquaredCommand(TImageWindow& window) {
  return ComplexView(window, [](TArray& a) { a.Intensity(false); }, [](TImageStack& s) { return s.Intensity(); },
                     "Modulus Squared of ", false);
}

}  // namespace imagemenu

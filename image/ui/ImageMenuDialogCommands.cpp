/*
 * Carries out image-menu commands that need a dialog, a second image or a result window, and binds
 * each one to its four-character code in the image window's command table. A command usually runs
 * its dialog inside a block of its own, returns at once on cancel, and then either lets the window
 * apply the operation or shows a new image through ShowResultNamed. Images that belong to a stack
 * take separate paths, because a file-backed stack is handled differently from one in memory.
 * Cancelling and finding nothing to do both return true, just as a finished command does.
 */
#include "image/ui/ImageMenuDialogCommands.h"

#include "app/TDisplayObjectList.h"
#include "app/ui/ApplicationFunctions.h"
#include "app/ui/TSelection.h"
#include "graph/TGraphWindow.h"
#include "image/ImageCorrelation.h"
#include "image/ImageDisplayHooks.h"
#include "image/ImageProperties.h"
#include "image/ImageServices.h"
#include "image/TImage.h"
#include "image/TImageStack.h"
#include "image/TKernel.h"
#include "image/TSectionImage.h"
#include "image/TStackImage.h"
#include "image/ui/PeakMenuCommands.h"
#include "image/ui/TAlignImagesDialog.h"
#include "image/ui/TCalibrationDialog.h"
#include "image/ui/TConvolutionDialog.h"
#include "image/ui/TCrossCorrelateDialog.h"
#include "image/ui/TImageConvolutionDialog.h"
#include "image/ui/TPhaseCorrelateDialog.h"
#include "image/ui/TRotateDialog.h"
#include "image/ui/TScaleDialog.h"
#include "imagewindow/ImageCommandTable.h"
#include "imagewindow/ImageMenuActions.h"
#include "imagewindow/TImageWindow.h"
#include "imagewindow/TLine.h"
#include "numeric/ArrayStatistics.h"
#include "numeric/Rect.h"
#include "numeric/TArray.h"
#include "reconstruction/ImageAlignment.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace imagemenudialogs {

using platform::FourChar;

// Gives null for an image that is not a TStackImage, so callers use the result both as the test
// for a stack and as the stack itself.
TImageStack* MenuStackOf(const TImage& image) {
  const auto* view = dynamic_cast<const TStackImage*>(&image);
  return view != nullptr ? view->Stack() : nullptr;
}

// Rotation, scaling and kernel convolution leave section images untouched, and they ask only after
// their dialog has closed.
bool MenuIsSection(const TImage& image) { return image.GetObjectType() == TSectionImage::kSectionType; }

// The result is empty when there is no window or no selection. The edges are handed over in the
// order top, left, bottom, right, so a selection with top 10, left 20, bottom 50 and right 80
// becomes {10, 20, 50, 80}.
std::optional<numeric::Rect> SelectionBoxOf(const TImageWindow* window) {
  if (window == nullptr || window->Selection() == nullptr) return std::nullopt;
  const platform::Rect& r = window->Selection()->mSelectionRect;
  return numeric::Rect{r.top, r.left, r.bottom, r.right};
}

// Takes ownership of the image and does nothing for null, so callers can pass on a failed
// calculation unchecked. The name has to be set before the move, which leaves the pointer empty.
void ShowResultNamed(std::unique_ptr<TImage> image, const std::string& name) {
  if (!image) return;
  image->mName = name;
  DisplayInNewWindow(std::move(image));
}

// Centring changes its argument, so it works on a copy of the working area and the window's image
// keeps its data. The array reference is taken only after centring, so the sizes used are those of
// the centred data.
bool RotationalAverage1D(TImageWindow& window) {
  std::unique_ptr<TImage> copy = imagemenu::CopyOfWorkingArea(window);
  imagemenu::CentreForRotationalAverage(*copy);
  const TArray& a = *copy->mData;
  // The average fills min(W, H)/2 values: the profile has exactly that many.
  const long n = std::max(std::min(a.mWidth, a.mHeight) / 2, 1L);
  // One row of n values. A 300 by 200 area gives 200 / 2 = 100 values, while a 1 by 50 area would
  // give 0 and is raised to 1 so that the array is never empty.
  TArray profile(n, 1);
  CalculateAzimuthalAverage(a.mData, a.mWidth, a.mHeight, profile.mData);
  new TGraphWindow("1D Rotational Average of " + window.Image()->mName, &profile);
  return true;
}

// There are three outcomes: a section image is left alone, an image of a file-backed stack is
// convolved as a copy in a new window, and everything else goes through ApplyImageOperation, which
// gets one function for a single image and one for a stack.
bool ConvolveWithKernel(TImageWindow& window) {
  std::unique_ptr<TKernel> kernel;
  {
    TConvolutionDialog dialog(2);
    if (dialog.DoModal() != 1) return true;
    // The kernel must be fetched while the dialog still exists. The unique_ptr owns it from here
    // on, and a null kernel ends the command below.
    kernel.reset(dialog.GetKernel());
  }
  if (!kernel) return true;
  TImage& image = *window.Image();
  if (MenuIsSection(image)) return true;
  const TImageStack* stack = MenuStackOf(image);
  if (stack != nullptr && stack->mFileBacked) {
    // The image on the screen only, with no question about the stack.
    std::unique_ptr<TImage> copy = imagemenu::CopyOfWorkingArea(window);
    *copy *= *kernel;
    ShowResultNamed(std::move(copy), "Convoluted " + image.mName);
    return true;
  }
  // The lambdas hold the kernel by reference, which works because kernel outlives this call.
  const bool done = window.ApplyImageOperation(
      [&kernel](TImage& im) {
        im *= *kernel;
        return true;
      },
      [&kernel](TImageStack& s) { return s.Convolute(*kernel); }, "Convoluted ");
  // Needed only when a stack in memory was processed in place, as the window then goes on showing
  // the same stack with changed values. The image is asked for again instead of reusing the
  // earlier reference.
  if (stack != nullptr && TImageWindow::mProcessInPlace) DrawImageDisplaySettings(window.Image(), true);
  return done;
}

bool RotateByAngle(TImageWindow& window) {
  TRotateDialogRecord record;
  {
    TRotateDialog dialog(&record);
    if (dialog.DoModal() != 1) return true;
  }
  // The rotation functions take a clockwise angle, so a counterclockwise choice becomes negative:
  // 30 with clockwise unset is passed on as -30.
  const float angle = record.clockwise ? record.angle : -record.angle;
  TImage& image = *window.Image();
  if (MenuIsSection(image)) return true;
  if (TImageStack* stack = MenuStackOf(image); stack != nullptr && stack->mFileBacked) {
    // A stack on disk stays as it is: the rotated images go to a new file beside it.
    stack->RotateClockWise(angle);
    return true;
  }
  return window.ApplyImageOperation([angle](TImage& im) { im.RotateClockWise(angle); return true; },
                                    [angle](TImageStack& s) { return s.RotateClockWise(angle); }, "Rotated ");
}

// The dialog starts with the size of the working area and 100 percent in both directions. Only the
// two percentages are read back, so a size entered there takes effect only through them.
bool ScaleImage(TImageWindow& window) {
  const platform::Rect area = imagemenu::WorkingRect(window);
  TScaleDialogRecord record{area.Width(), area.Height(), 100.0f, 100.0f};
  {
    TScaleDialog dialog(&record);
    if (dialog.DoModal() != 1) return true;
  }
  if (MenuIsSection(*window.Image())) return true;
  const float fx = record.widthPercent, fy = record.heightPercent;
  return window.ApplyImageOperation([fx, fy](TImage& im) { return im.Scale(fx, fy); },
                                    [fx, fy](TImageStack& s) { return s.Scale(fx, fy); }, "Scaled ");
}

bool CalibrateWithRuler(TImageWindow& window) {
  // The current object must be a line of the ruler type. Other lines, other objects and no object
  // at all end the command without a dialog.
  auto* line = dynamic_cast<TLine*>(window.CurrentObject());
  if (line == nullptr || line->GetObjectType() != TLine::kRulerType) return true;
  TImage& image = *window.Image();
  CalibrationRecord record;
  record.pixels = line->GetLength(false);
  record.scale = image.mXScale;
  // The length offered is what the ruler measures under the present scale: 200 pixels at a scale
  // of 0.5 give 100 units. Afterwards only the scale and the unit are taken from the record, so an
  // edited length counts only through the scale.
  record.length = image.mXScale * record.pixels;
  record.unit = image.mCalibrationUnit;
  {
    TCalibrationDialog dialog(&record);
    if (dialog.DoModal() != 1) return true;
  }
  // Only the horizontal calibration changes.
  image.mCalibrationUnit = record.unit;
  // Comes after the new unit is stored, because the string has to follow that unit.
  image.UpdateCalibrationUnitString();
  image.mXScale = record.scale;
  // The ruler has served its purpose and leaves the window. The line pointer must not be used
  // after this.
  window.DisplayObjects().RemoveObject(line);
  window.Draw();
  return true;
}

// Convolves (or deconvolves) every image of a stack with the point-spread image: a stack in memory
// into a new stack, a stack on disk image by image into a new file beside it.
void ConvolveStack(TImageStack& stack, const TImage& psf, bool deconvolve, bool centre) {
  // Both stack paths share this step. The stack's image is the first argument and the point-spread
  // image the second, and the result may be null.
  const auto apply = [&](const TImage& im) {
    return deconvolve ? DeConvolve(&im, &psf, centre) : Convolve(&im, &psf, centre);
  };
  if (stack.mFileBacked) {
    // Each result is assigned back into the image that ForEachImage hands out. Where the
    // calculation gives null, the image keeps its values and the loop goes on.
    stack.ForEachImage(deconvolve ? "deconvolved" : "convolved", [&](TImage& im) {
      if (std::unique_ptr<TImage> r = apply(im)) im = *r;
    });
    return;
  }
  auto copy = std::make_unique<TImageStack>();
  for (std::int32_t k = 0; k < stack.ImageCount(); ++k) {
    const TImage* source = stack.GetImage(k);
    // A missing image, a failed calculation or a refused AddImage abandons the whole new stack:
    // copy is destroyed on return and nothing is displayed, so a partial result never appears.
    if (source == nullptr) return;
    std::unique_ptr<TImage> r = apply(*source);
    if (!r || !copy->AddImage(std::move(r))) return;
  }
  copy->mName = "Convoluted Images";
  if (TImage* current = copy->GetImage(0)) current->mName = "Convoluted Images";
  TImageStack::Display(copy);
}

// Handles convolution and deconvolution, told apart by the flag. A whole stack is processed only
// if the chosen image is the one in the window the command came from; a stack image chosen from
// another window counts as a single image.
bool ConvolveTwoImages(TImageWindow& window, bool deconvolve) {
  TImageWindow* first = nullptr;
  TImageWindow* second = nullptr;
  bool centre = false;
  {
    TImageConvolutionDialog dialog(GetApplicationWindowList(), &window);
    if (dialog.DoModal() != 1) return true;
    dialog.GetImageChoices(&first, &second, centre);
  }
  // A choice can be missing, or its window can be without an image, so both levels are tested
  // before anything is dereferenced.
  if (first == nullptr || second == nullptr || first->Image() == nullptr || second->Image() == nullptr) return true;
  const TImage* a = first->Image();
  const TImage* b = second->Image();
  if (a == window.Image()) {
    if (TImageStack* stack = MenuStackOf(*a)) {
      ConvolveStack(*stack, *b, deconvolve, centre);
      return true;
    }
  } else if (b == window.Image()) {
    if (TImageStack* stack = MenuStackOf(*b)) {
      ConvolveStack(*stack, *a, deconvolve, centre);
      return true;
    }
  }
  std::unique_ptr<TImage> r = deconvolve ? DeConvolve(a, b, centre) : Convolve(a, b, centre);
  ShowResultNamed(std::move(r), deconvolve ? "De-Convoluted Image" : "Convoluted Image");
  return true;
}

bool CrossCorrelateTwoImages(TImageWindow& window) {
  TImageWindow* first = nullptr;
  TImageWindow* second = nullptr;
  {
    TCrossCorrelateDialog dialog(GetApplicationWindowList(), &window);
    if (dialog.DoModal() != 1) return true;
    dialog.GetImageChoices(&first, &second);
  }
  if (first == nullptr || second == nullptr || first->Image() == nullptr || second->Image() == nullptr) return true;
  ShowResultNamed(Correlate(first->Image(), second->Image()), "Correlation Image");
  return true;
}

bool PhaseCorrelateTwoImages(TImageWindow& window) {
  TImageWindow* first = nullptr;
  TImageWindow* second = nullptr;
  float limit = 0, focusDifference = 0, wavelength = 0;
  bool find = false;
  {
    TPhaseCorrelateDialog dialog(GetApplicationWindowList(), &window);
    if (dialog.DoModal() != 1) return true;
    dialog.GetImageChoices(&first, &second, limit, focusDifference, wavelength, find);
  }
  if (first == nullptr || second == nullptr || first->Image() == nullptr || second->Image() == nullptr) return true;
  // Each selection limits its own image, and an image without a selection passes a null box. The
  // calls below receive pointers into these two optionals, which therefore have to live until the
  // end of the function.
  const std::optional<numeric::Rect> box1 = SelectionBoxOf(first), box2 = SelectionBoxOf(second);
  // Finding the focus difference opens the live window and shows no map.
  if (find) {
    FindPhaseCorrelationFocusDifference(*first->Image(), *second->Image(), box1 ? &*box1 : nullptr,
                                        box2 ? &*box2 : nullptr, limit, focusDifference, wavelength);
    return true;
  }
  std::unique_ptr<TImage> r = PhaseCorrelate(*first->Image(), *second->Image(), box1 ? &*box1 : nullptr,
                                             box2 ? &*box2 : nullptr, limit, focusDifference, wavelength);
  ShowResultNamed(std::move(r), "Phase Correlation Image");
  return true;
}

// Shares its name with the global function that does the alignment, so the call below needs the
// leading :: to reach that one and not this command.
bool AlignTwoImages(TImageWindow& window) {
  TImageWindow* first = nullptr;
  TImageWindow* second = nullptr;
  // The dialog's number is cast straight to AlignmentMethod, so the dialog's choices and the
  // enumeration must keep the same numbering.
  std::int32_t method = 0;
  float limit = 0, focusDifference = 0, wavelength = 0;
  {
    TAlignImagesDialog dialog(GetApplicationWindowList(), &window);
    if (dialog.DoModal() != 1) return true;
    dialog.GetImageChoices(&first, &second, method, limit, focusDifference, wavelength);
  }
  if (first == nullptr || second == nullptr || first->Image() == nullptr || second->Image() == nullptr) return true;
  // The second image's origin moves by its shift against the first.
  ::AlignTwoImages(*first->Image(), *second->Image(), static_cast<AlignmentMethod>(method), limit, focusDifference,
                   wavelength);
  // Only the second window is refreshed, since the first image is not moved.
  second->UpdateImage(true);
  second->DoUpdate();
  return true;
}

}  // namespace imagemenudialogs

// InstallImageWindowHooks calls this while it sets up the windows. The codes are the keys of the
// command table and must match those the menu sends.
void InstallImageMenuDialogCommands() {
  using namespace imagemenudialogs;
  using platform::FourChar;
  InstallImageCommand(FourChar("az1d"), RotationalAverage1D);
  InstallImageCommand(FourChar("conv"), ConvolveWithKernel);
  InstallImageCommand(FourChar("rota"), RotateByAngle);
  InstallImageCommand(FourChar("scal"), ScaleImage);
  InstallImageCommand(FourChar("clbr"), CalibrateWithRuler);
  // The table wants a function of the window alone, so these two lambdas fix the deconvolve flag.
  InstallImageCommand(FourChar("cnvl"), [](TImageWindow& w) { return ConvolveTwoImages(w, false); });
  InstallImageCommand(FourChar("dcvl"), [](TImageWindow& w) { return ConvolveTwoImages(w, true); });
  InstallImageCommand(FourChar("ccrl"), CrossCorrelateTwoImages);
  InstallImageCommand(FourChar("pcrl"), PhaseCorrelateTwoImages);
  // The using directive makes both this command and the global AlignTwoImages visible here, so the
  // qualifier is needed to pick the command.
  InstallImageCommand(FourChar("algn"), imagemenudialogs::AlignTwoImages);
  InstallPeakMenuCommands();
  InstallProcessInPlaceCommand();
}

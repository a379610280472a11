/*
 * Turns four-character command codes into operations on a graph's image and tells menus whether
 * those commands are enabled. GraphImageCommand pairs a name prefix with a closure that changes
 * the image it is given and returns false when the image does not suit; ShowProcessedCopy runs
 * such a closure on a copy and opens a window for it. The status functions return whether they
 * know the code and put the enabling in a separate argument. The kernel chooser and the peak
 * commands sit in function-local statics that other modules fill through the Install functions.
 */
#include "graph/GraphImageCommands.h"

#include <utility>

#include "app/UserMessages.h"
#include "graph/TGraphData.h"
#include "graph/TGraphWindow.h"
#include "image/TImage.h"
#include "image/TKernel.h"
#include "numeric/TArray.h"
#include "platform/Geometry.h"
#include "platform/ui/Menus.h"

#include <cstdio>
#include <memory>

using platform::FourChar;

namespace {

// The conversion of complex data to one of its real forms, with the image's bookkeeping.
bool ConvertComplexGraph(TImage& image, std::uint32_t cmd) {
  TArray& a = *image.mData;
  // Real data is left untouched, and false tells the caller that there is no result to show.
  if (!a.mIsComplex) return false;
  if (cmd == FourChar("cvim"))
    a.ImaginaryPart(false);
  else if (cmd == FourChar("cvm2"))
    a.Intensity(false);
  else if (cmd == FourChar("cvmo"))
    a.Modulus(false);
  else if (cmd == FourChar("cvph"))
    a.Phase(false);
  else
    a.RealPart(false);
  // From here on the flags must describe real data. InverseTransformGraph later reads
  // mInverseIsReal to choose the kind of inverse.
  image.mIsComplex = false;
  image.mInverseIsReal = true;
  image.mFixedLimits = false;
  image.mComplexDisplay = ComplexDisplay::kModulus;
  a.ResetStatistics();
  image.mContrast = 1.0f;
  image.mBrightness = 0.5f;
  // An angle can be zero or negative, where a logarithm has no value.
  if (cmd == FourChar("cvph")) image.mLogDisplay = false;
  if (image.mDisplayType == ImageDisplayMode::kComplexGraphDisplay)
    image.mDisplayType = ImageDisplayMode::kLineGraphDisplay;
  return true;
}

bool ForwardTransformGraph(TImage& image) {
  if (!image.mIsRealSpace) return false;
  // Recorded before FFT() runs, while mIsComplex still describes the source row.
  // InverseTransformGraph uses mInverseIsReal to ask for a real row back.
  image.mInverseIsReal = image.mTransformOfReal = image.mIsRealSpace && !image.mData->mIsComplex;
  image.mComplexDisplay = ComplexDisplay::kIntensity;
  image.mData->FFT();
  image.SetForwardTransformState();
  if (image.mDisplayType == ImageDisplayMode::kLineGraphDisplay)
    image.mDisplayType = ImageDisplayMode::kComplexGraphDisplay;
  return true;
}

bool InverseTransformGraph(TImage& image) {
  // A transform already reduced to its modulus or another real form is refused here, since its
  // data is no longer complex.
  if (image.mIsRealSpace || !image.mData->mIsComplex) return false;
  image.mTransformOfReal = false;
  // The transform of a real row gives a real row back.
  image.mData->IFFT(!image.mInverseIsReal, true);
  image.SetInverseTransformState();
  image.mComplexDisplay = ComplexDisplay::kModulus;
  // A complex result keeps the complex display; the line display returns when the inverse gave a
  // real row.
  if (!image.mData->mIsComplex && image.mDisplayType == ImageDisplayMode::kComplexGraphDisplay)
    image.mDisplayType = ImageDisplayMode::kLineGraphDisplay;
  return true;
}

TGraphKernelChooser& KernelChooser() {
  // Built on the first call, so a chooser can be installed even while other static objects are
  // still being initialised.
  static TGraphKernelChooser chooser;
  return chooser;
}

}  // namespace

TGraphKernelChooser InstallGraphKernelChooser(TGraphKernelChooser chooser) {
  TGraphKernelChooser previous = std::move(KernelChooser());
  KernelChooser() = std::move(chooser);
  return previous;
}

bool HasGraphKernelChooser() { return static_cast<bool>(KernelChooser()); }

std::optional<TGraphImageCommand> GraphConvolutionCommand() {
  // Calling an empty std::function would throw, so a chooser that is not installed is answered
  // first.
  if (!KernelChooser()) return std::nullopt;
  // The user is asked while the command is being built, not when it is applied, so each later
  // apply uses the same kernel. The unique_ptr becomes a shared_ptr because std::function needs a
  // closure that can be copied.
  std::shared_ptr<TKernel> kernel = KernelChooser()();
  if (!kernel) return std::nullopt;
  return TGraphImageCommand{"Convoluted ", false, [kernel](TImage& image) {
                              image *= *kernel;
                              return true;
                            }};
}

std::optional<TGraphImageCommand> GraphImageCommand(std::uint32_t cmd) {
  switch (cmd) {
    case FourChar("conv"): return GraphConvolutionCommand();
    case FourChar("cvim"): return TGraphImageCommand{"Imaginary Part of ", false, [cmd](TImage& i) { return ConvertComplexGraph(i, cmd); }};
    case FourChar("cvm2"): return TGraphImageCommand{"Modulus Squared of ", false, [cmd](TImage& i) { return ConvertComplexGraph(i, cmd); }};
    case FourChar("cvmo"): return TGraphImageCommand{"Modulus of ", false, [cmd](TImage& i) { return ConvertComplexGraph(i, cmd); }};
    case FourChar("cvph"): return TGraphImageCommand{"Phase of ", false, [cmd](TImage& i) { return ConvertComplexGraph(i, cmd); }};
    case FourChar("cvrl"): return TGraphImageCommand{"Real Part of ", false, [cmd](TImage& i) { return ConvertComplexGraph(i, cmd); }};
    case FourChar("fft "): return TGraphImageCommand{"FFT of ", false, ForwardTransformGraph};
    case FourChar("ifft"): return TGraphImageCommand{"FFT of ", false, InverseTransformGraph};
    case FourChar("nvrt"):
      // The empty prefix leaves the copy with the name of its source.
      return TGraphImageCommand{"", false, [](TImage& i) {
                                  i.Invert();
                                  return true;
                                }};
    case FourChar("acrl"):
      // This is the one command here with alwaysCopy set. Nothing in this function acts on the
      // flag, so the caller has to read it before working in place.
      return TGraphImageCommand{"Autocorrelation of ", true, [](TImage& i) {
                                  if (!i.mIsRealSpace || i.mData->mIsComplex) return false;
                                  i.mData->AutoCorrelation();
                                  i.mData->ConvertStorage(kReciprocalSpaceStorage);
                                  i.mData->ResetStatistics();
                                  return true;
                                }};
    default: return std::nullopt;
  }
}

// A null image is allowed: known codes that need an image then come out disabled but still return
// true. For a code not listed, such as 'nvrt', enabled is left as it was.
bool GraphImageCommandStatus(std::uint32_t cmd, const TImage* image, bool& enabled) {
  const bool complex = image != nullptr && image->mData->mIsComplex;
  switch (cmd) {
    case FourChar("acrl"): enabled = image != nullptr && image->mIsRealSpace && !complex; return true;
    case FourChar("avST"): enabled = image != nullptr && image->GetObjectType() == FourChar("stkI"); return true;
    // The closure of the convolution command does not look at the data type, so complex rows are
    // held back here.
    case FourChar("conv"): enabled = image != nullptr && !complex && HasGraphKernelChooser(); return true;
    case FourChar("cvim"):
    case FourChar("cvm2"):
    case FourChar("cvmo"):
    case FourChar("cvph"):
    case FourChar("cvrl"): enabled = complex; return true;
    case FourChar("fft "):
    case FourChar("pwsp"): enabled = image != nullptr && image->mIsRealSpace; return true;
    case FourChar("ifft"): enabled = image != nullptr && !image->mIsRealSpace && complex; return true;
    // Peaks and lattices come with their own tools; the 2-D filters have no meaning for a row.
    case FourChar("fpks"):
    case FourChar("edla"):
    case FourChar("ftla"):
    case FourChar("kPkL"):
    case FourChar("rPkL"):
    case FourChar("sPkT"):
    case FourChar("lapl"):
    case FourChar("shrp"):
    case FourChar("smth"):
    case FourChar("sobl"): enabled = false; return true;
    default: return false;
  }
}

bool GraphCommonCommandStatus(std::uint32_t cmd, int objectCount, bool& enabled) {
  switch (cmd) {
    case FourChar("copy"):
    case FourChar("mndv"):
    case FourChar("mnmx"):
    case FourChar("stat"):
    case FourChar("prnt"):
    case FourChar("stmn"): enabled = true; return true;
    case FourChar("sall"): enabled = objectCount > 0; return true;
    case FourChar("save"):
      enabled = true;
      // Asking for the status also changes the menu text, so the item reads correctly for a graph
      // whenever the menu is updated.
      platform::SetMenuCommandText(cmd, "Save Graph Data...");
      return true;
    case FourChar("svas"):
      enabled = false;
      platform::SetMenuCommandText(cmd, "Save As...");
      return true;
    default: return false;
  }
}

std::optional<std::string> GraphStatisticsText(std::uint32_t cmd, const TGraphData& g) {
  char text[256];
  switch (cmd) {
    case FourChar("mndv"):
      std::snprintf(text, sizeof text, "Mean = %f\nStd Dev = %f", static_cast<double>(g.mMeanY),
                    static_cast<double>(g.mStdvY));
      return text;
    case FourChar("mnmx"):
      std::snprintf(text, sizeof text, "Min = %f \nat (%ld)\nMax = %f \nat (%ld)", static_cast<double>(g.mMinY),
                    static_cast<long>(g.mMinYPosition), static_cast<double>(g.mMaxY),
                    static_cast<long>(g.mMaxYPosition));
      return text;
    case FourChar("stat"):
      std::snprintf(text, sizeof text, "Min = %f\nMax = %f\nMean = %f\nStd Dev = %f", static_cast<double>(g.mMinY),
                    static_cast<double>(g.mMaxY), static_cast<double>(g.mMeanY), static_cast<double>(g.mStdvY));
      return text;
    default: return std::nullopt;
  }
}

bool ReportGraphStatistics(std::uint32_t cmd, const TGraphData& graph) {
  const std::optional<std::string> text = GraphStatisticsText(cmd, graph);
  if (!text) return false;
  Report(*text + "\n");
  WriteStatus(*text);
  return true;
}

bool ShowProcessedCopy(const TImage& image, const TGraphImageCommand& command) {
  auto copy = std::make_unique<TImage>(&image, nullptr);
  // Set before apply, because the transforms compare the display mode and may switch it between
  // the line and the complex graph.
  copy->mDisplayType = image.mDisplayType;
  // On failure the unique_ptr frees the copy and no window is opened.
  if (!command.apply(*copy)) return false;
  copy->SetName(command.prefix + image.mName);
  copy->mWindowTag = -1;
  auto* window = new TGraphWindow(copy.release());
  window->DoUpdate(false);
  return true;
}

namespace {
TGraphPeakCommands& PeakCommandsOfGraphs() {
  static TGraphPeakCommands commands;
  return commands;
}
}  // namespace

TGraphPeakCommands InstallGraphPeakCommands(TGraphPeakCommands commands) {
  // Returns the previous set, so a caller can put it back later.
  return std::exchange(PeakCommandsOfGraphs(), std::move(commands));
}

// The reference is to the live set, so a later install shows through it. The functions in it are
// empty until installed and must be tested before a call.
const TGraphPeakCommands& GraphPeakCommands() { return PeakCommandsOfGraphs(); }

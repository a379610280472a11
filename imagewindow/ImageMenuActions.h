#pragma once
// The actions of the image menu's table (ImageCommandTable.cpp), one function per command or
// family, each taking the front image window. They return whether the command was taken.

#include "platform/Geometry.h"

#include <functional>
#include <memory>
#include <string>

class TArray;
class TImage;
class TImageWindow;
class TMicroscope;
class TWindow;

namespace imagemenu {

// ---- Fourier commands (TImageWindowFourier.cpp) ----------------------------------------------
bool ForwardFFT(TImageWindow& window);
bool HanningFFT(TImageWindow& window);
bool CircularMaskFFT(TImageWindow& window);
bool InverseFFT(TImageWindow& window);
bool LiveFFT(TImageWindow& window);
bool PowerSpectrumCommand(TImageWindow& window);
bool Autocorrelation(TImageWindow& window);
bool RotationalAverage2D(TImageWindow& window);
bool SplitPlaneAverage(TImageWindow& window);
bool ApplyMasks(TImageWindow& window);
bool EditSelectedMask(TImageWindow& window);

// ---- Filters and pixel values (TImageWindowFilters.cpp) ---------------------------------------
bool GaussianLowPass(TImageWindow& window);
bool GaussianHighPass(TImageWindow& window);
bool AnnularLowPass(TImageWindow& window);
bool AnnularHighPass(TImageWindow& window);
bool BackgroundSubtract(TImageWindow& window, float strength);
bool WienerFilterCommand(TImageWindow& window, float strength);
// The strength asked ("Enter the strength of the filter (0.5-10) normal = 1").
bool AskedBackgroundSubtract(TImageWindow& window);
bool AskedWienerFilter(TImageWindow& window);
bool LaplacianCommand(TImageWindow& window);
bool SobelCommand(TImageWindow& window);
bool SharpenCommand(TImageWindow& window);
bool SmoothCommand(TImageWindow& window);
bool NegateCommand(TImageWindow& window);
bool RemoveDefects(TImageWindow& window);
bool RealPartCommand(TImageWindow& window);
bool ImaginaryPartCommand(TImageWindow& window);
bool ModulusCommand(TImageWindow& window);
bool PhaseCommand(TImageWindow& window);
bool ModulusSquaredCommand(TImageWindow& window);

// ---- Geometry and size (TImageWindowGeometryCommands.cpp) --------------------------------------
bool Bin(TImageWindow& window, int factor);
bool AskedBin(TImageWindow& window);
bool OversampleCommand(TImageWindow& window);
bool PadCommand(TImageWindow& window);
bool RotateLeftCommand(TImageWindow& window);
bool RotateRightCommand(TImageWindow& window);
bool FlipHorizontalCommand(TImageWindow& window);
bool FlipVerticalCommand(TImageWindow& window);
bool RepeatCommand(TImageWindow& window);

// ---- Stacks and the experimental image (TImageWindowStackCommands.cpp) ------------------------
bool StackMenuItem(TImageWindow& window, int item);
bool ExtractStack(TImageWindow& window);
bool UseAsExperimentalImage(TImageWindow& window);

// ---- Statistics, palettes, export, edit (TImageWindowInfoCommands.cpp) -------------------------
bool Statistics(TImageWindow& window);
bool MinimumAndMaximum(TImageWindow& window);
bool MeanAndDeviation(TImageWindow& window);
bool Palette(TImageWindow& window, platform::FourCharCode id);
bool EditObjectOrImage(TImageWindow& window);
bool ExportRaw(TImageWindow& window, int type);
bool SaveCommand(TImageWindow& window, bool as);
bool ToggleProcessInPlace(TImageWindow& window);

// ---- Analyses (TImageWindowAnalysisCommands.cpp) -----------------------------------------------
bool AberrationCorrection(TImageWindow& window,
                          const std::function<void(TImageWindow&, const TMicroscope&)>& correct);

// ---- Helpers shared by the families -----------------------------------------------------------
// The Fourier sampling along x, a* of the spectrum's metric (SpectrumMetric): the image's xScale,
// or 1 / (width × xScale × sin γ) for a real-space image.
float FourierSampling(const TImage& image);
// The selection's rectangle, or the whole data array.
platform::Rect WorkingRect(const TImageWindow& window);
// The forward transform of the image's own pixels with its bookkeeping (in place).
bool ForwardTransformWithBookkeeping(TImage& image);
// The same for a copy made complex as it was copied: ofReal says whether the image it was copied
// from was a real one.
bool ForwardTransformWithBookkeeping(TImage& copy, bool ofReal);
// The inverse transform in place; keepComplex as the caller decides.
bool InverseTransformWithBookkeeping(TImage& image, bool keepComplex);
// A Fourier-space image's origin moved to its centre (whole pixels, wrapping) before a rotational
// average; real-space images are averaged about their centre as they are.
void CentreForRotationalAverage(TImage& image);
// A copy of the selection's rectangle of the window's image, or of the whole image.
std::unique_ptr<TImage> CopyOfWorkingArea(const TImageWindow& window);
// The bookkeeping after complex pixels became real ones.
void RealResultBookkeeping(TImage& image);
// The whole number a dialog item's whole text is (0 when none).
long DialogInteger(const TWindow& dialog, int item);

}  // namespace imagemenu

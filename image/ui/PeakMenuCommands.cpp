/*
 * Runs the commands that work on the peaks and lattice of an image window: listing displacements
 * and drawing them as arrows, averaging a motif, and matching a template. Each command gathers its
 * input from the window and passes it to a global function, which can also be called without the
 * menu. ListDisplacements is the common core of both displacement entry points; it runs the
 * dialog, makes the lists and returns the arrows. Settings and the last ranges live in one
 * remembered record that the functions here read and update through references.
 */
#include "image/ui/PeakMenuCommands.h"

#include "peaks/DisplacementAnalysis.h"
#include "peaks/TLatticePeakImage.h"
#include "peaks/TLattice.h"
#include "peaks/TPeakList.h"
#include "cip/TemplateMatching.h"
#include "app/UserMessages.h"
#include "app/ui/ApplicationFunctions.h"
#include "app/ui/FilePanels.h"
#include "app/ui/TSelection.h"
#include "app/ui/TTextWindow.h"
#include "app/ui/TimeBar.h"
#include "image/ImageDisplayHooks.h"
#include "image/MotifAverage.h"
#include "image/TImage.h"
#include "image/ui/TAnalyseDisplacementsDialog.h"
#include "image/ui/TTemplateMatchingDialog.h"
#include "image/ui/VectorMap.h"
#include "imagewindow/ImageCommandTable.h"
#include "imagewindow/TImageWindow.h"
#include "imagewindow/TLineArray.h"
#include "numeric/Rect.h"
#include "numeric/Rounding.h"
#include "numeric/TArray.h"
#include "platform/ui/PlatformWindow.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace peakmenu {

// The title of the platform window comes first; without one the image's name is used, and without
// an image an empty string.
std::string WholeTitleOf(const TImageWindow& window) {
  if (window.PlatformWindow() != nullptr) return window.PlatformWindow()->Title();
  return window.Image() != nullptr ? window.Image()->mName : std::string();
}

// The arrows (or plain lines) of the analysis, red, as one overlay.
TLineArray* DisplacementOverlay(const std::vector<TDisplacementArrow>& arrows, const TDisplacementOptions& options) {
  // Red at full strength, as colour channels run up to 65535. The option decides between arrows
  // and plain lines.
  return ArrowOverlay(arrows, platform::RGBColor{65535, 0, 0}, options.useDisplacementArrows);
}

// The displacements of the window's peaks from its lattice, and the principal strains of the
// displacement gradient, each in a window of the image's size.
void ShowLatticePeakImages(const TImageWindow& window, const TPeakArray& peaks, const TLattice& lattice) {
  const long w = window.Image()->mData->mWidth, h = window.Image()->mData->mHeight;
  // A reference to the remembered settings, not a copy, so the ranges written below are still
  // there the next time the settings are asked for.
  TRememberedDisplacementSettings& kept = RememberedDisplacementSettings();
  const bool arrowHeads = kept.options.useDisplacementArrows;
  TLatticePeakImage grid(peaks, lattice, w, h);
  grid.displacementScale = kept.options.displacementScale;
  // The dialog shows the range of the last lattice-peak image.
  kept.displacementMin = grid.minDisplacementLength;
  kept.displacementMax = grid.maxDisplacementLength;
  // An image of the window's size serves as the ground for the arrows, so peak positions can be
  // drawn without conversion.
  auto blank = std::make_unique<TImage>(w, h, nullptr, 90.0f, ImageDataType::kFloat32);
  blank->mName = "Displacement Vectors";
  ShowWithArrows(std::move(blank), grid.displacementVectors(), platform::RGBColor{65535, 0, 0}, arrowHeads);
  TPrincipalStrainMaps maps = grid.PrincipalStrainMaps(w, h);
  // The first principal strain is drawn in blue here and the second in yellow below, each over its
  // own map. The maps are moved into their windows, so maps must not be used for them again.
  ShowWithArrows(std::move(maps.e1), grid.principalStrainVector1(8), platform::RGBColor{0, 0, 65535},
                 arrowHeads);
  ShowWithArrows(std::move(maps.e2), grid.principalStrainVector2(8),
                 platform::RGBColor{65535, 65535, 0}, arrowHeads);
}

// Needs both a lattice and a peak list and ends quietly if either is missing. With a selection,
// only the peaks inside it are analysed; without one, all of them are.
bool AnalyseDisplacementsCommand(TImageWindow& window) {
  const TLattice* lattice = AsLattice(window.GetLattice());
  const auto* peaks = dynamic_cast<const TPeakList*>(window.GetPeakList());
  if (lattice == nullptr || peaks == nullptr) return true;
  if (const TSelection* selection = window.Selection()) {
    // The rectangle is copied because the selection is cleared after the analysis. The peak array
    // made from it is a temporary that lives until the call returns.
    const platform::Rect area = selection->mSelectionRect;
    AnalyseDisplacements(window, TPeakArray(*peaks, &area), *lattice);
    window.SetSelection(nullptr);
  } else {
    AnalyseDisplacements(window, peaks->Array(), *lattice);
  }
  window.DoUpdate();
  return true;
}

// Fills a record with starting values from the window, lets the dialog change it and passes it on.
// A window without a peak list still gets the dialog; ExtractMotif then reports what is missing.
bool ExtractMotifCommand(TImageWindow& window) {
  const TImage* image = window.Image();
  if (image == nullptr) return true;
  ExtractMotifRecord record;
  record.lattice = AsLattice(window.GetLattice());
  record.peakList = dynamic_cast<TPeakList*>(window.GetPeakList());
  // Mode 1 is the unit cell and needs a lattice, so it is offered first only when there is one.
  record.mode = record.lattice != nullptr ? 1 : 0;
  record.templateWindow = record.imageWindow = &window;
  // The record holds sizes as short, whose largest value is 32767. A width of 40000 is cut to
  // 32767, where a plain cast would typically wrap round to -25536.
  record.width = static_cast<short>(std::min(image->mData->mWidth, 32767L));
  record.height = static_cast<short>(std::min(image->mData->mHeight, 32767L));
  if (record.lattice != nullptr) {
    const TLattice& l = *record.lattice;
    // The cell sides are the lengths of the lattice vectors, rounded to whole pixels: u = (30, 40)
    // gives 50.
    record.uLength = static_cast<float>(numeric::near(std::hypot(l.u.x, l.u.y)));
    record.vLength = static_cast<float>(numeric::near(std::hypot(l.v.x, l.v.y)));
  }
  // The resampled cell starts at the size of the cell itself, under the same upper limit. Without
  // a lattice, the lengths the record was created with are used.
  record.resampledWidth = static_cast<short>(std::min(record.uLength, 32767.0f));
  record.resampledHeight = static_cast<short>(std::min(record.vLength, 32767.0f));
  {
    TExtractMotifDialog dialog(&record);
    if (dialog.DoModal() != 1) return true;
  }
  ExtractMotif(record);
  return true;
}

// The template is the image of the chosen window, or just the selected part if that is the window
// being searched. A selection in another window is not used; its whole image is the template.
bool TemplateMatchingCommand(TImageWindow& window) {
  TImageWindow* chosen = nullptr;
  bool removeMean = false;
  // Not enclosed in a block like the other dialogs, since its window list is still consulted after
  // the choices are read.
  TTemplateMatchingDialog dialog(GetApplicationWindowList(), &window);
  if (dialog.DoModal() != 1) return true;
  dialog.GetImageChoices(&chosen, &removeMean);
  // With no window list to choose from (no application) only this window can be meant.
  if (dialog.Windows().empty()) chosen = &window;
  if (chosen == nullptr || chosen->Image() == nullptr || window.Image() == nullptr) return true;
  const TImage* templateImage = chosen->Image();
  if (chosen == &window && window.Selection() != nullptr) {
    // The selected part of the image becomes the template, shown in a window of its own.
    const platform::Rect& s = window.Selection()->mSelectionRect;
    numeric::Rect r{s.top, s.left, s.bottom, s.right};
    auto cut = std::make_unique<TImage>(*window.Image(), &r);
    cut->mName = "template";
    // Must come before the move in the next line, which leaves cut empty.
    templateImage = cut.get();
    DisplayInNewWindow(std::move(cut));
  }
  XCorrelateTemplateWithImage(*templateImage, *window.Image(), removeMean);
  return true;
}

}  // namespace peakmenu

namespace peakmenu {

// The displacement dialog for the lattice, then the lists of the peaks at its points and the
// table as the options say: the arrows asked for (none when none are), or nothing when cancelled.
std::optional<std::vector<TDisplacementArrow>> ListDisplacements(const TPeakArray& peaks, const TLattice& lattice,
                                                                  long imageHeight) {
  // A copy of the lattice for the dialog to work on. What the dialog writes reaches the
  // displacement lists below but not the caller's lattice, which the strain maps go on using.
  Lattice2D ideal2D{lattice.u.x, lattice.u.y, lattice.v.x, lattice.v.y, lattice.origin.x, lattice.origin.y};
  {
    TAnalyseDisplacementsDialog dialog(&ideal2D);
    // Cancelling gives nullopt, not an empty vector: callers stop on the first, while the second
    // means that the analysis ran without producing arrows.
    if (dialog.DoModal() != 1) return std::nullopt;
  }
  TRememberedDisplacementSettings& kept = RememberedDisplacementSettings();
  // Still a reference into the remembered settings, read after the dialog has closed so that the
  // choices just made apply.
  const TDisplacementOptions& options = kept.options;
  std::vector<LatticePeak> ideal, matched;
  const TDisplacementRanges ranges = CreateDisplacementList(LatticePeaksOf(peaks), ideal, matched, ideal2D, options);
  kept.displacementMin = ranges.displacementMin;
  kept.displacementMax = ranges.displacementMax;
  // Both lists are sorted in one call, and before the averages, the table and the arrows are made
  // from them.
  SortDisplacements(matched, ideal);
  std::vector<AverageList> averages;
  // Stays empty unless averaging is on. The table below is written either way and then receives an
  // empty list.
  if (options.doAveragePlanes) averages = CreateAverageDisplacementList(ideal, matched, options, ranges);
  if (options.saveDisplacements) {
    // Cancelling the save panel skips only the file; the arrows are still made.
    if (const auto file = ChooseSaveFile("Save Displacement Lists as:", "displacements.txt", platform::FourChar("TEXT"),
                                         platform::FourChar("ttxt")))
      WriteTextFile(*file, DisplacementTableText(matched, ideal, averages, imageHeight, options, ranges));
  }
  std::vector<TDisplacementArrow> arrows;
  // The lists and the file are finished by now, so turning the arrows off loses nothing else.
  // Further down, plot type 0 draws single displacements and types 1 and 2 draw row averages;
  // types 1 and 2 without averaging, and any other type, give an empty vector.
  if (!options.createDisplacementVectors) return arrows;
  // Row arrows exist only where the rows were averaged.
  if (options.displacementPlotType == 0)
    arrows = CreateDisplacementVectors(matched, ideal, options);
  else if ((options.displacementPlotType == 1 || options.displacementPlotType == 2) && options.doAveragePlanes)
    arrows = CreateAverageDisplacementVectors(averages, ideal, options, ranges);
  return arrows;
}

}  // namespace peakmenu

// Opens a copy of the image with the arrows on it, followed by the lattice-peak and strain
// windows. The source window's image is not changed.
void AnalyseDisplacements(TImageWindow& window, const TPeakArray& peaks, const TLattice& lattice) {
  const TImage& image = *window.Image();
  const std::optional<std::vector<TDisplacementArrow>> arrows =
      peakmenu::ListDisplacements(peaks, lattice, image.mData->mHeight);
  const TDisplacementOptions& options = RememberedDisplacementSettings().options;
  // Turning the arrows off also leaves out the strain windows, as everything after this line is
  // skipped.
  if (!arrows || !options.createDisplacementVectors) return;
  auto copy = std::make_unique<TImage>(image);
  if (options.useBlankBackground) {
    // Clears the copy only. The statistics described the old values and have to be reset, and the
    // fixed display limits are released because they belonged to the old contents too.
    std::fill(copy->mData->mData, copy->mData->mData + copy->mData->FloatCount(), 0.0f);
    copy->mData->ResetStatistics();
    copy->mFixedLimits = false;
  }
  copy->mName = "Displacement Vectors for " + peakmenu::WholeTitleOf(window);
  // The window receives the bare pointer, since release gives up ownership here. With no arrows
  // the window still opens, only without an overlay.
  auto* shown = new TImageWindow(copy.release());
  if (!arrows->empty()) shown->AddDisplayObject(peakmenu::DisplacementOverlay(*arrows, options));
  shown->DoUpdate();
  // The strain maps take all of the window's peaks, as the lattice lies over the whole image.
  const auto* all = dynamic_cast<const TPeakList*>(window.GetPeakList());
  // The peaks passed in may be just those inside a selection, so they serve only when the window
  // has no peak list.
  peakmenu::ShowLatticePeakImages(window, all != nullptr ? all->Array() : peaks, lattice);
}

// Also works for an array that lies on no image window: the dialog, the lists and the file then
// run with an image height of 0, and only the overlay is left out.
void DoListDisplacements(TPeakArray& peaks, const TLattice& lattice) {
  auto* window = dynamic_cast<TImageWindow*>(peaks.GetWindow());
  const long height = window != nullptr && window->Image() != nullptr ? window->Image()->mData->mHeight : 0;
  const std::optional<std::vector<TDisplacementArrow>> arrows = peakmenu::ListDisplacements(peaks, lattice, height);
  // The arrows go on the window the array lies on; without one there is nowhere to show them.
  if (!arrows || arrows->empty() || window == nullptr) return;
  window->AddDisplayObject(peakmenu::DisplacementOverlay(*arrows, RememberedDisplacementSettings().options));
  window->DoUpdate();
}

// Turns the dialog's record into the plain points, lattice and options that the window's own
// ExtractMotif takes. A missing window or image ends it silently, while a missing peak list gives
// a message.
void ExtractMotif(const ExtractMotifRecord& record) {
  TImageWindow* target = record.imageWindow;
  if (target == nullptr || target->Image() == nullptr) return;
  if (record.peakList == nullptr) {
    PutMessage("Averaging the motif needs the peaks of a peak list");
    return;
  }
  const TPeakArray array = record.peakList->Array();
  std::vector<TMotifPoint> peaks;
  peaks.reserve(static_cast<std::size_t>(array.Count()));
  for (long i = 0; i < array.Count(); ++i)
    peaks.push_back({array.x[static_cast<std::size_t>(i)], array.y[static_cast<std::size_t>(i)]});
  std::optional<TMotifLattice> lattice;
  if (record.lattice != nullptr) {
    const TLattice& l = *record.lattice;
    // The order is origin, u, v, each as an x, y pair. The optional stays empty when the record
    // has no lattice.
    lattice = TMotifLattice{{l.origin.x, l.origin.y}, {l.u.x, l.u.y}, {l.v.x, l.v.y}};
  }
  TMotifOptions options;
  // Only mode 1 selects the unit cell; 0 and every other value mean a template.
  options.mode = record.mode == 1 ? TMotifOptions::Mode::kUnitCell : TMotifOptions::Mode::kTemplate;
  options.width = record.width;
  options.height = record.height;
  options.makeSigma = record.makeSigma;
  options.cellMakeSigma = record.cellMakeSigma;
  options.resample = record.resample;
  options.resampledWidth = record.resampledWidth;
  options.resampledHeight = record.resampledHeight;
  options.cellsAlongU = record.cellsAlongU;
  options.cellsAlongV = record.cellsAlongV;
  options.latticePointsOnly = record.latticePointsOnly;
  target->ExtractMotif(peaks, lattice, options);
}

// Shows the match as a new image, or nothing when the search returns none.
void XCorrelateTemplateWithImage(const TImage& templateImage, const TImage& image, bool removeMean) {
  std::unique_ptr<TImage> result;
  {
    // The block ends the progress bar's life before the result window opens.
    TimeBar bar("Template Matching in Progress");
    result = FindTemplateInImage(templateImage, image, removeMean, [&bar](double done) {
      bar.Update(static_cast<float>(done));
      // The search goes on while this returns true, so pressing cancel on the bar makes it false
      // and asks for a stop.
      return !bar.Canceled();
    });
  }
  if (result) DisplayInNewWindow(std::move(result));
}

// Called by InstallImageMenuDialogCommands, so these commands enter the same table as the other
// image commands and their codes must differ from those used there.
void InstallPeakMenuCommands() {
  using platform::FourChar;
  InstallImageCommand(FourChar("adsp"), peakmenu::AnalyseDisplacementsCommand);
  InstallImageCommand(FourChar("xmtf"), peakmenu::ExtractMotifCommand);
  InstallImageCommand(FourChar("tmpl"), peakmenu::TemplateMatchingCommand);
}

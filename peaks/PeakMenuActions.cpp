/*
 * Carries out the peak menu's commands on a list or an array of peaks: fitting Gaussians, moving
 * peaks onto nearby maxima or parabola vertices, filtering them, and showing or saving them. A
 * menu function asks the pop-up hook for a four-character code, with the unusable items disabled,
 * and passes it to the matching command function. Commands that change peaks write to the caller's
 * object and end with a redraw of its window. Window services come through PeakWindowHooks, and
 * each hook is tested before use, so an absent one just drops its step. A true result means the
 * code was dealt with, even when nothing could be changed.
 */
#include "peaks/PeakMenuActions.h"

#include "app/UserMessages.h"
#include "image/TImage.h"
#include "numeric/Rounding.h"
#include "numeric/TArray.h"
#include "peaks/PeakFiles.h"
#include "peaks/PeakFitDrivers.h"
#include "peaks/PeakWindowHooks.h"
#include "peaks/TLattice.h"
#include "peaks/TPeakArray.h"
#include "peaks/TPeakList.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using platform::FourChar;

// Gives the fit and search code plain real numbers: complex data are reduced to the quantity the
// image currently displays, so a peak is measured on what the user sees. Real data come back as an
// ordinary copy. The caller owns the result.
std::unique_ptr<TImage> RealCopyAsShown(const TImage& image) {
  auto copy = std::make_unique<TImage>(image);
  TArray& a = *copy->mData;
  if (!a.mIsComplex) return copy;
  switch (image.mComplexDisplay) {
    case ComplexDisplay::kModulus: a.Modulus(false); break;
    case ComplexDisplay::kPhase: a.Phase(false); break;
    case ComplexDisplay::kIntensity: a.Intensity(false); break;
    case ComplexDisplay::kRealPart: a.RealPart(false); break;
    case ComplexDisplay::kImaginaryPart: a.ImaginaryPart(false); break;
  }
  // The image carries its own complex flag beside the array's, and the two must agree after the
  // conversion.
  copy->mIsComplex = a.mIsComplex;
  a.ResetStatistics();
  return copy;
}

namespace {

bool OnGraph(TObjectWindow* w) { return PeakWindowKind(w) == kGraphWindowKind; }
bool OnImage(TObjectWindow* w) { return PeakWindowKind(w) == kImageWindowKind; }

// Sample i of row 0 of the graph's data (real part).
float Sample(const TImage& image, long i) {
  // Complex values are stored as real and imaginary pairs, so sample i has its real part at index
  // 2·i.
  const TArray& a = *image.mData;
  return a.mIsComplex ? a.mData[2 * i] : a.mData[i];
}
float Pixel(const TImage& image, long i, long j) {
  const TArray& a = *image.mData;
  return a.mIsComplex ? a.mData[2 * (j * a.mWidth + i)] : a.mData[j * a.mWidth + i];
}

// The vertex offset of the parabola through (−1, a), (0, c), (1, b) and its height gain; false
// when the three samples do not make a maximum or the vertex lies beyond the neighbours.
bool Vertex(float a, float c, float b, float& d, float& gain) {
  // Proportional to the downward curvature: positive only when the centre lies above the mean of
  // its neighbours. With a = 1, c = 4, b = 3 it is 8, so d = 2 / 8 = 0.25 and gain = 2 · 0.25 / 4
  // = 0.125, a top of 4.125.
  const float denominator = 4 * c - 2 * a - 2 * b;
  // Catches zero, where the samples lie on a straight line and the division would fail, and also
  // NaN, for which both comparisons are false.
  if (!(denominator < 0) && !(denominator > 0)) return false;
  if (denominator < 0) return false;
  d = (b - a) / denominator;
  if (std::fabs(d) > 1) return false;
  gain = (b - a) * d / 4;
  return true;
}

// Moves (x, y, value) onto the largest of the neighbouring samples or the 3 × 3 pixels; false
// for a peak too near the edge.
bool ToLocalMaximum(const TImage& image, bool graph, float& x, float& y, float& value) {
  const long W = image.mData->mWidth, H = image.mData->mHeight;
  const long i = numeric::near(x);
  if (graph) {
    // Both neighbours must exist: with W = 10 the accepted samples are 1 to 8.
    if (i < 1 || i > W - 2) return false;
    float best = -1.0e22f;
    float bx = x;
    for (long k = i - 1; k <= i + 1; ++k)
      if (Sample(image, k) > best) {
        best = Sample(image, k);
        bx = float(k);
      }
    x = bx;
    value = best;
    return true;
  }
  const long j = numeric::near(y);
  if (i < 1 || i > W - 2 || j < 1 || j > H - 2) return false;
  float best = -1.0e22f;
  // The scan is centred on i and j, fixed beforehand, so writing x and y inside the loop does not
  // shift it. On a tie the lowest row wins, then the lowest column.
  for (long r = j - 1; r <= j + 1; ++r)
    for (long c = i - 1; c <= i + 1; ++c)
      if (Pixel(image, c, r) > best) {
        best = Pixel(image, c, r);
        x = float(c);
        y = float(r);
      }
  value = best;
  return true;
}

// The vertex of the parabolas through the peak's sample (graph) or pixel and its neighbours,
// from the integer position (nearest sample, or truncated pixel); false when there is none.
bool ToVertex(const TImage& image, bool graph, float& x, float& y, float& value) {
  const long W = image.mData->mWidth, H = image.mData->mHeight;
  if (graph) {
    const long i = numeric::near(x);
    if (i < 1 || i > W - 2) return false;
    float d = 0, gain = 0;
    if (!Vertex(Sample(image, i - 1), Sample(image, i), Sample(image, i + 1), d, gain)) return false;
    x = float(i) + d;
    value = Sample(image, i) + gain;
    return true;
  }
  // Truncation picks the pixel here, so x = 12.7 is examined at column 12, whereas the graph
  // branch would take sample 13.
  const long i = static_cast<long>(x), j = static_cast<long>(y);
  if (i < 1 || i > W - 2 || j < 1 || j > H - 2) return false;
  const float c = Pixel(image, i, j);
  float dx = 0, gx = 0, dy = 0, gy = 0;
  // Row and column are treated as two separate parabolas through the same centre, and their gains
  // add up. Both must succeed before x, y and value are written, so a failure leaves the caller's
  // values as they were.
  if (!Vertex(Pixel(image, i - 1, j), c, Pixel(image, i + 1, j), dx, gx)) return false;
  if (!Vertex(Pixel(image, i, j - 1), c, Pixel(image, i, j + 1), dy, gy)) return false;
  x = float(i) + dx;
  y = float(j) + dy;
  value = c + gx + gy;
  return true;
}

// The image is a local that lasts only for the hook's call. The link is the list the table belongs
// to, or null for an array.
void ShowFitTable(const TArray& fit, TPeakList* link) {
  const auto& show = PeakWindowHooks().showTable;
  if (!show) return;
  TImage image(&fit, 90.0f);
  image.mName = "Fitted Gaussians";
  show(image, TPeakTableKind::kRefinedPeaks, "Fitted Gaussians", {}, {}, 80, link);
}

// Fits all peaks of the list and writes the results back. False means the command does not apply:
// the window has no image, or an overlay code was used outside a graph. A fit without a result
// returns true and leaves the list alone.
bool FitList(TPeakList& list, platform::FourCharCode id) {
  TObjectWindow* window = list.GetWindow();
  const TImage* image = PeakWindowImage(window);
  if (image == nullptr) return false;
  const bool graph = OnGraph(window);
  if (!graph && (id == FourChar("GPkI") || id == FourChar("GPkJ"))) return false;
  const TPeakArray peaks(list);
  const std::unique_ptr<TImage> real = RealCopyAsShown(*image);
  std::unique_ptr<TArray> fit = graph ? Fit1DPeaks(*real, peaks, 10.0f, 25, 10, 10, PeakShapeType::kGaussian)
                                      : FitPeaks(*real, &peaks, 10.0f, 25, 100, 10, PeakShapeType::kGaussian);
  if (!fit) return true;
  const long rows = fit->mHeight, w = fit->mWidth;
  const auto row = [&](long k, long col) { return fit->mData[k * w + col]; };
  // With equal counts row k is taken as peak k and only position and value change, so the other
  // fields of each peak survive. Otherwise rows can't be matched to peaks, and the list is
  // rebuilt.
  if (rows == list.Count()) {
    for (long k = 0; k < rows; ++k) {
      TPeak& p = *list.GetPeak(k);
      p.x = row(k, 2);
      p.y = row(k, 3);
      p.value = row(k, 4) + row(k, 6);
    }
  } else {
    std::vector<TPeak> fresh;
    for (long k = 0; k < rows; ++k) fresh.emplace_back(row(k, 2), row(k, 3), row(k, 4) + row(k, 6));
    list.peaks = std::move(fresh);
    // The highlight referred to the peaks just replaced.
    list.DropHighlight();
  }
  if (id == FourChar("GPkI") || id == FourChar("GPkJ")) {
    const TPeakWindowHooks& sinks = PeakWindowHooks();
    // GPkJ always asks for the sum; GPkI does so only while the option key is down.
    const bool sum = id == FourChar("GPkJ") || (sinks.optionKeyDown && sinks.optionKeyDown());
    if (sinks.overlayFittedGaussians) sinks.overlayFittedGaussians(window, *fit, sum);
  }
  RedrawPeakWindow(window);
  // gPks is the quiet form of the fit: same result, no table.
  if (id != FourChar("gPks")) ShowFitTable(*fit, &list);
  return true;
}

void ShowPeakTable(const TPeakArray& peaks, bool graph, TPeakList* link) {
  const auto& show = PeakWindowHooks().showTable;
  if (!show) return;
  // A graph's peaks have no separate y, so their rows hold two values instead of three; the column
  // labels below must follow the same choice.
  const long columns = graph ? 2 : 3, count = peaks.Count();
  TImage table(columns, count, nullptr, 90.0f);
  float* d = table.mData->mData;
  for (long k = 0; k < count; ++k) {
    const auto i = static_cast<std::size_t>(k);
    d[k * columns] = peaks.x[i];
    if (graph) {
      d[k * columns + 1] = peaks.value[i];
    } else {
      d[k * columns + 1] = peaks.y[i];
      d[k * columns + 2] = peaks.value[i];
    }
  }
  // The values were written directly into the array, so its statistics have to be renewed before
  // it is shown.
  table.mData->ResetStatistics();
  std::vector<std::string> rowLabels;
  for (long k = 1; k <= count; ++k) rowLabels.push_back(std::to_string(k));
  const std::vector<std::string> columnLabels =
      graph ? std::vector<std::string>{"X", "Height"} : std::vector<std::string>{"X", "Y", "Height"};
  table.mName = "Peak List";
  show(table, TPeakTableKind::kPeaks, "Peak List", rowLabels, columnLabels, 60, link);
}

// Collects the codes to grey out. The commands test the same conditions again, so they can also be
// run without the menu.
std::vector<platform::FourCharCode> DisabledItems(TObjectWindow* window, bool isList) {
  std::vector<platform::FourCharCode> disabled;
  const TPeakWindowHooks& sinks = PeakWindowHooks();
  if (!(sinks.lattice && sinks.lattice(window) != nullptr)) {
    disabled.push_back(FourChar("RmPN"));
    disabled.push_back(FourChar("RmPA"));
  }
  if (isList) {
    if (!OnGraph(window)) {
      disabled.push_back(FourChar("GPkI"));
      disabled.push_back(FourChar("GPkJ"));
    }
    const bool selection = OnImage(window) && sinks.selectionRect && sinks.selectionRect(window).has_value();
    if (!selection) {
      disabled.push_back(FourChar("kPkS"));
      disabled.push_back(FourChar("rPkS"));
    }
  }
  return disabled;
}

// Returns 0 when there is no pop-up hook; the menu functions take 0 as nothing chosen.
platform::FourCharCode ChooseItem(TObjectWindow* window, const platform::Point& where, bool isList) {
  const auto& popUp = PeakWindowHooks().popUpPeakMenu;
  if (!popUp) return 0;
  return popUp(window, where, DisabledItems(window, isList));
}

}  // namespace

bool RunPeakListCommand(TPeakList& list, platform::FourCharCode id) {
  TObjectWindow* window = list.GetWindow();
  const TPeakWindowHooks& sinks = PeakWindowHooks();
  switch (id) {
    case FourChar("Argn"): list.CreateArgandPlot(-1); return true;
    case FourChar("gPks"):
    case FourChar("GPks"):
    case FourChar("GPkI"):
    case FourChar("GPkJ"): return FitList(list, id);
    case FourChar("RPks"):
    case FourChar("PPks"): {
      const TImage* image = PeakWindowImage(window);
      if (image == nullptr) return true;
      const bool graph = OnGraph(window);
      const std::unique_ptr<TImage> real = graph ? std::make_unique<TImage>(*image) : RealCopyAsShown(*image);
      for (TPeak& p : list.peaks) {
        float x = p.x, y = p.y, v = p.value;
        // RPks goes to the largest neighbour, PPks straight to the vertex around the present
        // position. As pixels are truncated, a peak at 12.9 with a vertex offset of −0.4 would
        // land on 11.6, which is 1.3 away, and is therefore left alone below.
        const bool moved = id == FourChar("RPks") ? ToLocalMaximum(*real, graph, x, y, v) : ToVertex(*real, graph, x, y, v);
        if (!moved) continue;
        // A refinement that would move the peak more than a pixel is not a refinement of it.
        if (id == FourChar("PPks") && (std::fabs(x - p.x) > 1.0f || (!graph && std::fabs(y - p.y) > 1.0f))) continue;
        p.x = x;
        p.y = y;
        p.value = v;
      }
      RedrawPeakWindow(window);
      return true;
    }
    case FourChar("PksT"): ShowPeakTable(TPeakArray(list), OnGraph(window), &list); return true;
    case FourChar("RmPA"):
    case FourChar("RmPN"): {
      const TLattice* lattice = sinks.lattice ? sinks.lattice(window) : nullptr;
      if (lattice == nullptr) return true;
      // RmPA drops the peaks that sit on lattice points, RmPN drops all the others.
      if (id == FourChar("RmPA"))
        list.RemovePeaksAtLatticePoints(*lattice, 0.1f);
      else
        list.KeepPeaksAtLatticePoints(*lattice, 0.1f);
      RedrawPeakWindow(window);
      return true;
    }
    case FourChar("kPkS"):
    case FourChar("rPkS"): {
      if (!OnImage(window) || !sinks.selectionContains || !sinks.selectionRect || !sinks.selectionRect(window))
        return true;
      // The rectangle only proves that a selection exists; which peaks belong to it is decided
      // point by point by this test.
      const auto inside = [&](platform::Point p) { return sinks.selectionContains(window, p); };
      if (id == FourChar("kPkS"))
        list.RemovePeaksOutside(inside);
      else
        list.RemovePeaksInside(inside);
      RedrawPeakWindow(window);
      return true;
    }
    case FourChar("sPkT"): SaveAsTextFile(list); return true;
    case FourChar("sPkM"): SaveAsQuorvalisFile(list); return true;
    default: return false;
  }
}

bool RunPeakArrayCommand(TPeakArray& array, platform::FourCharCode id) {
  TObjectWindow* window = array.GetWindow();
  const TImage* image = PeakWindowImage(window);
  const bool graph = OnGraph(window);
  switch (id) {
    case FourChar("GPks"): {
      if (image == nullptr || !OnImage(window)) return true;
      // Read from the window's image before the conversion, since the working copy is real
      // afterwards.
      const bool complex = image->mData->mIsComplex;
      const std::unique_ptr<TImage> real = RealCopyAsShown(*image);
      std::unique_ptr<TArray> fit =
          FitPeaks(*real, &array, 10.0f, complex ? 20 : 25, 100, 10, PeakShapeType::kGaussian);
      if (!fit) return true;
      const long rows = fit->mHeight, w = fit->mWidth;
      // A new count gets new peaks: indices 0, level 0 and weight 1 beside the fitted values.
      if (rows != array.Count()) array = TPeakArray(rows);
      for (long k = 0; k < rows; ++k) {
        const auto i = static_cast<std::size_t>(k);
        array.x[i] = fit->mData[k * w + 2];
        array.y[i] = fit->mData[k * w + 3];
        array.value[i] = fit->mData[k * w + 4] + fit->mData[k * w + 6];
      }
      // The window was looked up at the start, so the redraw does not depend on the array that may
      // have been replaced above.
      RedrawPeakWindow(window);
      ShowFitTable(*fit, nullptr);
      return true;
    }
    case FourChar("RPks"):
    case FourChar("PPks"): {
      if (image == nullptr) return true;
      for (long k = 0; k < array.Count(); ++k) {
        const auto i = static_cast<std::size_t>(k);
        float x = array.x[i], y = array.y[i], v = array.value[i];
        // Both commands start from the largest neighbour, and a peak too near the edge is skipped
        // unchanged.
        if (!ToLocalMaximum(*image, graph, x, y, v)) continue;
        array.x[i] = x;
        array.y[i] = y;
        array.value[i] = v;
        // The maximum is already stored, so if no vertex is found the peak keeps that whole-pixel
        // position.
        if (id == FourChar("PPks") && ToVertex(*image, graph, x, y, v)) {
          array.x[i] = x;
          array.y[i] = y;
          array.value[i] = v;
        }
      }
      RedrawPeakWindow(window);
      return true;
    }
    case FourChar("PksT"): ShowPeakTable(array, graph, nullptr); return true;
    case FourChar("RmPA"):
    case FourChar("RmPN"): {
      const auto& latticeOf = PeakWindowHooks().lattice;
      const TLattice* lattice = latticeOf ? latticeOf(window) : nullptr;
      if (lattice == nullptr) return true;
      if (id == FourChar("RmPA"))
        array.RemovePeaksAtLatticePoints(*lattice, 0.1f, graph);
      else
        array.KeepPeaksAtLatticePoints(*lattice, 0.1f, graph);
      RedrawPeakWindow(window);
      return true;
    }
    default: return false;
  }
}

void RunPeakListMenu(TPeakList& list, const platform::Point& where) {
  if (const platform::FourCharCode id = ChooseItem(list.GetWindow(), where, true)) RunPeakListCommand(list, id);
}

void RunPeakArrayMenu(TPeakArray& array, const platform::Point& where) {
  if (const platform::FourCharCode id = ChooseItem(array.GetWindow(), where, false)) RunPeakArrayCommand(array, id);
}

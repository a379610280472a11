#pragma once
// What the peak containers need of the windows they lie on. The window layer installs these at
// start-up (InstallPeakCommands in peaks/ui); until then peak lists and arrays draw
// nothing, know no window kind and show no menu, so the model builds and tests without windows.

#include "platform/Geometry.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class TArray;
class TImage;
class TLattice;
struct TLatticeFigure;
class TObject;
class TObjectWindow;
class TPeakList;
namespace platform {
class TPort;
}

// The kinds of window a peak container tells apart.
inline constexpr platform::FourCharCode kImageWindowKind = platform::FourChar("iwnd");
inline constexpr platform::FourCharCode kGraphWindowKind = platform::FourChar("igrf");

// The visible ranges of a graph.
struct TGraphRange {
  float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
};

// A table window of fit results or of the peaks themselves.
enum class TPeakTableKind {
  kPeaks,        // the columns as labelled by the caller
  kRefinedPeaks  // "IX", "IY", "X-Pos", "Y-Pos", "Ampl", "Sigma", "Base", "Chi-Sq"
};

struct TPeakWindowHooks {
  // 'iwnd', 'igrf' or another kind; 0 without window.
  std::function<platform::FourCharCode(TObjectWindow*)> windowKind;
  // The image window's image, or the image holding a graph window's data; null when none.
  std::function<TImage*(TObjectWindow*)> windowImage;
  // The window pixel position of a graph point (abscissa, ordinate) on a graph window.
  std::function<platform::Point(TObjectWindow*, float x, float y)> graphPosition;
  // Plus signs at the centres in the colour, a red square about each highlighted one with a
  // 2 × 2 pen; black afterwards.
  std::function<void(platform::TPort&, const std::vector<platform::Point>& centres, platform::RGBColor colour,
                     const std::vector<platform::Point>& highlighted)>
      drawPeaks;
  // The window redraws (a graph keeps its axis ranges).
  std::function<void(TObjectWindow*)> redraw;
  // The modifier keys held now.
  std::function<bool()> optionKeyDown;
  std::function<bool()> shiftKeyDown;
  std::function<void()> beep;
  // The window's selection: its rectangle [image pixels] when it has one, and its own inside
  // test at a pixel.
  std::function<std::optional<platform::Rect>(TObjectWindow*)> selectionRect;
  std::function<bool(TObjectWindow*, platform::Point)> selectionContains;
  // The window's lattice, null when none.
  std::function<const TLattice*(TObjectWindow*)> lattice;
  // Pops up "PeakOptionsMenu" at the window point with the listed items enabled; the chosen
  // command id, 0 when none was chosen or the menu could not be made.
  std::function<platform::FourCharCode(TObjectWindow*, platform::Point where,
                                       const std::vector<platform::FourCharCode>& disabled)>
      popUpPeakMenu;
  // Shows a table window of the image's values; when link is given the table and the list
  // become each other's commander and listener for 'sRow'. The table window, which lives on
  // its own.
  std::function<TObjectWindow*(const TImage&, TPeakTableKind, const std::string& title, const std::vector<std::string>& rowLabels,
                     const std::vector<std::string>& columnLabels, short columnWidth, TPeakList* link)>
      showTable;
  // Draws the fitted Gaussians of the table over the graph: their sum or one curve per peak.
  std::function<void(TObjectWindow*, const TArray& fit, bool sum)> overlayFittedGaussians;
  // The save panel: the path chosen under the prompt, from the default name; empty on cancel.
  std::function<std::optional<std::filesystem::path>(const std::string& prompt, const std::string& defaultName)>
      askSavePath;

  // Lattices: the strokes and handles of a lattice in the port. On the lattice's graph (its
  // graph window, or its graph pane in the host window): the visible range, the window pixel of
  // a graph point and the graph point under a window pixel. A drag, step called with every new
  // mouse position (image pixels on image windows, window pixels on graphs) until the button is
  // released, the window redrawn after each; the parameter dialog, true when confirmed.
  std::function<void(platform::TPort&, const TLatticeFigure&)> drawLattice;
  std::function<TGraphRange(const TLattice&)> graphRange;
  std::function<platform::Point(const TLattice&, float x, float y)> latticeGraphPosition;
  std::function<std::pair<float, float>(const TLattice&, platform::Point)> graphXY;
  std::function<void(const TLattice&, const std::function<void(platform::Point)>& step)> trackMouse;
  std::function<bool(TLattice&)> editLattice;
  // The graph pane (a lattice's graphPane) redraws in its host.
  std::function<void(TObject* pane)> redrawPane;
};

// Installs new hooks and returns the previous ones.
TPeakWindowHooks InstallPeakWindowHooks(TPeakWindowHooks hooks);
const TPeakWindowHooks& PeakWindowHooks();

// The window's kind through the hooks; 0 without window or hook.
platform::FourCharCode PeakWindowKind(TObjectWindow* window);
TImage* PeakWindowImage(TObjectWindow* window);
void RedrawPeakWindow(TObjectWindow* window);

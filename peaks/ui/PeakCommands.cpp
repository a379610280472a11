/*
 * Connects peak lists and lattices to their windows: it supplies the hooks through which they
 * draw, track the mouse and open menus or tables, and the commands that find, load, save, filter
 * and fit peaks. InstallPeakCommands sets all of this up. A command that brings a new list obtains
 * it first, then takes the old one off the window and installs the new one, so a cancelled or
 * failed run leaves the old peaks in place. The two Gaussian fits also keep their dialog settings
 * in global records and send their results to a linked table or a file.
 */
#include "peaks/ui/PeakCommands.h"

#include "app/FieldNumber.h"
#include "app/FileSaving.h"
#include "app/TDisplayObjectList.h"
#include "app/TMessage.h"
#include "app/UserMessages.h"
#include "app/ui/CTable.h"
#include "app/ui/TNibDialog.h"
#include "app/ui/TSelection.h"
#include "app/ui/TTable.h"
#include "fileformats/ui/ImageFileHooks.h"
#include "graph/GraphImageCommands.h"
#include "graph/TGraphPane.h"
#include "graph/TGraphWindow.h"
#include "image/ImageDisplayHooks.h"
#include "image/TImage.h"
#include "imagewindow/ImageCommandTable.h"
#include "imagewindow/TImageWindow.h"
#include "numeric/TArray.h"
#include "peaks/PeakFiles.h"
#include "peaks/PeakFitDrivers.h"
#include "peaks/PeakMenuActions.h"
#include "peaks/PeakWindowHooks.h"
#include "peaks/TLattice.h"
#include "peaks/TPeakList.h"
#include "peaks/ui/LatticeCommands.h"
#include "peaks/ui/TEditLatticeDialog.h"
#include "peaks/ui/TPeakFindDialog.h"
#include "app/ui/CSelection.h"
#include "platform/ui/Events.h"
#include "platform/ui/Menus.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "platform/ui/SystemBeep.h"

#include <cmath>
#include <limits>
#include <cstdio>
#include <cstdlib>

// The fits work on these records by reference, so values confirmed with OK become the start values
// of the next dialog. Cancel returns before anything is written to them.
TSinglePeakFitRecord gSinglePeakFitRec;
TDoublePeakFitRecord gDoublePeakFitRec;

namespace {

using platform::FourChar;

// The items of "PeakOptionsMenu" in their order; 0 for a separator.
constexpr const char* kMenuItems[] = {"Argn", nullptr, "gPks", "GPks", "GPkI", "GPkJ", nullptr, "PPks", "RPks",
                                      "PksT", nullptr, "RmPA", "RmPN", "kPkS", "rPkS", nullptr, "sPkT", "sPkM"};

// These casts give null for a null window as well as for one of another class, so the hooks below
// can be called with any window.
TImageWindow* AsImageWindow(TObjectWindow* w) { return dynamic_cast<TImageWindow*>(w); }
TGraphWindow* AsGraphWindow(TObjectWindow* w) { return dynamic_cast<TGraphWindow*>(w); }
// The graph pane a lattice lies on; null on windows.
TGraphPane* PaneOf(const TLattice& lattice) { return dynamic_cast<TGraphPane*>(lattice.graphPane); }

// Links both ways: the list and the table each register the 'sRow' message and are each attached
// to the other. Leaving out one half would make the link one-sided.
void LinkTable(CTable& table, TPeakList& list) {
  const long sRow = FourChar("sRow");
  list.Messages().AddMessage(sRow);
  list.AttachToCommander(&table);
  table.AttachToCommander(&list);
  table.Messages().AddMessage(sRow);
}

// What the peak lists ask of their image and graph windows: kinds, images, positions, drawing,
// keys, selections, menus, tables and fits.
void AddWindowSinks(TPeakWindowHooks& sinks) {
  // Neither kind gives 0, for example for a window that merely hosts a graph pane.
  sinks.windowKind = [](TObjectWindow* w) -> platform::FourCharCode {
    if (AsImageWindow(w) != nullptr) return kImageWindowKind;
    if (AsGraphWindow(w) != nullptr) return kGraphWindowKind;
    return 0;
  };
  sinks.windowImage = [](TObjectWindow* w) -> TImage* {
    if (auto* i = AsImageWindow(w)) return i->Image();
    if (auto* g = AsGraphWindow(w)) return g->Image();
    return nullptr;
  };
  sinks.graphPosition = [](TObjectWindow* w, float x, float y) {
    // The position stays (0, 0) when the window is not a graph window.
    std::int16_t h = 0, v = 0;
    if (auto* g = AsGraphWindow(w)) g->GetWindowPositionFromGraphXY(x, y, h, v);
    return platform::Point{.h = h, .v = v};
  };
  sinks.drawPeaks = [](platform::TPort& port, const std::vector<platform::Point>& centres, platform::RGBColor colour,
                       const std::vector<platform::Point>& highlighted) {
    // Each peak is a cross reaching 3 pixels from its centre, and a highlighted one also gets a
    // red frame 12 pixels wide. The pen size and the black colour are put back because later
    // drawing in the same port would inherit them.
    port.ForeColor(colour);
    for (const platform::Point c : centres) {
      port.MoveTo(c.h - 3, c.v);
      port.LineTo(c.h + 3, c.v);
      port.MoveTo(c.h, c.v - 3);
      port.LineTo(c.h, c.v + 3);
    }
    for (const platform::Point c : highlighted) {
      port.ForeColor(platform::RGBColor{65535, 0, 0});
      port.PenSize(2, 2);
      port.FrameRect(platform::MakeRect(c.h - 6, c.v - 6, c.h + 6, c.v + 6));
      port.PenSize(1, 1);
    }
    port.ForeColor(platform::kBlack);
  };
  sinks.redraw = [](TObjectWindow* w) {
    // The image and graph casts come first because their updates are called differently; the
    // general TWindow case catches what is left.
    if (auto* i = AsImageWindow(w))
      i->DoUpdate();
    else if (auto* g = AsGraphWindow(w))
      g->DoUpdate(false);
    else if (auto* other = dynamic_cast<TWindow*>(w))
      other->DoUpdate();  // the host of a graph pane
  };
  sinks.optionKeyDown = [] { return platform::OptionKeyDown(); };
  sinks.shiftKeyDown = [] { return platform::ShiftKeyDown(); };
  sinks.beep = [] { platform::Beep(); };
  sinks.selectionRect = [](TObjectWindow* w) -> std::optional<platform::Rect> {
    // This is just the rectangle of the selection; whether a point lies within its actual shape is
    // a question for selectionContains.
    if (auto* i = AsImageWindow(w); i != nullptr && i->Selection() != nullptr) return i->Selection()->mSelectionRect;
    return std::nullopt;
  };
  sinks.selectionContains = [](TObjectWindow* w, platform::Point p) {
    auto* i = AsImageWindow(w);
    // Without a selection no point counts as contained, so callers get false and not "everything".
    return i != nullptr && i->Selection() != nullptr && i->Selection()->IsInside(p);
  };
  sinks.popUpPeakMenu = [](TObjectWindow* w, platform::Point where,
                           const std::vector<platform::FourCharCode>& disabled) -> platform::FourCharCode {
    auto* window = dynamic_cast<TWindow*>(w);
    // The menu is placed in screen coordinates, while the point arrives in window coordinates.
    // Without a platform window it is passed on unconverted.
    if (window != nullptr && window->PlatformWindow() != nullptr) where = window->PlatformWindow()->LocalToGlobal(where);
    std::vector<platform::TPopUpItemState> states;
    // One state is added for each entry, separators included, so that the states and the chosen
    // item number keep matching the menu's order.
    for (const char* id : kMenuItems) {
      bool enabled = true;
      if (id != nullptr)
        for (const platform::FourCharCode d : disabled) enabled = enabled && d != FourChar(id);
      states.push_back({enabled, false});
    }
    const int chosen = platform::PopUpMenu("Processing2", "PeakOptionsMenu", states, 1, where);
    // Item numbers start at 1 and the array at 0: choosing item 3 reads entry 2, "gPks". No
    // choice, a number out of range or a separator returns 0.
    if (chosen < 1 || chosen > int(std::size(kMenuItems)) || kMenuItems[chosen - 1] == nullptr) return 0;
    return FourChar(kMenuItems[chosen - 1]);
  };
  sinks.showTable = [](const TImage& image, TPeakTableKind kind, const std::string& title,
                       const std::vector<std::string>& rowLabels, const std::vector<std::string>& columnLabels,
                       short columnWidth, TPeakList* link) -> TObjectWindow* {
    // Refined peaks get a table class of their own; the other kinds share the plain table.
    TTable* table = kind == TPeakTableKind::kRefinedPeaks ? new TRefinedPeaksTable(image, columnWidth, 16)
                                                          : new TTable(image, columnWidth, 16);
    table->SetTableTitle(title);
    // Rows and columns are numbered from 1, so the label at index 0 goes to row 1. Fewer labels
    // than rows leave the rest unlabelled here.
    for (std::size_t i = 0; i < rowLabels.size(); ++i) table->SetRowLabel(long(i + 1), rowLabels[i]);
    for (std::size_t i = 0; i < columnLabels.size(); ++i) table->SetColLabel(long(i + 1), columnLabels[i]);
    // The link is made before the table is shown, so a visible table is already connected to its
    // list.
    if (link != nullptr) LinkTable(*table, *link);
    table->Show();
    return table;
  };
  sinks.overlayFittedGaussians = [](TObjectWindow* w, const TArray& fit, bool sum) {
    if (auto* g = AsGraphWindow(w)) g->OverlayFittedGaussians(&fit, sum);
  };
  sinks.askSavePath = [](const std::string& prompt, const std::string& defaultName) {
    // The display hook is looked up at each call, not when the sinks are installed, so one that is
    // set later still takes effect. With none set, the result is the same empty path as for
    // Cancel.
    const auto& ask = ImageDisplayHooks().askSavePath;
    return ask ? ask(prompt, defaultName) : std::optional<std::filesystem::path>{};
  };
}

// What the lattices ask of the windows and graph panes they are drawn on: the lattice of a window,
// drawing, ranges and positions, redraws, mouse tracking and the edit dialog.
void AddLatticeSinks(TPeakWindowHooks& sinks) {
  sinks.lattice = [](TObjectWindow* w) -> const TLattice* {
    // A window that is neither an image nor a graph window leaves object null.
    TObject* object = nullptr;
    if (auto* i = AsImageWindow(w)) object = i->GetLattice();
    if (auto* g = AsGraphWindow(w)) object = g->GetLattice();
    return AsLattice(object);
  };
  sinks.drawLattice = [](platform::TPort& port, const TLatticeFigure& figure) {
    // The strokes come first and the handles after them, so the green squares, 6 pixels wide, lie
    // on top of the lines. Black is restored for whatever is drawn next.
    for (const TLatticeFigure::TStroke& s : figure.strokes) {
      port.ForeColor(s.colour);
      port.MoveTo(s.from.h, s.from.v);
      port.LineTo(s.to.h, s.to.v);
    }
    port.ForeColor(platform::kGreen);
    for (const platform::Point c : figure.handles) port.PaintRect(platform::MakeRect(c.h - 3, c.v - 3, c.h + 3, c.v + 3));
    port.ForeColor(platform::kBlack);
  };
  sinks.graphRange = [](const TLattice& lattice) {
    TGraphRange r;
    // The pane has to be tried first: a lattice on a pane also has a window, the pane's host,
    // which may be a graph window with a different range. With neither, the default range is
    // returned.
    if (auto* pane = PaneOf(lattice))
      pane->Graph().ShownWorld(pane->Frame(), r.xmin, r.xmax, r.ymin, r.ymax);
    else if (auto* g = AsGraphWindow(lattice.GetWindow()))
      g->Graph().ShownWorld(g->Frame(), r.xmin, r.xmax, r.ymin, r.ymax);
    return r;
  };
  sinks.latticeGraphPosition = [](const TLattice& lattice, float x, float y) {
    std::int16_t h = 0, v = 0;
    // Chooses between pane and window in the same order as graphRange, so that positions and
    // ranges refer to the same graph.
    if (auto* pane = PaneOf(lattice))
      pane->GetPanePositionFromGraphXY(x, y, h, v);
    else if (auto* g = AsGraphWindow(lattice.GetWindow()))
      g->GetWindowPositionFromGraphXY(x, y, h, v);
    return platform::Point{.h = h, .v = v};
  };
  // The inverse of latticeGraphPosition: from a point on the pane or window to graph coordinates,
  // or (0, 0) when the lattice lies on neither.
  sinks.graphXY = [](const TLattice& lattice, platform::Point p) {
    float x = 0, y = 0;
    if (auto* pane = PaneOf(lattice))
      pane->GetGraphXYFromPanePosition(p.h, p.v, x, y);
    else if (auto* g = AsGraphWindow(lattice.GetWindow()))
      g->GetGraphXYFromWindowPosition(p.h, p.v, x, y);
    return std::pair<float, float>{x, y};
  };
  sinks.redrawPane = [](TObject* pane) {
    if (auto* graph = dynamic_cast<TGraphPane*>(pane)) graph->DoUpdate(false);
  };
  // Runs step for each mouse move and redraws afterwards, so the picture shows the state that step
  // has just produced. What step receives depends on the place: image pixels on an image window,
  // window points on graphs and panes.
  sinks.trackMouse = [](const TLattice& lattice, const std::function<void(platform::Point)>& step) {
    if (auto* pane = PaneOf(lattice)) {
      // The pane's points are the host window's.
      if (pane->Host() == nullptr) return;
      TrackMouseMoves(pane->Host(), [&](platform::Point mouse) {
        step(mouse);
        pane->DoUpdate(false);
      });
    } else if (auto* i = AsImageWindow(lattice.GetWindow())) {
      TrackMouseMoves(i, [&](platform::Point mouse) {
        // Converts mouse in place, so it must come before step, which expects image pixels here.
        i->WindowToImagePoint(mouse);
        step(mouse);
        // The whole image is redrawn, since a moved lattice can change lines far from the mouse.
        i->Update(platform::MakeRect(0, 0, int(i->Image()->mData->mWidth), int(i->Image()->mData->mHeight)));
      });
    } else if (auto* g = AsGraphWindow(lattice.GetWindow())) {
      TrackMouseMoves(g, [&](platform::Point mouse) {
        step(mouse);
        g->DoUpdate(false);
      });
    }
  };
  sinks.editLattice = [](TLattice& lattice) { return RunEditLatticeDialog(lattice); };
}

void InstallSinks() {
  // Both groups fill the same structure, which is then installed in one go; a hook added to it
  // after the move would not be installed.
  TPeakWindowHooks sinks;
  AddWindowSinks(sinks);
  AddLatticeSinks(sinks);
  InstallPeakWindowHooks(std::move(sinks));
}

TPeakList* PeakListOf(TImageWindow& w) { return dynamic_cast<TPeakList*>(w.GetPeakList()); }

// Takes the window's peak list off the window; the list owns it and deletes it, and the window
// forgets it as its current object.
void RemovePeakList(TImageWindow& w) {
  // Loops until the window reports no peak list, so several lists would all be removed.
  while (TObject* old = w.GetPeakList()) {
    // The flag has to be read before RemoveObject, because a list that owns the object deletes it
    // there and old is then no longer valid. An object that is not owned is deleted here instead.
    const bool owned = old->mOwnedByList;
    w.DisplayObjects().RemoveObject(old);
    if (!owned) delete old;
  }
}

// Gives up the unique pointer's ownership before the window gets the object. It does not remove an
// earlier list, so callers run RemovePeakList first.
void InstallPeakList(TImageWindow& w, std::unique_ptr<TObject> list) {
  TObject* raw = list.release();
  w.AddDisplayObject(raw);
  raw->SetWindow(&w);
  w.DoUpdate();
}

bool FindPeaksCommand(TImageWindow& w) {
  const TImage* image = w.Image();
  if (image == nullptr) return true;
  // The search reads a real copy as shown, which leaves the window's own image untouched.
  const std::unique_ptr<TImage> searched = RealCopyAsShown(*image);
  std::optional<platform::Rect> area;
  if (w.Selection() != nullptr) area = w.Selection()->mSelectionRect;
  std::unique_ptr<TPeakList> found = FindPeaksInImage(*searched, area ? &*area : nullptr);
  // With no result the command stops before the old list is removed.
  if (!found) return true;
  RemovePeakList(w);
  // The search knows just the selection's rectangle. For a selection of any type other than 'tsel'
  // the peaks are therefore tested against its shape as well, which drops those in the rectangle
  // but outside the shape.
  if (w.Selection() != nullptr && w.Selection()->GetObjectType() != FourChar("tsel")) {
    TSelection* s = w.Selection();
    found->RemovePeaksOutside([s](platform::Point p) { return s->IsInside(p); });
  }
  InstallPeakList(w, std::move(found));
  return true;
}

bool LoadPeaksCommand(TImageWindow& w) {
  std::unique_ptr<TImage> table = ReadPeakListFromFile();
  if (!table) return true;
  const TArray& a = *table->mData;
  // The first three columns are read as x, y and value, so a narrower table is refused and the
  // window keeps its peaks; further columns are ignored.
  if (a.mWidth < 3) return true;
  auto list = std::make_unique<TPeakList>();
  // A complex table stores two floats for each element, and the stride skips the second. With 4
  // complex columns, row 2 starts at float 16 and its three values are at 16, 18 and 20.
  const long stride = a.mIsComplex ? 2 : 1;
  for (long r = 0; r < a.mHeight; ++r) {
    const float* row = a.mData + r * a.mWidth * stride;
    list->AddPeak(TPeak(row[0], row[stride], row[2 * stride]));
  }
  RemovePeakList(w);
  InstallPeakList(w, std::move(list));
  return true;
}

// Wraps an action on the peak list as an image command. The list is looked up when the command
// runs, not when it is installed, and without one the action is skipped. Pass redraw as true for
// actions that change the peaks.
template <typename F>
TImageCommandAction OnPeakList(F act, bool redraw) {
  return [act, redraw](TImageWindow& w) {
    if (TPeakList* list = PeakListOf(w)) {
      act(w, *list);
      if (redraw) w.DoUpdate();
    }
    return true;
  };
}

// The dialogs ask OK for whole numbers within 16 bits in these fields.
short ShortOf(const TNibDialog& d, int item) {
  return static_cast<short>(ReadFieldInteger(d.GetDialogItemText(item).value_or(""), -32768, 32767).value_or(0));
}

// Callers cast their short fields to long because a plain short would fit this overload and the
// float one equally well and would not compile.
void Put(TNibDialog& d, int item, long v) { d.SetDialogItemText(item, std::to_string(v)); }
void Put(TNibDialog& d, int item, float v) {
  char t[32];
  // The dialog carries two decimals, and OK reads the text back: a limit of 0.123 appears as 0.12
  // and is then used as 0.12.
  std::snprintf(t, sizeof t, "%.2f", double(v));
  d.SetDialogItemText(item, t);
}

// Limits the pixels to 0.4 of the square's area, rounded down: size 7 has 49 cells, 0.4 · 49 is
// 19.6, so a request for 25 becomes 19 and one for 12 stays 12.
short ClampPixels(short pixels, short size) {
  const auto most = static_cast<short>(0.4 * double(size) * double(size));
  return pixels > most ? most : pixels;
}

// The items both Gaussian-fit dialogs have: size 3, pixels per peak 4 (at most 0.4·size²),
// iterations 5, fit limit 60 and table or file 7.
template <typename Record>
void PutCommonFields(TNibDialog& d, const Record& rec) {
  Put(d, 3, long(rec.peakSize));
  Put(d, 4, long(rec.pixelsPerPeak));
  Put(d, 5, long(rec.iterations));
  Put(d, 60, rec.fitLimit);
  // Control 7 counts its choices from 1: 1 is the table and 2 the file. ReadCommonFields must use
  // the same coding.
  d.SetControlValue(7, rec.showTable ? 1 : 2);
  d.RequireWholeNumber(3, 1, 32767, "The peak size must be a whole number of pixels from 1 to 32767");
  d.RequireWholeNumber(4, 1, 32767, "The pixels per peak must be a whole number from 1 to 32767");
  d.RequireWholeNumber(5, 1, 32767, "The number of iterations must be a whole number from 1 to 32767");
  d.RequireNumber(60, 0, std::numeric_limits<float>::max(), "The fit limit must be 0 or more");
}

template <typename Record>
void ReadCommonFields(const TNibDialog& d, Record& rec) {
  rec.peakSize = ShortOf(d, 3);
  // Needs the peakSize read just above; with the lines swapped, the limit would come from the
  // previous size.
  rec.pixelsPerPeak = ClampPixels(ShortOf(d, 4), rec.peakSize);
  rec.iterations = ShortOf(d, 5);
  rec.fitLimit = static_cast<float>(ReadFieldNumber(d.GetDialogItemText(60).value_or("")).value_or(0));
  rec.showTable = d.GetControlValue(7) != 2;
}

// The image the fits read: a copy as shown when the window's image is complex.
std::unique_ptr<TImage> FitImage(const TImageWindow& w) { return RealCopyAsShown(*w.Image()); }

// Writes the fit table where the user says; false (the fit's peaks are then not put on the
// window, so that no result is lost unseen) when the file cannot be written. Cancelling the panel
// is no failure.
bool WriteFitFile(const TArray& table, bool pairs) {
  const auto& ask = PeakWindowHooks().askSavePath;
  // Having no save panel counts as success, like Cancel, so the fitted peaks still reach the
  // window.
  if (!ask) return true;
  const std::optional<std::filesystem::path> path = ask("Save Fitted Peaks as", "Peaks.txt");
  if (!path) return true;
  // The headings must stay in step with the formats below: nine columns for pairs and eight for
  // single peaks.
  std::string text = pairs ? "X1\tY1\tAmplitude\tX2\tY2\tAmplitude\tSigma\tBaseline\tChi-Square\n"
                           : "IX\tIY\tX-pos\tY-pos\tAmplitude\tSigma\tBaseline\tChi-Square\n";
  char line[512];
  for (long r = 0; r < table.mHeight; ++r) {
    const float* v = table.mData + r * table.mWidth;
    // The branches read v[0] to v[8] and v[0] to v[7], so pairs must match the kind of table
    // passed in. For single peaks the first two columns are whole pixel numbers held as floats and
    // are printed without decimals.
    if (pairs)
      std::snprintf(line, sizeof line, "%.4f\t%.4f\t%.4f\t%.4f\t%.4f\t%.4f\t%.4f\t%f\t%f\n", double(v[0]), double(v[1]),
                    double(v[2]), double(v[3]), double(v[4]), double(v[5]), double(v[6]), double(v[7]), double(v[8]));
    else
      std::snprintf(line, sizeof line, "%ld\t%ld\t%.4f\t%.4f\t%.4f\t%.4f\t%f\t%f\n", long(v[0]), long(v[1]),
                    double(v[2]), double(v[3]), double(v[4]), double(v[5]), double(v[6]), double(v[7]));
    text += line;
  }
  // The text is complete before anything is written, and the result of saving decides whether the
  // caller goes on to install the peaks.
  return SaveWholeFile(*path, text, "Unable to write " + path->string());
}

void ShowResultTable(const TArray& table, const char* title, const std::vector<std::string>& labels, TPeakList* link) {
  const auto& show = PeakWindowHooks().showTable;
  if (!show) return;
  // The image is a local and lasts until this function returns; it serves to hand the array to the
  // table hook.
  TImage image(&table, 90.0f);
  image.mName = title;
  show(image, TPeakTableKind::kPeaks, title, {}, labels, 80, link);
}

// Adapts the fit to the form of an image command; true is returned even when the fit was cancelled
// or found nothing.
bool FitSingleCommand(TImageWindow& w) {
  FitPeaksAsSingleGaussians(w);
  return true;
}

bool FitDoubleCommand(TImageWindow& w) {
  FitPeaksAsDoubleGaussians(w);
  return true;
}

// The lattice commands are asked first; false means that the id is known to neither, and enabled
// is then left as it was.
bool GraphStatus(TGraphWindow& g, std::uint32_t cmd, bool& enabled) {
  if (GraphLatticeCommandStatus(g, cmd, enabled)) return true;
  if (cmd == FourChar("fpks")) {
    enabled = g.Image() != nullptr;
    return true;
  }
  if (cmd == FourChar("sPkT")) {
    enabled = g.GetPeakList() != nullptr;
    return true;
  }
  return false;
}

// Follows the same order as GraphStatus, so an id that is reported there is also handled here.
// True is returned for a known id even if the graph has no image or peak list.
bool GraphHandle(TGraphWindow& g, std::uint32_t cmd) {
  if (HandleGraphLatticeCommand(g, cmd)) return true;
  if (cmd == FourChar("sPkT")) {
    if (auto* list = dynamic_cast<TPeakList*>(g.GetPeakList())) SaveAsTextFile(*list);
    return true;
  }
  if (cmd != FourChar("fpks")) return false;
  if (g.Image() == nullptr) return true;
  // The search gets no area, so it covers the graph's whole image.
  const std::unique_ptr<TImage> searched = RealCopyAsShown(*g.Image());
  std::unique_ptr<TPeakList> found = FindPeaksInImage(*searched, nullptr);
  if (!found) return true;
  // Works like RemovePeakList for a graph window, and again the ownership flag is read before the
  // object is removed.
  while (TObject* old = g.GetPeakList()) {
    const bool owned = old->mOwnedByList;
    g.DisplayObjects().RemoveObject(old);
    if (!owned) delete old;
  }
  TPeakList* raw = found.release();
  g.DisplayObjects().AddObject(raw);
  raw->SetWindow(&g);
  g.DoUpdate(false);
  return true;
}

}  // namespace

// Fits one Gaussian to each peak region and replaces the window's list with the fitted peaks. The
// old list supplies the start positions, so it has to stay on the window until the fit is done.
void FitPeaksAsSingleGaussians(TImageWindow& w) {
  TPeakList* list = PeakListOf(w);
  if (list == nullptr || w.Image() == nullptr) return;
  TSinglePeakFitRecord& rec = gSinglePeakFitRec;
  {
    // The block closes the dialog before the fit starts; the settings outlive it in rec.
    TNibDialog d("Processing1", "GaussianFits1");
    PutCommonFields(d, rec);
    if (d.DoModal() != 1) return;
    ReadCommonFields(d, rec);
  }
  const std::unique_ptr<TImage> image = FitImage(w);
  std::unique_ptr<TArray> table;
  {
    const TPeakArray peaks(*list);
    table = FitPeaks(*image, &peaks, rec.fitLimit, rec.peakSize, rec.pixelsPerPeak, rec.iterations,
                     PeakShapeType::kGaussian);
  }
  // No table means no fit; the function ends without a message and the window keeps its peaks.
  if (!table) return;
  std::vector<TPeak> fitted;
  for (long r = 0; r < table->mHeight; ++r) {
    const float* v = table->mData + r * table->mWidth;
    // Columns 2 and 3 are the fitted position. The value is amplitude plus baseline, the height at
    // the centre: an amplitude of 120 on a baseline of 30 gives 150.
    fitted.emplace_back(v[2], v[3], v[4] + v[6]);
  }
  auto fresh = std::make_unique<TPeakList>(std::move(fitted));
  // The table is linked to the new list before the window has it. That works because moving the
  // unique pointer later does not move the list itself, so its address stays valid.
  if (rec.showTable)
    ShowResultTable(*table, "Fitted Peaks", {" IX ", " IY ", "  X  ", "  Y  ", "Amplitude", "Sigma", "Baseline", "Chi-Square"},
                    fresh.get());
  else if (!WriteFitFile(*table, false))
    return;
  // From here on list points to a removed object and must not be used.
  RemovePeakList(w);
  InstallPeakList(w, std::move(fresh));
}

// Fits two Gaussians that share a sigma and a baseline to each region. The steps are those of the
// single fit, with extra settings for the pair and two peaks from each table row.
void FitPeaksAsDoubleGaussians(TImageWindow& w) {
  TPeakList* list = PeakListOf(w);
  if (list == nullptr || w.Image() == nullptr) return;
  TDoublePeakFitRecord& rec = gDoublePeakFitRec;
  {
    TNibDialog d("Processing1", "GaussianFits2");
    PutCommonFields(d, rec);
    Put(d, 6, long(rec.maxSeparation));
    d.SetControlValue(8, rec.keepSingles ? 1 : 0);
    Put(d, 9, long(rec.partnerOffsetX));
    Put(d, 10, long(rec.partnerOffsetY));
    // A separation of 0 is accepted, while the partner's offsets may also be negative because they
    // give a direction.
    d.RequireWholeNumber(6, 0, 32767, "The largest separation must be a whole number of pixels from 0 to 32767");
    for (int item : {9, 10})
      d.RequireWholeNumber(item, -32768, 32767, "The partner's offset must be a whole number of pixels");
    if (d.DoModal() != 1) return;
    // The common fields are read first and the pair's own after them, all of it after OK, so
    // Cancel leaves the whole record unchanged.
    ReadCommonFields(d, rec);
    rec.maxSeparation = ShortOf(d, 6);
    rec.keepSingles = d.GetControlValue(8) != 0;
    rec.partnerOffsetX = ShortOf(d, 9);
    rec.partnerOffsetY = ShortOf(d, 10);
  }
  const std::unique_ptr<TImage> image = FitImage(w);
  TDoublePeakFit fit;
  {
    const TPeakArray peaks(*list);
    fit = FitDoublePeaks(*image, peaks, rec.fitLimit, rec.peakSize, rec.pixelsPerPeak, rec.maxSeparation,
                         rec.iterations, rec.keepSingles, rec.partnerOffsetX, rec.partnerOffsetY);
  }
  // This fit reports an empty result to the user and leaves the old peaks on the window.
  if (!fit.table) {
    PutMessage("No double peaks fitted");
    return;
  }
  // Row p of the table is peaks 2p (the second of the pair) and 2p + 1 (the first) of the list.
  std::vector<TPeak> fitted;
  for (long r = 0; r < fit.table->mHeight; ++r) {
    const float* v = fit.table->mData + r * fit.table->mWidth;
    // The value is the amplitude alone, v[5] here and v[2] below; the baseline in v[7] is not
    // added as it is in the single fit.
    fitted.emplace_back(v[3], v[4], v[5]);
    fitted.emplace_back(v[0], v[1], v[2]);
  }
  auto fresh = std::make_unique<TPeakList>(std::move(fitted));
  // Tells the list that a table row stands for two peaks, so that row 3 means peaks 6 and 7. It is
  // set before the table is linked.
  fresh->SetPeaksPerRow(2);
  if (rec.showTable) {
    ShowResultTable(*fit.table, "Fitted Double Peaks",
                    {" X1", " Y1 ", "Amplitude", " X2  ", " Y2  ", "Amplitude", "Sigma", "Baseline", "Chi-Square"},
                    fresh.get());
  } else if (!WriteFitFile(*fit.table, true)) {
    return;
  }
  // Reached when the table was shown, the file was written or the save panel was cancelled; after
  // a failed write the new list is discarded and the old one stays.
  RemovePeakList(w);
  InstallPeakList(w, std::move(fresh));
}

// Sets up the hooks, the image commands, the graph commands and finally the lattice commands. Call
// it before a window uses any of them.
void InstallPeakCommands() {
  InstallSinks();
  InstallImageCommand(FourChar("fpks"), FindPeaksCommand);
  InstallImageCommand(FourChar("lPks"), LoadPeaksCommand);
  InstallImageCommand(FourChar("sPkM"), OnPeakList([](TImageWindow&, TPeakList& l) { SaveAsQuorvalisFile(l); }, false));
  InstallImageCommand(FourChar("sPkT"), OnPeakList([](TImageWindow&, TPeakList& l) { SaveAsTextFile(l); }, false));
  // Without a selection nothing is removed, so 'kPkS' does not empty the list when there is no
  // shape to keep peaks in; the window is still redrawn.
  InstallImageCommand(FourChar("kPkS"), OnPeakList([](TImageWindow& w, TPeakList& l) {
                        if (TSelection* s = w.Selection()) l.RemovePeaksOutside([s](platform::Point p) { return s->IsInside(p); });
                      }, true));
  InstallImageCommand(FourChar("rPkS"), OnPeakList([](TImageWindow& w, TPeakList& l) {
                        if (TSelection* s = w.Selection()) l.RemovePeaksInside([s](platform::Point p) { return s->IsInside(p); });
                      }, true));
  InstallImageCommand(FourChar("Argn"), OnPeakList([](TImageWindow&, TPeakList& l) { l.CreateArgandPlot(-1); }, false));
  InstallImageCommand(FourChar("PkSG"), FitSingleCommand);
  InstallImageCommand(FourChar("PkDG"), FitDoubleCommand);
  TGraphPeakCommands graphs;
  graphs.status = GraphStatus;
  graphs.handle = GraphHandle;
  graphs.rotateToolClick = [](TGraphWindow& g, platform::Point p) { AddLatticeAt(g, p); };
  // Panes are given the lattice commands alone; 'fpks' and 'sPkT' are handled for graph windows by
  // GraphStatus and GraphHandle.
  graphs.paneStatus = [](TGraphPane& pane, std::uint32_t cmd, bool& enabled) { return GraphLatticeCommandStatus(pane, cmd, enabled); };
  graphs.paneHandle = [](TGraphPane& pane, std::uint32_t cmd) { return HandleGraphLatticeCommand(pane, cmd); };
  graphs.paneRotateToolClick = [](TGraphPane& pane, platform::Point p) { AddLatticeAt(pane, p); };
  InstallGraphPeakCommands(std::move(graphs));
  InstallLatticeCommands();
}

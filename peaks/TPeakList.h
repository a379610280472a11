#pragma once
// The peaks shown over an image or graph window (type 'pkLs'), edited with the mouse and the
// peak menu, linked to tables and other windows through 'sRow', 'slPk' and 'dlPk'. The list owns
// its peaks. Positions count from the head (0); a peak added goes to the head, so a list read
// from the head holds the last peak added first. The peaks are stored contiguously, head first.

#include "app/TCommander.h"
#include "app/TListener.h"
#include "app/TObject.h"
#include "peaks/TPeak.h"
#include "peaks/TPeakArray.h"

#include <functional>
#include <vector>

class TImage;
class TLattice;
struct TMessage;

class TPeakList : public TObject, public TListener, public TCommander {
public:
  static constexpr platform::FourCharCode kPeakListType = platform::FourChar("pkLs");

  TPeakList();
  // The array's peaks (x, y, value, n, m) added in array order, so the list holds the array's
  // last peak first.
  explicit TPeakList(const TPeakArray& array);
  // Copies of the source's peaks added from its head: the copy reads in the reverse order. No
  // window.
  explicit TPeakList(const TPeakList* source);
  // The peaks as given, element 0 at the head.
  explicit TPeakList(std::vector<TPeak> headFirst);
  // Takes the source's peaks, in their order; its window, list and links stay with it.
  TPeakList(TPeakList&& source) noexcept;
  TPeakList* Copy() const override;

  long Count() const { return static_cast<long>(peaks.size()); }
  void AddPeak(const TPeak& peak);
  // Adds at the tail: producers that list their peaks in the order found.
  void AppendPeak(const TPeak& peak) { peaks.push_back(peak); }
  // The peak at position n; null out of range.
  TPeak* GetPeak(long n);
  const TPeak* GetPeak(long n) const;
  // The first peak from the head under the point (see GetNumberedPeak); null when none.
  TPeak* GetPeak(const platform::Point& p);
  // The position of the first peak from the head under the point, −1 when none: on a graph
  // window within a squared distance of 10 window pixels of its drawn position, elsewhere
  // within 4 pixels in both directions.
  long GetNumberedPeak(const platform::Point& p) const;
  void RemovePeak(long n);
  // Removes the first peak within 4 pixels in both directions and tells listeners of 'dlPk' its
  // former position; false when none is there.
  bool RemovePeak(const platform::Point& p);
  // Removes the peaks whose nearest pixel the test accepts (inside) or rejects (outside).
  void RemovePeaksInside(const std::function<bool(platform::Point)>& inside);
  void RemovePeaksOutside(const std::function<bool(platform::Point)>& inside);
  void RemoveAllPeaks();
  void SetPeaks(const TPeakArray& array);
  // The lattice filters of the array, run on the peaks without the excluded ones, for the
  // window the list lies on; the survivors come back in the reverse order.
  void RemovePeaksAtLatticePoints(const TLattice& lattice, float tolerance);
  void KeepPeaksAtLatticePoints(const TLattice& lattice, float tolerance);
  // The largest value first; equal values keep their order.
  void SortByValue();
  // The peaks without the excluded ones, from the head.
  TPeakArray Array() const { return TPeakArray(*this); }

  // Log lines of the complex values at the peaks of a complex image on an image window:
  // amplitude and phase for radius −1, else real and imaginary parts averaged over the disc.
  void CreateArgandPlot(long radius) const;
  void Report() const;

  // The highlighted peak's position (the first of its row's peaks), −1 when none.
  long HighlightedIndex() const { return highlightedIndex; }
  // Highlights the peaks of the table row that holds the position.
  void Highlight(long position);
  void DropHighlight();
  // How many consecutive peaks one row of a linked table stands for: 1, or 2 for the pairs of a
  // double-peak fit, whose row highlights both peaks and either peak selects the row.
  void SetPeaksPerRow(long n) { mPeaksPerRow = n > 0 ? n : 1; }

  void Draw(platform::TPort& port, bool redraw) override;
  bool InObject(const platform::Point& p) const override;
  bool DoMouseDown(const platform::Point& where, ToolType tool, bool doubleClick) override;
  bool DoMouseRightClick(const platform::Point& where, ToolType tool) override;
  void SetWindow(TObjectWindow* window) override;
  using TListener::ListenToMessage;
  bool ListenToMessage(TMessage& message) override;

  std::vector<TPeak> peaks;  // head first

private:
  // Tells the listeners of the id, when any takes it, the number (a long, as the tables read
  // and send their rows).
  void Tell(long id, long number);
  // Adds the peak at the strongest pixel of the 9 × 9 square about the click.
  void AddPeakNear(const TImage& image, const platform::Point& where);

  long highlightedIndex = -1;
  long mPeaksPerRow = 1;
};

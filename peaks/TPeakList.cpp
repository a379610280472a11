/*
 * Keeps an editable list of peaks in step with the mouse, its window and linked listeners. A click
 * adds, removes or highlights peaks and then broadcasts a row or position; ListenToMessage applies
 * the same kinds of change when they come from elsewhere. The highlight is stored twice, as
 * highlightedIndex and as a flag in each peak of the row, and both must agree. Code that shifts or
 * reorders peaks therefore drops the highlight first, while the flags can still be found by
 * position. Lattice filtering is handed to a temporary TPeakArray, whose result replaces the list.
 */
#include "peaks/TPeakList.h"

#include "app/TMessage.h"
#include "app/TObjectWindow.h"
#include "app/UserMessages.h"
#include "image/TImage.h"
#include "numeric/TArray.h"
#include "peaks/ArgandPlot.h"
#include "peaks/PeakMenuActions.h"
#include "peaks/PeakWindowHooks.h"
#include "peaks/TLattice.h"
#include "platform/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace {

constexpr long kSelectRow = platform::FourChar("sRow");
constexpr long kSelectPeak = platform::FourChar("slPk");
constexpr long kDeletePeak = platform::FourChar("dlPk");

// The click is compared with the stored position, not the drawn one, and the limit of 4 is
// included: for x = 100.5 a click at 97 is 3.5 away and hits, one at 96 is 4.5 away and misses.
bool Near4(const TPeak& p, const platform::Point& where) {
  return std::fabs(p.x - float(where.h)) <= 4 && std::fabs(p.y - float(where.v)) <= 4;
}

platform::Point NearestPixelOf(const TPeak& p) {
  return platform::Point{.h = static_cast<std::int32_t>(NearestPixel(p.x)), .v = static_cast<std::int32_t>(NearestPixel(p.y))};
}

// The complex element addressed by (X − W/2, Y − H/2) of a transform in transform order.
const float* TransformElement(const TArray& a, long X, long Y) { return a.GetRealHK(X - a.mWidth / 2, Y - a.mHeight / 2); }

// The value of pixel (X, Y) as the image shows it; false when the display gives no value to
// search (a complex image shown in a way of its own).
bool ShownValue(const TImage& image, long X, long Y, float& value) {
  // The pixel isn't checked against the image, so X and Y must already lie inside it.
  const TArray& a = *image.mData;
  if (!a.mIsComplex) {
    value = a.mData[Y * a.mWidth + X];
    return true;
  }
  // Complex elements are pairs of floats, real part first, hence the factor 2: in an image 8 wide,
  // pixel (1, 2) starts at float 2 · (2 · 8 + 1) = 34. A transform is addressed from its centre
  // instead.
  const float* c = image.mIsRealSpace ? a.mData + 2 * (Y * a.mWidth + X) : TransformElement(a, X, Y);
  const float re = c[0], im = c[1];
  switch (image.mComplexDisplay) {
    case ComplexDisplay::kModulus: value = std::hypot(re, im); return true;
    case ComplexDisplay::kPhase: value = std::atan2(im, re); return true;
    // The amplitude, not its square, as the intensity display reads it for the search.
    case ComplexDisplay::kIntensity: value = std::hypot(re, im); return true;
    case ComplexDisplay::kRealPart: value = re; return true;
    case ComplexDisplay::kImaginaryPart: value = im; return true;
  }
  return false;
}

}  // namespace

TPeakList::TPeakList() { mObjectType = kPeakListType; }

TPeakList::TPeakList(const TPeakArray& array) : TPeakList() {
  peaks.reserve(static_cast<std::size_t>(array.Count()));
  // Walking backwards while appending puts the last peak at the head without shifting anything: A,
  // B, C becomes C, B, A. Level, weight and status aren't taken over and keep the TPeak defaults
  // 0, 1 and 0.
  for (long k = array.Count() - 1; k >= 0; --k) {
    const auto i = static_cast<std::size_t>(k);
    TPeak p;
    p.x = array.x[i];
    p.y = array.y[i];
    p.value = array.value[i];
    p.n = array.n[i];
    p.m = array.m[i];
    peaks.push_back(p);
  }
}

TPeakList::TPeakList(const TPeakList* source) : TPeakList() {
  if (source == nullptr) return;
  // Copying a TPeak clears its highlight flag, which agrees with the highlightedIndex of −1 that
  // the new list starts with.
  peaks.assign(source->peaks.rbegin(), source->peaks.rend());
  mObjectRect = source->mObjectRect;
}

TPeakList::TPeakList(std::vector<TPeak> headFirst) : TPeakList() { peaks = std::move(headFirst); }

TPeakList::TPeakList(TPeakList&& source) noexcept : TPeakList() {
  peaks = std::move(source.peaks);
  source.highlightedIndex = -1;
}

TPeakList* TPeakList::Copy() const { return new TPeakList(this); }

void TPeakList::AddPeak(const TPeak& peak) {
  // Every position moves by one, and with it the rows of a linked table: the highlight goes.
  DropHighlight();
  // Inserting at the front moves all stored peaks, so pointers obtained earlier from GetPeak no
  // longer hold.
  peaks.insert(peaks.begin(), peak);
}

TPeak* TPeakList::GetPeak(long n) { return n < 0 || n >= Count() ? nullptr : &peaks[static_cast<std::size_t>(n)]; }

const TPeak* TPeakList::GetPeak(long n) const {
  return n < 0 || n >= Count() ? nullptr : &peaks[static_cast<std::size_t>(n)];
}

// A miss gives position −1, which the range check in GetPeak turns into null.
TPeak* TPeakList::GetPeak(const platform::Point& p) { return GetPeak(GetNumberedPeak(p)); }

// Where several peaks lie under the point, the one nearest the head wins, not the one closest to
// the point.
long TPeakList::GetNumberedPeak(const platform::Point& p) const {
  const bool onGraph = PeakWindowKind(mWindow) == kGraphWindowKind;
  for (long k = 0; k < Count(); ++k) {
    const TPeak& peak = peaks[static_cast<std::size_t>(k)];
    if (onGraph) {
      const platform::Point c = PeakDrawPosition(mWindow, peak.x, peak.y, peak.value);
      const long dh = long(c.h) - p.h, dv = long(c.v) - p.v;
      if (dh * dh + dv * dv < 10) return k;
    } else if (Near4(peak, p)) {
      return k;
    }
  }
  return -1;
}

void TPeakList::RemovePeak(long n) {
  if (n < 0 || n >= Count()) return;
  // Must come before the erase: the flags are cleared by position, and afterwards those positions
  // would belong to other peaks. Nothing is broadcast here, so ListenToMessage can remove a peak
  // without sending the message on again.
  DropHighlight();
  peaks.erase(peaks.begin() + n);
}

bool TPeakList::RemovePeak(const platform::Point& p) {
  for (long k = 0; k < Count(); ++k) {
    if (!Near4(peaks[static_cast<std::size_t>(k)], p)) continue;
    RemovePeak(k);
    Tell(kDeletePeak, k);
    return true;
  }
  return false;
}

void TPeakList::RemovePeaksInside(const std::function<bool(platform::Point)>& inside) {
  DropHighlight();
  std::erase_if(peaks, [&](const TPeak& p) { return inside(NearestPixelOf(p)); });
}

void TPeakList::RemovePeaksOutside(const std::function<bool(platform::Point)>& inside) {
  DropHighlight();
  std::erase_if(peaks, [&](const TPeak& p) { return !inside(NearestPixelOf(p)); });
}

void TPeakList::RemoveAllPeaks() {
  // The flags vanish with the peaks, so resetting the index is enough.
  peaks.clear();
  highlightedIndex = -1;
}

void TPeakList::SetPeaks(const TPeakArray& array) {
  // The constructor reverses the array, so its last peak ends up at the head. Assigning the peaks
  // copies them with their flags cleared, and only the index is left to reset.
  const TPeakList fresh(array);
  peaks = fresh.peaks;
  highlightedIndex = -1;
}

void TPeakList::RemovePeaksAtLatticePoints(const TLattice& lattice, float tolerance) {
  // The array leaves out excluded peaks, so they are gone from the list afterwards. Because
  // SetPeaks reverses the order, it changes even when the filter removes nothing.
  TPeakArray array(*this);
  array.RemovePeaksAtLatticePoints(lattice, tolerance, PeakWindowKind(mWindow) == kGraphWindowKind);
  SetPeaks(array);
}

void TPeakList::KeepPeaksAtLatticePoints(const TLattice& lattice, float tolerance) {
  TPeakArray array(*this);
  array.KeepPeaksAtLatticePoints(lattice, tolerance, PeakWindowKind(mWindow) == kGraphWindowKind);
  SetPeaks(array);
}

void TPeakList::SortByValue() {
  DropHighlight();
  // The values must not include NaN, which has no place in an ordering. Values 5, 9, 5 become 9,
  // 5, 5, with the two fives in their former order.
  std::stable_sort(peaks.begin(), peaks.end(), [](const TPeak& a, const TPeak& b) { return a.value > b.value; });
}

void TPeakList::CreateArgandPlot(long radius) const {
  if (PeakWindowKind(mWindow) != kImageWindowKind) return;
  const TImage* image = PeakWindowImage(mWindow);
  if (image == nullptr || !image->mData->mIsComplex) return;
  // Checked after the window and the image, so the message appears only where a plot could be
  // made. A radius of −1 passes as the request for amplitude and phase.
  if (radius < -1) {
    // A disc of negative radius holds no pixel to average.
    PutMessage("The radius of the averaging disc must be 0 or more");
    return;
  }
  ::Report(ArgandListText(*image, *this, radius));
}

// Excluded peaks are listed too, so the numbers follow the list's positions plus 1, not those of
// an array made from it.
void TPeakList::Report() const {
  char line[256];
  for (long k = 0; k < Count(); ++k) {
    const TPeak& p = peaks[static_cast<std::size_t>(k)];
    platform::FormatInto(line, sizeof line,
                         "Peak # %ld Peak Value = %f, Position: %.2f, %.2f, lattice indices  %d, %d\n", k + 1,
                         double(p.value), double(p.x), double(p.y), int(p.n), int(p.m));
    ::Report(line);
  }
}

void TPeakList::Highlight(long position) {
  DropHighlight();
  if (GetPeak(position) == nullptr) return;
  // Rounds down to the first peak of the row: with 2 peaks per row, position 5 gives 4, and peaks
  // 4 and 5 are flagged. GetPeak returns null past the end, which covers a last row that is only
  // partly filled.
  highlightedIndex = position - position % mPeaksPerRow;
  for (long k = highlightedIndex; k < highlightedIndex + mPeaksPerRow; ++k)
    if (TPeak* p = GetPeak(k)) p->highlighted = 1;
}

// Finds the flagged peaks through highlightedIndex and mPeaksPerRow, so both must still be what
// they were when Highlight ran.
void TPeakList::DropHighlight() {
  if (highlightedIndex != -1)
    for (long k = highlightedIndex; k < highlightedIndex + mPeaksPerRow; ++k)
      if (TPeak* p = GetPeak(k)) p->highlighted = 0;
  highlightedIndex = -1;
}

void TPeakList::Tell(long id, long number) {
  if (!IsAnyoneListeningToMessage(id)) return;
  // The message points at the parameter of this call, so a listener has to read the number before
  // Tell returns.
  TMessage message{id, &number};
  BroadCastMessage(message);
}

void TPeakList::Draw(platform::TPort& port, bool) {
  const auto& draw = PeakWindowHooks().drawPeaks;
  if (!draw) return;
  std::vector<platform::Point> centres;
  centres.reserve(peaks.size());
  std::vector<platform::Point> highlighted;
  for (const TPeak& p : peaks) {
    centres.push_back(PeakDrawPosition(mWindow, p.x, p.y, p.value));
    // A highlighted peak is passed in both lists, once among all centres and once by itself.
    if (p.highlighted) highlighted.push_back(centres.back());
  }
  draw(port, centres, IsSelected() ? platform::RGBColor{0, 65535, 0} : platform::RGBColor{65535, 0, 0}, highlighted);
}

bool TPeakList::InObject(const platform::Point& p) const {
  // Option-Shift-click adds a peak wherever the user clicks: a selected list on an image window
  // takes that click anywhere, not only beside its peaks.
  const TPeakWindowHooks& sinks = PeakWindowHooks();
  if (IsSelected() && PeakWindowKind(mWindow) == kImageWindowKind && sinks.optionKeyDown && sinks.shiftKeyDown &&
      sinks.optionKeyDown() && sinks.shiftKeyDown())
    return true;
  for (const TPeak& peak : peaks) {
    const platform::Point c = PeakDrawPosition(mWindow, peak.x, peak.y, peak.value);
    const long dh = long(c.h) - p.h, dv = long(c.v) - p.v;
    if (dh * dh + dv * dv < 10) return true;
  }
  return false;
}

void TPeakList::AddPeakNear(const TImage& image, const platform::Point& where) {
  const long W = image.mData->mWidth, H = image.mData->mHeight;
  TPeak peak;
  peak.x = float(where.h);
  peak.y = float(where.v);
  // Starts far below ordinary pixel values so that negative ones can win too. The comparison is
  // strict, so among equal pixels the first scanned wins: the topmost row, then the leftmost
  // column.
  float best = -1.0e20f;
  float probe = 0;
  // The probe only asks whether this display has values to search; if not, the peak goes in at the
  // click with value 0. The click must lie inside the image, as DoMouseDown makes sure.
  if (ShownValue(image, where.h, where.v, probe)) {
    for (long dy = -4; dy <= 4; ++dy)
      for (long dx = -4; dx <= 4; ++dx) {
        const long X = where.h + dx, Y = where.v + dy;
        // Clips the square at the image's edges: a click at (2, 0) searches columns 0 to 6 and
        // rows 0 to 4.
        if (X < 0 || X > W - 1 || Y < 0 || Y > H - 1) continue;
        float v = 0;
        ShownValue(image, X, Y, v);
        if (v > best) {
          best = v;
          peak.x = float(X);
          peak.y = float(Y);
          peak.value = v;
        }
      }
  }
  AddPeak(peak);
}

bool TPeakList::DoMouseDown(const platform::Point& where, ToolType, bool) {
  const TPeakWindowHooks& sinks = PeakWindowHooks();
  const bool option = sinks.optionKeyDown && sinks.optionKeyDown();
  const bool shift = sinks.shiftKeyDown && sinks.shiftKeyDown();
  // Option edits the list and is handled before plain selection: alone it removes the peak under
  // the click, with Shift it adds one.
  if (IsSelected() && option) {
    DropHighlight();
    if (!shift) {
      if (RemovePeak(where))
        RedrawPeakWindow(mWindow);
      else if (sinks.beep)
        sinks.beep();
      return true;
    }
    // Only an image window's pixels can be searched for a new peak; a graph's points are window
    // pixels, not samples.
    if (PeakWindowKind(mWindow) != kImageWindowKind) return false;
    const TImage* image = PeakWindowImage(mWindow);
    if (image == nullptr) return false;
    if (where.h < 0 || where.v < 0 || where.h >= image->mData->mWidth || where.v >= image->mData->mHeight) return false;
    AddPeakNear(*image, where);
    RedrawPeakWindow(mWindow);
    return false;
  }
  if (IsSelected()) {
    const long p = GetNumberedPeak(where);
    if (p == -1) {
      if (highlightedIndex != -1) {
        DropHighlight();
        WriteStatus("");
      }
      Select(false);
      RedrawPeakWindow(mWindow);
      return false;
    }
    // The old row is saved before the highlight is dropped, so a click on the highlighted row
    // switches it off. With 2 peaks per row and row start 4 highlighted, a click on peak 5 also
    // gives 4 and clears the row.
    const long q = highlightedIndex;
    DropHighlight();
    if (p - p % mPeaksPerRow != q) Highlight(p);
    if (IsAnyoneListeningToMessage(kSelectRow)) {
      // Rows count from 1: with 2 peaks per row, position 5 is sent as row 3. The status line is
      // written only when nobody listens for rows.
      Tell(kSelectRow, p / mPeaksPerRow + 1);
    } else if (highlightedIndex == -1) {
      WriteStatus("");
    } else {
      const TPeak& peak = peaks[static_cast<std::size_t>(p)];
      char text[128];
      platform::FormatInto(text, sizeof text, "Peak at (%.2f, %.2f) : %.2f", double(peak.x), double(peak.y),
                           double(peak.value));
      WriteStatus(text);
      ::Report(std::string(text) + "\n");
    }
    Tell(kSelectPeak, p);
    RedrawPeakWindow(mWindow);
    return false;
  }
  if (highlightedIndex == -1) return false;
  DropHighlight();
  RedrawPeakWindow(mWindow);
  return false;
}

bool TPeakList::DoMouseRightClick(const platform::Point& where, ToolType) {
  RunPeakListMenu(*this, where);
  return true;
}

void TPeakList::SetWindow(TObjectWindow* window) {
  TObject::SetWindow(window);
  if (window != nullptr) mObjectRect = window->PortBounds();
}

bool TPeakList::ListenToMessage(TMessage& message) {
  const long id = message.mId;
  // Other messages are refused before mData is read as a long.
  if (id != kSelectRow && id != kSelectPeak && id != kDeletePeak) return false;
  // −2 stands for a message without data. It differs from −1, which clears the highlight, and
  // leads to a position out of range, so the list ends up merely redrawn.
  const long number = message.mData != nullptr ? *static_cast<const long*>(message.mData) : -2;
  // A row counts from 1, a position from 0.
  const long position = id == kSelectRow ? (number - 1) * mPeaksPerRow : number;
  if (id == kDeletePeak) {
    DropHighlight();
    RemovePeak(position);
  } else if (number == -1) {
    DropHighlight();
  } else if (position >= 0 && position < Count()) {
    // Toggles just as DoMouseDown does, so a list that had the same row highlighted as the sender
    // follows it both on and off.
    const long q = highlightedIndex;
    DropHighlight();
    if (position - position % mPeaksPerRow != q) Highlight(position);
  }
  RedrawPeakWindow(mWindow);
  return true;
}

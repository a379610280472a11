#pragma once
// Peaks as seven parallel arrays: the form on which sorting, lattice filtering, lattice fits,
// peak fits and saving work, and a window object of its own (type 'pkar'). Element k of every
// array belongs to peak k; every operation that reorders or filters applies the same
// permutation to all seven.

#include "app/TObject.h"

#include <cstdint>
#include <vector>

class TImage;
class TLattice;
class TPeakList;

enum class SortDirection : int { kAscending = 0, kDescending = 1 };

struct TPeakArray : public TObject {
  static constexpr platform::FourCharCode kPeakArrayType = platform::FourChar("pkar");

  TPeakArray();
  // count peaks at the origin with value 0, indices 0, level 0 and weight 1.
  explicit TPeakArray(long count);
  // The list's peaks from its head, without the excluded ones (status 2) and, with a rectangle,
  // only those inside it (all four edges included). No window.
  explicit TPeakArray(const TPeakList& list, const platform::Rect* rect = nullptr);
  // The peaks of the array inside the rectangle (edges included), in their order; all without
  // one. No window.
  TPeakArray(const TPeakArray& source, const platform::Rect* rect);
  TPeakArray(const TPeakArray& source);
  // The seven arrays only: the object keeps its window and list.
  TPeakArray& operator=(const TPeakArray& source);

  long Count() const { return static_cast<long>(x.size()); }
  void Add(float px, float py, float v = 1) { Add(px, py, v, 0, 0, 0, 1.0f); }
  void Add(float px, float py, float v, long pn, long pm, float plevel, float pweight);
  void Resize(long count);
  // Swaps peaks i and j in all seven arrays.
  void Swap(long i, long j);

  // Shell sort on the value (gap count/2 halved to 1); any direction other than the two leaves
  // the array unchanged.
  void Sort(int direction);
  // Peaks at lattice points within the tolerance (a fraction of a lattice step). On a graph
  // window the test runs along u only; a lattice line (one step count 0) also allows 3 pixels
  // off the line; a lattice whose step counts are not both positive nor one of them 0 leaves
  // the peaks alone. "Within" is ≤ for removal and < for keeping.
  void RemovePeaksAtLatticePoints(const TLattice& lattice, float tolerance, bool onGraph = false);
  void KeepPeaksAtLatticePoints(const TLattice& lattice, float tolerance, bool onGraph = false);
  // One log line per peak, numbered from 1.
  void Report() const;
  // "Amplitude: %f\tPhase: %f\n" per peak, from the complex image of the array's image window;
  // nothing on any other window or image.
  void CreateArgandPlot() const;

  void Draw(platform::TPort& port, bool redraw) override;
  bool InObject(const platform::Point& p) const override;
  bool DoMouseRightClick(const platform::Point& where, ToolType tool) override;
  void SetWindow(TObjectWindow* window) override;
  TPeakArray* Copy() const override;

  std::vector<float> x, y;
  std::vector<std::int32_t> n, m;
  std::vector<float> level, weight, value;

private:
  void KeepWhere(const std::vector<bool>& keep);
};

// The integer nearest to t, halves away from zero, as the peak code rounds positions.
long NearestPixel(float t);
// The drawn position of a peak at (x, y) with the value on the window: (near(x), near(y)) on an
// image window or without one, the graph point (s·x, value) on a graph window.
platform::Point PeakDrawPosition(TObjectWindow* window, float x, float y, float value);

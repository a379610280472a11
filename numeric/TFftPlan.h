#pragma once
// The program's one Fourier transform: FFTW 3 single-precision plans for transforms (in place, or
// from one block into another) of interleaved complex float blocks of any size, made once per
// shape, direction and alignment and kept for the life of the program, so that repeated
// transforms of one shape (every slice of a multislice run, every frame of a series) pay only for
// the execution.
//
// Conventions: forward exp(−2πi(ux/W + vy/H + wz/D)), inverse exp(+2πi ...), neither scaled.
// Storage: width elements to a row (fastest), height rows to a plane, depth planes (slowest), as
// TArray stores its rows.
//
// Planning is serialised inside and bounded in time; a kept plan may execute on many threads at
// once (each on its own data), and looking up a kept plan never waits for another shape's planning.
// Within a run that can be stopped (app/StopRequests.h) a new plan of a large shape is made on a
// thread of its own while the caller watches for the stop: a stop then ends the wait at once (the
// call fails as when no plan can be made, without a message), and the plan is still made and kept.

#include "platform/WholeFile.h"

#include <compare>
#include <filesystem>
#include <functional>
#include <memory>

enum class FftDirection { kForward, kInverse };

// The file of kept plans: FFTW's wisdom, some 100 bytes an entry and a few dozen entries a shape,
// with a line for each shape planned by estimate. 16 MiB holds those of thousands of shapes.
inline constexpr platform::TFileKind kFourierPlansFileKind{"a file of kept Fourier transform plans",
                                                           std::uint64_t{16} << 20};

// The extents of a transform, fastest-varying first. Its rank counts the extents that take part:
// 1 for a single row (height and depth 1), 2 for a plane (depth 1), 3 for a volume.
struct FftShape {
  long width = 1;
  long height = 1;
  long depth = 1;

  int Rank() const { return depth > 1 ? 3 : height > 1 ? 2 : 1; }
  auto operator<=>(const FftShape&) const = default;
};

class TFilterKernel;

// How a filter (TFftPlan::Filter) meets the filters of the same plane before and after it, in a
// chain of them (the slices of a multislice run), where TFftPlan::FiltersJoin says they can:
// `begun`, the filter before it already ran this one's beforeRows and forward rows (its own
// beforeRows is then not run); `nextBeforeRows`, when not null, this filter ends with the next
// one's beforeRows (a TFftPlan::TRowWork) and forward rows, run on each band of rows just after
// its inverse transform while it is in the cache. A filter that ends so leaves data in neither
// space: only the next filter, begun, may read it. The bits are those of the filters one after
// the other.
struct TFilterJoin {
  bool begun = false;
  const std::function<void(long first, long last)>* nextBeforeRows = nullptr;
};

class TFftPlan {
public:
  // The kept plan for this shape and direction (made on first use) for data aligned as FFTW's own
  // allocations are, or for any alignment when aligned is false; null when FFTW cannot make one
  // (reported through ReportFailedFourierPlan).
  static const TFftPlan* Get(const FftShape& shape, FftDirection direction, bool aligned);
  // Transforms data in place through the kept plan for its shape and alignment; false when no
  // plan could be made (the data are then unchanged). A plane of 1024² elements and more goes in
  // passes of bands of rows and then of columns, the bands of a pass shared out over the pool's
  // threads (each band through the same plan whatever their number, so the same bits on one
  // thread or many; inside a loop that already shares out its items, on the calling thread).
  // Between the rounds of bands of a plane of more than 2048² the current run's stop is looked at
  // (and, on the main thread, the user's events served): false when it was stopped, the data then
  // part transformed. Callers whose data must outlive a stop (a user's image transformed in place) take
  // TransformCopyOf when MayStopPartWay says so.
  static bool Transform(float* data, const FftShape& shape, FftDirection direction);
  // Element-wise work on the elements [first, last) of a block, whole rows of it.
  using TRowWork = std::function<void(long first, long last)>;
  // Transform with beforeRows (when not null) run on every row once before that row is
  // transformed, on the thread that transforms it: element-wise work (a product with another
  // array) done while the rows are in the cache, and shared out over the cores with them. The
  // bits are those of the work followed by Transform. Nothing is run when no plan can be made.
  static bool Transform(float* data, const FftShape& shape, FftDirection direction, const TRowWork* beforeRows);
  // data := F⁻¹[kernel · F[data]] in place (neither transform scaled; kernel a block of the shape's
  // complex elements, in the layout of a transform), with beforeRows (when not null) run on the
  // rows before the forward transform as Transform runs it, and inFourierSpace (when not null)
  // called once on the calling thread with data holding the product, before the inverse
  // transform. A large plane goes in passes as Transform takes it, the forward transform of each
  // band of columns, the product and their inverse transform done together while the band is in
  // the cache, and the inverse rows last; where a band of the kernel's columns is 0 throughout,
  // the product there is 0 and no transform of those columns runs. The bits depend neither on the
  // number of threads, nor on inFourierSpace, nor on whether the kernel was prepared. False when
  // no plan could be made (data unchanged) or the run was stopped.
  static bool Filter(float* data, const FftShape& shape, const float* kernel, const TRowWork* beforeRows,
                     const std::function<void()>* inFourierSpace = nullptr);
  // The same with a kernel prepared for many products (TFilterKernel), and joined to the filters
  // before and after it as `join` says (only where FiltersJoin, below).
  static bool Filter(float* data, const FftShape& shape, const TFilterKernel& kernel, const TRowWork* beforeRows,
                     const std::function<void()>* inFourierSpace = nullptr, const TFilterJoin& join = {});
  // Whether filters of the plane in `data` can be joined: a plane that goes in passes. The same
  // answer for the whole session.
  static bool FiltersJoin(const float* data, const FftShape& shape);
  // Whether a transform in place of this shape may be stopped part way: a plane that goes in
  // passes, within a run that can be stopped.
  static bool MayStopPartWay(const FftShape& shape);
  // Transforms a copy of `in` into `out` (separate blocks of the shape's complex elements) with
  // the bits Transform gives in place; `in` is left as it was. A large plane is copied band by
  // band as its first pass reaches it. False when no plan could be made or the run was stopped
  // (out then part written, `in` whole).
  static bool TransformCopyOf(const float* in, float* out, const FftShape& shape, FftDirection direction);
  // Transforms `in` into `out` (separate blocks of the shape's complex elements; `in` is left as
  // it was) through a kept plan of its own: one pass less than a copy followed by a transform in
  // place. False when no plan could be made (out is then unchanged).
  static bool TransformInto(const float* in, float* out, const FftShape& shape, FftDirection direction);

  // Runs the plan on data (complex elements of the plan's shape, in place, with the alignment the
  // plan was made for).
  void Execute(float* data) const;

  // The inverse transform of a Hermitian spectrum, whose transform is real: `half` holds the
  // elements 0 … width/2 of each row of the spectrum (width/2 + 1 complex elements to a row, rows
  // and planes as in a complex block), `real` receives width × height × depth floats. About half
  // the work of the complex transform. `half` is overwritten. False when no plan could be made.
  static bool HalfSpectrumToReal(float* half, float* real, const FftShape& shape);
  // The forward transform of real data: `real` holds width × height × depth floats (kept), `half`
  // receives the elements 0 … width/2 of each row of the spectrum, laid out as HalfSpectrumToReal
  // reads them; the other elements are the conjugates of these. About half the work of the
  // complex transform. False when no plan could be made.
  static bool RealToHalfSpectrum(const float* real, float* half, const FftShape& shape);

  // The forward transforms of `rows` real rows of `width` values each (width even), in place: row
  // r starts at data + r (width + 2) and receives its elements 0 … width/2 (width/2 + 1 complex
  // values, the rest of the row's transform being their conjugates). False when no plan could be
  // made (the data are then unchanged).
  static bool RealRowsToHalfSpectra(float* data, long width, long rows);
  // The inverse transforms of `rows` half spectra of real rows of `width` values: `half` holds
  // width/2 + 1 complex elements to a row (overwritten), `real` receives width floats to a row.
  // False when no plan could be made.
  static bool HalfSpectraToRealRows(float* half, float* real, long width, long rows);

  // The one-dimensional transforms of `rows` rows of `width` complex elements each, the rows
  // `rowStride` complex elements apart (at least width), in place (elements between the rows are
  // left as they are). False when no plan could be made.
  static bool TransformRows(float* data, long width, long rows, long rowStride, FftDirection direction);

  // The one-dimensional transforms along the columns 0 … columns − 1 of `height` rows of complex
  // elements, `rowStride` elements apart, in place (the other columns are left as they are). False
  // when no plan could be made.
  static bool TransformColumns(float* data, long height, long columns, long rowStride, FftDirection direction);

  // Keeps the plans' recipes (FFTW's wisdom, with the shapes whose measuring ran out of time) in
  // `file`: reads it now and writes it again, whole, whenever a new plan is made. A later session
  // then makes every plan as the first did, without measuring, and gives the same bits for the
  // same input. Sessions sharing the file measure one at a time and take each other's plans, so
  // that sessions run at once give the same bits too. A damaged or foreign file is reported and
  // ignored (replaced by the next new plan), as is one larger than kFourierPlansFileKind allows,
  // refused from its size before a byte of it is read. Call before the first transform.
  static void KeepWisdomIn(const std::filesystem::path& file);

  // Takes over an fftwf_plan (for the kept plans).
  static std::unique_ptr<TFftPlan> Adopt(void* plan);

  TFftPlan(const TFftPlan&) = delete;
  TFftPlan& operator=(const TFftPlan&) = delete;
  ~TFftPlan();

private:
  explicit TFftPlan(void* plan) : mPlan(plan) {}
  static bool FiltersJoin(const FftShape& shape, bool aligned);
  static bool Filter(float* data, const FftShape& shape, const float* kernel, const void* preparedBands,
                     const TRowWork* beforeRows, const std::function<void()>* inFourierSpace, const TFilterJoin& join);
  void* mPlan;  // fftwf_plan; FFTW's header stays out of the callers' sources
};

// A kernel of TFftPlan::Filter made ready for the products with many planes of its shape (every
// slice of a run with one propagator): for a plane that goes in passes, the kernel's bands of
// columns gathered once as the filter reads them, the bands that are 0 throughout kept as no
// block at all. The kernel's own block must outlive this and keep its values. Throws
// TOutOfMemory; a preparation stopped part way leaves the kernel to be read where it lies.
class TFilterKernel {
public:
  TFilterKernel(const float* kernel, const FftShape& shape);

private:
  friend class TFftPlan;
  const float* mKernel;
  FftShape mShape;
  std::shared_ptr<const void> mBands;  // the gathered bands (null: read the kernel where it lies)
};

// Tells the user that no transform of that shape could be set up.
void ReportFailedFourierPlan(const FftShape& shape);

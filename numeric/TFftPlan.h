#pragma once
// The platform's two-dimensional complex transform: FFTW 3 single-precision plans for in-place
// transforms of interleaved complex float blocks, made once per size, direction and alignment and
// kept for the life of the program, so that repeated transforms of one size (every slice of a
// multislice run) pay only for the execution.
//
// Conventions: forward exp(−2πi(ux/W + vy/H)), inverse exp(+2πi ...), neither scaled. Rows are
// width elements long, height rows (row-major, as TArray stores them).
//
// Planning is serialised inside; executing a kept plan may run on any thread.

enum class FftDirection { kForward, kInverse };

class TFftPlan {
public:
  // The kept plan for this size and direction (made on first use) for data aligned as FFTW's
  // own allocations are, or for any alignment when aligned is false; null when FFTW cannot make
  // one (reported through PutMessage).
  static const TFftPlan* Get(long width, long height, FftDirection direction, bool aligned);
  // Transforms data in place through the kept plan for its size and alignment; false when no plan
  // could be made (the data are then unchanged).
  static bool Transform(float* data, long width, long height, FftDirection direction);

  // Runs the plan on data (width × height complex elements, in place).
  void Execute(float* data) const;

  TFftPlan(const TFftPlan&) = delete;
  TFftPlan& operator=(const TFftPlan&) = delete;
  ~TFftPlan();

private:
  explicit TFftPlan(void* plan) : mPlan(plan) {}
  void* mPlan;  // fftwf_plan; FFTW 3's header stays out of this one (it clashes with FFTW 2's)
};

#include "numeric/TFftPlan.h"

#include "numeric/Fftw2Transform.h"

#include <fftw3.h>

#include <climits>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

namespace {

// FFTW_MEASURE finds a plan that runs several times faster than an estimated one at the sizes
// the simulations use; the time limit keeps the first transform of a large size from stalling
// the program while it plans.
constexpr unsigned kPlannerFlags = FFTW_MEASURE;
constexpr double kPlanningTimeLimitSeconds = 2.0;

using Key = std::tuple<long, long, FftDirection, bool>;

struct PlanCache {
  std::mutex mutex;
  std::map<Key, std::unique_ptr<TFftPlan>> plans;
};

PlanCache& Cache() {
  static PlanCache cache;
  return cache;
}

}  // namespace

const TFftPlan* TFftPlan::Get(long width, long height, FftDirection direction, bool aligned) {
  PlanCache& cache = Cache();
  const std::lock_guard lock(cache.mutex);
  const Key key{width, height, direction, aligned};
  if (auto found = cache.plans.find(key); found != cache.plans.end()) return found->second.get();

  fftwf_plan plan = nullptr;
  if (width >= 1 && height >= 1 && width <= INT_MAX && height <= INT_MAX &&
      width <= LONG_MAX / height) {
    // Planning with FFTW_MEASURE overwrites its array, so plan on a scratch block; the plan then
    // runs on any block of the same size and alignment.
    auto* scratch = static_cast<fftwf_complex*>(
        fftwf_malloc(sizeof(fftwf_complex) * static_cast<std::size_t>(width * height)));
    if (scratch != nullptr) {
      fftwf_set_timelimit(kPlanningTimeLimitSeconds);
      plan = fftwf_plan_dft_2d(static_cast<int>(height), static_cast<int>(width), scratch, scratch,
                               direction == FftDirection::kForward ? FFTW_FORWARD : FFTW_BACKWARD,
                               kPlannerFlags | (aligned ? 0u : FFTW_UNALIGNED));
      fftwf_free(scratch);
    }
  }
  if (plan == nullptr) {
    ReportFailedFourierPlan(width, height);
    return nullptr;
  }
  auto& kept = cache.plans[key];
  kept.reset(new TFftPlan(plan));
  return kept.get();
}

bool TFftPlan::Transform(float* data, long width, long height, FftDirection direction) {
  const bool aligned = fftwf_alignment_of(data) == 0;
  const TFftPlan* plan = Get(width, height, direction, aligned);
  if (plan == nullptr) return false;
  plan->Execute(data);
  return true;
}

void TFftPlan::Execute(float* data) const {
  auto* c = reinterpret_cast<fftwf_complex*>(data);
  fftwf_execute_dft(static_cast<fftwf_plan>(mPlan), c, c);
}

TFftPlan::~TFftPlan() { fftwf_destroy_plan(static_cast<fftwf_plan>(mPlan)); }

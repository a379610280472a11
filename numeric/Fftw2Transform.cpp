/*
 * Checks that both sizes fit FFTW 2's int arguments, then builds, runs and destroys a plan on each
 * call. One mutex guards planning and destruction but not execution, so transforms of different
 * arrays can run side by side on several threads. A size out of range and a refused plan end
 * alike, in a message to the user and false, before the data are touched.
 */
#include "numeric/Fftw2Transform.h"

#include "app/UserMessages.h"

#include <sfftw.h>

#include <climits>
#include <mutex>
#include <string>

namespace {

// FFTW 2's planner keeps global tables and is not reentrant.
std::mutex gPlannerMutex;

}  // namespace

void ReportFailedFourierPlan(long width, long height) {
  PutMessage("The Fourier transform of a " + std::to_string(width) + " x " +
             std::to_string(height) + " array could not be set up");
}

namespace {

// Makes a plan under the planner lock, runs it once in place and destroys it.
template <typename Plan, typename Make, typename Run, typename Destroy>
bool RunOnce(long width, long height, Make make, Run run, Destroy destroy) {
  Plan plan;
  {
    const std::lock_guard lock(gPlannerMutex);
    plan = make();
  }
  if (plan == nullptr) {
    ReportFailedFourierPlan(width, height);
    return false;
  }
  run(plan);
  // Destroying a plan also touches the planner's global tables, so the lock is taken again.
  const std::lock_guard lock(gPlannerMutex);
  destroy(plan);
  return true;
}

}  // namespace

bool Fftw2Transform(float* data, long width, long height, int sign) {
  if (width < 1 || height < 1 || width > INT_MAX || height > INT_MAX) {
    ReportFailedFourierPlan(width, height);
    return false;
  }
  const fftw_direction direction = sign < 0 ? FFTW_FORWARD : FFTW_BACKWARD;
  const int flags = FFTW_ESTIMATE | FFTW_IN_PLACE;
  const int w = static_cast<int>(width), h = static_cast<int>(height);
  // The floats are taken as (real, imaginary) pairs, so data must hold 2 × width × height of them.
  auto* c = reinterpret_cast<fftw_complex*>(data);
  if (height == 1)
    return RunOnce<fftw_plan>(
        width, height, [&] { return fftw_create_plan(w, direction, flags); },
        [c](fftw_plan p) { fftw_one(p, c, nullptr); }, fftw_destroy_plan);
  // FFTW takes the slowest-varying dimension first, hence h before w.
  return RunOnce<fftwnd_plan>(
      width, height, [&] { return fftw2d_create_plan(h, w, direction, flags); },
      [c](fftwnd_plan p) { fftwnd_one(p, c, nullptr); }, fftwnd_destroy_plan);
}

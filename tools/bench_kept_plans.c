/* Loaded ahead of a benchmark executable (LD_PRELOAD) by compare_bench.py, so that every process
 * starts from the same FFTW wisdom: the plans a figure and its yardstick run are then the same in
 * every run of either side, instead of whatever measuring happened to find in that process.
 *
 *   QRVS_BENCH_PLANS        the wisdom file read at start (a missing file is no wisdom)
 *   QRVS_BENCH_PLANS_WRITE  when set, the process's wisdom is written back to the file at exit
 */
#include <fftw3.h>
#include <stdlib.h>

__attribute__((constructor)) static void TakeKeptPlans(void) {
  const char* file = getenv("QRVS_BENCH_PLANS");
  if (file != NULL) fftwf_import_wisdom_from_filename(file);
}

__attribute__((destructor)) static void KeepPlans(void) {
  const char* file = getenv("QRVS_BENCH_PLANS");
  if (file != NULL && getenv("QRVS_BENCH_PLANS_WRITE") != NULL) fftwf_export_wisdom_to_filename(file);
}

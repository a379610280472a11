/*
 * Sorts floats through the shared template; strict > leaves equal values unexchanged.
 */
#include "numeric/ShellSort.h"

namespace numeric {

void sort(float* values, long count) {
  ShellSort(values, count, [](float a, float b) { return a > b; });
}

}  // namespace numeric

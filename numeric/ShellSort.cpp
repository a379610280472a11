#include "numeric/ShellSort.h"

#include <utility>

namespace numeric {

void sort(float* values, long count) {
  for (long gap = count / 2; gap > 0; gap /= 2)
    for (long i = gap; i < count; ++i)
      for (long j = i - gap; j >= 0 && values[j] > values[j + gap]; j -= gap)
        std::swap(values[j], values[j + gap]);
}

}  // namespace numeric

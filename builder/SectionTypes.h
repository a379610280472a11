#pragma once
// What the section views keep in the program state: the boundary of the interface view (a plane
// or a chain of segments), the randomisation settings and the random generator they draw from.

#include <array>
#include <cstdint>
#include <vector>

namespace qrvs::builder {

// One piece of a segmented boundary: the line y = slope·x + intercept, used over x0 ≤ x < x1
// (view frame, Å).
struct TBoundarySegment {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0, slope = 0, intercept = 0;
};

struct TInterfaceBoundary {
  std::int16_t kind = 0;  // 0 plane, any other value segmented
  std::vector<TBoundarySegment> segments;
};

// The randomisation settings of a run (not saved).
struct TRandomizeData {
  float radius = 1.0f;         // length of every displacement [Å]
  float minSeparation = 2.2f;  // no two displaced atoms closer [Å]
  std::int32_t attemptLimit = 10;  // retries per atom after the first try
  std::int16_t optionPair = 1;     // the dialog's first radio pair, kept for its next opening
  std::int32_t regionMode = 0;     // with a marked region: 0 the atoms outside move, else those inside
};

// The uniform deviates of the random displacement: a generator of the program's own behind a
// 97-entry shuffle table. The first draw of a run (or one with a negative seed) seeds it, so every
// run gives the same sequence; later draws continue it.
class TRan0 {
public:
  // A deviate in [0, 1); seed as described, set to 1 once it has seeded.
  float Next(int& seed);

private:
  std::uint32_t Raw();
  [[gnu::noinline]] void Seed(int& seed);

  bool mSeeded = false;
  std::uint32_t mState = 1;
  std::uint32_t mY = 0;
  std::array<std::uint32_t, 97> mTable{};
};

}  // namespace qrvs::builder

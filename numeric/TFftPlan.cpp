#include "numeric/TFftPlan.h"

#include "app/StopRequests.h"
#include "app/UserMessages.h"
#include "numeric/ColumnMoves.h"
#include "numeric/FloatBlock.h"
#include "numeric/KeptWorkspaces.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/VectorKernels.h"
#include "platform/FileReplace.h"
#include "platform/WholeFile.h"
#include "platform/NumberText.h"

#include <fftw3.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

// FFTW_MEASURE times candidate plans on the real size. When its time limit runs out the planner
// keeps its estimated plan, which for in-place planes of 512² and up runs 10 to 16 times slower
// than the measured one. The limit keeps the first transform of a large shape from stalling the
// program: 2 s up to 2^20 elements, then growing with the element count as measuring does
// (about 1.5 s at 2048² and 7 s at 4096² on eight cores), so that the large shapes, which gain
// most, still finish measuring; never more than 30 s.
constexpr double kPlanningSeconds = 2.0;
constexpr double kPlanningElements = 1 << 20;
constexpr double kMostPlanningSeconds = 30.0;

double PlanningTimeLimit(long count) {
  return std::min(kMostPlanningSeconds,
                  kPlanningSeconds * std::max(1.0, static_cast<double>(count) / kPlanningElements));
}

// The complex-to-complex transforms in place and from one block into another, the inverse
// transforms of half spectra into real blocks, the forward transforms of real blocks into half
// spectra, the forward transforms of real rows in place, transforms along some columns, and the
// inverse transforms of half-spectrum rows into real rows, transforms of complex rows, and the
// transforms of the bands of a large plane (its rows, and its columns gathered into rows).
enum class Kind {
  kComplex,
  kHalfToReal,
  kComplexInto,
  kRealToHalf,
  kRealRows,
  kColumns,
  kHalfRowsToReal,
  kRows,
  kPlaneBandRows
};

struct Key {
  FftShape shape;  // for kColumns: {columns, height}; for kRows: {width, rows}
  FftDirection direction;
  bool aligned;
  Kind kind = Kind::kComplex;
  long stride = 0;  // kColumns, kRows: complex elements from one row to the next
  auto operator<=>(const Key&) const = default;
};

// Complex transforms of 2^22 elements and more (2048² and up) are measured without FFTW's
// buffered solvers: measuring them takes less than half as long (about 3 s instead of 6.2 s at
// 4096² on one core), and the plans found run within about 10 % of the buffered ones (0.15 s
// against 0.135 s for that size), while below that size the buffered plans are clearly faster.
// The flag is part of the kept recipe, so later sessions find the same plans.
constexpr long kUnbufferedElements = 1L << 22;

// The rows of a large plane's bands lie side by side, where FFTW's buffered solvers gain nothing:
// without them a band's plan is measured in a tenth of the time (0.03 s against 0.3 s for 64 rows
// of 4096) and runs as fast.
unsigned SizeFlags(const FftShape& shape, Kind kind) {
  if (kind == Kind::kPlaneBandRows) return FFTW_NO_BUFFERING;
  const bool complex = kind == Kind::kComplex || kind == Kind::kComplexInto;
  return complex && shape.width * shape.height * shape.depth >= kUnbufferedElements ? FFTW_NO_BUFFERING : 0u;
}

// Planes of kSharedElements and more are transformed in two passes, the rows and then the
// columns, each in bands of 64 rows or columns. A band of rows is transformed where it lies; a
// band of columns is gathered into rows of a kept block, transformed there and put back, so that
// both passes run plans of rows side by side, one plan for both in a square plane. Such a plan is
// measured in a few hundredths of a second (the whole plane of 4096² took several seconds, and a
// plan of 64 columns half a second), and the bands run about as fast as the whole plane's plan.
// The bands of a pass are shared out over the pool's threads: each band is transformed by the
// same plan from the same values whatever the number of threads that run them, so the bits do not
// depend on it, and a plane transformed inside a loop that already shares out its items runs its
// bands one after the other on its own thread. Which planes go in passes depends on their size
// alone, never on the plans kept, so that a plane gives the same bits wherever it is transformed.
// From 1024² on (2^20 elements) the passes on four cores took 0.26 to 0.3 of one core's time,
// and on one core no longer than the whole plane's plan; below it the whole plan on one core was
// as fast as the bands on four (measured on the 15-core machine, bench/README.md).
// Planes transformed by band plans of rows and of columns in an earlier session whose plans are
// kept go that way still, and give the same bits.
constexpr long kSharedElements = 1L << 20;
constexpr long kBand = 64;
// A filter (TFftPlan::Filter) gathers its bands of columns eight at a time: the band, its kernel
// factors and both its transforms stay in a core's own cache (a band of 4096 rows is 256 KB),
// where bands of 64 went out to the shared cache and back between the steps; and the bands where
// the kernel is 0 throughout (outside an aperture) are found to eight columns. Measured on four
// cores against 16, 32 and 64: as fast or faster at 1024², 2048² and 4096².
constexpr long kFilterColumnBand = 8;
// Its passes of rows take bands of 16 rows. On four cores a pass of 1024 rows in bands of 64 (16
// bands) left the threads that were done waiting for the last band for about half a band's time on
// average, a tenth of the pass; bands of 16 leave a quarter of that, and run as fast on one core.
// With the pool's helpers looking for their next loop, a slice step of 1024² and 2048² on four
// cores came to 0.32 of one core's time, against 0.36 to 0.38 before (bench/README.md).
constexpr long kFilterRowBand = 16;
// Planes of more than 2048² are looked at for a stop between rounds of bands (kElementsBetweenPolls
// of one core's work on every thread), where one whole transform of 8192² ran for seconds.
constexpr long kPassElements = 1L << 23;
// Elements of bands transformed by each thread between two looks at the stop: about 10 ms of one
// core's work, so that a stop is acted on within a small part of a second however wide the plane
// (a count of bands would wait twice as long for each doubling of the width).
constexpr long kElementsBetweenPolls = 1L << 20;

// Plans of this many elements and more take long enough to measure (a second and more for a
// whole plane) that a stop should not wait for them; so do the plans of a plane's bands.
constexpr long kAbandonableElements = 1L << 20;

struct PlanCache {
  std::mutex planner;         // FFTW's planner is not reentrant: one plan is made at a time
  std::shared_mutex kept;     // guards plans; lookups share it
  std::map<Key, std::unique_ptr<TFftPlan>> plans;  // never erased, so plan addresses stay valid
  // Under the planner lock: where the wisdom is kept (none unless KeepWisdomIn was called), and
  // the keys whose measuring ran out of time, so that FFTW's estimated plan stands for them in
  // later sessions too (FFTW keeps no wisdom of estimated plans).
  std::optional<std::filesystem::path> wisdomFile;
  std::set<Key> estimated;
  // The file's bytes as this session last read or wrote them.
  std::string keptBytes;
  // Large planes by whether an earlier session kept band plans of their rows and columns.
  std::mutex planesLock;
  std::map<Key, bool> bandPlansKept;
  // What to tell the user once the planner lock is released (an alert may wait for the main
  // thread, which may want a plan).
  std::string message;
};

PlanCache& Cache() {
  // Never destroyed: a planning left to finish after a stop may outlast the program's statics.
  static auto* cache = new PlanCache;
  return *cache;
}

const TFftPlan* FindKept(PlanCache& cache, const Key& key) {
  const std::shared_lock lock(cache.kept);
  const auto found = cache.plans.find(key);
  return found == cache.plans.end() ? nullptr : found->second.get();
}

// The element count of a shape FFTW can take (every extent at least 1 and within int, the block
// within memory's reach), or 0.
long PlannableCount(const FftShape& s) {
  constexpr auto kMostElements = static_cast<long>(PTRDIFF_MAX / sizeof(fftwf_complex));
  long count = 1;
  for (const long extent : {s.width, s.height, s.depth}) {
    if (extent < 1 || extent > INT_MAX || extent > kMostElements / count) return 0;
    count *= extent;
  }
  return count;
}

// A new plan made with the planner flags `patience` (FFTW_MEASURE, FFTW_ESTIMATE, or either with
// FFTW_WISDOM_ONLY), under the planner lock, or null. Measuring overwrites its array, so the plan
// is made on a scratch block; it then runs on any block of the same shape and alignment.
// Set by MakePlan when the block it plans on could not be had, so that the failure is told as
// the want of memory it is, not as a transform that cannot be planned.
thread_local bool tPlanningBlockRefused = false;

fftwf_plan MakePlan(const FftShape& shape, FftDirection direction, bool aligned, Kind kind, long stride,
                    unsigned patience) {
  const long count = PlannableCount(shape);
  if (count == 0) return nullptr;
  const unsigned alignment = aligned ? 0u : FFTW_UNALIGNED;
  if (kind == Kind::kRealRows) {
    // Rows of width + 2 floats: width values in, width/2 + 1 complex values out.
    const int n = static_cast<int>(shape.width), half = n / 2 + 1;
    if (n % 2 != 0 || shape.height > INT_MAX / (2 * half)) return nullptr;
    fftwf_set_timelimit(PlanningTimeLimit(count));
    auto* scratch = static_cast<float*>(fftwf_malloc(sizeof(float) * 2 * static_cast<std::size_t>(half * shape.height)));
    if (scratch == nullptr) {
      tPlanningBlockRefused = true;
      return nullptr;
    }
    fftwf_plan plan = fftwf_plan_many_dft_r2c(1, &n, static_cast<int>(shape.height), scratch, nullptr, 1, 2 * half,
                                              reinterpret_cast<fftwf_complex*>(scratch), nullptr, 1, half,
                                              patience | alignment);
    fftwf_free(scratch);
    return plan;
  }
  if (kind == Kind::kHalfRowsToReal) {
    const int n = static_cast<int>(shape.width), half = n / 2 + 1;
    if (shape.height > INT_MAX / (2 * half)) return nullptr;
    fftwf_set_timelimit(PlanningTimeLimit(count));
    auto* in = static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * static_cast<std::size_t>(half * shape.height)));
    auto* out = static_cast<float*>(fftwf_malloc(sizeof(float) * static_cast<std::size_t>(count)));
    fftwf_plan plan = nullptr;
    if (in == nullptr || out == nullptr) tPlanningBlockRefused = true;
    if (in != nullptr && out != nullptr)
      plan = fftwf_plan_many_dft_c2r(1, &n, static_cast<int>(shape.height), in, nullptr, 1, half, out, nullptr, 1, n,
                                     patience | alignment);
    fftwf_free(in);
    fftwf_free(out);
    return plan;
  }
  if (kind == Kind::kColumns || kind == Kind::kRows || kind == Kind::kPlaneBandRows) {
    // Columns: `width` transforms of `height` elements `stride` apart; rows: `height` transforms
    // of `width` adjacent elements, each row `stride` elements after the last.
    const bool rows = kind != Kind::kColumns;
    const int n = static_cast<int>(rows ? shape.width : shape.height);
    if (stride < shape.width || stride > INT_MAX || shape.height > INT_MAX / stride) return nullptr;
    const int howMany = static_cast<int>(rows ? shape.height : shape.width);
    const int step = rows ? 1 : static_cast<int>(stride), distance = rows ? static_cast<int>(stride) : 1;
    fftwf_set_timelimit(PlanningTimeLimit(count));
    auto* scratch = static_cast<fftwf_complex*>(
        fftwf_malloc(sizeof(fftwf_complex) * static_cast<std::size_t>(stride * shape.height)));
    if (scratch == nullptr) {
      tPlanningBlockRefused = true;
      return nullptr;
    }
    fftwf_plan plan = fftwf_plan_many_dft(1, &n, howMany, scratch, nullptr, step, distance, scratch, nullptr, step,
                                          distance, direction == FftDirection::kForward ? FFTW_FORWARD : FFTW_BACKWARD,
                                          patience | alignment);
    fftwf_free(scratch);
    return plan;
  }
  const int slowestFirst[3] = {static_cast<int>(shape.depth), static_cast<int>(shape.height),
                               static_cast<int>(shape.width)};
  const int rank = shape.Rank();
  fftwf_set_timelimit(PlanningTimeLimit(count));
  if (kind == Kind::kHalfToReal || kind == Kind::kRealToHalf) {
    const std::size_t halfCount = static_cast<std::size_t>(count / shape.width * (shape.width / 2 + 1));
    auto* half = static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * halfCount));
    auto* real = static_cast<float*>(fftwf_malloc(sizeof(float) * static_cast<std::size_t>(count)));
    const unsigned flags = patience | (aligned ? 0u : FFTW_UNALIGNED);
    fftwf_plan plan = nullptr;
    if (half == nullptr || real == nullptr) tPlanningBlockRefused = true;
    if (half != nullptr && real != nullptr)
      plan = kind == Kind::kHalfToReal
                 ? fftwf_plan_dft_c2r(rank, slowestFirst + (3 - rank), half, real, flags)
                 : fftwf_plan_dft_r2c(rank, slowestFirst + (3 - rank), real, half, flags | FFTW_PRESERVE_INPUT);
    fftwf_free(half);
    fftwf_free(real);
    return plan;
  }
  const int sign = direction == FftDirection::kForward ? FFTW_FORWARD : FFTW_BACKWARD;
  const unsigned flags = patience | (aligned ? 0u : FFTW_UNALIGNED);
  const auto elements = sizeof(fftwf_complex) * static_cast<std::size_t>(count);
  auto* scratch = static_cast<fftwf_complex*>(fftwf_malloc(elements));
  if (scratch == nullptr) {
    tPlanningBlockRefused = true;
    return nullptr;
  }
  fftwf_plan plan = nullptr;
  if (kind == Kind::kComplexInto) {
    // A complex transform out of place leaves its input as it was (FFTW's default for it).
    if (auto* target = static_cast<fftwf_complex*>(fftwf_malloc(elements))) {
      plan = fftwf_plan_dft(rank, slowestFirst + (3 - rank), scratch, target, sign, flags | FFTW_PRESERVE_INPUT);
      fftwf_free(target);
    } else {
      tPlanningBlockRefused = true;
    }
  } else {
    plan = fftwf_plan_dft(rank, slowestFirst + (3 - rank), scratch, scratch, sign, flags);
  }
  fftwf_free(scratch);
  return plan;
}

constexpr std::string_view kWisdomHeader = "QuorvalisX Fourier plans 1\n";
constexpr std::string_view kEstimatedWord = "estimated";

std::string KeyLine(const Key& k) {
  std::ostringstream line;
  line << kEstimatedWord << ' ' << static_cast<int>(k.kind) << ' ' << k.shape.width << ' ' << k.shape.height << ' '
       << k.shape.depth << ' ' << static_cast<int>(k.direction) << ' ' << int(k.aligned) << ' ' << k.stride << '\n';
  return line.str();
}

std::optional<Key> ParseKeyLine(const std::string& line) {
  std::istringstream in(line);
  std::string word;
  int kind = -1, direction = -1, aligned = -1;
  Key k;
  if (!(in >> word >> kind >> k.shape.width >> k.shape.height >> k.shape.depth >> direction >> aligned >> k.stride) ||
      word != kEstimatedWord || kind < 0 || kind > static_cast<int>(Kind::kPlaneBandRows) || direction < 0 ||
      direction > 1 || aligned < 0 || aligned > 1 || !(in >> std::ws).eof())
    return std::nullopt;
  k.kind = static_cast<Kind>(kind);
  k.direction = static_cast<FftDirection>(direction);
  k.aligned = aligned == 1;
  return k;
}

// Writes the kept wisdom and the estimated keys (under the planner lock). A failure to write
// leaves a message for the caller to give once the lock is released, and ends the keeping for
// the session: the plans still work, only a later session measures again.
void WriteWisdom(PlanCache& cache) {
  char* wisdom = fftwf_export_wisdom_to_string();
  if (wisdom == nullptr) return;
  std::string bytes(kWisdomHeader);
  for (const Key& k : cache.estimated) bytes += KeyLine(k);
  bytes += wisdom;
  std::free(wisdom);
  std::string why;
  if (platform::ReplaceFileContents(*cache.wisdomFile, bytes, &why)) {
    cache.keptBytes = std::move(bytes);
    return;
  }
  cache.message = "The Fourier transform plans could not be kept in " + cache.wisdomFile->string() + ": " + why;
  cache.wisdomFile.reset();
}

// True when every entry of the wisdom text has the form FFTW writes, "  (<solver> <n> #x<l> #x<u>
// #x<t> #x<h0> #x<h1> #x<h2> #x<h3>)" one to a line between its first line and the closing ")",
// with the planner flags l, u and t within the widths FFTW keeps them in (20, 20 and 9 bits):
// FFTW's reader stops the program on a flag too wide for its field rather than refusing the text.
bool WisdomEntriesSound(std::string_view text) {
  std::size_t lines = 0;
  bool closed = false;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string line(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (closed) {
      if (!line.empty()) return false;
      continue;
    }
    if (lines++ == 0) {
      if (!line.starts_with("(fftw-")) return false;
      continue;
    }
    if (line == ")") {
      closed = true;
      continue;
    }
    char name[65] = {};
    int registration = 0;
    unsigned long flags[3] = {}, hash[4] = {};
    char close = 0;
    int used = 0;
    if (platform::ScanText(line.c_str(), "  (%64[A-Za-z0-9_] %d #x%lx #x%lx #x%lx #x%lx #x%lx #x%lx #x%lx%c%n", name,
                           &registration, &flags[0], &flags[1], &flags[2], &hash[0], &hash[1], &hash[2], &hash[3],
                           &close, &used) != 10 ||
        close != ')' || static_cast<std::size_t>(used) != line.size() || registration < 0)
      return false;
    if (flags[0] >= (1ul << 20) || flags[1] >= (1ul << 20) || flags[2] >= (1ul << 9)) return false;
  }
  return closed;
}

// Takes the keys and FFTW wisdom of a kept file; false (nothing taken) when it is damaged.
bool ReadWisdom(const std::string& bytes, std::set<Key>& estimated) {
  if (!bytes.starts_with(kWisdomHeader) || bytes.find('\0') != std::string::npos) return false;
  std::size_t at = kWisdomHeader.size();
  std::set<Key> keys;
  while (bytes.compare(at, kEstimatedWord.size(), kEstimatedWord) == 0) {
    const std::size_t end = bytes.find('\n', at);
    if (end == std::string::npos) return false;
    const auto key = ParseKeyLine(bytes.substr(at, end - at));
    if (!key) return false;
    keys.insert(*key);
    at = end + 1;
  }
  if (!WisdomEntriesSound(std::string_view(bytes).substr(at))) return false;
  // FFTW leaves its wisdom as it was when an import fails part-way; start from none regardless.
  if (fftwf_import_wisdom_from_string(bytes.c_str() + at) == 0) {
    fftwf_forget_wisdom();
    return false;
  }
  estimated.merge(keys);
  return true;
}

// The plan for the key that the kept wisdom holds (under the planner lock), or null.
fftwf_plan KeptRecipePlan(PlanCache& cache, const Key& key) {
  const unsigned sizeFlags = PlannableCount(key.shape) == 0 ? 0u : SizeFlags(key.shape, key.kind);
  const auto make = [&](unsigned patience) {
    return MakePlan(key.shape, key.direction, key.aligned, key.kind, key.stride, patience | sizeFlags);
  };
  if (cache.estimated.contains(key)) return make(FFTW_ESTIMATE);
  if (fftwf_plan kept = make(FFTW_MEASURE | FFTW_WISDOM_ONLY)) return kept;
  // Plans kept before the large shapes were measured unbuffered stay as they were: the same
  // results as before for those who have them.
  if (sizeFlags != 0)
    return MakePlan(key.shape, key.direction, key.aligned, key.kind, key.stride, FFTW_MEASURE | FFTW_WISDOM_ONLY);
  return nullptr;
}

// Sessions that keep their plans in one file measure one at a time: the session about to measure
// holds a lock on the file's folder, and first takes what other sessions kept since it last read
// the file. Two sessions started together then run the plans the first of them measured, and
// neither's write drops the other's plans. A session that cannot have the lock within the longest
// planning time (the folder is gone, another session hangs) measures on its own.
class TSessionsLock {
public:
  explicit TSessionsLock(const std::optional<std::filesystem::path>& file) {
    if (!file) return;
    const std::filesystem::path folder = file->has_parent_path() ? file->parent_path() : ".";
    mFolder = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (mFolder < 0) return;
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(kMostPlanningSeconds);
    while (::flock(mFolder, LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() > until) {
        ::close(mFolder);
        mFolder = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~TSessionsLock() {
    if (mFolder >= 0) ::close(mFolder);  // releases the lock
  }
  TSessionsLock(const TSessionsLock&) = delete;
  TSessionsLock& operator=(const TSessionsLock&) = delete;

private:
  int mFolder = -1;
};

// Takes the plans other sessions kept in the file since this one last read or wrote it (under
// the planner lock); true when there were any. A file that cannot be read, is too large or is
// damaged is left, unsaid, to the write that follows.
bool TakePlansKeptMeanwhile(PlanCache& cache) {
  if (!cache.wisdomFile) return false;
  std::optional<std::string> bytes =
      platform::ReadWholeFileOfKind(*cache.wisdomFile, kFourierPlansFileKind, nullptr, nullptr);
  if (!bytes || *bytes == cache.keptBytes || !ReadWisdom(*bytes, cache.estimated)) return false;
  cache.keptBytes = std::move(*bytes);
  return true;
}

// A new plan for the key (under the planner lock): from the kept wisdom when it holds one, else
// measured within the time limit, else (the limit run out) the estimated plan. A plan made
// anew is written to the kept wisdom, so that later sessions take the same one.
fftwf_plan MakeKeptPlan(PlanCache& cache, const Key& key) {
  if (fftwf_plan kept = KeptRecipePlan(cache, key)) return kept;
  const TSessionsLock sessions(cache.wisdomFile);
  if (TakePlansKeptMeanwhile(cache))
    if (fftwf_plan kept = KeptRecipePlan(cache, key)) return kept;
  const unsigned sizeFlags = PlannableCount(key.shape) == 0 ? 0u : SizeFlags(key.shape, key.kind);
  const auto make = [&](unsigned patience) {
    return MakePlan(key.shape, key.direction, key.aligned, key.kind, key.stride, patience | sizeFlags);
  };
  fftwf_plan plan = make(FFTW_MEASURE);
  if (plan == nullptr || !cache.wisdomFile) return plan;
  // FFTW keeps wisdom only of measured plans: when none can be found now, measuring ran out of
  // time and FFTW fell back on its estimate, which later sessions must then take as well.
  if (fftwf_plan check = make(FFTW_MEASURE | FFTW_WISDOM_ONLY))
    fftwf_destroy_plan(check);
  else
    cache.estimated.insert(key);
  WriteWisdom(cache);
  return plan;
}

// Keeps a new plan for the key (under the planner lock) and returns it.
const TFftPlan* Keep(PlanCache& cache, const Key& key, fftwf_plan plan) {
  const std::unique_lock lock(cache.kept);
  auto& kept = cache.plans[key];
  kept = TFftPlan::Adopt(plan);
  return kept.get();
}

struct TMade {
  const TFftPlan* plan = nullptr;  // null when FFTW could not make it
  std::string message;             // for the user, once the planner lock is released
  bool outOfMemory = false;        // no plan for want of the block to plan on
};

TMade MakeUnderLock(const Key& key) {
  PlanCache& cache = Cache();
  TMade made;
  const std::lock_guard planning(cache.planner);
  // Another thread may have made it while this one waited for the planner.
  if ((made.plan = FindKept(cache, key)) != nullptr) return made;
  tPlanningBlockRefused = false;
  if (fftwf_plan plan = MakeKeptPlan(cache, key)) made.plan = Keep(cache, key, plan);
  made.outOfMemory = made.plan == nullptr && tPlanningBlockRefused;
  made.message = std::exchange(cache.message, {});
  return made;
}

// Told outside the lock: a message may wait for the main thread, which may want a plan.
const TFftPlan* Tell(const TMade& made, const Key& key) {
  if (!made.message.empty()) PutMessage(made.message);
  if (made.plan == nullptr && made.outOfMemory)
    ReportOutOfMemory(TOutOfMemory());
  else if (made.plan == nullptr)
    ReportFailedFourierPlan(key.shape);
  return made.plan;
}

// A planning left to a thread of its own, and whether its caller still waits for it.
struct TPlanning {
  std::mutex mutex;
  std::condition_variable finished;
  std::optional<TMade> made;
  bool abandoned = false;
};

// The kept plan for the key, made on first use; null when FFTW cannot make it (reported), or when
// the run was stopped meanwhile. A large plan (or one marked `abandonable`) made within a run
// that can be stopped is made on a thread of its own while this one watches for the stop:
// measuring takes seconds, and a stop does not wait for it. The plan is still made and kept,
// for the next transform and the next session.
const TFftPlan* KeptPlan(const Key& key, bool abandonable = false) {
  if (const TFftPlan* kept = FindKept(Cache(), key)) return kept;
  const std::stop_token stop = CurrentStop();
  if (!stop.stop_possible() || !(abandonable || PlannableCount(key.shape) >= kAbandonableElements))
    return Tell(MakeUnderLock(key), key);
  auto planning = std::make_shared<TPlanning>();
  try {
    std::thread([key, planning] {
      TMade made = MakeUnderLock(key);
      std::unique_lock lock(planning->mutex);
      if (planning->abandoned) {
        lock.unlock();
        if (!made.message.empty()) PutMessage(made.message);
        return;
      }
      planning->made = std::move(made);
      planning->finished.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    return Tell(MakeUnderLock(key), key);  // no thread to be had: planned here
  }
  for (;;) {
    const bool stopped = numeric::StopAsked(stop);
    std::unique_lock lock(planning->mutex);
    if (stopped) {
      planning->abandoned = true;
      if (planning->made && !planning->made->message.empty()) PutMessage(planning->made->message);
      return nullptr;
    }
    using namespace std::chrono_literals;
    if (planning->finished.wait_for(lock, 20ms, [&] { return planning->made.has_value(); }))
      return Tell(*planning->made, key);
  }
}

// Whether a transform in place goes in passes: a large plane.
bool GoesInPasses(const Key& key) { return key.shape.Rank() == 2 && PlannableCount(key.shape) >= kSharedElements; }

// Whether a large plane goes through band plans of its rows and of its columns, as an earlier
// session kept them: only when the kept wisdom holds both, which no other transform plans. Decided
// once a session for each plane, so that every transform of it takes the same plans.
bool BandsOfRowsAndColumnsKept(const Key& plane) {
  PlanCache& cache = Cache();
  {
    const std::lock_guard lock(cache.planesLock);
    if (const auto found = cache.bandPlansKept.find(plane); found != cache.bandPlansKept.end()) return found->second;
  }
  const long W = plane.shape.width, H = plane.shape.height;
  const Key rows{{W, std::min(H, kBand)}, plane.direction, plane.aligned, Kind::kRows, W};
  const Key columns{{std::min(W, kBand), H}, plane.direction, plane.aligned, Kind::kColumns, W};
  const std::lock_guard planning(cache.planner);
  bool kept = true;
  for (const Key& key : {rows, columns}) {
    if (!kept || FindKept(cache, key) != nullptr) continue;
    if (fftwf_plan plan = KeptRecipePlan(cache, key))
      Keep(cache, key, plan);
    else
      kept = false;
  }
  const std::lock_guard lock(cache.planesLock);
  return cache.bandPlansKept.try_emplace(plane, kept).first->second;
}

// The plans of one pass of a large plane's bands: its rows, or its columns gathered into rows
// (or, as an earlier session kept them, the columns in place). Made before any value changes.
struct TPass {
  bool rows = true;
  long band = 0;  // rows or columns to a band
  long extent = 0, bands = 0;
  const TFftPlan* full = nullptr;
  const TFftPlan* last = nullptr;
  const TFftPlan* For(long band) const { return band == bands - 1 ? last : full; }
};

// False when a plan could not be made.
bool MakePass(TPass& pass, const FftShape& shape, FftDirection direction, bool aligned, bool rows, bool keptBands,
              long columnBand = kBand, long rowBand = kBand) {
  const long W = shape.width, H = shape.height;
  pass.rows = rows;
  pass.band = keptBands ? kBand : rows ? rowBand : columnBand;
  pass.extent = rows ? H : W;
  pass.bands = (pass.extent + pass.band - 1) / pass.band;
  // Bands of n rows or columns: in place through the kept band plans of an earlier session, or
  // as rows, the columns gathered into a kept block.
  const auto plan = [&](long n) {
    if (keptBands)
      return KeptPlan(
          rows ? Key{{W, n}, direction, aligned, Kind::kRows, W} : Key{{n, H}, direction, aligned, Kind::kColumns, W},
          true);
    return KeptPlan(rows ? Key{{W, n}, direction, aligned, Kind::kPlaneBandRows, W}
                         : Key{{H, n}, direction, true, Kind::kPlaneBandRows, H},
                    true);
  };
  pass.full = pass.extent >= pass.band ? plan(pass.band) : nullptr;
  if (pass.extent >= pass.band && pass.full == nullptr) return false;
  pass.last = pass.extent % pass.band == 0 ? pass.full : plan(pass.extent % pass.band);
  return pass.last != nullptr;
}

// The blocks that bands of columns are gathered into, `perThread` for each thread that may run
// them (64-byte aligned, kept for the next transform); empty, with the want of memory told, when
// they could not be had.
struct TGatherBlocks {
  std::vector<std::unique_ptr<numeric::TKeptWorkspace>> blocks;
  long perThread = 1;
  float* Get(long thread, long which = 0) const {
    return blocks[static_cast<std::size_t>(thread * perThread + which)]->get();
  }
};

bool MakeGatherBlocks(TGatherBlocks& gathered, const FftShape& shape, long band, long bands, long perThread,
                      const numeric::TParallelOptions& options) {
  gathered.perThread = perThread;
  try {
    for (long t = numeric::ThreadsFor(bands, options) * perThread; t > 0; --t)
      gathered.blocks.push_back(std::make_unique<numeric::TKeptWorkspace>(
          "Fourier transform bands", 2 * shape.height * std::min(shape.width, band)));
  } catch (const TOutOfMemory& refusal) {
    // Told as what it is: no plan failed, the memory ran out.
    ReportOutOfMemory(refusal);
    return false;
  }
  return true;
}

// The first element and the count of the band's rows or columns.
std::pair<long, long> BandSpan(const TPass& pass, long band) {
  const long first = band * pass.band;
  return {first, std::min(pass.band, pass.extent - first)};
}

// Runs work(band, thread) for every band of a pass on the pool's threads: one round, or with
// polls, rounds of about kElementsBetweenPolls elements a thread, the stop looked at between
// them. False when it was stopped.
bool RunPass(const TPass& pass, const FftShape& shape, bool polls, const std::stop_token& stop,
             const std::function<void(long band, long thread)>& work) {
  const numeric::TParallelOptions options;
  long roundBands = pass.bands;
  if (polls)
    roundBands = std::max(1L, kElementsBetweenPolls / (pass.band * (pass.rows ? shape.width : shape.height))) *
                 numeric::ThreadsFor(pass.bands, options);
  for (long first = 0; first < pass.bands; first += roundBands) {
    if (polls && numeric::StopAsked(stop)) return false;
    numeric::RunBlocksOnThreads(std::min(roundBands, pass.bands - first), options,
                                [&](long band, long thread) { work(first + band, thread); });
  }
  return true;
}

// A band of columns gathered from the plane, transformed and put back.
void TransformColumnBand(float* data, const FftShape& shape, const TPass& pass, long band, float* block) {
  const auto [c0, n] = BandSpan(pass, band);
  numeric::MoveColumns(data, shape.width, shape.height, c0, n, block, true);
  pass.For(band)->Execute(block);
  numeric::MoveColumns(data, shape.width, shape.height, c0, n, block, false);
}

// A large plane in two passes of bands (see kBand), in place, or with `from` a copy of it: each
// band of rows is copied from there as the first pass reaches it, while it is in the cache. The
// bands of each pass run on the pool's threads; a plane of more than kPassElements goes in rounds
// of bands, between which the stop is looked at on the calling thread. False when a plan or the
// blocks the columns are gathered into could not be had (the data unchanged) or the run was
// stopped (the data part transformed, `from` whole).
bool TransformInPasses(float* data, const FftShape& shape, FftDirection direction, bool aligned,
                       const float* from = nullptr, const TFftPlan::TRowWork* beforeRows = nullptr) {
  const long W = shape.width, H = shape.height;
  const bool polls = PlannableCount(shape) >= kPassElements;
  const std::stop_token stop = polls ? CurrentStop() : std::stop_token();
  const bool keptBands = BandsOfRowsAndColumnsKept(Key{shape, direction, aligned});
  TPass rows, columns;
  if (!MakePass(rows, shape, direction, aligned, true, keptBands) ||
      !MakePass(columns, shape, direction, aligned, false, keptBands))
    return false;
  TGatherBlocks gathered;
  if (!keptBands && !MakeGatherBlocks(gathered, shape, columns.band, columns.bands, 1, numeric::TParallelOptions()))
    return false;
  const long step = 2 * kBand * W;  // floats from a band of rows to the next
  const bool rowsDone = RunPass(rows, shape, polls, stop, [&](long band, long) {
    if (from != nullptr)
      std::copy(from + band * step, from + std::min((band + 1) * step, 2 * W * H), data + band * step);
    if (beforeRows != nullptr) (*beforeRows)(band * kBand * W, std::min((band + 1) * kBand, H) * W);
    rows.For(band)->Execute(data + band * step);
  });
  if (!rowsDone) return false;
  return RunPass(columns, shape, polls, stop, [&](long band, long thread) {
    if (keptBands)
      columns.For(band)->Execute(data + 2 * band * kBand);
    else
      TransformColumnBand(data, shape, columns, band, gathered.Get(thread));
  });
}

// The kernel's columns c0 … c0 + n − 1 gathered into n rows of the plane's height in `rows`;
// false when they are all 0.
bool GatherKernelBand(const float* kernel, const FftShape& shape, long c0, long n, float* rows) {
  // The kernel is only read: gathering moves its values, never writes the plane.
  numeric::MoveColumns(const_cast<float*>(kernel), shape.width, shape.height, c0, n, rows, true);
  return !std::all_of(rows, rows + 2 * n * shape.height, [](float f) { return f == 0; });
}

// A kernel's bands of columns as the column pass of a filter reads them: gathered from the plane
// into a thread's block as each band is reached, or gathered once before (a prepared kernel).
struct TKernelColumns {
  const float* plane = nullptr;
  const std::vector<TFloatBlock>* prepared = nullptr;  // a block for each band, null where it is 0

  // The band's factors, n rows of H (gathered into `scratch` unless prepared), or null when they
  // are all 0.
  const float* Band(const FftShape& shape, const TPass& pass, long band, float* scratch) const {
    if (prepared != nullptr) return (*prepared)[static_cast<std::size_t>(band)].get();
    const auto [c0, n] = BandSpan(pass, band);
    return GatherKernelBand(plane, shape, c0, n, scratch) ? scratch : nullptr;
  }
};

// The runs of columns [first, last) of the bands marked 0.
std::vector<std::pair<long, long>> ZeroColumnRuns(const TPass& pass, const std::vector<unsigned char>& zero) {
  std::vector<std::pair<long, long>> runs;
  for (long band = 0; band < pass.bands; ++band) {
    if (zero[static_cast<std::size_t>(band)] == 0) continue;
    const auto [c0, n] = BandSpan(pass, band);
    if (!runs.empty() && runs.back().second == c0)
      runs.back().second = c0 + n;
    else
      runs.emplace_back(c0, c0 + n);
  }
  return runs;
}

// The product of a plane's transform with a kernel and its inverse transform (see
// TFftPlan::Filter) for a large plane, in passes of bands as TransformInPasses goes: the forward
// transform's rows, then, for each band of columns, its forward transform, the product with the
// kernel's columns and the inverse transform of the columns together while the band is in the
// cache, then the inverse transform's rows. Where a band of the kernel is 0 throughout, so is the
// product: its columns are left as they are by the column pass and set to 0 in each row just
// before the row's inverse transform. With inFourierSpace, the columns are transformed and put
// back first, the product is formed over the plane and inFourierSpace called, and then the
// columns are transformed back: the same values, one pass of the plane more. False when a plan
// or a block could not be had (the data unchanged) or the run was stopped.
bool FilterInPasses(float* data, const FftShape& shape, bool aligned, const TKernelColumns& kernel,
                    const TFftPlan::TRowWork* beforeRows, const std::function<void()>* inFourierSpace,
                    const TFilterJoin& join) {
  const long W = shape.width, H = shape.height;
  const bool polls = PlannableCount(shape) >= kPassElements;
  const std::stop_token stop = polls ? CurrentStop() : std::stop_token();
  TPass rows, columns, inverseColumns, inverseRows;
  if (!MakePass(rows, shape, FftDirection::kForward, aligned, true, false, kBand, kFilterRowBand) ||
      !MakePass(columns, shape, FftDirection::kForward, aligned, false, false, kFilterColumnBand) ||
      !MakePass(inverseColumns, shape, FftDirection::kInverse, aligned, false, false, kFilterColumnBand) ||
      !MakePass(inverseRows, shape, FftDirection::kInverse, aligned, true, false, kBand, kFilterRowBand))
    return false;
  TGatherBlocks gathered;
  if (!MakeGatherBlocks(gathered, shape, columns.band, columns.bands, kernel.prepared != nullptr ? 1 : 2,
                        numeric::TParallelOptions()))
    return false;
  const auto factorsBlock = [&](long thread) { return kernel.prepared != nullptr ? nullptr : gathered.Get(thread, 1); };
  std::vector<unsigned char> zero(static_cast<std::size_t>(columns.bands), 0);
  const long step = 2 * rows.band * W;
  // A band of rows through beforeRows and the forward transform.
  const auto forwardRows = [&](const TFftPlan::TRowWork* work, long band) {
    if (work != nullptr) (*work)(band * rows.band * W, std::min((band + 1) * rows.band, H) * W);
    rows.For(band)->Execute(data + band * step);
  };
  if (!join.begun && !RunPass(rows, shape, polls, stop, [&](long band, long) { forwardRows(beforeRows, band); }))
    return false;
  if (inFourierSpace != nullptr) {
    const bool forwardDone = RunPass(columns, shape, polls, stop, [&](long band, long thread) {
      TransformColumnBand(data, shape, columns, band, gathered.Get(thread));
    });
    if (!forwardDone) return false;
    numeric::ForEachBlock(W * H, 1L << 16, [&](long, long first, long last) {
      CVectorCVectorMultiply(data + 2 * first, kernel.plane + 2 * first, data + 2 * first, last - first);
    });
    (*inFourierSpace)();
    const bool inverseDone = RunPass(inverseColumns, shape, polls, stop, [&](long band, long thread) {
      if (kernel.Band(shape, inverseColumns, band, factorsBlock(thread)) == nullptr) {
        zero[static_cast<std::size_t>(band)] = 1;
        return;
      }
      TransformColumnBand(data, shape, inverseColumns, band, gathered.Get(thread));
    });
    if (!inverseDone) return false;
  } else {
    const bool columnsDone = RunPass(columns, shape, polls, stop, [&](long band, long thread) {
      const float* const factors = kernel.Band(shape, columns, band, factorsBlock(thread));
      if (factors == nullptr) {
        zero[static_cast<std::size_t>(band)] = 1;
        return;
      }
      float* const block = gathered.Get(thread, 0);
      const auto [c0, n] = BandSpan(columns, band);
      numeric::MoveColumns(data, W, H, c0, n, block, true);
      columns.For(band)->Execute(block);
      CVectorCVectorMultiply(block, factors, block, n * H);
      inverseColumns.For(band)->Execute(block);
      numeric::MoveColumns(data, W, H, c0, n, block, false);
    });
    if (!columnsDone) return false;
  }
  const std::vector<std::pair<long, long>> zeroRuns = ZeroColumnRuns(columns, zero);
  return RunPass(inverseRows, shape, polls, stop, [&](long band, long) {
    float* const first = data + band * step;
    const auto [y0, n] = BandSpan(inverseRows, band);
    for (long y = 0; y < n; ++y)
      for (const auto& [c0, c1] : zeroRuns) std::fill(first + 2 * (y * W + c0), first + 2 * (y * W + c1), 0.0f);
    inverseRows.For(band)->Execute(first);
    if (join.nextBeforeRows != nullptr) forwardRows(join.nextBeforeRows, band);
  });
}

}  // namespace

void ReportFailedFourierPlan(const FftShape& shape) {
  std::string size = std::to_string(shape.width) + " x " + std::to_string(shape.height);
  if (shape.Rank() == 3) size += " x " + std::to_string(shape.depth);
  PutMessage("The Fourier transform of a " + size + " array could not be set up");
}

const TFftPlan* TFftPlan::Get(const FftShape& shape, FftDirection direction, bool aligned) {
  return KeptPlan(Key{shape, direction, aligned});
}

void TFftPlan::KeepWisdomIn(const std::filesystem::path& file) {
  PlanCache& cache = Cache();
  std::string message;
  {
    const std::lock_guard planning(cache.planner);
    cache.wisdomFile = file;
    std::string why, tooLarge;
    const std::optional<std::string> bytes = platform::ReadWholeFileOfKind(file, kFourierPlansFileKind, &why, &tooLarge);
    if (!tooLarge.empty()) {
      message = tooLarge + "; they are ignored and the transforms are planned anew";
    } else if (!bytes) {
      // None yet is the usual first session; anything else is worth a word.
      if (why != "does not exist")
        message = "The kept Fourier transform plans in " + file.string() + " " + why + " and are ignored";
    } else if (!ReadWisdom(*bytes, cache.estimated)) {
      message = "The kept Fourier transform plans in " + file.string() +
                " are damaged and are ignored: the transforms are planned anew";
    } else {
      cache.keptBytes = *bytes;
    }
  }
  if (!message.empty()) PutMessage(message);
}

std::unique_ptr<TFftPlan> TFftPlan::Adopt(void* plan) { return std::unique_ptr<TFftPlan>(new TFftPlan(plan)); }

bool TFftPlan::HalfSpectrumToReal(float* half, float* real, const FftShape& shape) {
  const bool aligned = fftwf_alignment_of(half) == 0 && fftwf_alignment_of(real) == 0;
  const TFftPlan* plan = KeptPlan(Key{shape, FftDirection::kInverse, aligned, Kind::kHalfToReal});
  if (plan == nullptr) return false;
  fftwf_execute_dft_c2r(static_cast<fftwf_plan>(plan->mPlan), reinterpret_cast<fftwf_complex*>(half), real);
  return true;
}

bool TFftPlan::RealToHalfSpectrum(const float* real, float* half, const FftShape& shape) {
  const bool aligned = fftwf_alignment_of(const_cast<float*>(real)) == 0 && fftwf_alignment_of(half) == 0;
  const TFftPlan* plan = KeptPlan(Key{shape, FftDirection::kForward, aligned, Kind::kRealToHalf});
  if (plan == nullptr) return false;
  // An out-of-place forward plan of real data leaves its input as it was.
  fftwf_execute_dft_r2c(static_cast<fftwf_plan>(plan->mPlan), const_cast<float*>(real),
                        reinterpret_cast<fftwf_complex*>(half));
  return true;
}

bool TFftPlan::RealRowsToHalfSpectra(float* data, long width, long rows) {
  const bool aligned = fftwf_alignment_of(data) == 0;
  const TFftPlan* plan = KeptPlan(Key{{width, rows}, FftDirection::kForward, aligned, Kind::kRealRows});
  if (plan == nullptr) return false;
  fftwf_execute_dft_r2c(static_cast<fftwf_plan>(plan->mPlan), data, reinterpret_cast<fftwf_complex*>(data));
  return true;
}

bool TFftPlan::HalfSpectraToRealRows(float* half, float* real, long width, long rows) {
  const bool aligned = fftwf_alignment_of(half) == 0 && fftwf_alignment_of(real) == 0;
  const TFftPlan* plan = KeptPlan(Key{{width, rows}, FftDirection::kInverse, aligned, Kind::kHalfRowsToReal});
  if (plan == nullptr) return false;
  fftwf_execute_dft_c2r(static_cast<fftwf_plan>(plan->mPlan), reinterpret_cast<fftwf_complex*>(half), real);
  return true;
}

bool TFftPlan::TransformColumns(float* data, long height, long columns, long rowStride, FftDirection direction) {
  const TFftPlan* plan =
      KeptPlan(Key{{columns, height}, direction, fftwf_alignment_of(data) == 0, Kind::kColumns, rowStride});
  if (plan == nullptr) return false;
  plan->Execute(data);
  return true;
}

bool TFftPlan::TransformRows(float* data, long width, long rows, long rowStride, FftDirection direction) {
  const TFftPlan* plan = KeptPlan(Key{{width, rows}, direction, fftwf_alignment_of(data) == 0, Kind::kRows, rowStride});
  if (plan == nullptr) return false;
  plan->Execute(data);
  return true;
}

bool TFftPlan::Transform(float* data, const FftShape& shape, FftDirection direction) {
  return Transform(data, shape, direction, nullptr);
}

bool TFftPlan::Transform(float* data, const FftShape& shape, FftDirection direction, const TRowWork* beforeRows) {
  // New-array execution needs the block aligned as the plan's was: FFTW's own allocations are
  // (alignment_of 0); any other block uses a plan made for every alignment.
  const bool aligned = fftwf_alignment_of(data) == 0;
  const Key key{shape, direction, aligned};
  if (GoesInPasses(key)) return TransformInPasses(data, shape, direction, aligned, nullptr, beforeRows);
  const TFftPlan* plan = KeptPlan(key);
  if (plan == nullptr) return false;
  if (beforeRows != nullptr) (*beforeRows)(0, PlannableCount(shape));
  plan->Execute(data);
  return true;
}

TFilterKernel::TFilterKernel(const float* kernel, const FftShape& shape) : mKernel(kernel), mShape(shape) {
  const Key forward{shape, FftDirection::kForward, true};
  if (!GoesInPasses(forward)) return;
  const long W = shape.width, H = shape.height;
  const long band = kFilterColumnBand, bands = (W + band - 1) / band;
  auto prepared = std::make_shared<std::vector<TFloatBlock>>(static_cast<std::size_t>(bands));
  const TRunOutcome outcome = numeric::RunBlocksOnThreads(bands, numeric::TParallelOptions(), [&](long b, long) {
    const long c0 = b * band, n = std::min(band, W - c0);
    TFloatBlock block = MakeFloatBlock(2 * n * H);
    if (GatherKernelBand(kernel, shape, c0, n, block.get()))
      (*prepared)[static_cast<std::size_t>(b)] = std::move(block);
  });
  if (outcome.Done()) mBands = std::move(prepared);
}

bool TFftPlan::Filter(float* data, const FftShape& shape, const float* kernel, const TRowWork* beforeRows,
                      const std::function<void()>* inFourierSpace) {
  return Filter(data, shape, kernel, nullptr, beforeRows, inFourierSpace, TFilterJoin());
}

bool TFftPlan::Filter(float* data, const FftShape& shape, const TFilterKernel& kernel, const TRowWork* beforeRows,
                      const std::function<void()>* inFourierSpace, const TFilterJoin& join) {
  return Filter(data, shape, kernel.mKernel, kernel.mShape == shape ? kernel.mBands.get() : nullptr, beforeRows,
                inFourierSpace, join);
}

bool TFftPlan::FiltersJoin(const float* data, const FftShape& shape) {
  return FiltersJoin(shape, fftwf_alignment_of(const_cast<float*>(data)) == 0);
}

bool TFftPlan::FiltersJoin(const FftShape& shape, bool aligned) {
  const Key forward{shape, FftDirection::kForward, aligned}, inverse{shape, FftDirection::kInverse, aligned};
  return GoesInPasses(forward) && !BandsOfRowsAndColumnsKept(forward) && !BandsOfRowsAndColumnsKept(inverse);
}

bool TFftPlan::Filter(float* data, const FftShape& shape, const float* kernel, const void* preparedBands,
                      const TRowWork* beforeRows, const std::function<void()>* inFourierSpace,
                      const TFilterJoin& join) {
  const bool aligned = fftwf_alignment_of(data) == 0;
  if (FiltersJoin(shape, aligned)) {
    const TKernelColumns columns{kernel, static_cast<const std::vector<TFloatBlock>*>(preparedBands)};
    return FilterInPasses(data, shape, aligned, columns, beforeRows, inFourierSpace, join);
  }
  // A plane that goes whole through its plans is never joined: its rows are not transformed
  // apart from its columns.
  if (join.begun || join.nextBeforeRows != nullptr) return false;
  if (!Transform(data, shape, FftDirection::kForward, beforeRows)) return false;
  const long count = PlannableCount(shape);
  const TRowWork byKernel = [&](long first, long last) {
    CVectorCVectorMultiply(data + 2 * first, kernel + 2 * first, data + 2 * first, last - first);
  };
  if (inFourierSpace == nullptr) return Transform(data, shape, FftDirection::kInverse, &byKernel);
  numeric::ForEachBlock(count, 1L << 16, [&](long, long first, long last) { byKernel(first, last); });
  (*inFourierSpace)();
  return Transform(data, shape, FftDirection::kInverse);
}

bool TFftPlan::MayStopPartWay(const FftShape& shape) {
  return shape.Rank() == 2 && PlannableCount(shape) >= kPassElements && CurrentStop().stop_possible();
}

bool TFftPlan::TransformCopyOf(const float* in, float* out, const FftShape& shape, FftDirection direction) {
  const bool aligned = fftwf_alignment_of(out) == 0;
  if (GoesInPasses(Key{shape, direction, aligned})) return TransformInPasses(out, shape, direction, aligned, in);
  const long count = PlannableCount(shape);
  if (count > 0) std::copy(in, in + 2 * count, out);
  return Transform(out, shape, direction);
}

bool TFftPlan::TransformInto(const float* in, float* out, const FftShape& shape, FftDirection direction) {
  const bool aligned = fftwf_alignment_of(const_cast<float*>(in)) == 0 && fftwf_alignment_of(out) == 0;
  const TFftPlan* plan = KeptPlan(Key{shape, direction, aligned, Kind::kComplexInto});
  if (plan == nullptr) return false;
  // The plan preserves its input, so reading through a non-const pointer writes nothing there.
  fftwf_execute_dft(static_cast<fftwf_plan>(plan->mPlan), reinterpret_cast<fftwf_complex*>(const_cast<float*>(in)),
                    reinterpret_cast<fftwf_complex*>(out));
  return true;
}

void TFftPlan::Execute(float* data) const {
  auto* c = reinterpret_cast<fftwf_complex*>(data);
  fftwf_execute_dft(static_cast<fftwf_plan>(mPlan), c, c);
}

TFftPlan::~TFftPlan() { fftwf_destroy_plan(static_cast<fftwf_plan>(mPlan)); }

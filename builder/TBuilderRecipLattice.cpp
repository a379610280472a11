/*
 * Builds a crystal's table of reflections with their kinematical amplitudes, and answers lookups
 * by index and by mouse position. A build reads the cell, sizes the table from gmax, prepares the
 * scattering factors and fills the rows in parallel, computing one half and mirroring it. An empty
 * table means "not built yet", while the enabled flag tells whether a drawing may try to build
 * one. The hit tests rely on screen fields and a pattern centre that the last drawing must have
 * set.
 */
#include "builder/TBuilderRecipLattice.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <new>
#include <optional>
#include <stop_token>

#include "app/Progress.h"
#include "app/StopRequests.h"
#include "app/UserMessages.h"
#include "builder/BuilderResources.h"
#include "builder/CellGeometry.h"
#include "builder/TBuilderState.h"
#include "builder/Xtal.h"
#include "pattern/KinematicalAmplitudes.h"
#include "numeric/ParallelBlocks.h"

namespace qrvs::builder {

namespace {

// The ring hit test's half width [pixels].
constexpr float kRingHitWidth = 3.5f;

}  // namespace

TBuilderRecipLattice::TBuilderRecipLattice(const MatrixPrecipitateStruct& defaults)
    : spotSize(defaults.spotSize),
      wavelength(defaults.wavelength),
      voltage(defaults.voltage),
      thickness(defaults.thickness),
      excitationTolerance(defaults.excitationTolerance) {}

// Five options have no initializer of their own and get their values only through CopyOptions. The
// table stays empty and enabled keeps its default of true.
TBuilderRecipLattice::TBuilderRecipLattice(const TBuilderRecipLattice& other) { CopyOptions(other); }

TBuilderRecipLattice& TBuilderRecipLattice::operator=(const TBuilderRecipLattice& other) {
  if (this != &other) {
    // The old table is dropped because it may belong to another crystal. Setting enabled again
    // lets a lattice that was switched off by a failed build have another try.
    reflections.clear();
    reflections.shrink_to_fit();
    enabled = true;
    CopyOptions(other);
  }
  return *this;
}

TBuilderRecipLattice::~TBuilderRecipLattice() = default;

void TBuilderRecipLattice::TakeOptions(const TBuilderRecipLattice& edited) {
  // The radius has to be compared before CopyOptions overwrites it. The other options do not enter
  // the stored g² and amplitudes, so the table stays valid for them.
  if (edited.gmax != gmax) reflections = {};
  CopyOptions(edited);
}

// Copying, assigning and taking edited options all go through here, so an option missing from this
// list would be lost in each of them.
void TBuilderRecipLattice::CopyOptions(const TBuilderRecipLattice& o) {
  gmax = o.gmax;
  minAmplitude = o.minAmplitude;
  spotSize = o.spotSize;
  spotColor = o.spotColor;
  kikuchiColor = o.kikuchiColor;
  showUnexcited = o.showUnexcited;
  showIndices = o.showIndices;
  showValues = o.showValues;
  showPotential = o.showPotential;
  showDSpacing = o.showDSpacing;
  showGLength = o.showGLength;
  ringPattern = o.ringPattern;
  kikuchiLines = o.kikuchiLines;
  hollowSpots = o.hollowSpots;
  scale = o.scale;
  wavelength = o.wavelength;
  voltage = o.voltage;
  thickness = o.thickness;
  excitationTolerance = o.excitationTolerance;
}

void TBuilderRecipLattice::IndexLimits(float radius, float as, float bs, float cs,
                                std::int32_t limits[3]) {
  const float star[3] = {as, bs, cs};
  for (int i = 0; i < 3; ++i) {
    // With gmax = 2 and a* = 0.25 this gives 2/0.25 + 1 = 9, one index beyond the sphere.
    const double n = static_cast<double>(radius / star[i] + 1.0f);
    // Beyond the 16-bit indices of the records: the caller refuses the table.
    limits[i] = std::isfinite(n) && n < 32768.0 ? static_cast<std::int32_t>(n)
                                                : std::numeric_limits<std::int32_t>::max();
  }
}

// Limits of 9, 9, 9 give 19³ = 6859 records. The largest permitted limits give 65535³, which still
// fits 64 bits, so the product needs no overflow test.
std::uint64_t TBuilderRecipLattice::TableRecords(const std::int32_t limits[3]) {
  std::uint64_t n = 1;
  for (int i = 0; i < 3; ++i) {
    if (limits[i] < 0 || limits[i] > 32767) return std::numeric_limits<std::uint64_t>::max();
    n *= 2 * static_cast<std::uint64_t>(limits[i]) + 1;
  }
  return n;
}

// Stays at the maximum instead of wrapping round to a small size.
std::uint64_t TBuilderRecipLattice::TableBytes(const std::int32_t limits[3]) {
  const std::uint64_t n = TableRecords(limits);
  if (n > std::numeric_limits<std::uint64_t>::max() / sizeof(Reflection))
    return std::numeric_limits<std::uint64_t>::max();
  return n * sizeof(Reflection);
}

// The lengths must be finite and positive, as IndexLimits divides by them. A false answer may come
// after some of the members have already been overwritten.
bool TBuilderRecipLattice::SetReciprocalCell(const Xtal& x) {
  const TUnitCell cell = x.Cell();
  if (!cell.HasVolume() || !cell.ReciprocalMetric(recipMetric)) return false;
  cellVolume = cell.Volume();
  reciprocal = cell.Reciprocal();
  return std::isfinite(reciprocal.aStar) && std::isfinite(reciprocal.bStar) && std::isfinite(reciprocal.cStar) &&
         reciprocal.aStar > 0 && reciprocal.bStar > 0 && reciprocal.cStar > 0;
}

TLatticeBuild TBuilderRecipLattice::CreateReciprocalLattice(const Xtal& crystal,
                                                     const TBuilderState& state,
                                                     long maxThreads) {
  // Freed first, so that the old and the new table are not held together and each early return
  // leaves no table.
  reflections.clear();
  reflections.shrink_to_fit();
  if (!SetReciprocalCell(crystal) || !(gmax > 0)) {
    state.PutMessage("TBuilderRecipLattice: the cell has no volume or the radius is not positive");
    enabled = false;
    return TLatticeBuild::kFailed;
  }
  std::int32_t limits[3];
  IndexLimits(gmax, reciprocal.aStar, reciprocal.bStar, reciprocal.cStar, limits);
  const std::uint64_t bytes = TableBytes(limits);
  const std::uint64_t records = TableRecords(limits);
  // Shared by the size test and a failed allocation. Clearing enabled keeps each later drawing
  // from repeating the attempt and its message.
  auto refuse = [&] {
    char text[96];
    std::snprintf(text, sizeof text, "TBuilderRecipLattice: Failed to allocate %llu bytes",
                  static_cast<unsigned long long>(bytes));
    state.PutMessage(text);
    enabled = false;
    return TLatticeBuild::kFailed;
  };
  if (records > std::numeric_limits<std::size_t>::max() / sizeof(Reflection) ||
      records > std::numeric_limits<std::int32_t>::max())
    return refuse();

  // The fits come from the table by element, for the elements the atoms have now.
  const auto table = GetBuilderResource("TEXT", 1001);
  if (!table) {
    state.PutMessage("Unable to load the ScatteringFactors");
    enabled = false;
    return TLatticeBuild::kFailed;
  }
  std::vector<TScatteringSite> list;
  list.reserve(crystal.atoms.size());
  for (const AtomRec& a : crystal.atoms)
    list.push_back({a.atomicNumber, a.x, a.y, a.z, a.thermal, a.occupancy});
  TStructureFactorSites sites;
  int missing = 0;
  if (!sites.Prepare(
          list,
          [&](int Z) { return ReadScatteringFactorRecord(table->data(), table->size(), Z); },
          &missing)) {
    char text[96];
    std::snprintf(text, sizeof text, "No scattering factors for atomic number %d", missing);
    state.PutMessage(text);
    enabled = false;
    return TLatticeBuild::kFailed;
  }

  try {
    reflections.assign(static_cast<std::size_t>(records), Reflection{});
  } catch (const std::bad_alloc&) {
    reflections = {};
    return refuse();
  }
  // The narrowing loses nothing: a limit above 32767 makes TableRecords answer the maximum, which
  // was refused above.
  hmax = static_cast<std::int16_t>(limits[0]);
  kmax = static_cast<std::int16_t>(limits[1]);
  lmax = static_cast<std::int16_t>(limits[2]);

  const int H = hmax, K = kmax, L = lmax;
  const long rowLength = 2 * H + 1, rowsPerPlane = 2 * K + 1, planes = 2 * L + 1;
  const float kappa = kAmplitudeVolts / cellVolume;
  const float gmax2 = gmax * gmax;
  // One k row of records per block: every record is computed alone, by one thread, so the bits
  // do not depend on how many run. The record of -g sits as far from the end of the table as
  // that of g from its start; its g² and |F| are those of g to the bit (the phases only change
  // sign), so each row of the first half is written into its mirror row too.
  const long rows = planes * rowsPerPlane;
  // Both factors of rows are odd, so there is one exact middle. With K = L = 1 there are 9 rows;
  // row 4 has k = l = 0, and row 0 (k = l = −1) mirrors into row 8 (k = l = 1).
  const long middle = (rows - 1) / 2;  // the row k = l = 0, its own mirror
  auto row = [&](long rowIndex) {
    const int k = static_cast<int>(rowIndex % rowsPerPlane) - K;
    const int l = static_cast<int>(rowIndex / rowsPerPlane) - L;
    Reflection* first = reflections.data() + rowIndex * rowLength;
    Reflection* r = first;
    for (int h = -H; h <= H; ++h, ++r) {
      const float fh = static_cast<float>(h), fk = static_cast<float>(k),
                  fl = static_cast<float>(l);
      const float g2 = reciprocal.G2(fh, fk, fl);
      r->h = static_cast<std::int16_t>(h);
      r->k = static_cast<std::int16_t>(k);
      r->l = static_cast<std::int16_t>(l);
      r->g2 = g2;
      // In the middle row the records from h = 1 on are mirrors of those before.
      if (rowIndex == middle && h > 0) {
        // The record of h sits at H + h, so that of −h sits at H − h and was filled earlier in
        // this loop.
        r->amplitude = first[H - h].amplitude;
        continue;
      }
      // The table is a box around the sphere of radius gmax; records in its corners keep their g²
      // but skip the sum over the sites.
      r->amplitude = gmax2 >= g2 ? kappa * sites.Amplitude(h, k, l, g2) : 0.0f;
    }
    // The middle row has filled both of its halves above and needs no copy.
    if (rowIndex == middle) return;
    Reflection* mirror = reflections.data() + (rows - 1 - rowIndex) * rowLength;
    for (long j = 0; j < rowLength; ++j) {
      // The copy runs backwards because h changes sign too. Only rows up to the middle are
      // computed, and each writes itself and its own mirror, so no two threads touch the same
      // record.
      Reflection& m = mirror[rowLength - 1 - j];
      m = first[j];
      m.h = static_cast<std::int16_t>(-m.h);
      m.k = static_cast<std::int16_t>(-m.k);
      m.l = static_cast<std::int16_t>(-m.l);
    }
  };

  numeric::TParallelOptions options;
  options.maxThreads = maxThreads;
  options.stop = CurrentStop();
  TProgressReport progress("Calculating Structure Factors...");
  // The rows of the first half go in groups of planes between which the main thread shows the
  // bar and serves Ctrl+period.
  const long work = middle + 1;
  // About one plane of rows per thread in each group. With 8 threads and K = L = 9 a group is 8 ·
  // 19 = 152 rows, and the 181 rows of work take two groups. The lower bound of 1 keeps the loop
  // advancing.
  const long group = std::max<long>(1, numeric::ThreadsFor(planes, options)) * rowsPerPlane;
  for (long first = 0; first < work; first += group) {
    const long last = std::min(work, first + group);
    if (options.stop.stop_requested()) break;
    // Turns a failure inside the parallel run into an outcome with a message, so that the
    // half-filled table can be dropped here.
    const TRunOutcome outcome = CatchFailure([&] {
      return numeric::ForEachBlock(last - first, 1, options, [&](long, long begin, long end) {
        for (long i = begin; i < end; ++i) row(first + i);
      });
    });
    if (outcome.kind == TRunOutcome::kFailed) {
      state.PutMessage(outcome.message);
      reflections = {};
      enabled = false;
      return TLatticeBuild::kFailed;
    }
    progress.Show(static_cast<double>(last), static_cast<double>(work), "");
    ProcessEvents();
  }
  // Tested again after the loop, since a stop can also arrive while the last group runs or its
  // events are served. The table must go, because any non-empty table counts as complete; enabled
  // stays on, so the next drawing can start afresh.
  if (options.stop.stop_requested()) {
    reflections = {};
    return TLatticeBuild::kStopped;
  }
  return TLatticeBuild::kBuilt;
}

TLatticeBuild TBuilderRecipLattice::ReCalculate(const Xtal& crystal, const TBuilderState& state) {
  reflections = {};
  return CreateReciprocalLattice(crystal, state);
}

// A disabled lattice answers false without a message, as the failed build has already given one.
bool TBuilderRecipLattice::EnsureReflections(const Xtal& crystal, const TBuilderState& state) {
  if (!enabled) return false;
  if (HasReflections()) return true;
  return CreateReciprocalLattice(crystal, state) == TLatticeBuild::kBuilt;
}

const Reflection* TBuilderRecipLattice::Find(int h, int k, int l) const {
  // Index does no range check, and an h too large would run into the next row: with limits of 1,
  // (2, 0, 0) and (−1, 1, 0) both give 15.
  if (reflections.empty() || std::abs(h) > hmax || std::abs(k) > kmax || std::abs(l) > lmax)
    return nullptr;
  return &reflections[Index(h, k, l)];
}

bool TBuilderRecipLattice::HitsRecord(const Reflection& r, platform::Point p) const {
  if (!r.shown) return false;
  // In ring mode radius is the ring's distance from the pattern centre, not a spot size: for a
  // ring of 50, a point 53 pixels out hits and one 54 out misses. A spot of radius 3 centred at
  // 100 takes 97 to 102.
  if (ringPattern) {
    const float dh = static_cast<float>(p.h - centerH), dv = static_cast<float>(p.v - centerV);
    return std::fabs(std::sqrt(dh * dh + dv * dv) - static_cast<float>(r.radius)) <= kRingHitWidth;
  }
  return p.h >= r.screenH - r.radius && p.h < r.screenH + r.radius &&
         p.v >= r.screenV - r.radius && p.v < r.screenV + r.radius;
}

// Where shown records overlap, the first in table order wins: lowest l, then k, then h.
const Reflection* TBuilderRecipLattice::FindReflection(platform::Point p) const {
  for (const Reflection& r : reflections)
    if (HitsRecord(r, p)) return &r;
  return nullptr;
}

// On a miss, above and left keep the caller's values. A point exactly on a centre line counts as
// below or right.
bool TBuilderRecipLattice::InPattern(platform::Point p, bool& above, bool& left) const {
  if (!FindReflection(p)) return false;
  above = p.v < centerV;
  left = p.h < centerH;
  return true;
}

}  // namespace qrvs::builder

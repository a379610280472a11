// Writes, as raw little-endian int32 and float files into the folder given, what the plane-group
// code computes: the equivalents of every setting code and of every group's symbol for
// |h|, |k| ≤ 8, the positions the reflection tables group, the related phases of the editable
// table, the code and group numbering, the lattices each code suits, and the residuals,
// symmetrised lists and tables of a fixed square and hexagonal reflection list. Two builds that
// write the same bytes compute the same plane-group results. Not run by ctest.
//
// Usage: plane_group_snapshot <folder>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "cip/ReflectionRowSorting.h"
#include "cip/TDiffractionDataRows.h"
#include "cip/TDiffractionPeaks.h"
#include "crystal/PlaneGroup.h"
#include "peaks/TLattice.h"
#include "peaks/TPeakList.h"
#include "peaks/TPeakMotifOptions.h"

namespace {

// The loops run from -8 to 8 inclusive, so a setting covers 17 × 17 = 289 pairs (h, k).
constexpr long kMaxIndex = 8;

template <class T>
void Write(const std::filesystem::path& file, const std::vector<T>& values) {
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(values.data()), std::streamsize(values.size() * sizeof(T)));
}

// The member count goes ahead of the members' triples h, k and relation code, because a list has
// no fixed length: a reflection with four members takes 1 + 4 × 3 = 13 integers. The template lets
// the same walk serve a setting and a spelled symbol.
template <class Setting>
void AppendEquivalents(std::vector<std::int32_t>& out, const Setting& symbol) {
  for (long h = -kMaxIndex; h <= kMaxIndex; ++h)
    for (long k = -kMaxIndex; k <= kMaxIndex; ++k) {
      const auto members = equiv2(h, k, symbol);
      out.push_back(std::int32_t(members.size()));
      for (const auto& m : members) {
        out.push_back(std::int32_t(m.h));
        out.push_back(std::int32_t(m.k));
        out.push_back(std::int32_t(PhaseRelationCode(m.relation)));
      }
    }
}

// A reflection list on the lattice u, v with amplitudes and phases [rad] of every (h, k) set from
// a fixed pseudo-random sequence.
TDiffractionPeaks FixedList(double ux, double uy, double vx, double vy) {
  TPeakList spots;
  std::uint32_t state = 12345;
  // Shifting away the low 8 bits leaves 24, which a float holds exactly, so the quotient by 2^24
  // lies in [0, 1). Amplitudes therefore run from 1 to below 101.
  const auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return float(state >> 8) / float(1u << 24);
  };
  for (long h = -12; h <= 12; ++h)
    for (long k = -12; k <= 12; ++k) spots.AppendPeak({0, 0, 1 + 100 * next(), h, k, 0});
  TLattice lattice;
  lattice.origin.x = lattice.origin.y = 128;
  lattice.u.x = ux, lattice.u.y = uy, lattice.v.x = vx, lattice.v.y = vy;
  TDiffractionPeaks list(spots, lattice, 0.01f, false);
  // The phases are drawn after the last amplitude. A pair without storage draws no number, so the
  // set of stored reflections also decides which phase the later ones receive.
  for (long h = -12; h <= 12; ++h)
    for (long k = -12; k <= 12; ++k)
      if (float* a = list.mReflections->GetRealHK(h, k))
        a[1] = 2 * std::numbers::pi_v<float> * next() - std::numbers::pi_v<float>;
  return list;
}

// A null array adds neither values nor a marker; what follows it in the file then moves forward.
void AppendArray(std::vector<float>& out, const TArray* a) {
  if (!a) return;
  out.insert(out.end(), a->mData, a->mData + a->FloatCount());
}

// The row count and the three cell values come first, then six floats per row: ten rows take 4 +
// 60 = 64 floats.
void AppendRows(std::vector<float>& out, const TDiffractionDataRows& t) {
  out.push_back(float(t.mRows.size()));
  out.push_back(t.mCellA), out.push_back(t.mCellB), out.push_back(t.mGamma);
  for (const TDiffractionDataRow& r : t.mRows) {
    out.push_back(float(r.h)), out.push_back(float(r.k)), out.push_back(r.dStar);
    out.push_back(r.amplitude), out.push_back(r.phase), out.push_back(float(r.group));
  }
}

}  // namespace

// The files carry no header, so the order of the loops and push_back calls is their layout.
// Reordering either makes the output incomparable with an earlier snapshot.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: plane_group_snapshot <folder>\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);

  std::vector<std::int32_t> byCode, byGroup, positions, numbering;
  for (int code = 1; code <= 22; ++code) AppendEquivalents(byCode, PlaneGroupSettingOfCode(code));
  for (int group = 1; group <= 17; ++group) AppendEquivalents(byGroup, PlaneGroupSymbol(PlaneGroup(group)));
  // These spellings, with trailing blanks, trailing letters, too few letters and no known group,
  // follow the 17 symbols in the same file.
  for (std::string_view spelling : {"pg  ", "p2mgXX", "p1", "zzzz"}) AppendEquivalents(byGroup, spelling);
  for (int group = 1; group <= 17; ++group)
    for (std::int32_t h = -kMaxIndex; h <= kMaxIndex; ++h)
      for (std::int32_t k = -kMaxIndex; k <= kMaxIndex; ++k) {
        const auto p = ReflectionGroupPositions(PlaneGroup(group), h, k);
        positions.push_back(std::int32_t(p.size()));
        for (const auto& [a, b] : p) positions.push_back(a), positions.push_back(b);
      }
  // The numbering file holds 22 group numbers, then 17 codes, then the 0 or 1 flags of the seven
  // lattices below.
  for (int code = 1; code <= 22; ++code) numbering.push_back(static_cast<int>(PlaneGroupSettingOfCode(code).group));
  for (int group = 1; group <= 17; ++group) numbering.push_back(PlaneGroupSettingOf(PlaneGroup(group)).code);
  // Each entry is ux, uy, vx, vy. Next to the exact square and the 60 degree cell stand near
  // misses: v longer by 2.5 % or 5 %, an angle of 87.1 degrees, and one of 58.8 degrees with v =
  // 20.25.
  const double lattices[][4] = {{20, 0, 0, 20}, {20, 0, 0, 20.5}, {20, 0, 0, 21}, {20, 0, 1, 20},
                                {20, 0, 10, 17.3205}, {20, 0, 10.5, 17.3205}, {20, 0, 5, 30}};
  for (const auto& l : lattices)
    for (bool suits : PlaneGroupsSuitingLattice(l[0], l[1], l[2], l[3])) numbering.push_back(suits ? 1 : 0);
  Write(dir / "equivalents_by_code.i32", byCode);
  Write(dir / "equivalents_by_symbol.i32", byGroup);
  Write(dir / "group_positions.i32", positions);
  Write(dir / "numbering.i32", numbering);

  std::vector<float> related;
  for (int code = 1; code <= 22; ++code)
    for (int h0 = -kMaxIndex; h0 <= kMaxIndex; ++h0)
      for (int k0 = -kMaxIndex; k0 <= kMaxIndex; ++k0)
        for (const auto& m : equiv2(h0, k0, PlaneGroupSettingOfCode(code))) {
          // Three targets are asked for each member: itself, its Friedel mate and the pair with h
          // and k exchanged. For (2, 1) these are (2, 1), (-2, -1) and (1, 2); the last need not
          // be equivalent, so the answer for an unrelated pair is recorded too.
          related.push_back(SymmetryRelatedPhase(h0, k0, int(m.h), int(m.k), 37.25f, code));
          related.push_back(SymmetryRelatedPhase(h0, k0, int(-m.h), int(-m.k), -121.5f, code));
          related.push_back(SymmetryRelatedPhase(h0, k0, int(m.k), int(m.h), 3.0f, code));
        }
  Write(dir / "related_phases.f32", related);

  std::vector<float> residuals, symmetrized, origins, tables;
  // The two rows decay to pointers, so l[0] to l[3] are the vector components of the square and
  // the 60 degree lattice.
  for (const auto& l : {lattices[0], lattices[4]}) {
    const TDiffractionPeaks list = FixedList(l[0], l[1], l[2], l[3]);
    for (int code = 1; code <= 22; ++code)
      for (bool friedel : {false, true}) {
        // Each calculation starts from its own copy, so that what one code changes in the list
        // cannot reach the next.
        TDiffractionPeaks copy(list);
        residuals.push_back(copy.CalculateAmplitudeResidual(code, friedel));
        TDiffractionPeaks symmetric(list);
        symmetric.Symmetrize(code, friedel);
        AppendArray(symmetrized, symmetric.mReflections.get());
        const TDiffractionDataRows rows = TDiffractionDataRows::FromReflections(list, code, friedel);
        AppendRows(tables, rows);
        AppendRows(tables, TDiffractionDataRows::Symmetrized(rows, code, friedel));
      }
    for (int group = 1; group <= 17; ++group) {
      TDiffractionPeaks copy(list);
      float residual = 0;
      int x = 0, y = 0;
      // The residual and the origin x, y come back through the arguments. The same copy then goes
      // on to Symmetrize, which therefore sees whatever this call left in it.
      const auto map = copy.CalculatePhaseResidual(PlaneGroup(group), residual, x, y);
      origins.push_back(residual), origins.push_back(float(x)), origins.push_back(float(y));
      origins.push_back(copy.mAxesSwapped[std::size_t(group - 1)] ? 1.0f : 0.0f);
      AppendArray(origins, map.get());
      // The offsets 3 and 5 move the origin away from the one found, so the symmetrised cell also
      // depends on how the origin is applied.
      const auto cell = copy.Symmetrize(PlaneGroup(group), x + 3, y + 5);
      AppendArray(origins, cell.get());
      AppendArray(origins, copy.mReflections.get());
    }
  }
  Write(dir / "amplitude_residuals.f32", residuals);
  Write(dir / "symmetrized_by_code.f32", symmetrized);
  Write(dir / "phase_origins.f32", origins);
  Write(dir / "tables.f32", tables);
  return 0;
}

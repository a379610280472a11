#include "builder/CrystalView.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <vector>

#include "builder/CellGeometry.h"
#include "builder/CrossSections.h"
#include "builder/DepthPlaces.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/Rounding.h"

namespace qrvs::builder {
namespace {

constexpr float kZeroCoordinate = 0.0001f;
constexpr float kPlaneCutTolerance = 0.001f;

std::int32_t TowardZero(float v) { return static_cast<std::int32_t>(v); }

}  // namespace

void SetDisRotMatrix(TMatrix& d, TypeRotAxis axis, float radians) {
  SetDisplayRotationMatrix(d, axis, radians);
}

void SetDisRotMatrix(TBuilderState& state, TypeRotAxis axis, float radians) {
  SetDisRotMatrix(state.geometry.displayRot, axis, radians);
  state.geometry.whichRotAxis = static_cast<std::int32_t>(axis);
}

void RebuildScreenMatrix(TBuilderState& state, Xtal& crystal) {
  TViewGeometry& g = state.geometry;
  TMatrix td;
  MultiplyMatrix(g.tMatrix, g.displayRot, td);
  TMatrix& m = g.xyzToScreen;
  TransposeMatrix(td, m);
  crystal.transform = m;
  const float s = 1.0f / g.scale;
  const float nx = crystal.nx, ny = crystal.ny, nz = crystal.nz;
  const std::int32_t tx =
      TowardZero(static_cast<float>(g.xRes / 2) - s * (m.m[0][0] * nx + m.m[0][1] * ny + m.m[0][2] * nz) / 2);
  const std::int32_t ty =
      TowardZero(static_cast<float>(g.yRes / 2) - s * (m.m[1][0] * nx + m.m[1][1] * ny + m.m[1][2] * nz) / 2);
  const std::int32_t tz = TowardZero(-s * (m.m[2][0] * nx + m.m[2][1] * ny + m.m[2][2] * nz) / 2);
  g.originV = ty, g.originH = tx;
  m.m[0][3] = static_cast<float>(tx);
  m.m[1][3] = static_cast<float>(ty);
  m.m[2][3] = static_cast<float>(tz);
}

void FitMagnification(TBuilderState& state, const Xtal& crystal) {
  TViewGeometry& g = state.geometry;
  const TMatrix& m = g.xyzToScreen;
  const float nx = crystal.nx, ny = crystal.ny, nz = crystal.nz;
  const float ex = std::fabs(nx * m.m[0][0]) + std::fabs(ny * m.m[0][1]) + std::fabs(nz * m.m[0][2]);
  const float ey = std::fabs(nx * m.m[1][0]) + std::fabs(ny * m.m[1][1]) + std::fabs(nz * m.m[1][2]);
  const float e = std::max(ex, ey);
  if (!(e > 0)) return;  // no cell: the magnification stays
  const float s = std::min(static_cast<float>(g.xRes) * 0.5f / e, static_cast<float>(g.yRes) * 0.5f / e);
  g.scale = 1.0f / s;
}

void OrientAlongZone(TBuilderState& state, Xtal& crystal, const TVector& zone) {
  TViewGeometry& g = state.geometry;
  g.displayRot = TMatrix(1.0f);
  if (const TCrystalSlot* slot = state.SlotOf(crystal)) {
    g.tMatrix = slot->T;
    g.sMatrix = slot->S;
  }
  const TMatrix& t = g.tMatrix;
  const float vx = zone.x * t.m[0][0] + zone.y * t.m[1][0] + zone.z * t.m[2][0];
  const float vy = zone.x * t.m[0][1] + zone.y * t.m[1][1] + zone.z * t.m[2][1];
  const float vz = zone.x * t.m[0][2] + zone.y * t.m[1][2] + zone.z * t.m[2][2];
  const float length = std::sqrt(vx * vx + vy * vy + vz * vz);
  const float pi = std::numbers::pi_v<float>;
  float theta = 0, phi = 0;
  if (length > 0) {
    const float cosTheta = std::clamp(vz / length, -1.0f, 1.0f);
    theta = std::acos(cosTheta);
    if (vx == 0 && vy == 0) {
      phi = 0;  // along ±z: θ is 0 or π
    } else if (vx == 0) {
      phi = vy > 0 ? pi / 2 : -pi / 2;
    } else if (vy == 0) {
      phi = vx > 0 ? 0 : pi;
    } else {
      const float rho = std::sqrt(vx * vx + vy * vy);
      phi = std::acos(std::clamp(vx / rho, -1.0f, 1.0f));
      if (vy < 0) phi = -phi;
    }
  }
  SetDisRotMatrix(state, TypeRotAxis::kZAxis, -phi);
  SetDisRotMatrix(state, TypeRotAxis::kYAxis, -theta);
  RebuildScreenMatrix(state, crystal);
}

namespace {

// Whether the plane's cut leaves out the place (u, v, w) of the block.
bool CutByPlane(const Xtal& crystal, float u, float v, float w) {
  if (!crystal.cutAbovePlane && !crystal.cutBelowPlane) return false;
  const float g = crystal.planeH * u + crystal.planeK * v + crystal.planeL * w;
  if (crystal.cutAbovePlane && g - crystal.planeIndex > kPlaneCutTolerance) return true;
  if (crystal.cutBelowPlane && crystal.planeIndex - g > kPlaneCutTolerance) return true;
  return false;
}

// The view-frame depth of the block's place (u, v, w) [Å] and its depth on the screen.
float ViewZ(const TMatrix& mm, float u, float v, float w) { return mm.m[2][0] * u + mm.m[2][1] * v + mm.m[2][2] * w; }
float ScreenZ(const TMatrix& mm, float rz, float s) { return rz * s + mm.m[2][3]; }

// a := the screen atom of unit-cell atom m at the block's place (u, v, w), written in place.
void SetViewAtom(ScreenAtomRec& a, const TBuilderState& state, float u, float v, float w, float d, float s,
                 std::int32_t m, const Xtal& crystal) {
  const TViewGeometry& geo = state.geometry;
  const TMatrix& mm = geo.xyzToScreen;
  const AtomRec& atom = crystal.atoms[static_cast<std::size_t>(m)];
  a = ScreenAtomRec{};
  a.rx = mm.m[0][0] * u + mm.m[0][1] * v + mm.m[0][2] * w;
  a.ry = mm.m[1][0] * u + mm.m[1][1] * v + mm.m[1][2] * w;
  a.rz = ViewZ(mm, u, v, w);
  float x = a.rx * s + mm.m[0][3];
  float y = a.ry * s + mm.m[1][3];
  const float z = ScreenZ(mm, a.rz, s);
  const std::size_t zIndex = static_cast<std::size_t>(std::clamp(atom.atomicNumber, 1, kNumRadii) - 1);
  float radius = 0.5f * state.covRad[zIndex] * s;
  if (state.view.perspective && d > 0) {
    const float p = (z + d) / d;
    const float w2 = static_cast<float>(geo.xRes / 2), h2 = static_cast<float>(geo.yRes / 2);
    x = p * (x - w2) + w2;
    y = p * (y - h2) + h2;
    radius *= p;
  }
  a.sx = static_cast<std::int32_t>(numeric::near(x));
  a.sy = static_cast<std::int32_t>(numeric::near(y));
  a.depth = static_cast<std::int32_t>(numeric::near(z));
  a.radius = static_cast<std::int32_t>(numeric::near(radius));
  a.type = atom.type;
  a.atomicNumber = m;
  a.thermal = atom.thermal;
  a.occupancy = atom.occupancy;
  a.fx = u, a.fy = v, a.fz = w;
}

ScreenAtomRec ViewAtom(const TBuilderState& state, float u, float v, float w, float d, float s, std::int32_t m,
                       const Xtal& crystal) {
  ScreenAtomRec a;
  SetViewAtom(a, state, u, v, w, d, s, m, crystal);
  return a;
}

// Calls add(u, v, w, m) for every place of row (v, w) of the block, in the enumeration's order:
// each cell's occupied atoms, an atom on a lower face followed by its copies on the far faces.
template <class TAdd>
void EnumerateRow(const Xtal& crystal, int v, int w, const TAdd& add) {
  const float nx = crystal.nx, ny = crystal.ny, nz = crystal.nz;
  for (int u = 0; u < crystal.nx; ++u)
    for (std::int32_t m = 0; m < crystal.numAtoms(); ++m) {
      const AtomRec& atom = crystal.atoms[static_cast<std::size_t>(m)];
      if (!(atom.occupancy > 0)) continue;
      float p[3] = {u + atom.x, v + atom.y, w + atom.z};
      for (float& c : p)
        if (std::fabs(c) < kZeroCoordinate) c = 0;
      add(p[0], p[1], p[2], m);
      const bool zu = p[0] == 0, zv = p[1] == 0, zw = p[2] == 0;
      if (zu && zv && zw) {
        add(nx, 0, 0, m), add(nx, ny, 0, m), add(0, ny, 0, m), add(0, 0, nz, m);
        add(nx, 0, nz, m), add(0, ny, nz, m), add(nx, ny, nz, m);
      } else if (zu && zv) {
        add(nx, p[1], p[2], m), add(0, ny, p[2], m), add(nx, ny, p[2], m);
      } else if (zu && zw) {
        add(nx, p[1], 0, m), add(0, p[1], nz, m), add(nx, p[1], nz, m);
      } else if (zu) {
        add(nx, p[1], p[2], m);
      } else if (zv && zw) {
        add(p[0], ny, 0, m), add(p[0], ny, nz, m), add(p[0], 0, nz, m);
      } else if (zv) {
        add(p[0], ny, p[2], m);
      } else if (zw) {
        add(p[0], p[1], nz, m);
      }
    }
}

}  // namespace

bool AddViewAtom(TBuilderState& state, float u, float v, float w, float d, float s, std::int32_t m,
                 const Xtal& crystal) {
  if (CutByPlane(crystal, u, v, w)) return true;
  if (state.screenAtoms.size() >= 2 * static_cast<std::size_t>(std::max(0, state.maxAtoms))) return false;
  state.screenAtoms.push_back(ViewAtom(state, u, v, w, d, s, m, crystal));
  return true;
}

// The block's places in the enumeration's order, kept between turns: a turn moves the view, not
// the block, so they are made again only when what they are made of has changed.
struct TBlockPlaces {
  struct TPlace {
    float u = 0, v = 0, w = 0;
    std::int32_t m = 0;
  };
  // What the places were made of: the block's size, the plane's cut, the cell atoms' places and
  // which are occupied, as bits.
  std::vector<std::uint32_t> source;
  std::vector<TPlace> places;
  std::vector<std::uint32_t> order;  // each place's index in the depth-sorted list

  std::size_t KeptBytes() const {
    return source.capacity() * sizeof(std::uint32_t) + places.capacity() * sizeof(TPlace) +
           order.capacity() * sizeof(std::uint32_t);
  }
};

namespace {

std::vector<std::uint32_t> PlacesSource(const Xtal& crystal) {
  std::vector<std::uint32_t> key;
  key.reserve(9 + 4 * crystal.atoms.size());
  auto bits = [&](float f) { key.push_back(std::bit_cast<std::uint32_t>(f)); };
  for (const std::int32_t n : {static_cast<std::int32_t>(crystal.nx), static_cast<std::int32_t>(crystal.ny),
                               static_cast<std::int32_t>(crystal.nz), static_cast<std::int32_t>(crystal.planeH),
                               static_cast<std::int32_t>(crystal.planeK), static_cast<std::int32_t>(crystal.planeL),
                               static_cast<std::int32_t>(crystal.planeIndex)})
    key.push_back(static_cast<std::uint32_t>(n));
  key.push_back((crystal.cutAbovePlane ? 1u : 0u) | (crystal.cutBelowPlane ? 2u : 0u));
  for (const AtomRec& atom : crystal.atoms) {
    bits(atom.x), bits(atom.y), bits(atom.z);
    key.push_back(atom.occupancy > 0 ? 1u : 0u);
  }
  return key;
}

// The places of every row (v, w) in order, on all cores: first how many each row adds, then each
// row's written in their place.
void MakePlaces(const Xtal& crystal, std::vector<TBlockPlaces::TPlace>& places) {
  const long ny = std::max(0, static_cast<int>(crystal.ny)), rows = std::max(0, static_cast<int>(crystal.nz)) * ny;
  const long rowBlock = std::max(1L, rows / 64);
  std::vector<std::size_t> starts(static_cast<std::size_t>(rows) + 1, 0);
  numeric::ForEachBlock(rows, rowBlock, [&](long, long from, long to) {
    for (long row = from; row < to; ++row) {
      std::size_t n = 0;
      EnumerateRow(crystal, static_cast<int>(row % ny), static_cast<int>(row / ny),
                   [&](float u, float v, float w, std::int32_t) { n += CutByPlane(crystal, u, v, w) ? 0 : 1; });
      starts[static_cast<std::size_t>(row) + 1] = n;
    }
  });
  for (std::size_t r = 1; r < starts.size(); ++r) starts[r] += starts[r - 1];
  places.resize(starts.back());
  numeric::ForEachBlock(rows, rowBlock, [&](long, long from, long to) {
    for (long row = from; row < to; ++row) {
      std::size_t at = starts[static_cast<std::size_t>(row)];
      EnumerateRow(crystal, static_cast<int>(row % ny), static_cast<int>(row / ny),
                   [&](float u, float v, float w, std::int32_t m) {
                     if (!CutByPlane(crystal, u, v, w)) places[at++] = {u, v, w, m};
                   });
    }
  });
}

// Places a block of the projection.
constexpr long kProjectionBlock = 8192;

}  // namespace

bool EnumerateBlock(TBuilderState& state, const Xtal& crystal) {
  const float s = 1.0f / state.geometry.scale;
  const float d = state.view.amountPerspective * s;
  const auto use = state.blockPlaces.Use();
  TBlockPlaces& kept = *use;
  if (std::vector<std::uint32_t> source = PlacesSource(crystal); source != kept.source) {
    MakePlaces(crystal, kept.places);
    kept.source = std::move(source);
  }
  // The list holds the first 2 · maxAtoms places, each written straight into its place in the
  // depth order (equal depths in the enumeration's order), on all cores.
  const std::size_t room = 2 * static_cast<std::size_t>(std::max(0, state.maxAtoms));
  const bool full = kept.places.size() > room;
  const std::size_t n = std::min(kept.places.size(), room);
  const auto& places = kept.places;
  const TMatrix& mm = state.geometry.xyzToScreen;
  auto& order = kept.order;
  const bool counted = CountingPlaces(
      n,
      [&](std::size_t k) {
        const TBlockPlaces::TPlace& p = places[k];
        return static_cast<std::int32_t>(numeric::near(ScreenZ(mm, ViewZ(mm, p.u, p.v, p.w), s)));
      },
      order);
  if (!counted)
    for (std::size_t k = 0; k < n; ++k) order[k] = static_cast<std::uint32_t>(k);
  auto& atoms = state.screenAtoms;
  // The list keeps its records when its length stays: a turned block fills as many again.
  atoms.resize(n);
  numeric::ForEachBlock(static_cast<long>(n), kProjectionBlock, [&](long, long from, long to) {
    for (long k = from; k < to; ++k) {
      const TBlockPlaces::TPlace& p = places[static_cast<std::size_t>(k)];
      SetViewAtom(atoms[order[static_cast<std::size_t>(k)]], state, p.u, p.v, p.w, d, s, p.m, crystal);
    }
  });
  if (full) state.TooManyAtoms();
  if (!counted) SortByDepth(atoms, state.spareScreenAtoms);
  state.ScreenAtomsChanged();
  return !full;
}

void SortScreenAtoms(TBuilderState& state, std::int32_t n) {
  const auto count = std::min<std::size_t>(static_cast<std::size_t>(std::max(0, n)), state.screenAtoms.size());
  auto& atoms = state.screenAtoms;
  if (count == atoms.size()) {
    // The whole list: a counting sort over the pixel depths, which keeps equal depths in list
    // order, with the spare list as its room.
    SortByDepth(atoms, state.spareScreenAtoms);
  } else {
    std::stable_sort(atoms.begin(), atoms.begin() + static_cast<std::ptrdiff_t>(count),
                     [](const ScreenAtomRec& a, const ScreenAtomRec& b) { return a.depth < b.depth; });
  }
  state.ScreenAtomsChanged();
}

}  // namespace qrvs::builder

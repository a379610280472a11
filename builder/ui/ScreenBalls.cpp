#include "builder/ui/ScreenBalls.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "builder/ScreenBonds.h"
#include "builder/TBuilderState.h"
#include "builder/ui/AtomBalls.h"
#include "builder/ui/ViewWindowPainter.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/Rounding.h"
#include "platform/ui/PixelSprite.h"
#include "platform/ui/Port.h"
#include "platform/ui/Region.h"

namespace qrvs::builder {
namespace {

constexpr int kElements = kNumRadii;  // elements 1..92 have colours and radii
constexpr std::int32_t kBandRows = 32;
constexpr std::int32_t kTableRadii = 257;  // radii 0..256 take the look table, larger ones the map
// An atom more than this behind the plane at its own place is covered by it [pixels].
constexpr float kBehindPlane = -3.0f;
constexpr float kStickWidth = 0.175f;  // [Å]

enum TSlot : int { kBallSlot = 0, kOutlineSlot = 1 };

struct TStick {
  platform::Point from, to;
  platform::RGBColor color;
  std::int32_t pen = 1;
};

struct TItem {
  std::int32_t h = 0, q = 0;  // the centre, port coordinates
  std::uint32_t look = 0;
  std::int32_t sticksOf = -1;  // the atom whose sticks come first, −1 for none
  bool clipped = false;        // kept off the plane's region
};

// Z by the view's rule, and its table index: Z − 1, or 0 for a Z outside 1..92.
int ColorIndex(int Z) { return Z >= 1 && Z <= kElements ? Z - 1 : 0; }

class TPaintList {
public:
  TPaintList(const TBuilderState& state, const Xtal& crystal, const std::vector<ScreenAtomRec>& atoms, bool shaded)
      : mState(state), mCrystal(crystal), mAtoms(atoms), mShaded(shaded),
        mRotated(state.view.currentView == 2 && state.view.xtalView == 1), mTable(2 * 3 * kElements * kTableRadii, ~0u) {
    for (int k = 0; k < kElements; ++k) mColors[static_cast<std::size_t>(k)] = ViewElementColor(k + 1);
  }

  int Element(const ScreenAtomRec& atom) const {
    if (!mRotated) return atom.atomicNumber;
    if (atom.atomicNumber < 0 || atom.atomicNumber >= static_cast<std::int32_t>(mCrystal.atoms.size())) return 0;
    return mCrystal.atoms[static_cast<std::size_t>(atom.atomicNumber)].atomicNumber;
  }
  bool Shown(int index) const { return mState.drawElement[static_cast<std::size_t>(index)]; }
  std::int32_t Row(std::int32_t v) const { return mState.geometry.yRes - v - 1; }

  void AddBall(std::int32_t i, int index, std::int32_t state, bool sticks, bool clipped) {
    const ScreenAtomRec& a = mAtoms[static_cast<std::size_t>(i)];
    const std::int32_t q = Row(a.sy);
    items.push_back({a.sx, q, Look(kBallSlot, index, std::max(a.radius, 1), state, a.sx, q), sticks ? i : -1, clipped});
  }
  void AddOutline(std::int32_t i, int index) {
    const ScreenAtomRec& a = mAtoms[static_cast<std::size_t>(i)];
    if (a.radius <= 1) return;  // a circle of radius 0 sets no pixel
    const std::int32_t q = Row(a.sy);
    items.push_back({a.sx, q, Look(kOutlineSlot, index, a.radius, 0, a.sx, q), -1, false});
  }

  const TBuilderState& mState;
  const Xtal& mCrystal;
  const std::vector<ScreenAtomRec>& mAtoms;
  std::vector<TItem> items;
  std::vector<TBallLook> looks;

private:
  std::uint32_t Look(TSlot slot, int index, std::int32_t radius, std::int32_t state, std::int32_t h, std::int32_t q) {
    // Only the flat overlays are patterned, so only they depend on the centre's phase.
    const bool phased = slot == kBallSlot && !mShaded && (state == 1 || state == 2);
    const std::int32_t ph = phased ? (h & 7) : 0, pv = phased ? (q & 7) : 0;
    const std::int32_t s = std::clamp(state, 0, 2);
    std::uint32_t* entry = nullptr;
    if (!phased && radius >= 0 && radius < kTableRadii) {
      entry = &mTable[((static_cast<std::size_t>(slot) * 3 + static_cast<std::size_t>(s)) * kElements +
                       static_cast<std::size_t>(index)) * kTableRadii + static_cast<std::size_t>(radius)];
    } else {
      const std::uint64_t key = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(radius)) << 32) |
                                (static_cast<std::uint64_t>(slot) << 20) | (static_cast<std::uint64_t>(s) << 16) |
                                (static_cast<std::uint64_t>(index) << 8) | static_cast<std::uint64_t>(ph * 8 + pv);
      entry = &mMap.try_emplace(key, ~0u).first->second;
    }
    if (*entry == ~0u) {
      *entry = static_cast<std::uint32_t>(looks.size());
      looks.push_back(MakeLook(slot, index, radius, s, ph, pv));
    }
    return *entry;
  }

  TBallLook MakeLook(TSlot slot, int index, std::int32_t radius, std::int32_t state, std::int32_t ph,
                     std::int32_t pv) const {
    TBallLook look;
    look.color = mColors[static_cast<std::size_t>(index)];
    look.radius = radius;
    look.rim = platform::kBlack;
    if (slot == kOutlineSlot) {
      look.style = TBallStyle::kOutline;
      look.highlight = false;
      return look;
    }
    look.highlight = mState.view.useAtomHighLite;
    if (mShaded) {
      look.style = TBallStyle::kShaded;
      // Selected rims are red, marked ones yellow.
      if (state == 1) look.rim = platform::RGBColor{65535, 0, 0};
      if (state == 2) look.rim = platform::RGBColor{65535, 65535, 0};
      look.lightX = mState.view.lightX, look.lightY = mState.view.lightY, look.lightZ = mState.view.lightZ;
    } else {
      look.style = TBallStyle::kFlat;
      look.state = state;
      look.phaseH = ph, look.phaseV = pv;
    }
    return look;
  }

  bool mShaded;
  bool mRotated;
  std::array<platform::RGBColor, kElements> mColors;
  std::vector<std::uint32_t> mTable;
  std::unordered_map<std::uint64_t, std::uint32_t> mMap;
};

// The atoms of the current layer (all when none is shown), or nothing: [first, last].
bool LayerRange(const TBuilderState& state, std::int32_t n, std::int32_t& first, std::int32_t& last) {
  first = 0, last = n - 1;
  const auto& layers = state.layers;
  if (layers.currentLayer >= 0 && layers.currentLayer < static_cast<std::int32_t>(layers.layers.size())) {
    const TLayer& layer = layers.layers[static_cast<std::size_t>(layers.currentLayer)];
    first = layer.firstAtom, last = layer.lastAtom;
    if (first < 0) return false;
  }
  return first < n && first <= last && last < n;
}

// The layer pass of the section and interface views: outlines before and after the layer, balls
// (with their sticks) within it, each in the state's look.
void WalkLayers(TPaintList& list, bool sticks) {
  const TBuilderState& state = list.mState;
  const auto n = static_cast<std::int32_t>(list.mAtoms.size());
  std::int32_t first = 0, last = 0;
  if (!LayerRange(state, n, first, last)) return;
  list.items.reserve(static_cast<std::size_t>(n));
  const bool outlines = state.view.drawAtomsNotInLayer;
  for (std::int32_t i = 0; i < n; ++i) {
    const bool inLayer = i >= first && i <= last;
    if (!inLayer && !outlines) continue;
    const ScreenAtomRec& a = list.mAtoms[static_cast<std::size_t>(i)];
    const int index = ColorIndex(list.Element(a));
    if (!list.Shown(index) || !(a.occupancy > 0)) continue;
    if (inLayer)
      list.AddBall(i, index, a.state, sticks, false);
    else
      list.AddOutline(i, index);
  }
}

// Whether the atom lies behind the plane and its disc meets the plane's region.
bool BehindPlane(const TBuilderState& state, const ScreenAtomRec& a, const TScreenPlane& plane) {
  const float s = 1.0f / state.geometry.scale;
  const auto& M = state.geometry.xyzToScreen.m;
  const float X = s * a.rx + M[0][3], Y = s * a.ry + M[1][3], D = s * a.rz + M[2][3];
  const auto& p = plane.equation;
  const float zp = p[2] != 0 ? (1 - p[0] * X - p[1] * Y) / p[2] : -100000.0f;
  if (!(D - zp < kBehindPlane)) return false;
  const std::int32_t row = state.geometry.yRes - a.sy, r = a.radius;
  const platform::TRegion disc = platform::TRegion::FromOval(platform::MakeRect(a.sx - r, row - r, a.sx + r, row + r));
  return !disc.Intersected(*plane.region).IsEmpty();
}

// The rotated block: every atom in list order, layers not used; with the plane drawn, those behind
// it clipped off its region.
void WalkBlock(TPaintList& list, const TScreenPlane& plane, bool sticks, bool byState) {
  const bool clipping = list.mCrystal.showPlane && plane.region && !plane.region->IsEmpty() &&
                        (plane.equation[0] != 0 || plane.equation[1] != 0 || plane.equation[2] != 0);
  list.items.reserve(list.mAtoms.size());
  for (std::size_t i = 0; i < list.mAtoms.size(); ++i) {
    const ScreenAtomRec& a = list.mAtoms[i];
    const int index = ColorIndex(list.Element(a));
    if (!list.Shown(index) || !(a.occupancy > 0)) continue;
    const bool clipped = clipping && BehindPlane(list.mState, a, plane);
    list.AddBall(static_cast<std::int32_t>(i), index, byState ? a.state : 0, sticks, clipped);
  }
}

// The sticks of every item that has them, in item order: offsets[k] … offsets[k + 1] − 1 are item
// k's, each pair of sticks running from the partner's end and from the atom's end to the middle.
void MakeSticks(const TPaintList& list, const TBondList& rules, float angstromPerPixel, const TScreenBallsOptions& options,
                std::vector<TStick>& sticks, std::vector<std::uint32_t>& offsets) {
  const auto& atoms = list.mAtoms;
  const TBuilderState& state = list.mState;
  offsets.assign(list.items.size() + 1, 0);
  if (std::none_of(list.items.begin(), list.items.end(), [](const TItem& item) { return item.sticksOf >= 0; })) return;
  std::vector<std::int16_t> elements(atoms.size());
  for (std::size_t i = 0; i < atoms.size(); ++i) elements[i] = static_cast<std::int16_t>(std::clamp(list.Element(atoms[i]), -1, 32767));
  const TScreenBonds bonds(atoms, elements, rules, ScreenBondRange(state, static_cast<std::int32_t>(atoms.size())));
  const std::int32_t pen = std::clamp<std::int32_t>(static_cast<std::int32_t>(numeric::near(kStickWidth / angstromPerPixel)), 1, 5);
  constexpr long kBlock = 4096;
  const long count = static_cast<long>(list.items.size());
  std::vector<std::vector<TStick>> made(static_cast<std::size_t>(numeric::BlockCount(count, kBlock)));
  numeric::ForEachBlock(count, kBlock, numeric::ThreadLimit(options.maxThreads), [&](long block, long from, long to) {
    std::vector<TScreenBondPartner> partners;
    std::vector<std::int32_t> scratch;
    auto& out = made[static_cast<std::size_t>(block)];
    for (long k = from; k < to; ++k) {
      const std::int32_t i = list.items[static_cast<std::size_t>(k)].sticksOf;
      if (i < 0) continue;
      bonds.Partners(i, partners, scratch);
      const ScreenAtomRec& a = atoms[static_cast<std::size_t>(i)];
      const int zi = ColorIndex(elements[static_cast<std::size_t>(i)]);
      const float r1 = state.covRad[static_cast<std::size_t>(zi)] * 0.5f * 0.96f;
      for (const TScreenBondPartner& p : partners) {
        const ScreenAtomRec& b = atoms[static_cast<std::size_t>(p.atom)];
        const int zj = ColorIndex(elements[static_cast<std::size_t>(p.atom)]);
        const float d = std::sqrt(p.distance2);
        if (!(d > 0)) continue;  // two atoms on one spot have no direction between them
        const float r2 = state.covRad[static_cast<std::size_t>(zj)] * 0.5f * 0.96f;
        const float dh = static_cast<float>(a.sx - b.sx), dv = static_cast<float>(a.sy - b.sy);
        const platform::Point ei{static_cast<std::int32_t>(static_cast<float>(a.sx) - r1 * dh / d),
                                 list.Row(static_cast<std::int32_t>(static_cast<float>(a.sy) - r1 * dv / d))};
        const platform::Point ej{static_cast<std::int32_t>(static_cast<float>(b.sx) + r2 * dh / d),
                                 list.Row(static_cast<std::int32_t>(static_cast<float>(b.sy) + r2 * dv / d))};
        const platform::Point mid{static_cast<std::int32_t>(numeric::near(static_cast<float>(ei.h + ej.h) / 2)),
                                  static_cast<std::int32_t>(numeric::near(static_cast<float>(ei.v + ej.v) / 2))};
        out.push_back({ej, mid, ViewElementColor(zj + 1), pen});
        out.push_back({ei, mid, ViewElementColor(zi + 1), pen});
      }
      offsets[static_cast<std::size_t>(k) + 1] = static_cast<std::uint32_t>(out.size());
    }
  });
  // Block-local counts to offsets over the whole list.
  std::uint32_t base = 0;
  for (std::size_t block = 0; block < made.size(); ++block) {
    const std::size_t from = block * kBlock, to = std::min(list.items.size(), from + kBlock);
    std::uint32_t last = 0;
    for (std::size_t k = from; k < to; ++k) {
      if (list.items[k].sticksOf >= 0) last = offsets[k + 1];
      offsets[k + 1] = base + last;
    }
    base += static_cast<std::uint32_t>(made[block].size());
  }
  sticks.reserve(base);
  for (auto& block : made) sticks.insert(sticks.end(), block.begin(), block.end());
}

// One call at a time through the port: pictures, printers, clipped and indexed ports.
void PaintThroughPort(platform::TPort& port, const TPaintList& list, const std::vector<TStick>& sticks,
                      const std::vector<std::uint32_t>& offsets, const TScreenPlane& plane) {
  for (std::size_t k = 0; k < list.items.size(); ++k) {
    const TItem& item = list.items[k];
    platform::TRegion saved;
    if (item.clipped) {
      saved = port.GetClip();
      port.SetClip(saved.Subtracted(*plane.region));
    }
    for (std::uint32_t s = offsets[k]; s < offsets[k + 1]; ++s) {
      const TStick& stick = sticks[s];
      port.PenSize(stick.pen, stick.pen);
      port.ForeColor(stick.color);
      port.MoveTo(stick.from.h, stick.from.v);
      port.LineTo(stick.to.h, stick.to.v);
      port.PenNormal();
    }
    DrawBallLook(port, list.looks[item.look], item.h, item.q);
    if (item.clipped) port.SetClip(saved);
  }
  port.PenNormal();
  port.ForeColor(platform::kBlack);
}

// A stick ready for direct writes: the ends LineTo walks (device coordinates) and its pixel value.
struct TWalkedStick {
  platform::Point a, b;
  std::uint32_t value = 0;
  std::int32_t pen = 1;
  std::int32_t top = 0, bottom = -1;  // the rows it can touch
  bool drawn = false;
};

// The square-pen line writer: the pen's square at every point of LineTo's walk from a to b,
// limited to the band's rows and the port's columns, and to the pixels `hidden` leaves open.
void WriteStick(const TWalkedStick& s, std::uint8_t* base, std::int64_t rowBytes, std::int32_t width, std::int32_t top,
                std::int32_t bottom, const std::uint8_t* hidden) {
  std::int64_t x = s.a.h, y = s.a.v;
  const std::int64_t dx = std::abs(std::int64_t{s.b.h} - s.a.h), dy = -std::abs(std::int64_t{s.b.v} - s.a.v);
  const int sx = s.a.h < s.b.h ? 1 : -1, sy = s.a.v < s.b.v ? 1 : -1;
  std::int64_t error = dx + dy;
  for (;;) {
    const std::int64_t r0 = std::max<std::int64_t>(y, top), r1 = std::min<std::int64_t>(y + s.pen, bottom);
    const std::int64_t c0 = std::max<std::int64_t>(x, 0), c1 = std::min<std::int64_t>(x + s.pen, width);
    for (std::int64_t r = r0; r < r1; ++r) {
      auto* row = reinterpret_cast<std::uint32_t*>(base + r * rowBytes);
      const std::uint8_t* mask = hidden ? hidden + r * width : nullptr;
      for (std::int64_t c = c0; c < c1; ++c)
        if (!mask || !mask[c]) row[c] = s.value;
    }
    if (x == s.b.h && y == s.b.v) break;
    const std::int64_t e2 = 2 * error;
    if (e2 >= dy) error += dy, x += sx;
    if (e2 <= dx) error += dx, y += sy;
  }
}

// Straight into the port's pixels, on all cores, band by band.
void PaintStamps(platform::TPort& port, const TPaintList& list, const std::vector<TStick>& sticks,
                 const std::vector<std::uint32_t>& offsets, const TScreenPlane& plane, const TScreenBallsOptions& options) {
  TrimBallSprites();
  std::vector<const platform::TPixelSprite*> sprites(list.looks.size());
  for (std::size_t k = 0; k < list.looks.size(); ++k) sprites[k] = &BallSprite(list.looks[k]);
  const platform::Rect bounds = port.Bounds();
  const platform::Point origin = port.Origin();
  const std::int32_t width = bounds.Width(), height = bounds.Height();
  std::vector<TWalkedStick> walked(sticks.size());
  for (std::size_t s = 0; s < sticks.size(); ++s) {
    const TStick& stick = sticks[s];
    const auto ends = platform::LineWalkEnds(stick.from, stick.to, {stick.pen, stick.pen}, bounds);
    if (!ends) continue;
    TWalkedStick& w = walked[s];
    w.a = {ends->first.h - origin.h, ends->first.v - origin.v};
    w.b = {ends->second.h - origin.h, ends->second.v - origin.v};
    w.value = platform::PixelValue(stick.color);
    w.pen = stick.pen;
    w.top = std::min(w.a.v, w.b.v), w.bottom = std::max(w.a.v, w.b.v) + stick.pen;
    w.drawn = true;
  }
  // The plane's pixels, which the atoms behind it leave alone.
  std::vector<std::uint8_t> hidden;
  if (std::any_of(list.items.begin(), list.items.end(), [](const TItem& item) { return item.clipped; })) {
    hidden.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    for (const platform::Rect& r : plane.region->Rects()) {
      const platform::Rect d = platform::MakeRect(std::max(r.left - origin.h, 0), std::max(r.top - origin.v, 0),
                                                  std::min(r.right - origin.h, width), std::min(r.bottom - origin.v, height));
      for (std::int32_t y = d.top; y < d.bottom; ++y)
        std::fill_n(hidden.begin() + static_cast<std::ptrdiff_t>(y) * width + d.left, std::max(d.right - d.left, 0), 1);
    }
  }
  std::uint8_t* base = port.BaseAddress();
  const std::int64_t rowBytes = port.RowBytes();
  const long bands = (height + kBandRows - 1) / kBandRows;
  numeric::ForEachBlock(bands, 1, numeric::ThreadLimit(options.maxThreads), [&](long band, long, long) {
    const std::int32_t top = static_cast<std::int32_t>(band) * kBandRows, bottom = std::min(top + kBandRows, height);
    for (std::size_t k = 0; k < list.items.size(); ++k) {
      const TItem& item = list.items[k];
      const std::uint8_t* mask = item.clipped ? hidden.data() : nullptr;
      for (std::uint32_t s = offsets[k]; s < offsets[k + 1]; ++s) {
        const TWalkedStick& w = walked[s];
        if (w.drawn && w.bottom > top && w.top < bottom) WriteStick(w, base, rowBytes, width, top, bottom, mask);
      }
      const platform::TPixelSprite& sprite = *sprites[item.look];
      const std::int32_t v = item.q - origin.v;
      if (v + sprite.reach < top || v - sprite.reach >= bottom) continue;
      platform::StampPixelSprite(sprite, base, rowBytes, width, top, bottom, item.h - origin.h, v, mask);
    }
  });
  port.Flush();
}

void Paint(platform::TPort& port, TPaintList& list, const TScreenPlane& plane, bool sticksOn,
           const TScreenBallsOptions& options) {
  const TBuilderState& state = list.mState;
  const bool single = state.view.currentView == 2;
  std::vector<TStick> sticks;
  std::vector<std::uint32_t> offsets;
  if (sticksOn) {
    const float scale = single && state.view.xtalView == 1 ? state.geometry.scale : state.xSection.angstromPerPixel;
    MakeSticks(list, single ? list.mCrystal.bondList : state.globalBondList, scale, options, sticks, offsets);
  } else {
    offsets.assign(list.items.size() + 1, 0);
  }
  if (options.stamps && platform::PortTakesSprites(port))
    PaintStamps(port, list, sticks, offsets, plane, options);
  else
    PaintThroughPort(port, list, sticks, offsets, plane);
}

}  // namespace

void Print3DScreenBalls(platform::TPort& port, const TBuilderState& state, const Xtal& crystal,
                        const std::vector<ScreenAtomRec>& atoms, const TScreenPlane& plane,
                        const TScreenBallsOptions& options) {
  TPaintList list(state, crystal, atoms, true);
  bool sticks = false;
  if (state.view.currentView == 2 && state.view.xtalView == 1) {
    sticks = crystal.drawBonds != 0;
    // Without plane and bonds every atom gets a black rim, whatever its state.
    WalkBlock(list, plane, sticks, false);
  } else {
    sticks = state.view.currentView == 1 ? state.view.drawBonds : crystal.drawBonds != 0;
    WalkLayers(list, sticks);
  }
  Paint(port, list, plane, sticks, options);
}

void Draw2DScreenBalls(platform::TPort& port, const TBuilderState& state, const Xtal& crystal,
                       const std::vector<ScreenAtomRec>& atoms, const TScreenPlane& plane,
                       const TScreenBallsOptions& options) {
  TPaintList list(state, crystal, atoms, false);
  const auto& view = state.view;
  bool sticks = false;
  if (view.currentView == 1 || (view.currentView == 2 && view.xtalView == 2)) {
    sticks = view.currentView == 1 ? view.drawBonds : crystal.drawBonds != 0;
    WalkLayers(list, sticks);
  } else if (view.currentView == 2 && view.xtalView == 1) {
    sticks = crystal.drawBonds != 0;
    WalkBlock(list, plane, sticks, true);
  }
  Paint(port, list, plane, sticks, options);
}

}  // namespace qrvs::builder

#include "builder/ui/ScreenBalls.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <unordered_map>
#include <utility>

#include "builder/ScreenAtomOperations.h"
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
constexpr long kAtomBlock = 4096;
// An atom more than this behind the plane at its own place is covered by it [pixels].
constexpr float kStickWidth = 0.175f;  // [Å]
constexpr float kSameSpot = 1e-3f;     // [Å]

// What one atom draws, packed: nothing (0), or a ball or outline look with the atom's flags.
// The look's part: radius (bits 0–31), colour index (32–38), state (39–40), outline (41), pattern
// phase (42–47); then sticks first (48), clipped off the plane (49), something drawn (50).
using TDrawKey = std::uint64_t;
constexpr TDrawKey kOutlineBit = TDrawKey{1} << 41, kSticksBit = TDrawKey{1} << 48, kClippedBit = TDrawKey{1} << 49,
                   kDrawnBit = TDrawKey{1} << 50;
constexpr TDrawKey kLookBits = (TDrawKey{1} << 48) - 1;

TDrawKey PackLook(bool outline, int index, std::int32_t radius, std::int32_t state, std::int32_t ph, std::int32_t pv) {
  return kDrawnBit | (outline ? kOutlineBit : 0) | static_cast<TDrawKey>(static_cast<std::uint32_t>(radius)) |
         (static_cast<TDrawKey>(index) << 32) | (static_cast<TDrawKey>(state) << 39) |
         (static_cast<TDrawKey>(ph * 8 + pv) << 42);
}

// A stick as drawn through the port.
struct TStick {
  platform::Point from, to;
  platform::RGBColor color;
  std::int16_t pen = 1;
};

struct TItem {
  std::int32_t h = 0, q = 0;  // the centre, port coordinates
  std::uint32_t look = 0;
  std::int32_t sticksOf = -1;  // the atom whose sticks come first, −1 for none
  bool clipped = false;        // kept off the plane's region
};

// A stick as the stamps write it: the ends LineTo walks in the port's bounds (device pixels)
// and its pixel value; the pen is the painting's.
struct TStampStick {
  platform::Point from, to;
  std::uint32_t value = 0;
};

// An item filed for a band: its centre in device pixels, its look, its index with the clipped flag.
struct TFiled {
  std::int32_t h = 0, v = 0;
  std::uint32_t look = 0, item = 0;
};
constexpr std::uint32_t kFiledClipped = 0x80000000u;

// The rows about its centre (first, last) that a ball of the radius may set, in every look: each
// draws inside the square of its radius r, rows −r … r − 1 (and the painting checks it of every
// sprite it takes, see FileAgainIfStrayed). The atoms are filed for the bands by these rows rather
// than by the sprite's reach, which leaves room around the drawing.
std::pair<std::int32_t, std::int32_t> BallRows(std::int32_t radius) {
  const std::int32_t r = std::max(radius, 1);
  return {-r, r - 1};
}

// The first and last row of the sprite's pixels relative to its anchor; last < first when it sets none.
std::pair<std::int32_t, std::int32_t> SpriteRows(const platform::TPixelSprite& sprite) {
  if (sprite.runs.empty()) return {0, -1};
  return {sprite.runs.front().dv, sprite.runs.back().dv};
}

// Whether every pixel of the sprite lies in the rows a ball of the radius was filed by.
bool WithinBallRows(const platform::TPixelSprite& sprite, std::int32_t radius) {
  const auto [top, bottom] = SpriteRows(sprite);
  const auto [first, last] = BallRows(radius);
  return top > bottom || (top >= first && bottom <= last);
}

// The bands of rows a port is painted in, and the filing of a sprite's stamp (centre h, q in port
// coordinates, its pixels in the rows `rows` about q) in the lists of the bands it reaches.
struct TBandFiling {
  platform::Point origin;
  std::int32_t height = 0;
  long bands = 0;
  void File(std::vector<std::vector<TFiled>>& lists, std::int32_t h, std::int32_t q,
            std::pair<std::int32_t, std::int32_t> rows, std::uint32_t look, std::uint32_t item, bool clipped) const {
    const std::int32_t v = q - origin.v;
    const std::int32_t top = std::max(v + rows.first, 0), bottom = std::min(v + rows.second + 1, height);
    if (top >= bottom) return;
    const TFiled entry{h - origin.h, v, look, item | (clipped ? kFiledClipped : 0u)};
    for (long b = top / kBandRows; b <= (bottom - 1) / kBandRows; ++b) lists[static_cast<std::size_t>(b)].push_back(entry);
  }
};

// An atom's key with its centre (port coordinates), so the second pass need not read the atoms.
struct TKeyed {
  TDrawKey key = 0;
  std::int32_t h = 0, q = 0;
};

// Buffers kept from one painting to the next (only the main thread paints), as kept memory that
// ReleaseKeptWorkspaces frees between paintings.
struct TScratch {
  std::vector<TKeyed> keys;
  std::vector<TItem> items;
  // The sticks by blocks of kStickBlock items, drawn through the port or stamped;
  // offsets[k + 1] ends item k's within its block.
  std::vector<std::vector<TStick>> blockSticks;
  std::vector<std::vector<TStampStick>> blockStamps;
  std::vector<std::uint32_t> offsets;
  std::vector<std::int16_t> elements;  // every atom's element, for its sticks
  std::vector<std::uint8_t> wanted;    // whether an atom draws sticks
  TScreenBondsMemory bonds;
  std::vector<std::uint8_t> hidden;
  // Per block of items, per band: the items filed for painting.
  std::vector<std::vector<std::vector<TFiled>>> filed;
  // The looks of the painting before, whose sprites the next one takes before it walks.
  std::vector<TDrawKey> lastLooks;

  std::uint64_t KeptBytes() const {
    std::uint64_t bytes = keys.capacity() * sizeof(TKeyed) + items.capacity() * sizeof(TItem) +
                          offsets.capacity() * sizeof(std::uint32_t) + hidden.capacity() +
                          elements.capacity() * sizeof(std::int16_t) + wanted.capacity() + bonds.Bytes() +
                          lastLooks.capacity() * sizeof(TDrawKey);
    for (const auto& sticks : blockSticks) bytes += sticks.capacity() * sizeof(TStick);
    for (const auto& sticks : blockStamps) bytes += sticks.capacity() * sizeof(TStampStick);
    for (const auto& block : filed)
      for (const auto& band : block) bytes += band.capacity() * sizeof(TFiled);
    return bytes;
  }
};

numeric::TKeptObject<TScratch>& KeptScratch() {
  static numeric::TKeptObject<TScratch> kept;
  return kept;
}

// The buffers, for the painting under way: the painting holds a use of KeptScratch while it lasts.
TScratch& Scratch() { return *KeptScratch().Use(); }

constexpr long kStickBlock = 4096;

// The sticks item k draws before its ball.
template <class TKind>
struct TStickRange {
  const TKind* first = nullptr;
  const TKind* last = nullptr;
  const TKind* begin() const { return first; }
  const TKind* end() const { return last; }
};

template <class TKind>
TStickRange<TKind> SticksOf(const TScratch& scratch, const std::vector<std::vector<TKind>>& blocks, std::size_t k) {
  const std::uint32_t from = k % kStickBlock == 0 ? 0 : scratch.offsets[k], to = scratch.offsets[k + 1];
  if (from == to) return {};
  const TKind* base = blocks[k / kStickBlock].data();
  return {base + from, base + to};
}

// Z's table index: Z − 1, or 0 for a Z outside 1..92.
int ColorIndex(int Z) { return Z >= 1 && Z <= kElements ? Z - 1 : 0; }

enum class TPass { kNothing, kLayers, kBlock };

// What a pass draws of the list, atom by atom, and the looks it takes.
class TPaintList {
public:
  TPaintList(const TBuilderState& state, const Xtal& crystal, const std::vector<ScreenAtomRec>& atoms, bool shaded)
      : state(state),
        crystal(crystal),
        atoms(atoms),
        items(Scratch().items),
        mShaded(shaded),
        mRotated(state.view.ShowsCrystal(TXtalViewKind::kUnitCellBlock)) {
    for (int k = 0; k < kElements; ++k) mColors[static_cast<std::size_t>(k)] = ViewElementColor(state, k + 1);
  }

  int Element(const ScreenAtomRec& atom) const {
    if (!mRotated) return atom.atomicNumber;
    if (atom.atomicNumber < 0 || atom.atomicNumber >= static_cast<std::int32_t>(crystal.atoms.size())) return 0;
    return crystal.atoms[static_cast<std::size_t>(atom.atomicNumber)].atomicNumber;
  }
  platform::RGBColor Color(int index) const { return mColors[static_cast<std::size_t>(index)]; }
  std::int32_t Row(std::int32_t v) const { return state.geometry.yRes - v - 1; }

  // The layer pass: outlines before and after the layer's range [first, last], balls within it.
  // The block pass: every atom in list order, those behind the plane clipped off its region.
  // For stamps (`filing`) without sticks no items are made: the walk files the atoms for the bands
  // as it goes, by the rows their balls may set (BallRows), with looks numbered per block
  // (BlockLooks). With `checkOrder` the walk also checks that the atoms run far to near, and
  // stops short when they do not (InDepthOrder). Given the port the bands are of (`stampInto`),
  // a walk that files atoms without sticks or clipping stamps them too, in the same loop over
  // the pool: each band follows the walk block by block with the sprites of the looks of the
  // painting before, and stops at a block with a look new to them, or out of depth order;
  // PaintStamps goes on from there (BandsDone).
  void Walk(TPass pass, bool sticks, bool byState, const TScreenPlane& plane, const TScreenBallsOptions& options,
            const TBandFiling* filing = nullptr, bool checkOrder = false, platform::TPort* stampInto = nullptr) {
    const auto n = static_cast<std::int32_t>(atoms.size());
    std::int32_t first = 0, last = n - 1;
    mPrefiled = false;
    mInDepthOrder = true;
    mBandsDone.clear();
    if (sticks) filing = nullptr;
    mWalked = {pass, sticks, byState, plane, options};
    if (pass == TPass::kNothing || (pass == TPass::kLayers && !LayerRange(n, first, last))) {
      items.clear();
      Scratch().keys.clear();
      if (checkOrder)
        mInDepthOrder = std::is_sorted(atoms.begin(), atoms.end(), [](const ScreenAtomRec& a, const ScreenAtomRec& b) {
          return a.depth < b.depth;
        });
      return;
    }
    const bool outlines = pass == TPass::kLayers && state.view.drawAtomsNotInLayer;
    const bool clipping = pass == TPass::kBlock && crystal.showPlane && plane.region && !plane.region->IsEmpty() &&
                          (plane.equation[0] != 0 || plane.equation[1] != 0 || plane.equation[2] != 0);
    // Filed atoms need no keys: the keys are read only to make the items or to file them later.
    auto& keys = Scratch().keys;
    keys.resize(filing ? 0 : atoms.size());
    const long blocks = numeric::BlockCount(n, kAtomBlock);
    std::vector<std::vector<TDrawKey>> seen(static_cast<std::size_t>(blocks));
    std::vector<std::uint32_t> counts(static_cast<std::size_t>(blocks) + 1, 0);
    std::vector<std::uint8_t> flags(static_cast<std::size_t>(blocks), 0);
    // Regions are not shared between threads: with the plane's clipping the walk takes one.
    const auto parallel = numeric::ThreadLimit(clipping ? 1 : options.maxThreads);
    auto& filed = Scratch().filed;
    if (filing && filed.size() < static_cast<std::size_t>(blocks)) filed.resize(static_cast<std::size_t>(blocks));
    const auto walkBlock = [&](long block, long from, long to) {
      auto& distinct = seen[static_cast<std::size_t>(block)];
      TDrawKey previous = 0, all = 0;
      std::uint32_t drawn = 0, local = 0;
      std::vector<std::vector<TFiled>>* lists = nullptr;
      // The order is checked from the last atom of the block before on; the depth shares the
      // atom's cache line with its centre.
      std::int32_t depth =
          from > 0 ? atoms[static_cast<std::size_t>(from) - 1].depth : std::numeric_limits<std::int32_t>::min();
      bool disordered = false;
      if (filing) {
        lists = &filed[static_cast<std::size_t>(block)];
        lists->resize(static_cast<std::size_t>(filing->bands));
        for (auto& l : *lists) l.clear();
      }
      // The loop's constants held here, where the entries it writes cannot be taken to change them.
      const std::int32_t inFirst = first, inLast = last, rows = state.geometry.yRes;
      const bool walkOutlines = outlines, walkByState = byState, walkSticks = sticks, walkClipping = clipping;
      const bool shaded = mShaded;
      const std::array<bool, kElements> shown = state.drawElement;
      const TBandFiling band = filing ? *filing : TBandFiling{};
      for (long i = from; i < to; ++i) {
        const ScreenAtomRec& a = atoms[static_cast<std::size_t>(i)];
        disordered = disordered || a.depth < depth;
        depth = a.depth;
        TDrawKey key = 0;
        const bool inRange = i >= inFirst && i <= inLast;
        const int index = ColorIndex(Element(a));
        const std::int32_t row = rows - a.sy - 1;
        if ((inRange || walkOutlines) && shown[static_cast<std::size_t>(index)] && a.occupancy > 0) {
          if (!inRange) {
            // A circle of radius 0 sets no pixel.
            if (a.radius > 1) key = PackLook(true, index, a.radius, 0, 0, 0);
          } else {
            const std::int32_t s = walkByState ? std::clamp(a.state, 0, 2) : 0;
            // Only the flat overlays are patterned, so only they depend on the centre's phase.
            const bool phased = !shaded && s != 0;
            key = PackLook(false, index, std::max(a.radius, 1), s, phased ? (a.sx & 7) : 0, phased ? (row & 7) : 0);
            if (walkSticks) key |= kSticksBit;
            if (walkClipping && BehindPlane(a, plane)) key |= kClippedBit;
          }
        }
        if (!lists) keys[static_cast<std::size_t>(i)] = {key, a.sx, row};
        all |= key;
        if (!key) continue;
        ++drawn;
        const TDrawKey look = key & kLookBits;
        if (look != previous) {
          const auto at = std::find(distinct.begin(), distinct.end(), look);
          local = static_cast<std::uint32_t>(at - distinct.begin());
          if (at == distinct.end()) distinct.push_back(look);
          previous = look;
        }
        if (lists)
          band.File(*lists, a.sx, row, BallRows(static_cast<std::int32_t>(static_cast<std::uint32_t>(key))), local,
                    static_cast<std::uint32_t>(i), (key & kClippedBit) != 0);
      }
      counts[static_cast<std::size_t>(block) + 1] = drawn;
      flags[static_cast<std::size_t>(block)] = static_cast<std::uint8_t>(
          ((all & kSticksBit) ? 1 : 0) | ((all & kClippedBit) ? 2 : 0) | (disordered ? 4 : 0));
    };
    if (stampInto && filing && !sticks && !clipping && blocks > 0)
      WalkAndStamp(*stampInto, *filing, blocks, walkBlock, seen, flags, checkOrder, options);
    else
      numeric::ForEachBlock(n, kAtomBlock, parallel, walkBlock);
    for (const std::uint8_t f : flags) {
      anySticks = anySticks || (f & 1), anyClipped = anyClipped || (f & 2);
      if (checkOrder && (f & 4)) mInDepthOrder = false;
    }
    if (!mInDepthOrder) {
      items.clear();
      return;
    }
    for (const auto& distinct : seen)
      for (const TDrawKey look : distinct)
        if (mLookIds.try_emplace(look, static_cast<std::uint32_t>(looks.size())).second) looks.push_back(MakeLook(look));
    if (!mBandsDone.empty()) {
      // The looks of this painting, whose sprites the next one takes first.
      auto& lastLooks = Scratch().lastLooks;
      lastLooks.clear();
      for (const auto& [look, id] : mLookIds) lastLooks.push_back(look);
    }
    if (filing && !anySticks) {
      mPrefiled = true;
      mBlockLooks.resize(seen.size());
      for (std::size_t b = 0; b < seen.size(); ++b) {
        mBlockLooks[b].clear();
        for (const TDrawKey look : seen[b]) mBlockLooks[b].push_back(mLookIds.find(look)->second);
      }
      items.clear();
      return;
    }
    for (std::size_t b = 1; b < counts.size(); ++b) counts[b] += counts[b - 1];
    items.resize(counts.back());
    numeric::ForEachBlock(n, kAtomBlock, numeric::ThreadLimit(options.maxThreads), [&](long block, long from, long to) {
      std::uint32_t at = counts[static_cast<std::size_t>(block)];
      TDrawKey previous = 0;
      std::uint32_t id = 0;
      for (long i = from; i < to; ++i) {
        const TKeyed& keyed = keys[static_cast<std::size_t>(i)];
        const TDrawKey key = keyed.key;
        if (!key) continue;
        const TDrawKey look = key & kLookBits;
        if (look != previous) id = mLookIds.find(look)->second, previous = look;
        items[at++] = {keyed.h, keyed.q, id, (key & kSticksBit) ? static_cast<std::int32_t>(i) : -1, (key & kClippedBit) != 0};
      }
    });
  }

  // Whether the walk filed the atoms for the bands; BlockLooks()[block][j] is the look of the
  // block's local look number j.
  bool Prefiled() const { return mPrefiled; }
  // The walk again, making the items, when a sprite strayed beyond the rows the atoms were filed by.
  void FileAgainIfStrayed(const std::vector<const platform::TPixelSprite*>& sprites) {
    if (!mPrefiled) return;
    for (std::size_t k = 0; k < sprites.size(); ++k)
      if (!WithinBallRows(*sprites[k], looks[k].radius)) {
        Walk(mWalked.pass, mWalked.sticks, mWalked.byState, mWalked.plane, mWalked.options);
        return;
      }
  }
  const std::vector<std::vector<std::uint32_t>>& BlockLooks() const { return mBlockLooks; }
  // Per band, the blocks of filed atoms the walk stamped already (empty: none).
  const std::vector<long>& BandsDone() const { return mBandsDone; }
  // False when the walk checked the order and found an atom nearer than the one after it.
  bool InDepthOrder() const { return mInDepthOrder; }

  const TBuilderState& state;
  const Xtal& crystal;
  const std::vector<ScreenAtomRec>& atoms;
  std::vector<TItem>& items;
  std::vector<TBallLook> looks;
  bool anySticks = false, anyClipped = false;

private:
  // The atoms of the current layer (all when none is shown): false when nothing is to be drawn.
  bool LayerRange(std::int32_t n, std::int32_t& first, std::int32_t& last) const {
    const auto& layers = state.layers;
    if (layers.currentLayer >= 0 && layers.currentLayer < static_cast<std::int32_t>(layers.layers.size())) {
      const TLayer& layer = layers.layers[static_cast<std::size_t>(layers.currentLayer)];
      first = layer.firstAtom, last = layer.lastAtom;
      if (first < 0) return false;
    }
    return first < n && first <= last && last < n;
  }

  // Whether the atom lies behind the plane and its disc meets the plane's region.
  bool BehindPlane(const ScreenAtomRec& a, const TScreenPlane& plane) const {
    if (!CoveredByPlane(state, a, plane.equation)) return false;
    const std::int32_t row = state.geometry.yRes - a.sy, r = a.radius;
    const auto disc = platform::TRegion::FromOval(platform::MakeRect(a.sx - r, row - r, a.sx + r, row + r));
    return !disc.Intersected(*plane.region).IsEmpty();
  }

  TBallLook MakeLook(TDrawKey key) const {
    TBallLook look;
    const int index = static_cast<int>((key >> 32) & 127);
    const auto state = static_cast<std::int32_t>((key >> 39) & 3);
    look.color = Color(index);
    look.radius = static_cast<std::int32_t>(static_cast<std::uint32_t>(key));
    look.rim = platform::kBlack;
    if (key & kOutlineBit) {
      look.style = TBallStyle::kOutline;
      look.highlight = false;
      return look;
    }
    look.highlight = this->state.view.useAtomHighLite;
    if (mShaded) {
      look.style = TBallStyle::kShaded;
      // Selected rims are red, marked ones yellow.
      if (state == 1) look.rim = platform::RGBColor{65535, 0, 0};
      if (state == 2) look.rim = platform::RGBColor{65535, 65535, 0};
      const auto& view = this->state.view;
      look.lightX = view.lightX, look.lightY = view.lightY, look.lightZ = view.lightZ;
    } else {
      look.style = TBallStyle::kFlat;
      look.state = state;
      const auto phase = static_cast<std::int32_t>((key >> 42) & 63);
      look.phaseH = phase / 8, look.phaseV = phase % 8;
    }
    return look;
  }

  bool mShaded;
  bool mRotated;
  // The walk's blocks, and each band following them as far as the sprites it has and the depth
  // order let it: flags[block] & 4 marks a block out of order.
  void WalkAndStamp(platform::TPort& port, const TBandFiling& filing, long blocks,
                    const std::function<void(long, long, long)>& walkBlock,
                    const std::vector<std::vector<TDrawKey>>& seen, const std::vector<std::uint8_t>& flags,
                    bool checkOrder, const TScreenBallsOptions& options) {
    auto& scratch = Scratch();
    TrimBallSprites();
    const TBallSpritesUse keptSprites = UseBallSprites();
    std::unordered_map<TDrawKey, const platform::TPixelSprite*> known;
    for (const TDrawKey key : scratch.lastLooks) {
      const TBallLook look = MakeLook(key);
      const platform::TPixelSprite& sprite = BallSprite(look);
      if (WithinBallRows(sprite, look.radius)) known.emplace(key, &sprite);
    }
    const long bands = filing.bands;
    std::vector<std::vector<const platform::TPixelSprite*>> sprites(static_cast<std::size_t>(blocks));
    std::vector<std::uint8_t> stops(static_cast<std::size_t>(blocks), 0);
    mBandsDone.assign(static_cast<std::size_t>(bands), 0);
    std::uint8_t* base = port.BaseAddress();
    const std::int64_t rowBytes = port.RowBytes();
    const std::int32_t width = port.Bounds().Width();
    const auto& filed = scratch.filed;
    numeric::ForEachBlockInOrder(
        blocks + bands, 1, numeric::ThreadLimit(options.maxThreads),
        [&](long k, long, long, numeric::TBlockOrder& order) {
          if (k < blocks) {
            const long from = k * kAtomBlock;
            walkBlock(k, from, std::min<long>(from + kAtomBlock, static_cast<long>(atoms.size())));
            auto& mine = sprites[static_cast<std::size_t>(k)];
            for (const TDrawKey look : seen[static_cast<std::size_t>(k)]) {
              const auto found = known.find(look);
              mine.push_back(found == known.end() ? nullptr : found->second);
            }
            const bool unknown = std::find(mine.begin(), mine.end(), nullptr) != mine.end();
            stops[static_cast<std::size_t>(k)] = unknown || (checkOrder && (flags[static_cast<std::size_t>(k)] & 4));
            return;
          }
          const long band = k - blocks;
          const std::int32_t top = static_cast<std::int32_t>(band) * kBandRows,
                             bottom = std::min(top + kBandRows, filing.height);
          long block = 0;
          for (; block < blocks; ++block) {
            if (!order.WaitFor(block) || stops[static_cast<std::size_t>(block)]) break;
            const auto& mine = sprites[static_cast<std::size_t>(block)];
            for (const TFiled& e : filed[static_cast<std::size_t>(block)][static_cast<std::size_t>(band)])
              platform::StampPixelSprite(*mine[e.look], base, rowBytes, width, top, bottom, e.h, e.v);
          }
          mBandsDone[static_cast<std::size_t>(band)] = block;
        });
  }

  bool mPrefiled = false;
  bool mInDepthOrder = true;
  std::vector<long> mBandsDone;
  struct TWalked {
    TPass pass = TPass::kNothing;
    bool sticks = false, byState = false;
    TScreenPlane plane;
    TScreenBallsOptions options;
  } mWalked;
  std::vector<std::vector<std::uint32_t>> mBlockLooks;
  std::array<platform::RGBColor, kElements> mColors;
  std::unordered_map<TDrawKey, std::uint32_t> mLookIds;
};

// The sticks of the painting's atoms: each partner pair runs from the partner's end and from the
// atom's end to the middle.
class TStickMaker {
public:
  TStickMaker(TScratch& scratch, const TPaintList& list, const TBondList& rules, float angstromPerPixel,
              const TScreenBallsOptions& options)
      : list(list),
        pen(static_cast<std::int16_t>(std::clamp<long>(numeric::near(kStickWidth / angstromPerPixel), 1, 5))),
        mElements(scratch.elements) {
    const auto& atoms = list.atoms;
    mElements.resize(atoms.size());
    const auto parallel = numeric::ThreadLimit(options.maxThreads);
    numeric::ForEachBlock(static_cast<long>(atoms.size()), kAtomBlock, parallel, [&](long, long from, long to) {
      for (long i = from; i < to; ++i)
        mElements[static_cast<std::size_t>(i)] =
            static_cast<std::int16_t>(std::clamp(list.Element(atoms[static_cast<std::size_t>(i)]), -1, 32767));
    });
    mBonds.emplace(atoms, mElements, rules, ScreenBondRange(list.state, static_cast<std::int32_t>(atoms.size())),
                   options.maxThreads, &scratch.bonds);
    // The partners of the atoms with sticks, searched all at once.
    auto& wanted = scratch.wanted;
    wanted.assign(atoms.size(), 0);
    const auto& items = list.items;
    numeric::ForEachBlock(static_cast<long>(items.size()), kAtomBlock, parallel, [&](long, long from, long to) {
      for (long k = from; k < to; ++k)
        if (const std::int32_t i = items[static_cast<std::size_t>(k)].sticksOf; i >= 0)
          wanted[static_cast<std::size_t>(i)] = 1;
    });
    mBonds->SearchAll(wanted, options.maxThreads);
  }

  // Calls add(from, to, colour index) for the sticks atom i draws before its ball, in order.
  template <class TAdd>
  void Sticks(std::int32_t i, std::vector<TScreenBondMate>& spare, const TAdd& add) const {
    const auto& atoms = list.atoms;
    const TBuilderState& state = list.state;
    const auto mates = mBonds->Mates(i, spare);
    if (mates.empty()) return;
    const ScreenAtomRec& a = atoms[static_cast<std::size_t>(i)];
    const int zi = ColorIndex(mElements[static_cast<std::size_t>(i)]);
    const float r1 = state.covRad[static_cast<std::size_t>(zi)] * 0.5f * 0.96f;
    for (const TScreenBondMate& b : mates) {
      const int zj = ColorIndex(b.element);
      const float d = std::sqrt(b.distance2);
      if (!(d > kSameSpot)) continue;  // atoms on one spot have no direction between them
      const float r2 = state.covRad[static_cast<std::size_t>(zj)] * 0.5f * 0.96f;
      const float dh = static_cast<float>(a.sx - b.sx), dv = static_cast<float>(a.sy - b.sy);
      const platform::Point ei{static_cast<std::int32_t>(static_cast<float>(a.sx) - r1 * dh / d),
                               list.Row(static_cast<std::int32_t>(static_cast<float>(a.sy) - r1 * dv / d))};
      const platform::Point ej{static_cast<std::int32_t>(static_cast<float>(b.sx) + r2 * dh / d),
                               list.Row(static_cast<std::int32_t>(static_cast<float>(b.sy) + r2 * dv / d))};
      const platform::Point mid{static_cast<std::int32_t>(numeric::near(static_cast<float>(ei.h + ej.h) / 2)),
                                static_cast<std::int32_t>(numeric::near(static_cast<float>(ei.v + ej.v) / 2))};
      add(ej, mid, zj);
      add(ei, mid, zi);
    }
  }

  void Prefetch(std::int32_t i) const { mBonds->Prefetch(i); }

  const TPaintList& list;
  const std::int16_t pen;

private:
  std::vector<std::int16_t>& mElements;
  std::optional<TScreenBonds> mBonds;
};

// The sticks of every item that has them, in item order, to be drawn through the port.
void MakeSticks(TScratch& scratch, const TPaintList& list, const TBondList& rules, float angstromPerPixel,
                const TScreenBallsOptions& options) {
  auto& offsets = scratch.offsets;
  offsets.assign(list.items.size() + 1, 0);
  if (!list.anySticks) return;
  const TStickMaker maker(scratch, list, rules, angstromPerPixel, options);
  const long count = static_cast<long>(list.items.size());
  auto& made = scratch.blockSticks;
  made.resize(static_cast<std::size_t>(numeric::BlockCount(count, kStickBlock)));
  numeric::ForEachBlock(count, kStickBlock, numeric::ThreadLimit(options.maxThreads), [&](long block, long from, long to) {
    std::vector<TScreenBondMate> partners;
    auto& out = made[static_cast<std::size_t>(block)];
    out.clear();
    for (long k = from; k < to; ++k) {
      const std::int32_t i = list.items[static_cast<std::size_t>(k)].sticksOf;
      if (i >= 0)
        maker.Sticks(i, partners, [&](platform::Point a, platform::Point b, int index) {
          out.push_back(TStick{a, b, list.Color(index), maker.pen});
        });
      offsets[static_cast<std::size_t>(k) + 1] = static_cast<std::uint32_t>(out.size());
    }
  });
}

// One call at a time through the port: pictures, printers, clipped and indexed ports.
void PaintThroughPort(platform::TPort& port, const TPaintList& list, const TScreenPlane& plane) {
  const TScratch& scratch = Scratch();
  for (std::size_t k = 0; k < list.items.size(); ++k) {
    const TItem& item = list.items[k];
    platform::TRegion saved;
    if (item.clipped) {
      saved = port.GetClip();
      port.SetClip(saved.Subtracted(*plane.region));
    }
    for (const TStick& stick : SticksOf(scratch, scratch.blockSticks, k)) {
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

// The square-pen line writer: the pen's square at every point of LineTo's walk, limited to the
// band's rows and the port's columns, and to the pixels `hidden` leaves open.
void WriteStick(const TStampStick& s, std::int32_t pen, std::uint8_t* base, std::int64_t rowBytes, std::int32_t width,
                std::int32_t top, std::int32_t bottom, const std::uint8_t* hidden) {
  std::int64_t x = s.from.h, y = s.from.v;
  const std::int64_t dx = std::abs(std::int64_t{s.to.h} - s.from.h), dy = -std::abs(std::int64_t{s.to.v} - s.from.v);
  const int sx = s.from.h < s.to.h ? 1 : -1, sy = s.from.v < s.to.v ? 1 : -1;
  std::int64_t error = dx + dy;
  for (;;) {
    const std::int64_t r0 = std::max<std::int64_t>(y, top), r1 = std::min<std::int64_t>(y + pen, bottom);
    const std::int64_t c0 = std::max<std::int64_t>(x, 0), c1 = std::min<std::int64_t>(x + pen, width);
    for (std::int64_t r = r0; r < r1; ++r) {
      auto* row = reinterpret_cast<std::uint32_t*>(base + r * rowBytes);
      const std::uint8_t* mask = hidden ? hidden + r * width : nullptr;
      for (std::int64_t c = c0; c < c1; ++c)
        if (!mask || !mask[c]) row[c] = s.value;
    }
    if (x == s.to.h && y == s.to.v) break;
    const std::int64_t e2 = 2 * error;
    if (e2 >= dy) error += dy, x += sx;
    if (e2 <= dx) error += dx, y += sy;
  }
}

// Straight into the port's pixels, on all cores, band by band: each band draws, in list order,
// the items that reach it. With sticks (by `rules` at `angstromPerPixel`), each block of items
// makes its items' sticks as it files them.
void PaintStamps(platform::TPort& port, TPaintList& list, const TScreenPlane& plane, const TScreenBallsOptions& options,
                 const TBondList* rules, float angstromPerPixel) {
  auto& scratch = Scratch();
  TrimBallSprites();
  const TBallSpritesUse keptSprites = UseBallSprites();
  std::vector<const platform::TPixelSprite*> sprites(list.looks.size());
  for (std::size_t k = 0; k < list.looks.size(); ++k) sprites[k] = &BallSprite(list.looks[k]);
  list.FileAgainIfStrayed(sprites);
  const platform::Rect bounds = port.Bounds();
  const platform::Point origin = port.Origin();
  const std::int32_t width = bounds.Width(), height = bounds.Height();
  // The plane's pixels, which the atoms behind it leave alone.
  auto& hidden = scratch.hidden;
  hidden.clear();
  if (list.anyClipped) {
    hidden.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    for (const platform::Rect& r : plane.region->Rects()) {
      const std::int32_t left = std::max(r.left - origin.h, 0), right = std::min(r.right - origin.h, width);
      for (std::int32_t y = std::max(r.top - origin.v, 0); y < std::min(r.bottom - origin.v, height); ++y)
        if (left < right) std::fill_n(hidden.begin() + static_cast<std::ptrdiff_t>(y) * width + left, right - left, 1);
    }
  }
  std::uint8_t* base = port.BaseAddress();
  const std::int64_t rowBytes = port.RowBytes();
  const long bands = (height + kBandRows - 1) / kBandRows;
  const auto parallel = numeric::ThreadLimit(options.maxThreads);
  const bool withSticks = list.anySticks && rules;
  std::vector<std::pair<std::int32_t, std::int32_t>> rows(sprites.size());
  for (std::size_t k = 0; k < sprites.size(); ++k) rows[k] = SpriteRows(*sprites[k]);
  // The items of each band in list order: every block of items files its own into one list per
  // band, and a band takes the blocks' lists in block order. The walk filed them already unless a
  // sprite strayed beyond the rows they were filed by, or there are sticks.
  const bool prefiled = list.Prefiled();
  const long items = static_cast<long>(prefiled ? list.atoms.size() : list.items.size());
  const long blocks = numeric::BlockCount(items, kAtomBlock);
  auto& filed = scratch.filed;
  if (filed.size() < static_cast<std::size_t>(blocks)) filed.resize(static_cast<std::size_t>(blocks));
  std::optional<TStickMaker> maker;
  std::array<std::uint32_t, kElements> values{};
  if (withSticks) {
    maker.emplace(scratch, list, *rules, angstromPerPixel, options);
    for (int k = 0; k < kElements; ++k) values[static_cast<std::size_t>(k)] = platform::PixelValue(list.Color(k));
    scratch.offsets.resize(static_cast<std::size_t>(items) + 1);
    scratch.blockStamps.resize(std::max(scratch.blockStamps.size(), static_cast<std::size_t>(blocks)));
  }
  const std::int32_t pen = maker ? maker->pen : 1;
  if (!prefiled) numeric::ForEachBlock(items, kAtomBlock, parallel, [&](long block, long from, long to) {
    auto& lists = filed[static_cast<std::size_t>(block)];
    lists.resize(static_cast<std::size_t>(bands));
    for (auto& l : lists) l.clear();
    std::vector<TScreenBondMate> partners;
    std::vector<TStampStick>* sticks = withSticks ? &scratch.blockStamps[static_cast<std::size_t>(block)] : nullptr;
    if (sticks) sticks->clear();
    for (long k = from; k < to; ++k) {
      const TItem& item = list.items[static_cast<std::size_t>(k)];
      // The bands the item touches, its sticks included.
      const std::int32_t h = item.h - origin.h, v = item.q - origin.v;
      std::int32_t top = v + rows[item.look].first, bottom = v + rows[item.look].second + 1;
      if (sticks) {
        constexpr long kAhead = 4;
        if (k + kAhead < to)
          if (const std::int32_t ahead = list.items[static_cast<std::size_t>(k + kAhead)].sticksOf; ahead >= 0)
            maker->Prefetch(ahead);
        if (item.sticksOf >= 0)
          maker->Sticks(item.sticksOf, partners, [&](platform::Point a, platform::Point b, int index) {
            const auto ends = platform::LineWalkEnds(a, b, {pen, pen}, bounds);
            if (!ends) return;  // no pixel of the port is in its reach
            const TStampStick stick{{ends->first.h - origin.h, ends->first.v - origin.v},
                                    {ends->second.h - origin.h, ends->second.v - origin.v},
                                    values[static_cast<std::size_t>(index)]};
            top = std::min({top, stick.from.v, stick.to.v});
            bottom = std::max({bottom, stick.from.v + pen, stick.to.v + pen});
            sticks->push_back(stick);
          });
        scratch.offsets[static_cast<std::size_t>(k) + 1] = static_cast<std::uint32_t>(sticks->size());
      }
      top = std::max(top, 0), bottom = std::min(bottom, height);
      if (top >= bottom) continue;
      const TFiled entry{h, v, item.look, static_cast<std::uint32_t>(k) | (item.clipped ? kFiledClipped : 0u)};
      for (long b = top / kBandRows; b <= (bottom - 1) / kBandRows; ++b) lists[static_cast<std::size_t>(b)].push_back(entry);
    }
  });
  // The bands the walk stamped in part or whole go on from where they stopped.
  const auto& done = list.BandsDone();
  const auto from = [&](long band) { return done.empty() ? 0L : done[static_cast<std::size_t>(band)]; };
  bool rest = false;
  for (long band = 0; band < bands && !rest; ++band) rest = from(band) < blocks;
  if (rest)
    numeric::ForEachBlock(bands, 1, parallel, [&](long band, long, long) {
      const std::int32_t top = static_cast<std::int32_t>(band) * kBandRows, bottom = std::min(top + kBandRows, height);
      for (long block = from(band); block < blocks; ++block) {
        const std::uint32_t* looks = prefiled ? list.BlockLooks()[static_cast<std::size_t>(block)].data() : nullptr;
        for (const TFiled& e : filed[static_cast<std::size_t>(block)][static_cast<std::size_t>(band)]) {
          const std::uint8_t* mask = (e.item & kFiledClipped) ? hidden.data() : nullptr;
          if (withSticks)
            for (const TStampStick& stick : SticksOf(scratch, scratch.blockStamps, e.item & ~kFiledClipped))
              WriteStick(stick, pen, base, rowBytes, width, top, bottom, mask);
          platform::StampPixelSprite(*sprites[looks ? looks[e.look] : e.look], base, rowBytes, width, top, bottom, e.h,
                                     e.v, mask);
        }
      }
    });
  port.Flush();
}

bool Stamps(const platform::TPort& port, const TScreenBallsOptions& options) {
  return options.stamps && platform::PortTakesSprites(port);
}

// The bands the stamps paint the port in; none when the port is painted call by call.
std::optional<TBandFiling> StampBands(const platform::TPort& port, const TScreenBallsOptions& options) {
  if (!Stamps(port, options)) return std::nullopt;
  const std::int32_t height = port.Bounds().Height();
  return TBandFiling{port.Origin(), height, (height + kBandRows - 1) / kBandRows};
}

void Paint(platform::TPort& port, TPaintList& list, const TScreenPlane& plane, bool sticksOn,
           const TScreenBallsOptions& options) {
  const TBuilderState& state = list.state;
  const bool single = state.view.currentView == TViewKind::kCrystal;
  const bool stamps = Stamps(port, options);
  const float scale = single && state.view.xtalView == TXtalViewKind::kUnitCellBlock ? state.geometry.scale
                                                                                      : state.xSection.angstromPerPixel;
  const TBondList* rules = sticksOn ? (single ? &list.crystal.bondList : &state.globalBondList) : nullptr;
  if (stamps) {
    PaintStamps(port, list, plane, options, rules, scale);
    return;
  }
  auto& scratch = Scratch();
  if (rules)
    MakeSticks(scratch, list, *rules, scale, options);
  else
    scratch.offsets.assign(list.items.size() + 1, 0);
  PaintThroughPort(port, list, plane);
}

}  // namespace

bool Print3DScreenBalls(platform::TPort& port, const TBuilderState& state, const Xtal& crystal,
                        const std::vector<ScreenAtomRec>& atoms, const TScreenPlane& plane,
                        const TScreenBallsOptions& options) {
  const auto scratch = KeptScratch().Use();
  TPaintList list(state, crystal, atoms, true);
  const auto& view = state.view;
  const bool block = view.ShowsCrystal(TXtalViewKind::kUnitCellBlock);
  const bool sticks = block || view.currentView == TViewKind::kCrystal
                          ? crystal.drawBonds != 0
                          : view.currentView == TViewKind::kInterface && view.drawBonds;
  // The block's rims are black whatever the atoms' states.
  const auto bands = StampBands(port, options);
  list.Walk(block ? TPass::kBlock : TPass::kLayers, sticks, !block, plane, options, bands ? &*bands : nullptr,
            options.onlyInDepthOrder, &port);
  if (!list.InDepthOrder()) return false;
  Paint(port, list, plane, sticks, options);
  return true;
}

bool Draw2DScreenBalls(platform::TPort& port, const TBuilderState& state, const Xtal& crystal,
                       const std::vector<ScreenAtomRec>& atoms, const TScreenPlane& plane,
                       const TScreenBallsOptions& options) {
  const auto scratch = KeptScratch().Use();
  TPaintList list(state, crystal, atoms, false);
  const auto& view = state.view;
  TPass pass = TPass::kNothing;
  if (view.ShowsSections()) pass = TPass::kLayers;
  if (view.ShowsCrystal(TXtalViewKind::kUnitCellBlock)) pass = TPass::kBlock;
  const bool sticks = view.currentView == TViewKind::kInterface ? view.drawBonds : crystal.drawBonds != 0;
  const auto bands = StampBands(port, options);
  list.Walk(pass, sticks, true, plane, options, bands ? &*bands : nullptr, options.onlyInDepthOrder, &port);
  if (!list.InDepthOrder()) return false;
  Paint(port, list, plane, sticks && pass != TPass::kNothing, options);
  return true;
}

}  // namespace qrvs::builder

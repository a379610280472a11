// The atom-editing tools on the canvas: add, delete and move atoms of a section view, the atom
// dialog of the information tool, and the add-atom tool's settings.

#include "builder/ui/EditTools.h"

#include <algorithm>
#include <array>
#include <string>

#include "builder/CanvasLayout.h"
#include "builder/TBuilderState.h"
#include "builder/ValueDialogs.h"
#include "builder/ui/AtomBalls.h"
#include "builder/ui/BuilderWindows.h"
#include "builder/ui/CanvasTools.h"
#include "builder/ui/MeasureTools.h"
#include "builder/ui/ScreenRedraw.h"
#include "builder/ui/TBuilderDialog.h"
#include "builder/ui/ViewCommands.h"
#include "builder/ui/ViewWindow.h"
#include "builder/ui/ViewWindowPainter.h"
#include "crystal/ElementData.h"
#include "platform/FormatText.h"
#include "platform/ui/Events.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/PixelSprite.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"

namespace qrvs::builder {
namespace {

std::string ItemText(const platform::TPlatformWindow& w, int item) { return w.GetControlText(platform::ItemId(item)); }

// The atom dialog (139): item 3 the element symbol, 4 to 8 x, y, z, the Debye-Waller factor and
// the occupancy. A field typed into counts as edited.
class TAtomDialog : public TBuilderDialog {
public:
  TAtomDialog() : TBuilderDialog(139) {}
  std::array<bool, 6> edited{};

protected:
  void ItemHit(short item) override {
    if (item >= 3 && item <= 8) edited[static_cast<std::size_t>(item - 3)] = true;
  }
};

}  // namespace

TAtomDragSprite::TAtomDragSprite(const TBuilderState& state, const TAtomDrag& drag)
    : mRadius(std::max<std::int32_t>(drag.radius, 1)) {
  mSprite = CreateOffScreen(platform::MakeRect(0, 0, 2 * mRadius, 2 * mRadius));
  if (!mSprite) return;
  platform::TPort& port = mSprite->Port();
  port.PenNormal();
  port.BackColor(platform::kWhite);
  port.EraseRect(port.Bounds());
  for (const std::int32_t i : drag.atoms) {
    const ScreenAtomRec& a = state.screenAtoms[static_cast<std::size_t>(i)];
    TBallLook look;
    look.style = state.view.threeDBalls ? TBallStyle::kShaded : TBallStyle::kFlat;
    look.color = ViewElementColor(state, a.atomicNumber);
    look.radius = a.radius;
    look.rim = platform::kBlack;
    look.highlight = state.view.useAtomHighLite;
    look.lightX = state.view.lightX, look.lightY = state.view.lightY, look.lightZ = state.view.lightZ;
    DrawBallLook(port, look, mRadius, mRadius);
  }
  // Stamped in the OR manner: only the pixels that are not white cover the picture.
  mStamp.reach = mRadius;
  for (std::int32_t v = 0; v < 2 * mRadius; ++v) {
    std::int32_t h = 0;
    while (h < 2 * mRadius) {
      while (h < 2 * mRadius && port.GetPixel({h, v}) == platform::kWhite) ++h;
      const std::int32_t from = h;
      while (h < 2 * mRadius && port.GetPixel({h, v}) != platform::kWhite) ++h;
      if (h == from) continue;
      mDrawn = mDrawn.United(platform::TRegion::FromRect(platform::MakeRect(from, v, h, v + 1)));
      mStamp.runs.push_back({v - mRadius, from - mRadius, h - from, static_cast<std::uint32_t>(mStamp.values.size())});
      for (std::int32_t x = from; x < h; ++x) mStamp.values.push_back(platform::PixelValue(port.GetPixel({x, v})));
    }
  }
}

TAtomDragSprite::~TAtomDragSprite() = default;

void TAtomDragSprite::Show(TViewWindow& canvas, platform::Point from, platform::Point to) {
  const std::int32_t r = mRadius;
  const platform::Rect area = canvas.DrawingArea();
  const platform::Rect a = platform::MakeRect(from.h - r, from.v - r, from.h + r, from.v + r);
  const platform::Rect b = platform::MakeRect(to.h - r, to.v - r, to.h + r, to.v + r);
  const platform::Rect u = platform::SectRect(platform::UnionRect(a, b), area);
  platform::TPort& window = canvas.Window().Port();
  // The picture without the moving atoms where the sprite was and is, then the sprite. The copy
  // tells the window that the union changed; it reaches the screen at the next turn of the event
  // loop, the sprite with it.
  platform::CopyBits(canvas.OffscreenPort(), window, u, u, platform::TransferMode::Copy);
  if (!mSprite) return;
  if (mStampable < 0) {
    // The window's clip and origin stay as they are while the button is down.
    const platform::Point origin = window.Origin();
    mStampable = platform::PortTakesSprites(window) && origin.h == 0 && origin.v == 0 && area.left >= 0 &&
                 area.top >= 0 && area.right <= window.Bounds().right && area.bottom <= window.Bounds().bottom;
  }
  if (mStampable) {
    platform::StampPixelSprite(mStamp, window.BaseAddress(), window.RowBytes(), area.right, area.top, area.bottom,
                               to.h, to.v);
    return;
  }
  const platform::TRegion clip = mDrawn.Translated(b.left, b.top).Intersected(platform::TRegion::FromRect(u));
  platform::CopyBits(mSprite->Port(), window, platform::MakeRect(0, 0, 2 * r, 2 * r), b, platform::TransferMode::Copy,
                     &clip);
}

void MoveAtomStep(TBuilderState& state, TViewWindow& canvas, const TAtomDrag& drag, TAtomDragSprite& sprite,
                  platform::Point& pos, platform::Point& m0, platform::Point m) {
  const platform::Point next{pos.h + (m.h - m0.h), pos.v + (m.v - m0.v)};
  sprite.Show(canvas, pos, next);
  if (state.view.showLocationInfo && state.hooks.status) {
    state.Status(AtomDragText(state, drag, next));
    state.canvasMouse.cursorPos = m;
  }
  m0 = m;
  pos = next;
  DragAtomsTo(state, drag, next);
}

void AddAtom(TBuilderState& state, TViewWindow& canvas, platform::Point p) {
  const TPick point = PickFreePoint(state, p, platform::ShiftKeyDown(), state.measure.lastMouseClick);
  const bool layered = state.layers.currentLayer != -1 || !state.layers.layers.empty();
  if (!AddScreenAtom(state, point, state.measure.atomicNum)) return;
  // The layers were made anew: the pop-up and the bar follow them.
  if (layered) canvas.RebuildLayerMenu();
  ReDrawScreenAtoms(state, canvas);
}

void DeleteAtom(TBuilderState& state, TViewWindow& canvas, platform::Point p) {
  const auto pick = ToolPick(state, canvas, p, true, false);
  if (!pick) return;
  if (DeleteScreenAtoms(state, *pick) > 0) ReDrawScreenAtoms(state, canvas);
}

void MoveAtom(TBuilderState& state, TViewWindow& canvas, platform::Point p) {
  const auto pick = ToolPick(state, canvas, p, true, false);
  if (!pick) return;
  const TAtomDrag drag = BeginAtomDrag(state, *pick, PickedStack(*pick));
  // The canvas's picture without the moving atoms, which the sprite carries.
  ReDrawScreenAtoms(state, canvas);
  TAtomDragSprite sprite(state, drag);
  platform::Point pos = drag.startPoint, m0 = p;
  sprite.Show(canvas, pos, pos);
  if (state.view.showLocationInfo && state.hooks.status) {
    state.Status(AtomDragText(state, drag, pos));
    state.canvasMouse.cursorPos = m0;
  }
  auto follow = [&](platform::Point m) {
    if (m != m0) MoveAtomStep(state, canvas, drag, sprite, pos, m0, m);
  };
  const std::vector<platform::Point> path = platform::TrackMouse(canvas.Window(), follow);
  if (!path.empty()) follow(path.back());
  EndAtomDrag(state, drag);
  ReDrawScreenAtoms(state, canvas);
}

void DisplayAtomStatistics(TBuilderState& state, TViewWindow& canvas, platform::Point p) {
  const auto pick = ToolPick(state, canvas, p, true, true);
  if (!pick) return;
  TAtomDialog dialog;
  platform::TPlatformWindow* w = dialog.PlatformWindow();
  if (w == nullptr) {
    state.PutMessage(kNoResourceText);
    return;
  }
  if (const auto fields = AtomDialogFields(state, *pick))
    for (int item = 3; item <= 8; ++item)
      w->SetControlText(platform::ItemId(item), (*fields)[static_cast<std::size_t>(item - 3)]);
  std::array<std::string, 6> before;
  for (int item = 3; item <= 8; ++item) before[static_cast<std::size_t>(item - 3)] = ItemText(*w, item);
  dialog.edited.fill(false);
  w->SelectControlText(platform::ItemId(3));
  if (!dialog.Run()) return;
  std::array<std::string, 6> fields;
  std::array<bool, 6> edited = dialog.edited;
  for (std::size_t k = 0; k < 6; ++k) {
    fields[k] = ItemText(*w, static_cast<int>(k) + 3);
    edited[k] = edited[k] || fields[k] != before[k];
  }
  const int elementBefore = IsRotatedCrystalView(state) && pick->atomicNumber >= 0 &&
                                    pick->atomicNumber < state.CurrentXtal().numAtoms()
                                ? state.CurrentXtal().atoms[static_cast<std::size_t>(pick->atomicNumber)].atomicNumber
                                : pick->atomicNumber;
  const TAtomDialogResult result = ApplyAtomDialog(state, *pick, fields, edited);
  if (result.changed) {
    if (IsRotatedCrystalView(state))
      RedrawCrystalView(state, canvas);
    else
      ReDrawScreenAtoms(state, canvas);
  }
  // A new element joins the atom window's list.
  if (result.element != 0 && (edited[0] || result.element != elementBefore)) {
    SetExtraAtoms(state, ElementSymbol(result.element));
    state.ElementsChanged();
  }
}

bool SetAddAtomData(TBuilderState& state) {
  TBuilderDialog dialog(138);
  platform::TPlatformWindow* w = dialog.PlatformWindow();
  if (w == nullptr) {
    state.PutMessage("Missing Resource");
    return false;
  }
  float* values[3] = {&state.view.dwFactor, &state.view.occFactor, &state.measure.zPos};
  for (int k = 0; k < 3; ++k) w->SetControlText(platform::ItemId(3 + k), platform::FormatText("%.2f", *values[k]));
  w->SelectControlText(platform::ItemId(3));
  // The Debye-Waller factor B = 8π²⟨u²⟩ [Å²] is no atom's below 0, and an occupancy is a share
  // of a site; an empty field keeps its value.
  const std::vector<TNumberField> ranges = {
      {3, 0, 1.0e6, false, "The Debye-Waller factor must lie between 0 and 1000000 \u00c5\u00b2",
       TBlankField::kKeepsValue},
      {4, 0, 1, false, "The occupancy must lie between 0 and 1", TBlankField::kKeepsValue},
      {5, -3.0e38, 3.0e38, false, "The height must be a number of \u00c5", TBlankField::kKeepsValue},
  };
  do {
    if (!dialog.Run()) return false;
  } while (RefuseOutOfRange(state, *w, ranges));
  for (int k = 0; k < 3; ++k)
    if (const auto typed = TypedNumber(ItemText(*w, 3 + k))) *values[k] = *typed;
  return true;
}

}  // namespace qrvs::builder

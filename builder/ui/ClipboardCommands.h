#pragma once
// The Edit menu's commands on the canvas's atoms: Cut, Copy, Paste and Clear of the atoms inside
// the marquee, Select All, and the two precipitate commands of the penetrating lattices. The
// atoms copied or pasted float under the marquee; committing the marquee pastes them where it
// lies (EraseRoi calls CommitAtomPasteInWindow).

#include <functional>

#include "app/ui/TWindow.h"
#include "platform/Geometry.h"

namespace platform {
class TOffscreenWorld;
class TPort;
}  // namespace platform

namespace qrvs::builder {

class TBuilderState;
class TViewWindow;

// Whether Cut, Copy, Paste and Clear act on the canvas picture rather than on atoms: in the
// rotated crystal without Option, elsewhere with it.
bool EditActsOnPicture(const TBuilderState& state, bool optionDown);

// The clip buffer may be null (no room for it): the atoms are taken all the same.
void DoCutAtoms(TBuilderState& state, TViewWindow& canvas, platform::TOffscreenWorld* clipBuffer);
void DoCopyAtoms(TBuilderState& state, TViewWindow& canvas, platform::TOffscreenWorld* clipBuffer);
void DoPasteAtoms(TBuilderState& state, TViewWindow& canvas);
void DoSelectAll(TBuilderState& state, TViewWindow& canvas);
// Precipitate of A (true) or of B, with the atoms it removed from the precipitate's own crystal
// kept on the clipboard.
void DoPrecipitate(TBuilderState& state, TViewWindow& canvas, bool ofA);
// The floating atoms pasted where the marquee lies and the view drawn again; called by the
// marquee's commit before it forgets the marquee.
void CommitAtomPasteInWindow(TBuilderState& state, TViewWindow& canvas);

// Where the viewer of W × H pixels shows a picture lying at `picture`: in each direction a
// picture narrower than the viewer whole, centred; a wider one its middle W (or H) pixels from
// the viewer's edge. Halves truncated.
struct TViewerPlacement {
  platform::Rect source, destination;
};
TViewerPlacement ViewerPlacement(const platform::Rect& picture, std::int32_t width, std::int32_t height);

// The clipboard viewer: a floating window showing the clip buffer's picture as placed above.
// Its close box hides it and tells `closed`.
class TClipboardWindow : public TWindow {
public:
  explicit TClipboardWindow(std::function<void()> closed);
  // Keeps the picture (the port must outlive the window) and draws it.
  void ShowPicture(const platform::TPort* clipBuffer, const platform::Rect& picture);
  void Draw() override;
  void DoGoAway() override;

private:
  std::function<void()> mClosed;
  const platform::TPort* mClip = nullptr;
  platform::Rect mPicture;
};

}  // namespace qrvs::builder

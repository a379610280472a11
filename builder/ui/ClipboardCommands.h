#pragma once
// The Edit menu on the canvas: Cut, Copy, Paste and Clear of the picture inside the marquee (the
// screen forms) or of the atoms inside it (the atom forms), Select All, and the two precipitate
// commands of the penetrating lattices. Both forms keep the marquee's pixels in the clip buffer.
// What is copied or pasted floats under the marquee; committing the marquee stamps it into the
// canvas, and floating atoms are then pasted where it lies (EraseRoi calls
// CommitAtomPasteInWindow).

#include <functional>

#include "app/ui/TWindow.h"
#include "platform/Geometry.h"

namespace platform {
class TOffscreenWorld;
class TPort;
}  // namespace platform

namespace qrvs::builder {

class TBuilderCanvas;
class TBuilderState;
class TViewWindow;

// Cut (and Clear), Copy and Paste, in the form EditActsOnPicture chooses. The screen forms need
// the canvas's clip buffer: without one (no room for it) they do nothing; the atom forms take the
// atoms all the same. Cut and Copy first want a marquee within the drawing area (the message
// otherwise).
void DoCut(TBuilderState& state, TBuilderCanvas& canvas, bool optionDown);
void DoCopy(TBuilderState& state, TBuilderCanvas& canvas, bool optionDown);
// The screen paste takes an image from the system clipboard when the program's own clipboard is
// empty; without a marquee the picture lands centred in the canvas, in a marquee scaled to it.
void DoPaste(TBuilderState& state, TBuilderCanvas& canvas, bool optionDown);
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

// The clipboard viewer: a floating window with a frame and a close box, showing the clip
// buffer's picture as placed above. Its close box hides it and tells `closed`.
class TClipboardWindow : public TWindow {
public:
  explicit TClipboardWindow(std::function<void()> closed);
  // Puts the viewer beside the canvas (`canvasFrame` its whole window, global coordinates):
  // right of it, level with its top; where the screen has no room there, below it; else at the
  // screen's right edge.
  void PlaceBeside(const platform::Rect& canvasFrame, const platform::Rect& screen);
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

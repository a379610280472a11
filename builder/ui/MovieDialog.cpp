#include "builder/ui/MovieDialog.h"

#include <cstdlib>
#include <optional>
#include <string>

#include "app/FieldNumber.h"
#include "builder/CrystalDrawing.h"
#include "builder/CrystalView.h"
#include "builder/TBuilderState.h"
#include "builder/ViewRotation.h"
#include "builder/ui/RecipLatticeDrawing.h"
#include "builder/ui/TBuilderDialog.h"
#include "builder/ui/ViewWindow.h"
#include "builder/ui/ViewWindowPainter.h"
#include "picturefiles/ui/MovieFiles.h"
#include "platform/ui/Events.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/RecordedPicture.h"

namespace qrvs::builder {
namespace {

constexpr int kFramesItem = 4;
constexpr int kFirstAxisItem = 7;  // x, then y (8) and z (9)

class TMovieDialog : public TBuilderDialog {
public:
  explicit TMovieDialog(TBuilderState& state) : TBuilderDialog(148), mState(state) {}
  void ChooseAxis(int axis) {
    mState.geometry.whichRotAxis = axis;
    for (int k = 0; k < 3; ++k) PlatformWindow()->SetControlValue(platform::ItemId(kFirstAxisItem + k), k == axis ? 1 : 0);
  }
  int Frames() const { return mFrames; }

protected:
  void ItemHit(short item) override {
    if (item >= kFirstAxisItem && item < kFirstAxisItem + 3) ChooseAxis(item - kFirstAxisItem);
  }
  // The number of frames of the full turn: a whole number from 1 to kMaxMovieFrames.
  bool AcceptEntries() override {
    const TNumberField frames{
        kFramesItem, 1, kMaxMovieFrames, true,
        "The number of frames must be a whole number from 1 to " + std::to_string(kMaxMovieFrames)};
    if (RefuseOutOfRange(mState, *PlatformWindow(), {frames})) return false;
    mFrames = static_cast<int>(FieldValue(*PlatformWindow(), frames).value_or(kMovieFrames));
    return true;
  }

private:
  TBuilderState& mState;
  int mFrames = kMovieFrames;
};

}  // namespace

std::unique_ptr<platform::TRecordedPicture> RecordMovieFrame(TBuilderState& state, TViewWindow& window) {
  platform::TPort& port = window.OffscreenPort();
  Xtal& crystal = state.CurrentXtal();
  platform::OpenPicture(port, window.DrawingArea());
  TViewWindowPainter painter(port, state, crystal);
  if (state.view.drawRealLattice) {
    RotateCrystal(state, crystal, painter);
  } else {
    // The reciprocal lattice alone still turns with the view.
    RebuildScreenMatrix(state, crystal);
    painter.Erase();
  }
  DrawCanvasLattices(state, port);
  return platform::ClosePicture(port);
}

bool DoMakeMovie(TBuilderState& state, TViewWindow& window, const TMovieFrameRecorder& record) {
  const int oldAxis = state.geometry.whichRotAxis;
  TMovieDialog dialog(state);
  platform::TPlatformWindow* w = dialog.PlatformWindow();
  if (w == nullptr) {
    state.PutMessage(kNoResourceText);
    return false;
  }
  dialog.ChooseAxis(1);
  // One full turn, in 60 frames unless the person types another number.
  w->SetControlText(platform::ItemId(kFramesItem), std::to_string(kMovieFrames));
  w->SelectControlText(platform::ItemId(kFramesItem));
  if (!dialog.Run()) {
    state.geometry.whichRotAxis = oldAxis;
    return false;
  }
  // No event is served while the frames are made: the dialog goes now, and what it and the save
  // panel covered is painted again before the first frame.
  w->Hide();

  MyMovieRecord movie;
  // The frame leaves out the layer bar, the window's lowest 15 pixels.
  movie.frameRect = window.DrawingArea();
  if (!CreateNewMovie("untitled", &movie)) return false;
  if (!OpenVideoTracks(&movie)) return false;
  platform::ServeWindowUpdates();
  const int frames = dialog.Frames();
  for (int frame = 0; frame < frames; ++frame) {
    MovieStep(state, frames);
    std::unique_ptr<platform::TRecordedPicture> picture = record ? record() : RecordMovieFrame(state, window);
    if (!picture) {
      // The frames so far still make a movie.
      state.PutMessage("Out of Memory");
      break;
    }
    if (!AddPictToMovie(&movie, *picture)) return false;  // said why; no file is left
    window.CopyToWindow();
    // No event is served while the movie is made: the frame goes to the screen now, and with it
    // the canvas where the closed dialog and save panel were.
    window.Window().UpdateNow();
  }
  CloseVideoTracks(&movie);
  return CloseMovie(&movie);
}

}  // namespace qrvs::builder

#include "builder/ui/MovieDialog.h"

#include <string>

#include "app/ui/TDialog.h"
#include "builder/CrystalDrawing.h"
#include "builder/TBuilderState.h"
#include "builder/ViewRotation.h"
#include "builder/ui/ViewWindow.h"
#include "builder/ui/ViewWindowPainter.h"
#include "fileformats/ui/MovieFiles.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/RecordedPicture.h"

namespace qrvs::builder {
namespace {

constexpr int kFramesItem = 4;
constexpr int kFirstAxisItem = 7;  // x, then y (8) and z (9)

class TMovieDialog : public TDialog {
public:
  explicit TMovieDialog(TBuilderState& state) : TDialog(148), mState(state) {}
  void ChooseAxis(int axis) {
    mState.geometry.whichRotAxis = axis;
    for (int k = 0; k < 3; ++k) PlatformWindow()->SetControlValue(platform::ItemId(kFirstAxisItem + k), k == axis ? 1 : 0);
  }
  void ProcessDialogHit(short item) override {
    if (item >= kFirstAxisItem && item < kFirstAxisItem + 3) ChooseAxis(item - kFirstAxisItem);
  }

private:
  TBuilderState& mState;
};

}  // namespace

std::unique_ptr<platform::TRecordedPicture> RecordMovieFrame(TBuilderState& state, TViewWindow& window) {
  platform::TPort& port = window.OffscreenPort();
  Xtal& crystal = state.CurrentXtal();
  platform::OpenPicture(port, window.DrawingArea());
  TViewWindowPainter painter(port, state, crystal);
  if (state.view.drawRealLattice)
    RotateCrystal(state, crystal, painter);
  else
    painter.Erase();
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
  // The number of frames is fixed: one full turn in steps of 6°.
  w->SetControlText(platform::ItemId(kFramesItem), std::to_string(kMovieFrames));
  w->SelectControlText(platform::ItemId(kFramesItem));
  if (!dialog.DoDialog()) {
    state.geometry.whichRotAxis = oldAxis;
    return false;
  }

  MyMovieRecord movie;
  // The frame leaves out the layer bar, the window's lowest 15 pixels.
  movie.frameRect = window.DrawingArea();
  if (!CreateNewMovie("untitled", &movie)) return false;
  if (!OpenVideoTracks(&movie)) return false;
  for (int frame = 0; frame < kMovieFrames; ++frame) {
    MovieStep(state);
    std::unique_ptr<platform::TRecordedPicture> picture = record ? record() : RecordMovieFrame(state, window);
    if (!picture) {
      // The frames so far still make a movie.
      state.PutMessage("Out of Memory");
      break;
    }
    if (!AddPictToMovie(&movie, *picture)) return false;  // said why; no file is left
    window.CopyToWindow();
  }
  CloseVideoTracks(&movie);
  return CloseMovie(&movie);
}

}  // namespace qrvs::builder

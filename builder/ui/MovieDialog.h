#pragma once
// The movie of the crystal view: dialog 148 chooses the screen axis (y when it opens) and the
// number of frames n of one full turn (60 at first); then a save panel names the .mov file and
// the view turns by −360°/n for each frame, each frame the recorded picture of the drawing area
// (the window less its 15-pixel layer bar) with the reciprocal lattice when it is shown. A frame
// that cannot be recorded ends the movie with the frames so far, after "Out of Memory".

#include <functional>
#include <memory>

namespace platform {
class TRecordedPicture;
}

namespace qrvs::builder {

class TBuilderState;
class TViewWindow;

// One frame: the view drawn with the current rotation into the offscreen picture and recorded.
std::unique_ptr<platform::TRecordedPicture> RecordMovieFrame(TBuilderState& state, TViewWindow& window);

using TMovieFrameRecorder = std::function<std::unique_ptr<platform::TRecordedPicture>()>;

// Misc ▸ Make Movie. True when a movie was written. Cancel in the dialog or the panel writes
// nothing; Cancel in the dialog also leaves the axis as it was. `record` makes each frame (RecordMovieFrame when empty).
bool DoMakeMovie(TBuilderState& state, TViewWindow& window, const TMovieFrameRecorder& record = {});

}  // namespace qrvs::builder

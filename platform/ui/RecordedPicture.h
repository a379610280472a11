#pragma once
// Recorded pictures: what is drawn into a port between OpenPicture and ClosePicture is kept as
// drawing commands (filled areas in their colours and patterns, copied images), in the port's
// local coordinates, and can be replayed into any port at any size. The drawing still reaches
// the recording port's pixels. Pixels written straight through TPort::BaseAddress are not
// recorded; drawing code asks IsRecordingPicture and takes its ordinary road instead.

#include "platform/Geometry.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

class TPort;

class TRecordedPicture {
public:
  TRecordedPicture();
  ~TRecordedPicture();
  TRecordedPicture(const TRecordedPicture&) = delete;
  TRecordedPicture& operator=(const TRecordedPicture&) = delete;

  // The frame given to OpenPicture (local coordinates of the recording port).
  Rect Frame() const;
  // Replays the picture with its frame mapped onto `destination` of the port (scaled when the
  // sizes differ), limited to the port's clip. At the frame's own size every pixel comes out
  // as it was drawn.
  void Draw(TPort& port, const Rect& destination) const;

  struct TImpl;
  TImpl& Impl() { return *mImpl; }
  const TImpl& Impl() const { return *mImpl; }

private:
  std::unique_ptr<TImpl> mImpl;
};

// Starts recording the port's drawing into a new picture with the given frame. A recording
// already open on the port is discarded.
void OpenPicture(TPort& port, const Rect& frame);
// Ends the recording and returns the picture (null when none was open).
std::unique_ptr<TRecordedPicture> ClosePicture(TPort& port);
bool IsRecordingPicture(const TPort& port);
// From now until the recording closes, strings drawn into the port are recorded as text, which
// readers can find and draw again in their own fonts, instead of as the pixels of their glyphs
// (which replay exactly). Where the port records no picture, nothing changes.
void RecordTextAsText(TPort& port);

// Runs `draw` on the port and, when the port records a picture, puts what it changed into the
// picture as an image instead of as its drawing commands: for drawings made of pixels (the inside
// of a shaded ball), whose commands would be a shape a pixel. In the form written to documents,
// such drawings make one image for as long as nothing drawn between them reaches their pixels.
void RecordDrawingAsImage(TPort& port, const std::function<void()>& draw);

}  // namespace platform

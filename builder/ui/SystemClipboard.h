#pragma once
// The clip buffer's picture and the system clipboard. The picture goes out as a PNG (the clip
// buffer's pixels inside the picture's shape, transparent outside) with the program's marker,
// when the program's window is deactivated and the picture was not exported yet. Coming back,
// or when a paste or the clipboard viewer finds nothing of the program's own, an image another
// program copied is read into the clip buffer at (0, 0).

namespace qrvs::builder {

class TBuilderState;
class TBuilderCanvas;

// Exports the clip buffer's picture (state.clipboard.pictureArea) when there is one and it was
// not exported yet; records the clipboard's change count as seen.
void ConvertClipBoard(TBuilderState& state, TBuilderCanvas& canvas);
// Imports an image from the system clipboard when it changed since last seen and is not our
// own export: true when the clip buffer now holds it (pictureArea its rectangle at (0, 0),
// holdsContent set). One larger than the canvas in either direction: "There is not enough room
// to Paste", the clip buffer unchanged.
bool WriteScrapToClip(TBuilderState& state, TBuilderCanvas& canvas);
// On activation of a program window: the import above.
void CheckScrap(TBuilderState& state, TBuilderCanvas& canvas);

}  // namespace qrvs::builder

#pragma once
// What Paste makes of an image the program clipboard holds, in whatever window it is chosen: a
// copy in a new window of its own, named "untitled". A whole stack (the view the clipboard keeps
// of it) comes back as a new stack in memory, a volume as a new volume.

class TObject;

// Shows the copy of an image ('imag', or a simulated image 'simg'), stack ('stkI') or volume
// ('img3'); false, with nothing done, for any other object (a drawing, a peak list), which the
// window pastes onto itself.
bool ShowPastedImage(const TObject& object);

#pragma once
// Drawing of a crystal view into a port: the cell box as lines (faces turned away first, then the
// atoms, then the faces turned towards the viewer), the atoms as shaded balls rendered once per
// element and copied for every atom, and the origin axes.

#include <memory>

#include "crystal/TCrystal.h"
#include "platform/Geometry.h"
#include "platform/ui/Port.h"

namespace platform {
class TPort;
class TOffscreenWorld;
class TRecordedPicture;
}  // namespace platform

// A shaded sphere of one colour rendered into a small offscreen world, lit from (1, 1, 3).
class TAtomBall {
public:
  // Radius factor · the atom's radius [pixels] in the atom's colour, rendered at once.
  TAtomBall(platform::TPort* port, float factor, const TAtom& atom);
  ~TAtomBall();
  TAtomBall(const TAtomBall&) = delete;
  TAtomBall& operator=(const TAtomBall&) = delete;

  // Copies the ball centred at (h, v) of the port, clipped to its circle.
  void Draw(float h, float v) const;
  // The same copy into another port (of the same depth).
  void DrawInto(platform::TPort& port, float h, float v) const;
  float Radius() const { return mRadius; }

  // The world's bounds: (a - b, a - b, a + b, a + b) with a = int(radius), b = a or at least 3.
  static platform::Rect WorldBounds(float radius);
  // Highlight steps: int(radius / 3), at most 16.
  static int HighlightSteps(float radius);
  // The darkest colour: a quarter of each component, truncated.
  static platform::RGBColor BaseColor(platform::RGBColor color);
  const platform::TOffscreenWorld* World() const { return mWorld.get(); }

private:
  void Create();

  std::unique_ptr<platform::TOffscreenWorld> mWorld;
  platform::RGBColor mColor;
  float mRadius;
  platform::TPort* mPort;
};

// The whole picture of the view into the port (the crystal's Draw).
void DrawCrystalView(TCrystal& crystal, platform::TPort& port);
// The drawing sequence of the view without the object rectangle: faces turned away, atoms,
// faces turned towards the viewer and the origin (the last two in the cell view only). extent
// (when given) grows to include the drawn face corners.
void DrawCrystalUnitCell(TCrystal& crystal, platform::TPort& port, platform::Rect* extent = nullptr);
// Records that sequence as a picture into the crystal's mPicture and returns it. Its frame, and
// the clip of the drawing, is the object rectangle of the last drawing; when that is empty (no
// faces drawn: the cell hidden or a cross-section) the view rectangle, so that the atoms are
// still in the picture. Null (and no picture kept) when both are empty.
platform::TRecordedPicture* CreateCrystalPicture(TCrystal& crystal);
// The faces turned away from (visible false) or towards the viewer; a selected crystal draws
// them red with a 3-pixel pen. extent (when given) grows to include their corners.
void DrawCrystalFaces(TCrystal& crystal, platform::TPort& port, bool visible,
                      platform::Rect* extent = nullptr);
// Every screen atom, back to front, as a ball with a black ring. Into a 32-bit port without a
// clip, each element's ball and ring are made once as a sprite of the pixels they set and
// stamped for every atom; `sprites` false copies ball and ring one by one (the same pixels,
// slower).
void Draw3DScreenBalls(TCrystal& crystal, platform::TPort& port, bool sprites = true);
// Axes to 0.5 of each cell edge from the origin, labelled "A", "B", "C" at 0.6.
void DrawCrystalOrigin(TCrystal& crystal, platform::TPort& port);

// The flat styles of printing: every screen atom as a shaded ball painted straight into the port
// when the crystal asks for shaded atoms, else as dithered grey balls.
void Draw2DScreenBalls(TCrystal& crystal, platform::TPort& port);
// A ball of 32 brightening discs lit from the crystal's light direction; nothing for an empty
// site. A selected crystal frames it with a 3-pixel pen.
void DrawShadedAtom(TCrystal& crystal, platform::TPort& port, const SAtom& atom);
// Grey balls dithered into the application colour table's ramp (1 brightest, 128 darkest), lit
// from (1, 1, 3), each copied to the port through its oval. The object rectangle grows to hold
// them.
void DrawHalfToneAtoms(TCrystal& crystal, platform::TPort& port);
// A flat disc by refinement state: 0 the atom's colour, 1 the refinement group's pattern in it,
// 3 three quarters of it, any other state nothing. The object rectangle grows to hold it.
void DrawAtom(TCrystal& crystal, platform::TPort& port, const SAtom& atom);
// The pattern of refinement group `group` (the system pattern group + 12 of the classic list).
platform::TPattern RefineGroupPattern(int group);
// The picture with the flat atom styles: back faces, atoms, front faces (the origin is not
// drawn and the view mode is not looked at).
void PrintCrystalView(TCrystal& crystal, platform::TPort& port);
// Prints the crystal's picture on one page through the print dialog, centred on the page; true
// when a page was printed.
bool PrintCrystal(TCrystal& crystal);

#pragma once
// A block of user-typed text placed on a window and edited in place: the text tool makes one at
// the clicked point in the application's current font, size, style and justification and passes
// it the typed keys while it is the text being edited. The box grows with the text, anchored at
// the clicked point by the justification: its top-left corner (left), the middle of its top edge
// (centred) or its top-right corner (right).
//
// The text keeps its own line breaks (Return or line feed) and measures itself with a small
// private port set to its font, so it needs no window while it is typed into.

#include "app/TObject.h"
#include "platform/Geometry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class TOffscreenWorld;
}

class TTextObject : public TObject {
public:
  static constexpr platform::FourCharCode kTextType = platform::FourChar("text");

  // The text tool's constructor: current text settings, black, an empty box 3 × size wide and
  // size + 6 high placed at p by the justification; becomes the text being edited.
  explicit TTextObject(const platform::Point& p);
  // The text, box, font and colour of another text object; never the text being edited.
  explicit TTextObject(const TTextObject* other);
  ~TTextObject() override;

  // The lines, each drawn on its baseline in the box shrunk by 2; a grey frame when selected.
  void Draw(platform::TPort& port, bool redraw) override;
  // Extends the selection to the click (the caret moves there).
  void DoMouseDown(const platform::Point& p) override;
  using TObject::DoMouseDown;
  // Types one key: characters insert, Return and line feed break the line, Delete (8) removes
  // the character before the caret. The box follows. Always true.
  bool DoKeyDown(const platform::TKeyEvent& key) override;
  TTextObject* Copy() const override;

  // Ends editing: no caret, not selected.
  void Finish();
  // The width in pixels of the widest line, each measured whole; 0 without lines.
  int GetTextWidth() const;
  // Pixels from one baseline to the next.
  int LineHeight() const;
  // The lines, split at Return and line feed.
  std::vector<std::string> Lines() const;

  std::string text;
  std::size_t caret = 0;
  bool active = false;
  std::int16_t fontSize = 12;
  platform::RGBColor color{0, 0, 0};
  std::uint8_t textStyle = 0;
  std::string fontID;
  std::int16_t justification = 0;  // 0 left, 1 centred, −1 right
  platform::Point anchor;
  platform::Rect box;

private:
  void SetUpMeasuring();
  // The box from the text, placed at the anchor; rectangle = box grown by 2.
  void Relayout();
  void PlaceBox(int width, int height);

  std::unique_ptr<platform::TOffscreenWorld> mMeasure;
};

// The text being edited in the display window, or null.
extern TTextObject* gCurrentText;

// Gives the display window its text tool: a click makes a text object there (the text being
// edited), keys go to it, and a click elsewhere finishes it.
void InstallTextObjectTool();

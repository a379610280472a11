/*
 * Implements a text that is typed and edited directly on a display window. Constructing one from a
 * point makes it gCurrentText, and the installed tool sends key presses there as long as that text
 * belongs to the window in question. Each key edits the bytes at the caret, then Relayout measures
 * the lines and places the box about the fixed anchor. Measuring uses a private offscreen port, so
 * layout needs no window port.
 */
#include "imagewindow/TTextObject.h"

#include "app/ui/ApplicationFunctions.h"
#include "app/ui/TDisplayWindow.h"
#include "platform/EventRecords.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/Port.h"

#include <algorithm>

TTextObject* gCurrentText = nullptr;

namespace {

using platform::MakeRect;
using platform::Rect;

Rect GrownTextRect(const Rect& r, int by) { return MakeRect(r.left - by, r.top - by, r.right + by, r.bottom + by); }

}  // namespace

// Reads the font fields, so it must run after they are set and before anything is measured. One
// pixel is enough, because the port serves only for font metrics.
void TTextObject::SetUpMeasuring() {
  mMeasure = std::make_unique<platform::TOffscreenWorld>(MakeRect(0, 0, 1, 1), 32);
  platform::TPort& port = mMeasure->Port();
  if (!fontID.empty()) port.TextFont(fontID);
  port.TextSize(fontSize);
  port.TextFace(textStyle);
}

TTextObject::TTextObject(const platform::Point& p) : anchor(p) {
  const std::int32_t setting = GetCurrentJustification();
  // Maps the setting to the code used here: 1 is centred, −1 right-aligned, and 0, for other
  // settings, left-aligned.
  justification = setting == 1 ? 1 : setting == 2 ? -1 : 0;
  fontSize = GetCurrentFontSize();
  fontID = GetCurrentFontID();
  textStyle = GetCurrentTextStyle();
  mObjectType = kTextType;
  SetUpMeasuring();
  // An empty text gets a provisional box: at size 12 it is 36 wide and 18 high.
  PlaceBox(3 * fontSize, fontSize + 6);
  active = true;
  gCurrentText = this;
}

// A copy has its caret at the end and does not become gCurrentText, so typing stays with the text
// being edited.
TTextObject::TTextObject(const TTextObject* other)
    : TObject(other),
      text(other->text),
      caret(other->text.size()),
      fontSize(other->fontSize),
      color(other->color),
      textStyle(other->textStyle),
      fontID(other->fontID),
      justification(other->justification),
      anchor(other->anchor),
      box(other->box) {
  mObjectType = kTextType;
  SetUpMeasuring();
}

TTextObject::~TTextObject() {
  // Keeps the tool's key and finish handlers from reaching a deleted object.
  if (gCurrentText == this) gCurrentText = nullptr;
}

TTextObject* TTextObject::Copy() const { return new TTextObject(this); }

// The anchor stays put while the width changes: with the anchor at 100 and a width of 40 the box
// starts at 100 for left, 80 for centred and 60 for right alignment.
void TTextObject::PlaceBox(int width, int height) {
  int left = anchor.h;
  if (justification == 1)
    left = anchor.h - width / 2;
  else if (justification == -1)
    left = anchor.h - width;
  box = MakeRect(left, anchor.v, left + width, anchor.v + height);
  mObjectRect = GrownTextRect(box, 2);
}

std::vector<std::string> TTextObject::Lines() const {
  // Starts with one line, so even an empty text has a line to place the caret on. A trailing break
  // adds an empty last line.
  std::vector<std::string> lines(1);
  for (char c : text) {
    if (c == '\r' || c == '\n')
      lines.emplace_back();
    else
      lines.back().push_back(c);
  }
  return lines;
}

int TTextObject::GetTextWidth() const {
  int widest = 0;
  for (const std::string& line : Lines()) widest = std::max(widest, mMeasure->Port().StringWidth(line));
  return widest;
}

int TTextObject::LineHeight() const {
  const platform::TFontInfo info = mMeasure->Port().GetFontInfo();
  // At least 1, since DoMouseDown divides by the result.
  return std::max(1, info.ascent + info.descent + info.leading);
}

void TTextObject::Relayout() {
  const auto lineCount = static_cast<int>(Lines().size());
  // The extra fontSize in the width leaves the half fontSize that Draw keeps free at the aligned
  // side.
  PlaceBox(fontSize + GetTextWidth(), lineCount * LineHeight() + 6);
}

bool TTextObject::DoKeyDown(const platform::TKeyEvent& key) {
  const std::uint32_t code = key.charCode & 0xFF;
  // The caret is a byte index; clamping it first keeps the erase and the inserts within the text.
  caret = std::min(caret, text.size());
  if (code == 8) {
    if (caret > 0) {
      // A whole UTF-8 character goes.
      std::size_t from = caret - 1;
      while (from > 0 && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80) --from;
      // For "aé" with the caret at 3, the loop steps from byte 2 back to byte 1, and both bytes of
      // the é are erased.
      text.erase(from, caret - from);
      caret = from;
    }
  } else if (code == 13 || code == 10) {
    text.insert(caret, 1, '\r');
    ++caret;
  } else if (!key.text.empty() && code >= 32 && code != 127) {
    // The code only tells whether the key is printable; what goes in is key.text, which may hold
    // several bytes, so the caret advances by its size.
    text.insert(caret, key.text);
    caret += key.text.size();
  }
  Relayout();
  return true;
}

void TTextObject::DoMouseDown(const platform::Point& p) {
  // The caret goes to the line and character nearest the click.
  const std::vector<std::string> lines = Lines();
  // Clicks above or below the text are clamped to the first or last line.
  const int row = std::clamp((p.v - box.top) / LineHeight(), 0, static_cast<int>(lines.size()) - 1);
  std::size_t index = 0;
  // The added 1 counts the line break, which Lines leaves out.
  for (int i = 0; i < row; ++i) index += lines[static_cast<std::size_t>(i)].size() + 1;
  const std::string& line = lines[static_cast<std::size_t>(row)];
  const platform::TPort& port = mMeasure->Port();
  const int width = port.StringWidth(line);
  const int left = justification == 0 ? box.left + 2 : justification == 1 ? (box.left + box.right - width) / 2 : box.right - 2 - width;
  std::size_t column = 0;
  while (column < line.size() && left + port.StringWidth(std::string_view(line).substr(0, column + 1)) <= p.h) ++column;
  caret = index + column;
}

void TTextObject::Finish() {
  mSelected = false;
  active = false;
}

void TTextObject::Draw(platform::TPort& port, bool) {
  const auto saved = port.SaveState();
  if (!fontID.empty()) port.TextFont(fontID);
  port.TextSize(fontSize);
  port.TextFace(textStyle);
  port.ForeColor(color);
  // Undoes the 2-pixel margin added by PlaceBox, so the text follows the object rectangle.
  const Rect inner = GrownTextRect(mObjectRect, -2);
  const platform::TFontInfo info = port.GetFontInfo();
  const int lineHeight = std::max(1, info.ascent + info.descent + info.leading);
  int baseline = inner.top + info.ascent;
  for (const std::string& line : Lines()) {
    const int width = port.StringWidth(line);
    const int left = justification == 0 ? inner.left + fontSize / 2
                     : justification == 1 ? (inner.left + inner.right - width) / 2
                                          : inner.right - fontSize / 2 - width;
    port.MoveTo(left, baseline);
    port.DrawString(line);
    baseline += lineHeight;
  }
  // The text's font and colour are dropped before the selection frame, which is drawn in black.
  port.RestoreState(*saved);
  port.ForeColor(platform::kBlack);
  if (mSelected) {
    port.PenSize(2, 2);
    port.PenPattern(platform::kGrayPattern);
    port.FrameRect(mObjectRect);
    port.PenNormal();
  }
}

void InstallTextObjectTool() {
  TDisplayTextTool tool;
  tool.click = [](TDisplayWindow& window, platform::Point where) {
    // A text joins the objects on the window, whatever the erase mode.
    window.PlaceObject(new TTextObject(where));
  };
  tool.key = [](TDisplayWindow& window, const platform::TKeyEvent& key) {
    TTextObject* text = gCurrentText;
    // Returning false leaves the key unhandled when no text is being edited or it belongs to
    // another window.
    if (text == nullptr || text->GetWindow() != static_cast<TObjectWindow*>(&window)) return false;
    text->DoKeyDown(key);
    window.DoUpdate();
    return true;
  };
  tool.finish = [](TDisplayWindow& window) {
    TTextObject* text = gCurrentText;
    if (text == nullptr || text->GetWindow() != static_cast<TObjectWindow*>(&window)) return;
    text->Finish();
    // Ends typing only; the finished text is not deleted here.
    gCurrentText = nullptr;
    window.DoUpdate();
  };
  InstallDisplayTextTool(std::move(tool));
}

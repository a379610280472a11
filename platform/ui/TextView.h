#pragma once
// An editable, scrolling, multi-line text view made from a control of a layout window (a plain
// text edit, or any other widget, which the view then fills). The log and text windows and the
// script window show their text in one.
//
// Its data travel through tagged get and set calls, as the program reads and writes a control's
// data: 'text' the whole text, 'selc' the selection (both any size, UTF-8), 'tsel' the selection
// as two 32-bit character offsets (start, end), 'fdrw' draw the focus ring, 'ftab' Tab moves the
// focus, 'rdpm' read-only (one byte each, 0 or 1), 'tabs' the tab width in pixels (16-bit).
// The calls answer 0, kWrongDataSize (-50) for a size the tag does not take, or kUnknownTag.
//
// The standard editing commands ('cut ', 'copy', 'past', 'clea', 'sall', 'undo', 'redo') are
// the view's own while it has the keyboard focus; its window asks it first.

#include "platform/Geometry.h"
#include "platform/ui/PlatformWindow.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

// The longest line, in characters, that the windows showing a file give a text view. The view
// lays out the whole line that holds the caret at every repaint, each blink of the caret among
// them: a line of a megabyte kept a core busy for as long as its window stayed open, while lines
// of this length cost nothing noticeable.
inline constexpr std::size_t kLongestShownLine = std::size_t{1} << 16;
// Why the text (UTF-8) is not to be shown ("line 3 holds 70000 characters, more than the 65536 a
// window shows"); nothing when no line is longer than kLongestShownLine. Lines end at LF or CR.
std::optional<std::string> LineTooLongToShow(std::string_view text);

class TTextView {
public:
  static constexpr int kNoError = 0;
  static constexpr int kWrongDataSize = -50;
  static constexpr int kUnknownTag = -5880;  // the tag is not one of the view's

  // Makes the control a text view; null when the window has no such control. The view lives
  // as long as the control (its window); deleting the view leaves the text on screen.
  static std::unique_ptr<TTextView> Attach(TPlatformWindow& window, ControlId id);
  ~TTextView();
  TTextView(const TTextView&) = delete;
  TTextView& operator=(const TTextView&) = delete;

  int SetData(FourCharCode tag, const void* data, std::size_t size);
  // Copies at most `size` bytes; `actual` receives the number copied.
  int GetData(FourCharCode tag, void* buffer, std::size_t size, std::size_t* actual) const;

  // Tells the user why a paste, a typed key or a deletion was refused ("Could not paste: line 1
  // would hold 1048576 characters, more than the 65536 a window shows"): none makes a line
  // longer than kLongestShownLine. Without a teller the refusal is silent.
  void SetRefusalTeller(std::function<void(const std::string&)> tell);

  std::string Text() const;
  void SetText(std::string_view text);
  // Appends at the end of the text, leaving the selection where it was. A view that follows its
  // end and shows it scrolls on to the new end; one scrolled back stays where the reader put it.
  void Append(std::string_view text);
  void SetFollowsEnd(bool follow);
  // Whether the view is scrolled to the end of its text (its last line in view).
  bool ShowsEnd() const;
  // Character offsets; the selection is scrolled into view.
  void SetSelection(std::int32_t start, std::int32_t end);
  std::pair<std::int32_t, std::int32_t> Selection() const;

  // Keyboard focus by part: 1 takes it, -1 and -2 toggle it, anything else gives it up.
  // Returns the resulting part (1 focused, 0 not).
  int SetFocusPart(int part);
  bool IsFocused() const;
  // The control's active look (its window is in front).
  void SetActive(bool active);
  bool IsActive() const;

  void SetReadOnly(bool readOnly);
  bool IsReadOnly() const;
  // The font in which the whole text is shown.
  void SetFont(const std::string& family, int pixels, std::uint8_t styleBits);

  // The view's rectangle (window-local coordinates).
  Rect Bounds() const;

  // Prints the whole text through the print dialog, in its font, broken into lines and pages
  // on the page format of the run; false when the print was cancelled or failed.
  bool Print(const std::string& title) const;

  // The editing commands: true when the view took (or, for the status, knows) the command.
  // Only while the view has the focus.
  bool HandleCommand(FourCharCode id);
  bool CommandStatus(FourCharCode id, bool* enabled) const;

  struct TImpl;

private:
  explicit TTextView(std::unique_ptr<TImpl> impl);
  std::unique_ptr<TImpl> mImpl;
};

// The editing commands that change the text ('undo', 'redo', 'cut ', 'past', 'clea'): a read-only
// view refuses them and dims them.
bool ChangesText(FourCharCode id);

}  // namespace platform

#include "platform/ui/TextView.h"

#include "platform/ui/PlatformInternal.h"

#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextOption>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <memory>
#include <cstring>

namespace platform {

namespace {

struct TLongLine {
  std::size_t line;
  std::size_t characters;
};

// The first line of the text (UTF-8) longer than a window shows; lines end at LF or CR.
std::optional<TLongLine> FirstLineTooLong(std::string_view text) {
  std::size_t line = 1;
  for (std::size_t start = 0;; ++line) {
    const std::size_t end = std::min(text.find_first_of("\r\n", start), text.size());
    // Characters: the bytes that do not continue a UTF-8 sequence.
    const auto characters = static_cast<std::size_t>(std::count_if(
        text.begin() + static_cast<std::ptrdiff_t>(start), text.begin() + static_cast<std::ptrdiff_t>(end),
        [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
    if (characters > kLongestShownLine) return TLongLine{line, characters};
    if (end == text.size()) return std::nullopt;
    // CR LF ends one line.
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
}

std::string TooLongSentence(const TLongLine& longest, std::size_t firstLine, const char* verb) {
  return "line " + std::to_string(firstLine - 1 + longest.line) + " " + verb + " " +
         std::to_string(longest.characters) + " characters, more than the " + std::to_string(kLongestShownLine) +
         " a window shows";
}

// The program's text of the document's: its paragraph and line separators end lines.
std::string PlainUtf8(QString text) {
  text.replace(QChar::ParagraphSeparator, u'\n');
  text.replace(QChar::LineSeparator, u'\n');
  return text.toStdString();
}

// The plain text edit of every text view. All text from outside (the paste keys, the middle
// button's selection, a drop, the Paste command) comes in through insertFromMimeData: the
// data's plain text, and nothing where the data offer none (the toolkit's own insertion ended
// the program on the empty clipboard of an X server that nobody owns). Neither that nor typing,
// nor deleting a line break, makes a line longer than a window shows: what would is refused and
// told, so that whatever the view saves opens again.
class TGuardedTextEdit final : public QPlainTextEdit {
public:
  using QPlainTextEdit::QPlainTextEdit;

  std::function<void(const std::string&)> tellRefusal;

  // Why replacing the characters from `start` to `end` with `text` is refused, or nothing.
  std::optional<std::string> RefusalOfEdit(int start, int end, const QString& text) const {
    const QTextDocument* document = this->document();
    const QTextBlock first = document->findBlock(start);
    const QTextBlock last = document->findBlock(end);
    // The joined line has at most these many characters (UTF-16 units count each at least once).
    if (static_cast<std::size_t>(first.length()) + static_cast<std::size_t>(last.length()) +
            static_cast<std::size_t>(text.size()) <=
        kLongestShownLine)
      return std::nullopt;
    const QString joined = first.text().left(start - first.position()) + text + last.text().mid(end - last.position());
    const auto longest = FirstLineTooLong(PlainUtf8(joined));
    if (!longest) return std::nullopt;
    return TooLongSentence(*longest, static_cast<std::size_t>(first.blockNumber()) + 1, "would hold");
  }

  // Refused (and told) when the edit would make a line too long.
  bool Refuses(int start, int end, const QString& text, const char* what) {
    const auto why = RefusalOfEdit(start, end, text);
    if (!why) return false;
    if (tellRefusal) tellRefusal(std::string(what) + ": " + *why);
    return true;
  }

  bool RefusesRemovingSelection(const char* what) {
    const QTextCursor cursor = textCursor();
    return cursor.hasSelection() && Refuses(cursor.selectionStart(), cursor.selectionEnd(), QString(), what);
  }

protected:
  bool canInsertFromMimeData(const QMimeData* source) const override { return source != nullptr && source->hasText(); }

  void insertFromMimeData(const QMimeData* source) override {
    const QString text = source != nullptr ? source->text() : QString();
    if (text.isEmpty()) return;
    const QTextCursor cursor = textCursor();
    if (Refuses(cursor.selectionStart(), cursor.selectionEnd(), text, "Could not paste")) return;
    insertPlainText(text);
  }

  void keyPressEvent(QKeyEvent* event) override {
    if (!isReadOnly() && RefusesKey(*event)) {
      event->accept();
      return;
    }
    QPlainTextEdit::keyPressEvent(event);
  }

  void dropEvent(QDropEvent* event) override {
    // Text moved within the view leaves its place before it is inserted: neither may join or
    // lengthen a line too far, or the moved text would be lost.
    const QString text = event->mimeData() != nullptr ? event->mimeData()->text() : QString();
    const int at = cursorForPosition(event->position().toPoint()).position();
    if (!isReadOnly() && !text.isEmpty() &&
        ((event->source() == this && RefusesRemovingSelection("Could not move the text")) ||
         Refuses(at, at, text, "Could not move the text"))) {
      event->ignore();
      return;
    }
    QPlainTextEdit::dropEvent(event);
  }

private:
  bool RefusesKey(const QKeyEvent& key) {
    const QTextCursor cursor = textCursor();
    const bool backward = key.key() == Qt::Key_Backspace || key.matches(QKeySequence::DeleteStartOfWord);
    const bool forward = key.matches(QKeySequence::Delete) || key.matches(QKeySequence::DeleteEndOfWord);
    if (key.matches(QKeySequence::Cut) || backward || forward) {
      if (cursor.hasSelection()) return RefusesRemovingSelection("Could not delete the text");
      const int at = cursor.position();
      if (backward && cursor.atBlockStart() && !cursor.atStart())
        return Refuses(at - 1, at, QString(), "Could not join the lines");
      if (forward && cursor.atBlockEnd() && !cursor.atEnd())
        return Refuses(at, at + 1, QString(), "Could not join the lines");
      return false;
    }
    // Keys with Ctrl are commands (the paste keys among them), not text.
    const QString text = key.text();
    if ((key.modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) != 0 || text.isEmpty() ||
        (!text.front().isPrint() && text.front() != u'\t'))
      return false;
    return Refuses(cursor.selectionStart(), cursor.selectionEnd(), text, "Could not type there");
  }
};

}  // namespace

QWidget* NewGuardedTextEdit(QWidget* parent) { return new TGuardedTextEdit(parent); }

std::optional<std::string> LineTooLongToShow(std::string_view text) {
  const auto longest = FirstLineTooLong(text);
  if (!longest) return std::nullopt;
  return TooLongSentence(*longest, 1, "holds");
}

struct TTextView::TImpl {
  QPointer<TGuardedTextEdit> edit;
  bool focused = false;
  bool active = true;
  bool drawFocusRing = true;
  bool tabMovesFocus = true;
  bool readOnly = false;
  bool followsEnd = false;

  // The view's look follows its state: the frame shows the focus only while the view is both
  // active and focused and draws its ring.
  void UpdateLook() {
    if (!edit) return;
    const bool ring = drawFocusRing && active && focused;
    edit->setFrameShadow(ring ? QFrame::Plain : QFrame::Sunken);
    edit->setLineWidth(ring ? 2 : 1);
  }
};

namespace {

std::string ToUtf8(const QString& text) { return text.toStdString(); }

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

int ReadFlag(const void* data, std::size_t size, bool* flag) {
  if (size != 1 || data == nullptr) return TTextView::kWrongDataSize;
  *flag = *static_cast<const std::uint8_t*>(data) != 0;
  return TTextView::kNoError;
}

int WriteFlag(bool flag, void* buffer, std::size_t size, std::size_t* actual) {
  if (size != 1 || buffer == nullptr) return TTextView::kWrongDataSize;
  *static_cast<std::uint8_t*>(buffer) = flag ? 1 : 0;
  if (actual) *actual = 1;
  return TTextView::kNoError;
}

int WriteBytes(const std::string& bytes, void* buffer, std::size_t size, std::size_t* actual) {
  const std::size_t count = std::min(size, bytes.size());
  if (count > 0) std::memcpy(buffer, bytes.data(), count);
  if (actual) *actual = count;
  return TTextView::kNoError;
}

}  // namespace

std::unique_ptr<TTextView> TTextView::Attach(TPlatformWindow& window, ControlId id) {
  QWidget* control = ControlWidget(window, id);
  if (!control) return nullptr;
  // The layout's text edit is a guarded one (TLayoutLoader); any other control is a pane.
  auto* edit = dynamic_cast<TGuardedTextEdit*>(control);
  if (!edit) {
    // A plain pane of the layout: the view fills it.
    edit = new TGuardedTextEdit(control);
    auto* layout = control->layout() ? control->layout() : new QVBoxLayout(control);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edit);
    control->installEventFilter(edit);
  }
  edit->setLineWrapMode(QPlainTextEdit::NoWrap);
  edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // A small margin between the frame and the text, as the text engine kept.
  edit->document()->setDocumentMargin(2);
  QPalette palette = edit->palette();
  palette.setColor(QPalette::Base, Qt::white);
  edit->setPalette(palette);
  edit->setTabChangesFocus(false);
  // A new view has nothing to undo, whatever the layout's edit did to its document.
  edit->document()->clearUndoRedoStacks();
  auto impl = std::make_unique<TImpl>();
  impl->edit = edit;
  impl->UpdateLook();
  return std::unique_ptr<TTextView>(new TTextView(std::move(impl)));
}

TTextView::TTextView(std::unique_ptr<TImpl> impl) : mImpl(std::move(impl)) {}
TTextView::~TTextView() = default;

std::string TTextView::Text() const { return mImpl->edit ? ToUtf8(mImpl->edit->toPlainText()) : ""; }

void TTextView::SetRefusalTeller(std::function<void(const std::string&)> tell) {
  if (mImpl->edit) mImpl->edit->tellRefusal = std::move(tell);
}

void TTextView::SetText(std::string_view text) {
  if (mImpl->edit) mImpl->edit->setPlainText(FromUtf8(text));
}

void TTextView::Append(std::string_view text) {
  if (!mImpl->edit || text.empty()) return;
  const bool follow = mImpl->followsEnd && ShowsEnd();
  QTextCursor end(mImpl->edit->document());
  end.movePosition(QTextCursor::End);
  end.insertText(FromUtf8(text));
  if (follow) {
    QScrollBar* bar = mImpl->edit->verticalScrollBar();
    bar->setValue(bar->maximum());
  }
}

void TTextView::SetFollowsEnd(bool follow) { mImpl->followsEnd = follow; }

bool TTextView::ShowsEnd() const {
  if (!mImpl->edit) return true;
  const QScrollBar* bar = mImpl->edit->verticalScrollBar();
  return bar->value() >= bar->maximum();
}

void TTextView::SetSelection(std::int32_t start, std::int32_t end) {
  if (!mImpl->edit) return;
  const int last = mImpl->edit->document()->characterCount() - 1;
  QTextCursor cursor(mImpl->edit->document());
  cursor.setPosition(std::clamp(start, 0, last));
  cursor.setPosition(std::clamp(end, 0, last), QTextCursor::KeepAnchor);
  mImpl->edit->setTextCursor(cursor);
  mImpl->edit->ensureCursorVisible();
}

std::pair<std::int32_t, std::int32_t> TTextView::Selection() const {
  if (!mImpl->edit) return {0, 0};
  const QTextCursor cursor = mImpl->edit->textCursor();
  return {cursor.selectionStart(), cursor.selectionEnd()};
}

int TTextView::SetFocusPart(int part) {
  bool focus = false;
  if (part == -1 || part == -2)
    focus = !mImpl->focused;
  else
    focus = part == 1;
  mImpl->focused = focus;
  if (mImpl->edit) {
    if (focus)
      mImpl->edit->setFocus(Qt::OtherFocusReason);
    else if (mImpl->edit->hasFocus())
      mImpl->edit->clearFocus();
  }
  mImpl->UpdateLook();
  return focus ? 1 : 0;
}

bool TTextView::IsFocused() const { return mImpl->focused; }

void TTextView::SetActive(bool active) {
  mImpl->active = active;
  mImpl->UpdateLook();
}

bool TTextView::IsActive() const { return mImpl->active; }

void TTextView::SetReadOnly(bool readOnly) {
  mImpl->readOnly = readOnly;
  if (mImpl->edit) mImpl->edit->setReadOnly(readOnly);
}

bool TTextView::IsReadOnly() const { return mImpl->readOnly; }

void TTextView::SetFont(const std::string& family, int pixels, std::uint8_t styleBits) {
  if (mImpl->edit) mImpl->edit->setFont(FontFor(family, pixels, styleBits));
}

Rect TTextView::Bounds() const {
  if (!mImpl->edit) return {};
  const QWidget* target = mImpl->edit;
  if (auto* pane = target->parentWidget(); pane && pane->layout() && pane->layout()->indexOf(const_cast<QWidget*>(target)) >= 0)
    target = pane;
  return FromQRect(target->geometry());
}

int TTextView::SetData(FourCharCode tag, const void* data, std::size_t size) {
  const auto text = [&] { return std::string_view(static_cast<const char*>(data), data ? size : 0); };
  TImpl& view = *mImpl;
  const auto setFlag = [&](const auto& set) {
    bool flag = false;
    if (const int result = ReadFlag(data, size, &flag); result != kNoError) return result;
    set(flag);
    return kNoError;
  };
  switch (tag) {
    case FourChar("text"):
      SetText(text());
      return kNoError;
    case FourChar("selc"):
      if (view.edit) view.edit->textCursor().insertText(FromUtf8(text()));
      return kNoError;
    case FourChar("tsel"): {
      if (size != 8 || data == nullptr) return kWrongDataSize;
      std::int32_t range[2];
      std::memcpy(range, data, sizeof range);
      SetSelection(range[0], range[1]);
      return kNoError;
    }
    case FourChar("fdrw"):
      return setFlag([&](bool draw) {
        view.drawFocusRing = draw;
        view.UpdateLook();
      });
    case FourChar("ftab"): return setFlag([&](bool moves) { view.tabMovesFocus = moves; });
    case FourChar("rdpm"): return setFlag([&](bool readOnly) { SetReadOnly(readOnly); });
    case FourChar("tabs"): {
      if (size != 2 || data == nullptr) return kWrongDataSize;
      std::int16_t width = 0;
      std::memcpy(&width, data, sizeof width);
      if (view.edit) view.edit->setTabStopDistance(std::max<int>(1, width));
      return kNoError;
    }
    default:
      return kUnknownTag;
  }
}

int TTextView::GetData(FourCharCode tag, void* buffer, std::size_t size, std::size_t* actual) const {
  const TImpl& view = *mImpl;
  switch (tag) {
    case FourChar("text"):
      return WriteBytes(Text(), buffer, size, actual);
    case FourChar("selc"):
      // The document's paragraph separators are line feeds in the program's text.
      return WriteBytes(view.edit ? ToUtf8(view.edit->textCursor().selection().toPlainText()) : std::string(), buffer,
                        size, actual);
    case FourChar("tsel"): {
      if (size != 8 || buffer == nullptr) return kWrongDataSize;
      const auto [start, end] = Selection();
      const std::int32_t range[2] = {start, end};
      std::memcpy(buffer, range, sizeof range);
      if (actual) *actual = 8;
      return kNoError;
    }
    case FourChar("fdrw"): return WriteFlag(view.drawFocusRing, buffer, size, actual);
    case FourChar("ftab"): return WriteFlag(view.tabMovesFocus, buffer, size, actual);
    case FourChar("rdpm"): return WriteFlag(IsReadOnly(), buffer, size, actual);
    case FourChar("tabs"): {
      if (size != 2 || buffer == nullptr) return kWrongDataSize;
      const std::int16_t width = view.edit ? static_cast<std::int16_t>(view.edit->tabStopDistance()) : 0;
      std::memcpy(buffer, &width, sizeof width);
      if (actual) *actual = 2;
      return kNoError;
    }
    default:
      return kUnknownTag;
  }
}

bool TTextView::HandleCommand(FourCharCode id) {
  TGuardedTextEdit* edit = mImpl->edit;
  if (!edit || !mImpl->focused) return false;
  // A read-only text is selected and copied, never changed (the edits are dimmed in the menu).
  if (mImpl->readOnly && ChangesText(id)) return true;
  switch (id) {
    case FourChar("clea"):
      if (!edit->RefusesRemovingSelection("Could not delete the text")) edit->textCursor().removeSelectedText();
      return true;
    case FourChar("copy"): edit->copy(); return true;
    case FourChar("cut "):
      if (!edit->RefusesRemovingSelection("Could not delete the text")) edit->cut();
      return true;
    case FourChar("past"): edit->paste(); return true;
    case FourChar("sall"): edit->selectAll(); return true;
    case FourChar("undo"): edit->undo(); return true;
    case FourChar("redo"): edit->redo(); return true;
    default: return false;
  }
}

bool ChangesText(FourCharCode id) {
  return id == FourChar("clea") || id == FourChar("cut ") || id == FourChar("past") || id == FourChar("undo") ||
         id == FourChar("redo");
}

bool TTextView::Print(const std::string& title) const {
  const QPlainTextEdit* edit = mImpl->edit;
  if (edit == nullptr) return false;
  // The text engine lays a copy of the text out on the page, wrapping lines at its width. The
  // view's font is sized in screen pixels, which the page counts as points (72 to the inch), so
  // that the printed text has the size the person reads on the screen.
  return PrintPages(title, [edit](QPagedPaintDevice& device) {
    std::unique_ptr<QTextDocument> copy(edit->document()->clone());
    QFont font = edit->font();
    if (font.pixelSize() > 0) font.setPointSizeF(font.pixelSize());
    copy->setDefaultFont(font);
    // The view shows its lines unbroken; on paper a line longer than the page's width goes on
    // in the next line, broken between words, or within a word longer than the line.
    QTextOption option = copy->defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    copy->setDefaultTextOption(option);
    copy->print(&device);
    return true;
  });
}

bool TTextView::CommandStatus(FourCharCode id, bool* enabled) const {
  const QPlainTextEdit* edit = mImpl->edit;
  if (!edit || !mImpl->focused) return false;
  const bool editable = !mImpl->readOnly;
  switch (id) {
    case FourChar("clea"):
    case FourChar("cut "): *enabled = editable && edit->textCursor().hasSelection(); return true;
    case FourChar("copy"): *enabled = edit->textCursor().hasSelection(); return true;
    case FourChar("past"): *enabled = editable && edit->canPaste(); return true;
    case FourChar("sall"): *enabled = !edit->document()->isEmpty(); return true;
    case FourChar("undo"): *enabled = editable && edit->document()->isUndoAvailable(); return true;
    case FourChar("redo"): *enabled = editable && edit->document()->isRedoAvailable(); return true;
    default: return false;
  }
}

}  // namespace platform

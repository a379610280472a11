/*
 * Runs the tool palette: a row of buttons of which the current tool's is lit, with icons that
 * depend on the section in use. A click is matched against button rectangles copied from the
 * layout at construction, then either changes the tool, runs the tool's double-click action, or
 * opens the shape pop-up. The current tool is kept both in mCurrentTool and in the button values,
 * so code that changes one must change the other.
 */
#include "app/ui/TNibToolWindow.h"

#include <memory>

#include "app/ui/ApplicationFunctions.h"
#include "app/ui/TDisplayWindow.h"
#include "platform/ui/Events.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/TickClock.h"

TNibToolWindow* gToolWindow = nullptr;

namespace {

constexpr int kSelectionButton = kFirstToolButton + kSelectionTool;  // 404
constexpr int kRotateButton = kFirstToolButton + kRotateTool;        // 409
// Row r of the pop-up is control 4044 + r, so the three shapes are controls 4044 to 4046.
constexpr int kFirstShapeRow = 4044;
constexpr int kShapeRowHeight = 24;
constexpr int kShapeCount = 3;
// The corner of the selection button that opens the shape pop-up.
constexpr int kPopupCorner = 8;

}  // namespace

const char* ToolIconGlyph(int iconId) {
  static const char* const kTools[kPaletteToolCount] = {
      "\u2196", "T", "\u2295", "\u2571", "\u25ad", "\u223f", "\u2299", "\u2725",
      "\u22a2", "\u27f3", "\u2022", "\u2058", "\u25cb", "\u25d4", "\u2550"};
  // Palette icons are numbered from 200 in tool order: 203 gives the glyph at index 3. The numbers
  // in the switch are icons that change with the section or the chosen shape.
  if (iconId >= 200 && iconId < 200 + kPaletteToolCount) return kTools[iconId - 200];
  switch (iconId) {
    case 309:
    case 509: return "\u2b6e";  // turning the view of an image
    case 404:
    case 4041: return "\u25ad";
    case 4042: return "\u25ef";
    case 4043: return "\u2b20";
    case 409: return "\u27f3";
    default: return "?";
  }
}

// Each action is skipped when its window is absent. selectInDisplay matters to the selection tool
// alone: it selects all in the display window instead of the front document window. The hand tool
// resets the display window whichever window is in front.
void RunToolDoubleClick(ToolType tool, bool selectInDisplay) {
  TWindow* front = GetFrontDocumentWindow();
  if (tool == kMagnifyingGlassTool && front) front->ResetPanAndZoom();
  if (tool == kSelectionTool) {
    TWindow* target = selectInDisplay ? gDisplayWindow : front;
    if (target) target->OnCommandSelectAll();
  }
  if (tool == kHandTool && gDisplayWindow) gDisplayWindow->ResetPanAndZoom();
}

TNibToolWindow::TNibToolWindow(TCommander* commander)
    : TWindow("control", "Tools", commander, platform::WindowLayer::Floating) {
  SetWindowLayer(TWindowLayerKind::kFloating);
  platform::TPlatformWindow* window = PlatformWindow();
  if (window) {
    for (int tool = 0; tool < kPaletteToolCount; ++tool) {
      const int button = kFirstToolButton + tool;
      // Clicks are tested against these copies, so they must be refreshed if the buttons ever
      // move.
      mToolRects[static_cast<std::size_t>(tool)] = window->ControlBounds(platform::QrvsId(button));
      window->SetControlTitle(platform::QrvsId(button), ToolIconGlyph(200 + tool));
      window->SetControlValue(platform::QrvsId(button), 0);
    }
    window->SetControlValue(platform::QrvsId(kFirstToolButton), 1);
  }
  Show();
  // Comes after the loop above, because it replaces the titles of the rotate and selection buttons
  // with those of the current section.
  ShowSectionIcons();
}

TNibToolWindow::~TNibToolWindow() {
  // A palette that is not the global one leaves the pointer alone.
  if (gToolWindow == this) gToolWindow = nullptr;
}

platform::Rect TNibToolWindow::ToolRect(int tool) const {
  if (tool < 0 || tool >= kPaletteToolCount) return {};
  return mToolRects[static_cast<std::size_t>(tool)];
}

void TNibToolWindow::SetCurrentTool(ToolType tool) {
  if (tool == mCurrentTool) return;
  // Leaving the text tool ends the typing of the display window's text.
  if (mCurrentTool == kTextTool) DeselectText();
  // The old button is found through mCurrentTool, so it must be put out before the field changes.
  SetControlValue(kFirstToolButton + mCurrentTool, 0);
  mCurrentTool = tool;
  SetControlValue(kFirstToolButton + mCurrentTool, 1);
}

void TNibToolWindow::SetToolSection(ToolSection section) {
  if (section == mToolSection) return;
  mToolSection = section;
  ShowSectionIcons();
}

void TNibToolWindow::ShowSectionIcons() {
  switch (mToolSection) {
    case ToolSection::kDisplayToolSection:
      SetControlTitle(kRotateButton, ToolIconGlyph(409));
      SetControlTitle(kSelectionButton, ToolIconGlyph(404));
      break;
    case ToolSection::kImageToolSection:
      SetControlTitle(kRotateButton, ToolIconGlyph(509));
      // The selection type picks the icon: type 1 gives 4042, the ellipse.
      SetControlTitle(kSelectionButton, ToolIconGlyph(4041 + GetSelectionType()));
      break;
  }
}

bool TNibToolWindow::DoMouseDownInContent(const platform::TMouseEvent& event) {
  mClickTime = event.ticks;
  int hit = -1;
  for (int tool = 0; tool < kPaletteToolCount && hit < 0; ++tool)
    if (mToolRects[static_cast<std::size_t>(tool)].Contains(event.where)) hit = tool;
  if (hit < 0) return false;  // the base keeps this click's time as the previous click's

  const auto tool = static_cast<ToolType>(hit);
  // The new button is not lit yet; that waits for the end of the click, since a double-click
  // lights the pointer instead.
  if (tool != mCurrentTool) {
    SetControlValue(kFirstToolButton + mCurrentTool, 0);
    mCurrentTool = tool;
  }
  if (mClickTime - mPrevClickTime < platform::DoubleClickTicks()) {
    RunToolDoubleClick(tool, false);
    // Clearing before setting matters when the pointer itself was double-clicked: its button is
    // put out here and lit again two lines on.
    SetControlValue(kFirstToolButton + mCurrentTool, 0);
    mCurrentTool = kPointerTool;
    SetControlValue(kFirstToolButton, 1);
    return true;
  }
  const platform::Rect& button = mToolRects[kSelectionTool];
  // For a button whose right edge is 60 and bottom 40, the corner runs from 52 to 60 across and 32
  // to 40 down. It counts only in the image section; elsewhere a click there just picks the tool.
  const platform::Rect corner = platform::MakeRect(button.right - kPopupCorner,
                                                   button.bottom - kPopupCorner, button.right,
                                                   button.bottom);
  if (tool == kSelectionTool && mToolSection == ToolSection::kImageToolSection &&
      corner.Contains(event.where)) {
    const int row = RunShapePopup(event.globalWhere);
    // A release above or below the rows keeps the shape there was.
    if (row >= 0 && row < kShapeCount && row != GetSelectionType()) {
      SetSelectionType(static_cast<SelectionType>(row));
      SetControlTitle(kSelectionButton, ToolIconGlyph(4041 + row));
    }
  }
  SetControlValue(kFirstToolButton + mCurrentTool, 1);
  return true;
}

int TNibToolWindow::RunShapePopup(platform::Point globalWhere) {
  std::unique_ptr<platform::TPlatformWindow> popup =
      platform::TPlatformWindow::FromNib("control", "Selections", platform::WindowLayer::Floating);
  // Starting from the present shape means that a pop-up that cannot be made returns it unchanged,
  // and the caller sees no new choice.
  int row = GetSelectionType();
  if (!popup) return row;
  popup->MoveTo(globalWhere.h, globalWhere.v);
  popup->Show();
  popup->SetControlValue(platform::QrvsId(kFirstShapeRow + row), 1);
  platform::TrackMouse(*popup, [&](platform::Point where) {
    // Rows are 24 pixels high: v = 30 gives row 1 and v = 50 gives row 2. The result may lie past
    // the last row, so the caller checks it before use.
    const int now = where.v / kShapeRowHeight;
    if (now == row) return;
    // The old row is put out before `row` changes, as its control number is worked out from `row`.
    popup->SetControlValue(platform::QrvsId(kFirstShapeRow + row), 0);
    row = now;
    popup->SetControlValue(platform::QrvsId(kFirstShapeRow + row), 1);
  });
  return row;
}

/*
 * Runs the results palette: a click on a result button chooses what to show, and a click on an
 * action button then calls the function that works on that choice. The button functions come from
 * a shared table and are copied into the buttons by the constructor, so they must be installed
 * before the palette is made; hasResults and noPotentials are looked up again at clicks.
 * selectedResult links the two button groups, and ResetButtons returns both to rest. The field
 * readers write the value in use back into a field whose text cannot be used as it stands.
 */
#include "app/ui/TControlWindow.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "app/FieldNumber.h"
#include "app/UserMessages.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "platform/FormatText.h"

TControlWindow* gControlWindow = nullptr;

namespace {

using platform::MakeRect;

TControlWindowActions& ControlWindowActionTable() {
  static TControlWindowActions actions;
  return actions;
}

platform::ControlId DisplayField(int number) { return platform::ControlId{platform::FourChar("disp"), number}; }

// The whole number a field's text is, or nothing when the whole text is none ("3,5", "3 x").
std::optional<long> WholeNumberIn(const std::string& text) {
  return ReadFieldInteger(text, std::numeric_limits<long>::min(), std::numeric_limits<long>::max());
}

}  // namespace

TControlWindowActions InstallControlWindowActions(TControlWindowActions actions) {
  // After the swap the parameter holds the former table, which is returned.
  std::swap(ControlWindowActionTable(), actions);
  return actions;
}

const TControlWindowActions& ControlWindowActions() { return ControlWindowActionTable(); }

TControlWindow::TControlWindow() : TWindow("control", "Controls", nullptr, platform::WindowLayer::Floating) {
  SetWindowLayer(TWindowLayerKind::kFloating);
  const TControlWindowActions& actions = ControlWindowActions();
  struct Button {
    platform::Rect bounds;
    short normal, selected;
    TControl::Callback callback;
  };
  // The rows stand in the order of kPotentialButton to kImageButton, since DoMouseDownInContent
  // takes the index as the choice. The picture numbers of the two states differ by 100, as 1101
  // and 1201.
  const Button results[] = {{MakeRect(0, 0, 60, 26), 1101, 1201, actions.potential},
                            {MakeRect(60, 0, 120, 26), 1102, 1202, actions.exitWave},
                            {MakeRect(0, 26, 60, 52), 1103, 1203, actions.diffractionPattern},
                            {MakeRect(60, 26, 120, 52), 1104, 1204, actions.image}};
  const Button acts[] = {{MakeRect(25, 58, 95, 80), 1105, 1205, actions.fourier},
                         {MakeRect(0, 140, 120, 166), 1106, 1206, actions.display},
                         {MakeRect(0, 166, 60, 192), 1107, 1207, actions.file},
                         {MakeRect(60, 166, 120, 192), 1108, 1208, actions.cancel}};
  for (std::size_t i = 0; i < 4; ++i) {
    resultButtons[i] = std::make_unique<TPictureControl>(results[i].bounds, results[i].normal, results[i].selected,
                                                         results[i].callback);
    actionButtons[i] =
        std::make_unique<TPictureControl>(acts[i].bounds, acts[i].normal, acts[i].selected, acts[i].callback);
  }
  for (auto& button : resultButtons) button->dimmed = button->callback == nullptr;
  for (auto& button : actionButtons) button->dimmed = button->callback == nullptr;
  // Without a platform window the buttons still exist and keep their state, but nothing is placed
  // or drawn.
  if (PlatformWindow() == nullptr) return;
  PlatformWindow()->SetTitle("Display");
  MoveTopLeftOfContentTo(2, 132);
  PlatformWindow()->Show();
  Draw();
}

TControlWindow::~TControlWindow() {
  if (gControlWindow == this) gControlWindow = nullptr;
}

void TControlWindow::SetWindowRect(const platform::Rect& rect) { MoveTopLeftOfContentTo(rect.left, rect.top); }

void TControlWindow::Draw() {
  if (!mDrawEnabled || PlatformWindow() == nullptr || !IsVisible()) return;
  platform::TPort& port = PlatformWindow()->Port();
  const auto saved = port.SaveState();
  port.PenNormal();
  const int width = port.Bounds().right;
  // A separator is a darker line with a lighter one below it. The first, at 54 and 55, lies
  // between the result buttons, which end at 52, and the Fourier button, which starts at 58; the
  // second lies above the display button at 140.
  for (const int y : {54, 137}) {
    port.ForeColor(platform::RGBColor{40000, 40000, 40000});
    port.MoveTo(0, y);
    port.LineTo(width, y);
    port.ForeColor(platform::RGBColor{50000, 50000, 50000});
    port.MoveTo(0, y + 1);
    port.LineTo(width, y + 1);
  }
  port.ForeColor(platform::kBlack);
  for (auto& button : resultButtons) button->Draw(port);
  for (auto& button : actionButtons) button->Draw(port);
  port.RestoreState(*saved);
}

void TControlWindow::SelectButton(TControl& button, bool on) {
  // The state changes even while the palette is hidden; a null port only leaves out the drawing,
  // and the next Draw shows the state.
  button.Select(on, PlatformWindow() != nullptr && IsVisible() ? &PlatformWindow()->Port() : nullptr);
}

bool TControlWindow::HandleCommand(std::uint32_t cmd) {
  if (cmd != platform::FourChar("clos")) return false;
  DoGoAway();
  return true;
}

bool TControlWindow::DoMouseDownInContent(const platform::TMouseEvent& event) {
  const TControlWindowActions& actions = ControlWindowActions();
  // A table without hasResults counts as having no results.
  if (!actions.hasResults || !actions.hasResults()) return false;
  const platform::Point where = event.where;
  bool used = false;
  for (short i = 0; i < 4 && !used; ++i) {
    TPictureControl& button = *resultButtons[std::size_t(i)];
    if (!button.Contains(where) || button.dimmed) continue;
    used = true;
    // The former choice is dropped before the test for potentials, so a refused click leaves
    // nothing chosen.
    DeselectCurrentDisplayObject();
    if (i == kPotentialButton && actions.noPotentials && actions.noPotentials()) {
      PutMessage("There are no potentials defined");
      selectedResult = -1;
      break;
    }
    SelectButton(button, true);
    button.Call(this);
    // Set after the call, so the function called finds -1 here unless it sets a choice itself, and
    // this index replaces whatever it leaves.
    selectedResult = i;
  }
  if (!used && selectedResult >= 0) {
    for (auto& button : actionButtons) {
      if (!button->Contains(where) || button->dimmed) continue;
      used = true;
      // The highlight is not lifted here; ResetButtons does that.
      SelectButton(*button, true);
      button->Call(this);
      break;
    }
  }
  if (PlatformWindow() != nullptr) PlatformWindow()->Port().Flush();
  return used;
}

void TControlWindow::DeselectCurrentDisplayObject() {
  if (selectedResult >= 0 && selectedResult < 4) SelectButton(*resultButtons[std::size_t(selectedResult)], false);
  selectedResult = -1;
}

void TControlWindow::ResetButtons() {
  DeselectCurrentDisplayObject();
  for (auto& button : actionButtons) SelectButton(*button, false);
  fourierPressed = false;
}

void TControlWindow::GetNumberOfDisplayUnits(short* across, short* down) {
  if (PlatformWindow() != nullptr) {
    short* kept[] = {&cellsAcross, &cellsDown};
    for (int field = 1; field <= 2; ++field) {
      if (!PlatformWindow()->HasControl(DisplayField(field))) continue;
      const std::string text = PlatformWindow()->GetControlText(DisplayField(field));
      // Clamping the long before the cast keeps a large number from wrapping: 70000 becomes 50.
      // Text that is no whole number leaves the kept value, and the comparison below then puts
      // that value back into the field.
      if (const auto value = WholeNumberIn(text)) *kept[field - 1] = short(std::clamp(*value, 1L, 50L));
      if (text != std::to_string(*kept[field - 1]))
        PlatformWindow()->SetControlText(DisplayField(field), std::to_string(*kept[field - 1]));
    }
  }
  if (across) *across = cellsAcross;
  if (down) *down = cellsDown;
}

float TControlWindow::GetZoomFactor() {
  if (PlatformWindow() != nullptr && PlatformWindow()->HasControl(DisplayField(3))) {
    const std::string text = PlatformWindow()->GetControlText(DisplayField(3));
    // A NaN fails the comparison and is treated like unreadable text. The kept zoom is then shown
    // in four characters: 1.5 is formatted as 1.500000 and cut to 1.50.
    if (const std::optional<double> value = ReadFieldNumber(text); value && *value > 0 && *value <= 50)
      zoomFactor = static_cast<float>(*value);
    else
      PlatformWindow()->SetControlText(DisplayField(3),
                                       platform::FormatText("%f", static_cast<double>(zoomFactor)).substr(0, 4));
  }
  return zoomFactor;
}

/*
 * Shows a progress bar in a front window while long work runs and lengthens it on request. The
 * constructor reads the bar's rectangle from the layout, paints it empty and leaves the dialog's
 * port current. When the layout is missing, mDialog stays null and updates and the destructor
 * return at once.
 */
#include "builder/ui/TProgressDialog.h"

#include <algorithm>
#include <cmath>

#include "app/ui/TWindow.h"
#include "builder/TBuilderState.h"
#include "builder/ui/ViewWindow.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"

namespace qrvs::builder {

std::int32_t ProgressBarRight(const platform::Rect& bar, float fraction) {
  const float f = std::isfinite(fraction) ? std::clamp(fraction, 0.0f, 1.0f) : 0.0f;
  const float width = static_cast<float>(bar.right - bar.left) * f;
  return bar.left + static_cast<std::int32_t>(width);
}

TProgressDialog::TProgressDialog(const TBuilderState& state, short dialogID, const std::string& title)
    : mSavedPort(platform::CurrentPort()) {
  auto dialog = std::make_unique<TWindow>("DLOG", std::to_string(dialogID));
  platform::TPlatformWindow* w = dialog->PlatformWindow();
  if (w == nullptr) {
    state.PutMessage(kNoResourceText);
    return;
  }
  mDialog = std::move(dialog);
  w->KeepInFront();  // a progress window shows no menu bar
  mDialog->Show();
  w->WaitUntilExposed(1000);  // on the screen before the work it shows starts
  w->SetControlText(platform::ItemId(2), title);
  mBar = w->ControlBounds(platform::ItemId(3));
  platform::TPort& port = w->Port();
  platform::SetCurrentPort(&port);
  port.PenNormal();
  port.ForeColor(platform::kWhite);
  port.PaintRect(mBar);
  port.ForeColor(platform::kBlack);
  port.FrameRect(mBar);
}

TProgressDialog::~TProgressDialog() {
  if (mDialog == nullptr) return;
  // The earlier port comes back only if the dialog's own is still current, so a port set by other
  // code since then stays. This must precede the reset, which destroys the window.
  if (platform::CurrentPort() == &mDialog->PlatformWindow()->Port()) platform::SetCurrentPort(mSavedPort);
  mDialog->Hide();
  mDialog.reset();
}

platform::TPort* TProgressDialog::Port() const {
  return mDialog != nullptr ? &mDialog->PlatformWindow()->Port() : nullptr;
}

void TProgressDialog::UpdateProgressDialog(float fraction) {
  if (mDialog == nullptr) return;
  const std::int32_t right = ProgressBarRight(mBar, fraction);
  if (right <= mBar.left) return;
  platform::TPort& port = mDialog->PlatformWindow()->Port();
  const auto saved = port.SaveState();
  port.PenNormal();
  port.ForeColor(platform::kBlack);
  port.PaintRect(platform::MakeRect(mBar.left, mBar.top, right, mBar.bottom));
  port.RestoreState(*saved);
}

}  // namespace qrvs::builder

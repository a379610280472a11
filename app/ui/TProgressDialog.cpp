/*
 * Shows how far a computation has come and passes on the user's wish to stop it. The constructor
 * fills the controls and shows the window; each later report handles waiting events, which gives a
 * click on Cancel or the abort key a chance to arrive while the computation runs. Neither input
 * closes the dialog: both only request a stop. Without a platform window, the constructor and
 * ShowProgress do nothing more.
 */
#include "app/ui/TProgressDialog.h"

#include "app/UserMessages.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/Resources.h"
#include "platform/Str255.h"
#include "app/StopRequests.h"

TProgressDialog::TProgressDialog(const std::string& message)
    : TNibDialog("options", "ProgressDialog1", nullptr, TDialogModality::kModeless) {
  platform::TPlatformWindow* window = PlatformWindow();
  if (window == nullptr) return;
  // Without the picture the view stays empty.
  window->SetControlImage(platform::QrvsId(3),
                          (platform::ResourceDirectory() / "Quorvalis.png").string());
  window->SetControlText(platform::QrvsId(1), message);
  window->SetControlMinimum(platform::QrvsId(2), 0);
  window->SetControlMaximum(platform::QrvsId(2), 100);
  window->SetControlValue(platform::QrvsId(2), 0);
  Show();
  SetArrowCursor();
  ProcessEvents();
}

TProgressDialog::~TProgressDialog() = default;

// Each cast cuts the fraction, and small units drop out as large ones appear: minutes from one day
// up, seconds from one hour up. So 3725 s has 1 hour, 2 minutes and 5 seconds but reads
// "1hr:2mins".
std::string TProgressDialog::TimeLeftText(double secondsLeft) {
  const double s = secondsLeft;
  const int days = static_cast<int>(s / 86400);
  const int hours = static_cast<int>((s - 86400.0 * days) / 3600);
  const double rest = s - 86400.0 * days - 3600.0 * hours;
  const int minutes = static_cast<int>(rest / 60);
  const int seconds = static_cast<int>(rest - 60.0 * minutes);
  std::string text = " Estimated time left: ";
  const auto count = [](int n, const char* unit) {
    return std::to_string(n) + unit + (n == 1 ? "" : "s");
  };
  if (days > 0) text += count(days, "day");
  if (hours > 0) text += std::string(days > 0 ? ":" : "") + count(hours, "hr");
  if (days == 0) {
    if (hours > 0) text += ":";
    if (minutes > 0) text += count(minutes, "min");
    if (hours == 0) {
      if (minutes > 0) text += ":";
      text += std::to_string(seconds) + "sec";
    }
  }
  return text;
}

void TProgressDialog::ShowProgress(float percent, const std::string& message, double secondsLeft) {
  platform::TPlatformWindow* window = PlatformWindow();
  if (window == nullptr) return;
  std::string line = message;
  if (secondsLeft > 0) line += TimeLeftText(secondsLeft);
  window->SetControlText(platform::QrvsId(1), platform::CutToStr255(line));
  // The cast cuts rather than rounds, so 99.9 still shows 99 and the bar is full only at 100.
  window->SetControlValue(platform::QrvsId(2), static_cast<int>(percent));
  ProcessEvents();
}

void TProgressDialog::DoKeyDown(const platform::TKeyEvent& key) {
  if (platform::IsAbortKey(key)) RequestStop();
}

bool TProgressDialog::HandleCommand(std::uint32_t cmd) {
  if (cmd != platform::FourChar("not!")) return TNibDialog::HandleCommand(cmd);
  RequestStop();
  return true;
}

#pragma once
// A modeless window with a bar that grows as long work goes on (the structure factors). The bar
// is the rectangle of item 3, framed at the start and painted from the left; item 2 holds the
// title. When its layout is missing the user is told once and the work runs without a bar.

#include <memory>
#include <string>

#include "platform/Geometry.h"

class TWindow;
namespace platform {
class TPort;
}

namespace qrvs::builder {

class TBuilderState;

// The right edge of a bar from `bar` filled to the fraction done: left + width × fraction in
// single precision, truncated toward zero, within the bar.
std::int32_t ProgressBarRight(const platform::Rect& bar, float fraction);

class TProgressDialog {
public:
  TProgressDialog(const TBuilderState& state, short dialogID, const std::string& title);
  ~TProgressDialog();
  TProgressDialog(const TProgressDialog&) = delete;
  TProgressDialog& operator=(const TProgressDialog&) = delete;

  // Paints the bar up to the fraction done (0 to 1). The bar is only ever painted, never
  // erased, so callers pass growing fractions.
  void UpdateProgressDialog(float fraction);

  bool IsShown() const { return mDialog != nullptr; }
  const platform::Rect& BarRect() const { return mBar; }
  platform::TPort* Port() const;

private:
  std::unique_ptr<TWindow> mDialog;
  platform::Rect mBar;
  platform::TPort* mSavedPort = nullptr;
};

}  // namespace qrvs::builder

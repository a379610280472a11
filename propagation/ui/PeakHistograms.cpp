#include "propagation/ui/PeakHistograms.h"

#include "app/UserMessages.h"
#include "app/ui/TNibDialog.h"
#include "graph/TGraphWindow.h"
#include "image/TImage.h"
#include "image/ui/DialogFields.h"
#include "numeric/TArray.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/FormatText.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr const char* kHistogramLimits = "A histogram needs 2 bins or more and a lower limit below the upper limit.";

// The limits (items 1, 2) and the bins (3) of one histogram: OK refuses a text that is no number,
// fewer than 2 bins, and limits not in order, and keeps the dialog.
class THistogramDialog : public TNibDialog {
public:
  THistogramDialog() : TNibDialog("Reconstruction", "Histogram") {
    // Limits this far apart keep their difference, the range of the bins, within float's range.
    constexpr double kFarthest = 1e30;
    const char* const range = "The limits of a histogram must lie from -1e30 to 1e30";
    RequireNumber(1, -kFarthest, kFarthest, range);
    RequireNumber(2, -kFarthest, kFarthest, range);
    RequireWholeNumber(3, 2, 1000000, kHistogramLimits);
  }
  float Limit(int item) const { return static_cast<float>(FieldNumber(*this, item)); }
  short VerifyInput() override {
    if (Limit(1) < Limit(2)) return 0;
    PutMessage(kHistogramLimits);
    SelectDialogItemText(2);
    return 2;
  }
};

// One histogram; false when the dialog was cancelled.
bool OfferHistogram(const std::vector<float>& values, const char* what) {
  float low = 1e10f, high = -1e10f;
  for (float v : values) {
    low = std::min(low, v);
    high = std::max(high, v);
  }
  const float r = high - low;
  if (!(r != 0)) return true;
  float lower = low - 0.1f * r, upper = high + 0.1f * r;
  long bins = std::min<long>(long(values.size()), 10);
  {
    THistogramDialog dialog;
    if (platform::TPlatformWindow* w = dialog.PlatformWindow()) w->SetTitle(std::string("Create Histogram of ") + what);
    dialog.SetDialogItemText(1, platform::FormatText("%.4f", lower));
    dialog.SetDialogItemText(2, platform::FormatText("%.4f", upper));
    dialog.SetDialogItemText(3, std::to_string(bins));
    if (dialog.DoModal() != 1) return false;
    lower = dialog.Limit(1);
    upper = dialog.Limit(2);
    bins = FieldInteger(dialog, 3);
  }
  TImage image(long(values.size()), 1);
  std::copy(values.begin(), values.end(), image.mData->mData);
  image.mData->ResetStatistics();
  std::unique_ptr<TImage> histogram = image.Histogram(bins, lower, upper);
  if (!histogram) return true;
  const float w = (upper - lower) / float(bins - 1);
  TArray x(histogram->mWidth, 1);
  for (long i = 0; i < histogram->mWidth; ++i) x.mData[i] = lower - w / 2 + float(i) * w;
  auto* window = new TGraphWindow(std::string("Histogram of ") + what, &x, histogram->mData.get(), nullptr, nullptr);
  window->Select();
  return true;
}

}  // namespace

void CreateHistogram(TListArray<TPeak3D>* list) {
  if (list == nullptr || list->GetCount() < 1) return;
  std::vector<float> values, phases;
  for (long i = list->GetCount() - 1; i >= 0; --i) {
    values.push_back(list->GetEntry(i)->value);
    phases.push_back(list->GetEntry(i)->phase);
  }
  if (!OfferHistogram(values, "Modulus")) return;
  OfferHistogram(phases, "Phase");
}

#include "image/ui/TConvolutionDialog.h"

#include "image/ui/DialogFields.h"
#include "image/FixedKernels.h"
#include "platform/FormatText.h"

#include <utility>
#include <vector>

namespace {

constexpr int kKernelPopup = 100;
// Larger weights carry the sums of a float image beyond its range.
constexpr double kLargestWeight = 1.0e6;

// The grid field of grid row g and column h.
int Field(int g, int h) { return 5 * g + h + 1; }

// A plain kernel with the weights of the fixed kernel of the mode.
template <typename OneRow, typename Square>
std::unique_ptr<TKernel> Pick(bool oneRow) {
  return oneRow ? std::make_unique<TKernel>(OneRow()) : std::make_unique<TKernel>(Square());
}

// The kernel of a popup item in the size of the mode; null for separators and unknown items.
std::unique_ptr<TKernel> FixedKernel(int item, bool oneRow) {
  switch (item) {
    case 1: return Pick<TLowPassKernel3X1Light, TLowPassKernel3X3Light>(oneRow);
    case 2: return Pick<TLowPassKernel3X1Medium, TLowPassKernel3X3Medium>(oneRow);
    case 3: return Pick<TLowPassKernel3X1Heavy, TLowPassKernel3X3Heavy>(oneRow);
    case 4: return Pick<TLowPassKernel5X1Light, TLowPassKernel5X5Light>(oneRow);
    case 5: return Pick<TLowPassKernel5X1Medium, TLowPassKernel5X5Medium>(oneRow);
    case 6: return Pick<TLowPassKernel5X1Heavy, TLowPassKernel5X5Heavy>(oneRow);
    case 8: return Pick<THighPassKernel3X1Light, THighPassKernel3X3Light>(oneRow);
    case 9: return Pick<THighPassKernel3X1Medium, THighPassKernel3X3Medium>(oneRow);
    case 10: return Pick<THighPassKernel3X1Heavy, THighPassKernel3X3Heavy>(oneRow);
    case 11: return Pick<THighPassKernel5X1Light, THighPassKernel5X5Light>(oneRow);
    case 12: return Pick<THighPassKernel5X1Medium, THighPassKernel5X5Medium>(oneRow);
    case 13: return Pick<THighPassKernel5X1Heavy, THighPassKernel5X5Heavy>(oneRow);
    case 15: return Pick<TLaplacianKernel3X1, TLaplacianKernel3X3>(oneRow);
    case 16: return Pick<TLaplacianKernel5X1, TLaplacianKernel5X5>(oneRow);
    default: return nullptr;
  }
}

}  // namespace

TConvolutionDialog::TConvolutionDialog(int mode) : TNibDialog("Processing2", "Kernel"), mMode(mode) {
  mKernel = FixedKernel(1, mode == 1);
  if (mode == 1 && PlatformWindow() != nullptr) {
    PlatformWindow()->SetPopupItems(
        platform::QrvsId(kKernelPopup),
        {"Low Pass Light 3x1", "Low Pass Medium 3x1", "Low Pass Heavy 3x1", "Low Pass Light 5x1",
         "Low Pass Medium 5x1", "Low Pass Heavy 5x1", "-", "High Pass Light 3x1",
         "High Pass Medium 3x1", "High Pass Heavy 3x1", "High Pass Light 5x1",
         "High Pass Medium 5x1", "High Pass Heavy 5x1", "-", "Laplacian 3x1", "Laplacian 5x1"});
  }
  SetKernel();
}

TConvolutionDialog::~TConvolutionDialog() = default;

namespace {

// The kernel's weight (i, j) and the grid field that shows it, the kernel sitting centred in the
// grid, for each weight in turn.
template <typename Visit>
void ForEachWeightField(TKernel& kernel, Visit visit) {
  const int g0 = 2 - (kernel.rows - 1) / 2;
  const int h0 = 2 - (kernel.columns - 1) / 2;
  for (int i = 0; i < kernel.rows; ++i)
    for (int j = 0; j < kernel.columns; ++j) visit(kernel.weights[i][j], Field(g0 + i, h0 + j));
}

}  // namespace

void TConvolutionDialog::SetKernel() {
  for (int id = 1; id <= 25; ++id) HideControlByID(platform::QrvsId(id));
  ForEachWeightField(*mKernel, [this](float weight, int item) {
    ShowControlByID(platform::QrvsId(item));
    SetDialogItemText(item, platform::FormatText("%.0f", weight));
  });
  if (PlatformWindow() != nullptr && PlatformWindow()->FocusedControl() != 13)
    PlatformWindow()->FocusControl(platform::QrvsId(13));
}

bool TConvolutionDialog::DoDialogCommand(std::uint32_t cmd) {
  if (cmd != platform::FourChar("d100")) return false;
  if (std::unique_ptr<TKernel> chosen = FixedKernel(GetControlValue(kKernelPopup), mMode == 1)) {
    mKernel = std::move(chosen);
    SetKernel();
  }
  return true;
}

// Only the fields the kernel shows are read; each must hold a weight.
short TConvolutionDialog::VerifyInput() {
  short refused = 0;
  ForEachWeightField(*mKernel, [&](float, int item) {
    if (refused == 0 && !TypedNumber(*this, item, -kLargestWeight, kLargestWeight, false,
                                     "A weight must be a number from -1000000 to 1000000"))
      refused = static_cast<short>(item);
  });
  return refused;
}

void TConvolutionDialog::CollectDialogInput() {
  ForEachWeightField(*mKernel,
                     [this](float& weight, int item) { weight = static_cast<float>(FieldNumber(*this, item)); });
}

TKernel* TConvolutionDialog::GetKernel() const { return new TKernel(mKernel.get()); }

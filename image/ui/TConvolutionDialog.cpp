#include "image/ui/TConvolutionDialog.h"

#include "image/ui/DialogFields.h"
#include "image/FixedKernels.h"
#include "platform/FormatText.h"

#include <utility>
#include <vector>

namespace {

constexpr int kKernelPopup = 100;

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

void TConvolutionDialog::SetKernel() {
  for (int id = 1; id <= 25; ++id) HideControlByID(platform::QrvsId(id));
  const int r = mKernel->rows;
  const int c = mKernel->columns;
  const int g0 = 2 - (r - 1) / 2;
  const int h0 = 2 - (c - 1) / 2;
  for (int g = g0; g <= 4 - g0; ++g)
    for (int h = h0; h <= 4 - h0; ++h) ShowControlByID(platform::QrvsId(Field(g, h)));
  for (int i = 0; i < r; ++i)
    for (int j = 0; j < c; ++j)
      SetDialogItemText(Field(g0 + i, h0 + j), platform::FormatText("%.0f", mKernel->weights[i][j]));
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

void TConvolutionDialog::CollectDialogInput() {
  const int r = mKernel->rows;
  const int c = mKernel->columns;
  const int g0 = 2 - (r - 1) / 2;
  const int h0 = 2 - (c - 1) / 2;
  for (int i = 0; i < r; ++i)
    for (int j = 0; j < c; ++j)
      mKernel->weights[i][j] = static_cast<float>(FieldNumber(*this, Field(g0 + i, h0 + j)));
}

TKernel* TConvolutionDialog::GetKernel() const { return new TKernel(mKernel.get()); }

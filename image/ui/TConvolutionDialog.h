#pragma once
// Chooses one of the fixed kernels, shows its weights in a 5 × 5 grid of fields that the user may
// overwrite, and hands out a copy of the kernel.

#include "app/ui/TNibDialog.h"
#include "image/TKernel.h"

#include <memory>

class TConvolutionDialog : public TNibDialog {
public:
  // mode 1: one-row kernels (3 × 1, 5 × 1); any other value: 3 × 3 and 5 × 5.
  explicit TConvolutionDialog(int mode);
  ~TConvolutionDialog() override;
  // Shows the kernel centred in the grid; the other fields are hidden.
  void SetKernel();
  bool DoDialogCommand(std::uint32_t cmd) override;
  short VerifyInput() override;
  void CollectDialogInput() override;
  // A copy of the kernel; the caller owns it.
  TKernel* GetKernel() const;

private:
  std::unique_ptr<TKernel> mKernel;
  int mMode;
};

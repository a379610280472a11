#pragma once
// A layout's dialog whose OK also asks a check of the caller's: a refusal (the item refused, after
// the check said why and selected it) keeps the dialog open with what was typed; 0 lets it end.

#include "app/ui/TNibDialog.h"

#include <functional>
#include <string>
#include <utility>

class TCheckedNibDialog : public TNibDialog {
public:
  TCheckedNibDialog(const std::string& nibFile, const std::string& windowName, std::function<short()> verify = {})
      : TNibDialog(nibFile, windowName), mVerify(std::move(verify)) {}
  void SetVerify(std::function<short()> verify) { mVerify = std::move(verify); }
  short VerifyInput() override { return mVerify ? mVerify() : 0; }

private:
  std::function<short()> mVerify;
};

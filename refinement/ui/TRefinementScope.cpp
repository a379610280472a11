#include "refinement/ui/TRefinementScope.h"

#include "app/UserMessages.h"
#include "app/ui/TQuorvalisApp.h"
#include "image/ImageServices.h"
#include "image/TImage.h"
#include "refinement/TRefinementSimulation.h"

#include <ctime>
#include <filesystem>

TRefinementScope::TRefinementScope() : mAspectRatio(gAspectRatio) { gSavedSimulation = gCurrentSimulation; }

TRefinementScope::~TRefinementScope() { Restore(); }

void TRefinementScope::Restore() {
  if (gSavedSimulation != nullptr) gCurrentSimulation = gSavedSimulation;
  gSavedSimulation = nullptr;
  gRefinementSimulation = nullptr;
  gAspectRatio = mAspectRatio;
}

std::string RefinementDateString() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  char text[64];
  std::snprintf(text, sizeof text, "%d_%d_%d_%d_%d", parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                parts.tm_hour, parts.tm_min);
  return text;
}

std::FILE* OpenRefinementLog(const std::string& baseName) {
  const std::filesystem::path folder = gTheApp != nullptr && gTheApp->Document() != nullptr
                                           ? gTheApp->Document()->FileSpec().parent_path()
                                           : std::filesystem::path();
  std::FILE* log = std::fopen((folder / (baseName + RefinementDateString() + ".log")).c_str(), "wb");
  if (log == nullptr) PutMessage("Unable to write the refinement log");
  return log;
}

void ShowFinalImage(std::unique_ptr<TImage> final, const TImage& experimental) {
  if (!final) return;
  if (final->mWidth != experimental.mWidth || final->mHeight != experimental.mHeight)
    final->ReSize(experimental.mWidth, experimental.mHeight);
  final->mGamma = experimental.mGamma;
  TImage* shown = final.release();
  shown->Display(nullptr, nullptr);
  if (shown->GetWindow() == nullptr) delete shown;
}

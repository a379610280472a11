/*
 * Supports a refinement run from set-up to saved result. A TRefinementScope must exist before
 * StartRefinementSimulation replaces gCurrentSimulation, because it keeps the pointer and drawing
 * ratio to put back. PrepareRefinementImages then fits the images to the calculation grid, and the
 * remaining functions log, display, report and save. The simulation globals only borrow their
 * objects, so the caller must keep the refinement simulation alive while they point to it.
 */
#include "refinement/ui/TRefinementScope.h"

#include "app/UserMessages.h"
#include "app/ui/FilePanels.h"
#include "document/TQuorvalisDataObject.h"
#include "image/ImageMatching.h"
#include "platform/FileReplace.h"
#include "platform/Geometry.h"
#include "refinement/SimulationComparison.h"
#include "app/ui/TQuorvalisApp.h"
#include "image/ImageServices.h"
#include "image/TImage.h"
#include "refinement/TRefinementSimulation.h"

#include <cerrno>
#include <ctime>
#include <filesystem>

TRefinementScope::TRefinementScope() : mAspectRatio(gAspectRatio) { gSavedSimulation = gCurrentSimulation; }

TRefinementScope::~TRefinementScope() { Restore(); }

void TRefinementScope::Restore() {
  // With nothing saved the current simulation stays as it is, so the destructor can follow an
  // explicit Restore without clearing it.
  if (gSavedSimulation != nullptr) gCurrentSimulation = gSavedSimulation;
  gSavedSimulation = nullptr;
  gRefinementSimulation = nullptr;
  gAspectRatio = mAspectRatio;
}

TSpecimen* RefinementSourceSpecimen() {
  // The saved simulation comes first because during a run the current one is the refinement's
  // copy.
  for (TSimulation* s : {gSavedSimulation, gCurrentSimulation})
    if (s != nullptr && s->mSpecimen.source != nullptr) return s->mSpecimen.source;
  auto* document = gTheApp != nullptr ? dynamic_cast<TQuorvalisDataObject*>(gTheApp->Document()) : nullptr;
  return document != nullptr ? document->GetSpecimen() : nullptr;
}

std::string RefinementDateString() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  char text[64];
  // tm_year counts from 1900 and tm_mon from 0, hence the additions. The numbers are not padded:
  // five past nine ends in 9_5.
  std::snprintf(text, sizeof text, "%d_%d_%d_%d_%d", parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                parts.tm_hour, parts.tm_min);
  return text;
}

std::FILE* OpenRefinementLog(const std::string& baseName) {
  const std::filesystem::path folder = gTheApp != nullptr && gTheApp->Document() != nullptr
                                           ? gTheApp->Document()->FileSpec().parent_path()
                                           : std::filesystem::path();
  // Cleared so that the reason in the message comes from this attempt. Without a document the
  // folder is empty and the name is relative to the working directory. The caller closes the log.
  errno = 0;
  std::FILE* log = std::fopen((folder / (baseName + RefinementDateString() + ".log")).c_str(), "wb");
  if (log == nullptr) PutMessage("Unable to write the refinement log: " + platform::FileErrorReason(errno));
  return log;
}

void ShowFinalImage(std::unique_ptr<TImage> final, const TImage& experimental) {
  if (!final) return;
  if (final->mWidth != experimental.mWidth || final->mHeight != experimental.mHeight)
    final->ReSize(experimental.mWidth, experimental.mHeight);
  final->mGamma = experimental.mGamma;
  TImage* shown = final.release();
  shown->Display(nullptr, nullptr);
  // Without a window nothing else holds the released image, so it is deleted here.
  if (shown->GetWindow() == nullptr) delete shown;
}

std::unique_ptr<TRefinementSimulation> StartRefinementSimulation(bool ownTransmission) {
  if (gCurrentSimulation == nullptr) return nullptr;
  auto refinement = std::make_unique<TRefinementSimulation>(*gCurrentSimulation, ownTransmission);
  if (!refinement->BuffersReady()) {
    PutMessage("Memory Failure !");
    return nullptr;
  }
  // The globals are set only once the buffers are ready; a failure leaves both unchanged.
  gRefinementSimulation = refinement.get();
  gCurrentSimulation = refinement.get();
  return refinement;
}

bool PrepareRefinementImages(const TRefinementSimulation& refinement, TComparisonCopies& copies) {
  const long nx = refinement.mNx, ny = refinement.mNy;
  // Height over width of one grid cell: b = 60 over 300 points is 0.2, a = 40 over 400 is 0.1,
  // giving 2. It is set even when the images then fail, and the scope puts it back.
  gAspectRatio = static_cast<float>((refinement.GetB() / double(ny)) / (refinement.GetA() / double(nx)));
  if (!HasExperimentalImage()) {
    PutMessage("You haven't loaded an experimental image");
    return false;
  }
  return PrepareComparisonCopies(*gExperimentalImage, gStandardDeviationImage, nx, ny, copies);
}

void WriteRefinementStatus(bool aborted, float energy) {
  char status[64];
  std::snprintf(status, sizeof status, aborted ? "Aborted E=%f" : "Finished E=%f", static_cast<double>(energy));
  WriteStatus(status);
}

std::optional<std::filesystem::path> SaveRefinedFile(const std::string& baseName,
                                                     const std::function<std::string(TQuorvalisDataObject&)>& text) {
  auto* document = gTheApp != nullptr ? dynamic_cast<TQuorvalisDataObject*>(gTheApp->Document()) : nullptr;
  if (document == nullptr || document->Crystal() == nullptr || document->GetSpecimen() == nullptr ||
      document->GetMicroscope() == nullptr)
    return std::nullopt;
  std::optional<std::filesystem::path> chosen =
      ChooseSaveFile("Save structure file as:", "Refined " + baseName + ".at", platform::FourChar("TEXT"),
                     platform::FourChar("QRVS"));
  if (!chosen) return std::nullopt;
  std::filesystem::path file = *chosen;
  // A name without the extension gains it, and another one is replaced: out.txt becomes out.at.
  if (file.extension() != ".at") file.replace_extension(".at");
  const std::string contents = text(*document);
  // Stands as the reason when the text is empty, since ReplaceFileContents is then not called.
  std::string why = "nothing to write";
  if (contents.empty() || !platform::ReplaceFileContents(file, contents, &why)) {
    PutMessage("Unable to write the refined structure file " + file.filename().string() + ": " + why);
    return std::nullopt;
  }
  return file;
}

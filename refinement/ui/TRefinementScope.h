#pragma once
// What both refinement commands share: the scope that puts the document's simulation and the
// drawing ratio back however a run ends, the energy log, and the "Final" image shown at the end.

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class TImage;
class TQuorvalisDataObject;
class TRefinementSimulation;
class TSpecimen;
struct TComparisonCopies;

class TRefinementScope {
public:
  // Remembers the current simulation as the saved one.
  TRefinementScope();
  ~TRefinementScope();
  // The saved simulation current again, no refinement simulation, the drawing ratio as it was.
  void Restore();

private:
  float mAspectRatio;
};

// The specimen whose atoms a refinement moves: that of the saved (document's) simulation, else of
// the current one, else the document's; null when there is none.
TSpecimen* RefinementSourceSpecimen();

// The run's start as "year_month_day_hour_minute".
std::string RefinementDateString();
// The energy log base name + date + ".log" in the document's folder, open for writing; null
// (said) when it cannot be made.
std::FILE* OpenRefinementLog(const std::string& baseName);
// "Final" at the experimental image's size and cell angle, in a window of its own.
void ShowFinalImage(std::unique_ptr<TImage> final, const TImage& experimental);

// A copy of the current simulation made current as the refinement's (no document, no work
// files); null, after "Memory Failure !", when its arrays cannot be made.
std::unique_ptr<TRefinementSimulation> StartRefinementSimulation(bool ownTransmission);
// The drawing ratio of the calculation grid and the experimental and standard-deviation copies
// on it; false, after "You haven't loaded an experimental image" or the copies' own message.
bool PrepareRefinementImages(const TRefinementSimulation& refinement, TComparisonCopies& copies);
// "Aborted E=…" or "Finished E=…" in the status line.
void WriteRefinementStatus(bool aborted, float energy);
// Asks for the refined structure file ("Refined <base name>.at") and writes there (a new file
// replaces an old one whole) the text made from the document; the file, or nothing when
// cancelled or not written (said).
std::optional<std::filesystem::path> SaveRefinedFile(const std::string& baseName,
                                                     const std::function<std::string(TQuorvalisDataObject&)>& text);

#pragma once
// What both refinement commands share: the scope that puts the document's simulation and the
// drawing ratio back however a run ends, the energy log, and the "Final" image shown at the end.

#include <cstdio>
#include <memory>
#include <string>

class TImage;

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

// The run's start as "year_month_day_hour_minute".
std::string RefinementDateString();
// The energy log base name + date + ".log" in the document's folder, open for writing; null
// (said) when it cannot be made.
std::FILE* OpenRefinementLog(const std::string& baseName);
// "Final" at the experimental image's size and cell angle, in a window of its own.
void ShowFinalImage(std::unique_ptr<TImage> final, const TImage& experimental);

#pragma once
// Shared pieces of the simulation tests: a specimen of a bare cell of given edges and angle, a
// microscope at a voltage, a temporary folder for work files, and captured messages.

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/UserMessages.h"
#include "multislice/TSimulation.h"
#include "app/StopRequests.h"

// A cell of edges a, b, c [Å] with angle gamma [degrees] between a and b (α = β = 90°), no atoms.
TSimulationSpecimen BareSpecimen(double a, double b, double c, double gammaDegrees, float gMax);
TSimulationMicroscope MicroscopeAt(float kilovolts);
// A cell of edges a = b and c [Å] at gamma [degrees] and a g-max of 2 1/Å, one silicon atom at
// its origin.
TSimulationSpecimen OneSiliconAtomSpecimen(double a, double c, double gammaDegrees);
// A cell with silicon atoms at the given fractional positions, all of thermal parameter B.
TSimulationSpecimen SiliconCell(double a, double b, double c, const std::vector<std::array<double, 3>>& sites,
                                float thermal, float gMax);
class TTemporaryFolder;
// Silicon [110] (5.43 × 3.84 × 3.84 Å, two slices per cell) at 200 kV, Cs 1 mm, thicknesses 7.68,
// 15.36, 23.04 Å and defoci −400, −500 Å; work files in `folder`.
std::unique_ptr<TSimulation> SmallSiliconSimulation(const TTemporaryFolder& folder, bool linear);
// Root mean square of the difference of two arrays of one size.
double Rms(const TArray& a, const TArray& b);

// A fresh folder under the system's temporary folder, removed with the object.
class TTemporaryFolder {
public:
  TTemporaryFolder();
  ~TTemporaryFolder();
  const std::filesystem::path& Path() const { return mPath; }
  std::filesystem::path operator/(const std::string& name) const { return mPath / name; }

private:
  std::filesystem::path mPath;
};

// Captures messages and status texts while it lives, and is the run the user starts (its stop
// ends with it); `abortAtPoll` presses Ctrl+period at that call of ProcessEvents (counted from 1;
// 0 never).
class TSimulationMessages {
public:
  explicit TSimulationMessages(int abortAtPoll = 0);
  ~TSimulationMessages();
  std::vector<std::string> messages;
  std::vector<std::string> statuses;
  int polls = 0;

private:
  TMessageSinks mPrevious;
  int mAbortAt;
  TStopScope mRun;
};

#pragma once
// Shared pieces of the simulation tests: a specimen of a bare cell of given edges and angle, a
// microscope at a voltage, a temporary folder for work files, and captured messages.

#include <filesystem>
#include <string>
#include <vector>

#include "app/UserMessages.h"
#include "simulation/TSimulation.h"

// A cell of edges a, b, c [Å] with angle gamma [degrees] between a and b (α = β = 90°), no atoms.
TSimulationSpecimen BareSpecimen(double a, double b, double c, double gammaDegrees, float gMax);
TSimulationMicroscope MicroscopeAt(float kilovolts);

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

// Captures messages and status texts while it lives; `abortAtPoll` sets gAbort at that call of
// ProcessEvents (counted from 1; 0 never).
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
};

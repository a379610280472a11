/*
 * Builds cells and microscopes as plain return values, while its two scoped objects change state
 * outside themselves, one on disk, one in the installed message sinks and gAbort, and clean up in
 * their destructors. Nested message captures must end in reverse order of creation, since each
 * reinstalls the sinks it found.
 */
#include "SimulationTestSupport.h"

#include <atomic>
#include <cmath>
#include <numbers>
#include <unistd.h>

TSimulationSpecimen BareSpecimen(double a, double b, double c, double gammaDegrees, float gMax) {
  TSimulationSpecimen s;
  const double g = gammaDegrees * std::numbers::pi / 180;
  s.a = a, s.b = b, s.c = c;
  s.alpha = s.beta = std::numbers::pi / 2;
  s.gamma = g;
  s.aStar = 1 / (a * std::sin(g));
  s.bStar = 1 / (b * std::sin(g));
  // The reciprocal angle is 180° minus gamma, so the cosine changes sign and the sine does not:
  // 120° gives 0.5 and 0.866.
  s.cosGammaStar = -std::cos(g);
  s.sinGammaStar = std::sin(g);
  s.potentialCell = {s.aStar, s.bStar, std::cos(g), std::sin(g), a * b * c * std::sin(g)};
  s.zoneAxis = TVector(0, 0, 1, 0);
  s.gMax = gMax;
  s.thicknessRange = TVector(static_cast<float>(c), static_cast<float>(c), 0, 0);
  return s;
}

TSimulationMicroscope MicroscopeAt(float kilovolts) {
  TSimulationMicroscope m;
  m.SetVoltage(kilovolts);
  return m;
}

TTemporaryFolder::TTemporaryFolder() {
  static std::atomic<int> counter{0};
  mPath = std::filesystem::temp_directory_path() /
          ("qrvs-simulation-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
  std::filesystem::create_directories(mPath);
}

TTemporaryFolder::~TTemporaryFolder() {
  std::error_code error;
  // With an error code, a failed removal does not throw out of the destructor, which would end the
  // process.
  std::filesystem::remove_all(mPath, error);
}

TSimulationMessages::TSimulationMessages(int abortAtPoll) : mAbortAt(abortAtPoll) {
  TMessageSinks sinks;
  // The sinks capture this, so the object must keep its address while they are installed.
  sinks.putMessage = [this](std::string_view t) { messages.emplace_back(t); };
  sinks.writeStatus = [this](std::string_view t) { statuses.emplace_back(t); };
  sinks.report = [](std::string_view) {};
  sinks.processEvents = [this] {
    if (++polls == mAbortAt) gAbort = true;
  };
  mPrevious = InstallMessageSinks(std::move(sinks));
  gAbort = false;
}

TSimulationMessages::~TSimulationMessages() {
  InstallMessageSinks(std::move(mPrevious));
  gAbort = false;
}

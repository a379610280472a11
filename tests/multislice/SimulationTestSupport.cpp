/*
 * Builds the specimens, microscope and small simulation that the tests share, and supplies the
 * scoped helpers around them. The specimen builders all start from the bare cell and add atoms
 * together with the silicon scattering factors. The folder object must outlive any simulation that
 * writes in it, since its destructor deletes the contents. The message object swaps the global
 * sinks and clears the global stop flag for its lifetime, so nested ones must end in reverse
 * order.
 */
#include "tests/multislice/SimulationTestSupport.h"

#include "numeric/TArray.h"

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
  // With alpha and beta at 90°, only gamma skews the reciprocal cell: a = 4 and gamma = 120° give
  // a* = 1 / (4 × 0.866) = 0.289 and cos γ* = 0.5.
  s.aStar = 1 / (a * std::sin(g));
  s.bStar = 1 / (b * std::sin(g));
  s.cosGammaStar = -std::cos(g);
  s.potentialCell = {s.aStar, s.bStar, std::cos(g), std::sin(g), a * b * c * std::sin(g)};
  s.zoneAxis = TVector(0, 0, 1, 0);
  s.gMax = gMax;
  // Start equals end, so a single thickness of one repeat is asked for.
  s.thicknessRange = TVector(static_cast<float>(c), static_cast<float>(c), 0, 0);
  return s;
}

TSimulationSpecimen OneSiliconAtomSpecimen(double a, double c, double gammaDegrees) {
  TSimulationSpecimen s = BareSpecimen(a, a, c, gammaDegrees, 2);
  s.atoms.push_back({0, 0, 0, 1, 14, 0, 1});
  s.scatteringFactors.LoadScatteringFactors({{"Si", 14}});
  return s;
}

TSimulationMicroscope MicroscopeAt(float kilovolts) {
  TSimulationMicroscope m;
  m.SetVoltage(kilovolts);
  return m;
}

TTemporaryFolder::TTemporaryFolder() {
  static std::atomic<int> counter{0};
  // The process id separates test programs running at once, the counter separates folders within
  // one process.
  mPath = std::filesystem::temp_directory_path() /
          ("qrvs-simulation-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
  std::filesystem::create_directories(mPath);
}

TTemporaryFolder::~TTemporaryFolder() {
  std::error_code error;
  // The overload with an error code keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(mPath, error);
}

// Sinks of its own: the event poll asks to cancel at a chosen poll.
TSimulationMessages::TSimulationMessages(int abortAtPoll) : mAbortAt(abortAtPoll) {
  TMessageSinks sinks;
  sinks.putMessage = [this](std::string_view t) { messages.emplace_back(t); };
  sinks.writeStatus = [this](std::string_view t) { statuses.emplace_back(t); };
  sinks.report = [](std::string_view) {};
  sinks.processEvents = [this] {
    // Equality makes the request once; later polls leave the flag alone.
    if (++polls == mAbortAt) gAbort = true;
  };
  mPrevious = InstallMessageSinks(std::move(sinks));
  gAbort = false;
}

TSimulationMessages::~TSimulationMessages() {
  InstallMessageSinks(std::move(mPrevious));
  gAbort = false;
}

// A cell with silicon atoms at the given fractional positions, all of thermal parameter b.
TSimulationSpecimen SiliconCell(double a, double b, double c, const std::vector<std::array<double, 3>>& sites,
                                float thermal, float gMax) {
  TSimulationSpecimen s = BareSpecimen(a, b, c, 90, gMax);
  for (const auto& p : sites) s.atoms.push_back({p[0], p[1], p[2], 1, 14, thermal, 1});
  s.scatteringFactors.LoadScatteringFactors({{"Si", 14}});
  return s;
}

// A small silicon slab in two slices per cell with a thickness and a focus series.
std::unique_ptr<TSimulation> SmallSiliconSimulation(const TTemporaryFolder& folder, bool linear) {
  TSimulationSpecimen s = SiliconCell(5.43, 3.84, 3.84,
                                      {{{0, 0, 0}}, {{0.25, 0.5, 0.5}}, {{0.5, 0.5, 0.25}}, {{0.75, 0, 0.75}}}, 0.46f, 2.5f);
  s.slicesPerCell = 2;
  // Slices are 3.84 / 2 = 1.92 Å thick, so the three thicknesses fall after slices 4, 8 and 12.
  s.thicknessRange = TVector(7.68f, 23.04f, 7.68f, 0);
  TSimulationMicroscope m = MicroscopeAt(200);
  m.aberrations.csA = 1.0e7f;
  m.focusStart = -400, m.focusEnd = -500, m.focusStep = -100;
  m.outerAperture = 1.0f;
  auto sim = std::make_unique<TSimulation>(s, m, folder / "si.at");
  sim->mLinearImaging = linear;
  return sim;
}

double Rms(const TArray& a, const TArray& b) {
  // A huge value makes any upper-bound check fail when the sizes differ.
  if (a.mCount != b.mCount) return 1e30;
  double sum = 0;
  for (long i = 0; i < a.mCount; ++i) sum += std::pow(double(a.mData[i]) - b.mData[i], 2);
  return std::sqrt(sum / double(a.mCount));
}

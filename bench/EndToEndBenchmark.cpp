// Two jobs as a user runs them, each beside the same steps written with numpy and scipy.fft
// (bench/end_to_end_numpy.py, run by this program in a process of its own on the same cores), with
// the default allocator:
//   - geometric phase analysis of a 4096² strained lattice (the transform, the phase images of two
//     reflections, the strain maps exx', exy', eyy', e1, e2): the first call of a session that
//     has never planned these transforms, the first call of a session that finds the plans kept
//     by the one before (each a fresh process), and a warm call, with the minor page faults it
//     takes. Targets: first call ever ≤ 1.2 of numpy's, first call with kept plans ≤ 1.5 of
//     numpy's, warm ≤ 0.6 of numpy's.
//   - the focal-series reconstruction of 20 images of 1024²: the set-up on one core (target: at
//     most numpy's) and one iteration on all cores.
// Usage: end_to_end_bench [PYTHON]; PYTHON defaults to /usr/bin/python3, which must have numpy and
// scipy. Times are wall-clock seconds from one run.

#include "FocalSeriesCase.h"
#include "app/UserMessages.h"
#include "gpa/GeometricPhase.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/TArray.h"
#include "numeric/TFftPlan.h"
#include "reconstruction/GerchbergSaxtonSolver.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr long kSize = 4096;
constexpr float kG = 512;  // both reflections 512 spectrum pixels from the centre (period 8)

double Seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// A lattice of period 8 along x and y under a small homogeneous strain (as the script's).
std::vector<float> Lattice() {
  std::vector<float> image(static_cast<std::size_t>(kSize * kSize));
  const double twoPi = 2 * std::numbers::pi;
  std::vector<float> row(kSize), column(kSize);
  for (long i = 0; i < kSize; ++i) {
    row[std::size_t(i)] = static_cast<float>(std::cos(twoPi * double(i) * (1 - 1e-3) / 8));
    column[std::size_t(i)] = static_cast<float>(std::cos(twoPi * double(i) * (1 + 5e-4) / 8));
  }
  for (long y = 0; y < kSize; ++y)
    for (long x = 0; x < kSize; ++x) image[std::size_t(y * kSize + x)] = row[std::size_t(x)] + column[std::size_t(y)];
  return image;
}

// The whole analysis; false when a step failed.
bool Analyse(const std::vector<float>& image) {
  const auto transform = gpa::ForwardTransform(image.data(), kSize, kSize);
  if (transform.empty()) return false;
  TCalculateGeometricPhaseData options;
  options.maskRadius = kG / 2;
  const auto p1 = gpa::CalculatePhaseImages(transform, kSize, kSize, kSize / 2 + kG, kSize / 2, 1, options);
  const auto p2 = gpa::CalculatePhaseImages(transform, kSize, kSize, kSize / 2, kSize / 2 + kG, 1, options);
  if (!p1 || !p2) return false;
  const double f = kG / kSize;
  const auto strain = gpa::CalculateStrain(p1->phase.data(), p2->phase.data(), kSize, kSize, f, 0, 0, f, 1.0, 0.0,
                                           TCalculateGeometricPhaseStrainData{});
  return strain.has_value();
}

// Runs a program and returns its standard output; empty when it failed.
std::string Output(std::vector<std::string> args) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("qrvs-end-to-end-" + std::to_string(getpid()) + ".out");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int status = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  std::string text;
  if (std::FILE* in = std::fopen(file.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) text.append(buffer, n);
    std::fclose(in);
  }
  std::filesystem::remove(file);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? text : std::string();
}

// "name seconds" lines.
std::map<std::string, double> Figures(const std::string& text) {
  std::map<std::string, double> figures;
  char name[64];
  double value = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (std::sscanf(line.c_str(), "%63s %lf", name, &value) == 2) figures[name] = value;
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return figures;
}

// A child process: the first analysis of a session that keeps its plans in `wisdom`.
int FirstCall(const char* wisdom) {
  TFftPlan::KeepWisdomIn(wisdom);
  const std::vector<float> image = Lattice();
  const auto t0 = std::chrono::steady_clock::now();
  if (!Analyse(image)) return 1;
  std::printf("gpa_first %.4f\n", Seconds(t0));
  return 0;
}

void Row(const char* what, double ours, double theirs, const char* target) {
  std::printf("%-44s %9.3f s %9.3f s %7.2f   %s\n", what, ours, theirs, theirs > 0 ? ours / theirs : 0.0, target);
}

}  // namespace

int main(int argc, char** argv) {
  InstallMessageSinks({[](std::string_view text) { std::fprintf(stderr, "%.*s\n", int(text.size()), text.data()); },
                       {}, {}, {}});
  if (argc == 3 && std::string(argv[1]) == "--first-call") return FirstCall(argv[2]);
  const std::string python = argc > 1 ? argv[1] : "/usr/bin/python3";
  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("qrvs-end-to-end-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string wisdom = (folder / "Fourier Plans").string();

  // Two fresh sessions: the first plans every transform, the second finds them kept.
  const auto firstEver = Figures(Output({argv[0], "--first-call", wisdom}));
  const auto keptWisdom = Figures(Output({argv[0], "--first-call", wisdom}));
  const auto numpy = Figures(Output({python, QRVS_BENCH_DIR "/end_to_end_numpy.py"}));
  if (firstEver.empty() || keptWisdom.empty() || numpy.size() < 4) {
    std::fprintf(stderr, "A session or the numpy script failed\n");
    return 1;
  }

  // This session: the plans are kept; the first call makes the kept work blocks, the next is warm.
  TFftPlan::KeepWisdomIn(wisdom);
  const std::vector<float> image = Lattice();
  Analyse(image);
  const long faults = MinorFaults();
  auto t0 = std::chrono::steady_clock::now();
  Analyse(image);
  const double warm = Seconds(t0);
  const long warmFaults = MinorFaults() - faults;

  TFocalSeriesCase series;
  std::optional<TGerchbergSaxtonSolver> solver;
  t0 = std::chrono::steady_clock::now();
  numeric::RunOnOneThread([&] { solver.emplace(std::move(series.amplitudes), series.focus, series.imaging); });
  const double setUp = Seconds(t0);
  // An untimed iteration makes the plans of 1024² (numpy plans nothing).
  solver->BackPropagate();
  solver->ForwardStep();
  t0 = std::chrono::steady_clock::now();
  solver->BackPropagate();
  solver->ForwardStep();
  const double iteration = Seconds(t0);

  std::printf("%ld usable cores\n%-44s %11s %11s %7s\n", numeric::UsableCores(), "", "ours", "numpy", "ratio");
  Row("GPA 4096², first call ever", firstEver.at("gpa_first"), numpy.at("gpa_first"), "<= 1.2");
  Row("GPA 4096², first call with kept plans", keptWisdom.at("gpa_first"), numpy.at("gpa_first"), "<= 1.5");
  Row("GPA 4096², warm call", warm, numpy.at("gpa_warm"), "<= 0.6");
  std::printf("%-44s %9ld minor page faults\n", "GPA 4096², warm call", warmFaults);
  Row("Gerchberg-Saxton 20 x 1024², set-up, one core", setUp, numpy.at("gs_setup"), "<= 1");
  Row("Gerchberg-Saxton 20 x 1024², one iteration", iteration, numpy.at("gs_iteration"), "(reported)");
  std::filesystem::remove_all(folder);
  return 0;
}

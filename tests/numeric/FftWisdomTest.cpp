#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

struct TProbeRun {
  int status = -1;
  std::string results;   // the transforms' raw bytes
  std::string messages;  // what it told the user
};

// Runs the transforms in a fresh process that keeps its plans in `wisdom`; with `large`, also
// those of a plane of 2048² (planned by another recipe than the small shapes).
TProbeRun RunProbe(const fs::path& folder, const fs::path& wisdom, bool large = false) {
  const fs::path results = folder / "results", messages = folder / "messages";
  fs::remove(results);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, messages.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> args = {QRVS_FFT_WISDOM_PROBE, wisdom.string(), results.string()};
  if (large) args.emplace_back("--large");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  TProbeRun run;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  run.results = ReadBytes(results);
  run.messages = ReadBytes(messages);
  return run;
}

class FftWisdomTest : public testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/qrvs-wisdom-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    mFolder = pattern;
  }
  void TearDown() override { fs::remove_all(mFolder); }
  fs::path mFolder;
};

// Measured planning chooses its algorithm by timing, so two sessions may round differently; with
// the plans kept, the second session measures nothing and gives the first one's bytes.
TEST_F(FftWisdomTest, FreshProcessesGiveIdenticalBytes) {
  const fs::path wisdom = mFolder / "Fourier Plans";
  const TProbeRun first = RunProbe(mFolder, wisdom);
  ASSERT_EQ(first.status, 0) << first.messages;
  EXPECT_EQ(first.messages, "");
  const std::string kept = ReadBytes(wisdom);
  ASSERT_NE(kept.find("fftwf_wisdom"), std::string::npos);

  const TProbeRun second = RunProbe(mFolder, wisdom);
  ASSERT_EQ(second.status, 0) << second.messages;
  EXPECT_EQ(second.messages, "");
  ASSERT_EQ(second.results.size(), first.results.size());
  EXPECT_TRUE(second.results == first.results) << "the second session's transforms differ";
  EXPECT_EQ(ReadBytes(wisdom), kept) << "the second session made a plan of its own";
}

// The large planes are measured by a recipe of their own; the kept plans still give a second
// session the first one's bytes without planning.
TEST_F(FftWisdomTest, LargePlanesKeepTheirPlansToo) {
  const fs::path wisdom = mFolder / "Fourier Plans";
  const TProbeRun first = RunProbe(mFolder, wisdom, true);
  ASSERT_EQ(first.status, 0) << first.messages;
  const std::string kept = ReadBytes(wisdom);
  const TProbeRun second = RunProbe(mFolder, wisdom, true);
  ASSERT_EQ(second.status, 0) << second.messages;
  EXPECT_EQ(second.messages, "");
  EXPECT_TRUE(second.results == first.results) << "the second session's transforms differ";
  EXPECT_EQ(ReadBytes(wisdom), kept) << "the second session made a plan of its own";
}

// A damaged file is reported and ignored: the transforms still come out right (the same values to
// rounding), and the file is replaced by sound plans that the next session takes without a word.
TEST_F(FftWisdomTest, DamagedFileIsReportedIgnoredAndReplaced) {
  const fs::path wisdom = mFolder / "Fourier Plans";
  const TProbeRun reference = RunProbe(mFolder, wisdom);
  ASSERT_EQ(reference.status, 0);
  const std::string sound = ReadBytes(wisdom);
  const std::string damaged[] = {
      std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),
      sound.substr(0, sound.size() / 2),                       // cut short
      "QuorvalisX Fourier plans 1\nestimated 99 -4 x\n" + sound.substr(sound.find('(')),
      // A planner flag wider than FFTW's field, which its own reader stops the program for.
      std::regex_replace(sound, std::regex("(\n  \\(\\w+ \\d+ #x)[0-9a-f]+"), "$1fffffff",
                         std::regex_constants::format_first_only),
  };
  for (const std::string& bytes : damaged) {
    SCOPED_TRACE(testing::Message() << "file of " << bytes.size() << " bytes");
    WriteBytes(wisdom, bytes);
    const TProbeRun run = RunProbe(mFolder, wisdom);
    ASSERT_EQ(run.status, 0) << run.messages;
    EXPECT_NE(run.messages.find("are damaged and are ignored"), std::string::npos) << run.messages;
    ASSERT_EQ(run.results.size(), reference.results.size());
    std::vector<float> a(run.results.size() / sizeof(float)), b(a.size());
    std::memcpy(a.data(), run.results.data(), run.results.size());
    std::memcpy(b.data(), reference.results.data(), reference.results.size());
    double worst = 0, scale = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
      worst = std::max(worst, std::fabs(double(a[i]) - double(b[i])));
      scale = std::max(scale, std::fabs(double(b[i])));
    }
    // Single precision over transforms of up to 27,000 elements: a few ulps of the largest value.
    EXPECT_LT(worst, 1e-5 * scale);

    const TProbeRun next = RunProbe(mFolder, wisdom);
    EXPECT_EQ(next.messages, "");
    EXPECT_TRUE(next.results == run.results);
  }
}

// Where the plans cannot be written (their folder is a file), the session says so once, however
// many plans it makes, and its transforms are right.
TEST_F(FftWisdomTest, UnwritablePlansAreReportedOnce) {
  WriteBytes(mFolder / "not a folder", "x");
  const TProbeRun reference = RunProbe(mFolder, mFolder / "Fourier Plans");
  const TProbeRun run = RunProbe(mFolder, mFolder / "not a folder" / "Fourier Plans");
  ASSERT_EQ(run.status, 0) << run.messages;
  EXPECT_EQ(run.messages, "The Fourier transform plans could not be kept in " +
                              (mFolder / "not a folder" / "Fourier Plans").string() + ": the folder does not exist\n");
  EXPECT_EQ(run.results.size(), reference.results.size());
}

}  // namespace

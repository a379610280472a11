// The transport-of-intensity refinement in separate processes that keep their Fourier plans in one
// file: two sessions started together with no plans kept, and every later one (two of them at
// once, so that their threads meet a busy machine), give the same bits, on all cores and on one
// thread.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A refinement started in a fresh process; Finish waits for it and reads its result hashes (the
// starting waves, then the refined waves and the exit wave on all cores and again on one thread).
class TProbe {
public:
  TProbe(const fs::path& folder, const fs::path& plans, const std::string& name)
      : mHashes(folder / (name + ".hashes")), mMessages(folder / (name + ".messages")) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, mMessages.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> args = {QRVS_TIE_REFINEMENT_PROBE, plans.string(), mHashes.string(), "--side", "256",
                                     "--images", "6", "--sweeps", "2"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&mPid, argv[0], &actions, nullptr, argv.data(), environ) != 0) mPid = -1;
    posix_spawn_file_actions_destroy(&actions);
  }

  // The hashes, one a line; empty (with a failure) when the process failed.
  std::vector<std::string> Finish() {
    int status = -1;
    if (mPid > 0) waitpid(mPid, &status, 0);
    EXPECT_TRUE(mPid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadText(mMessages);
    EXPECT_EQ(ReadText(mMessages), "");
    std::vector<std::string> hashes;
    std::istringstream lines(ReadText(mHashes));
    for (std::string line; std::getline(lines, line);) hashes.push_back(line);
    return hashes;
  }

private:
  fs::path mHashes, mMessages;
  pid_t mPid = -1;
};

TEST(TIERefinementProcesses, SessionsSharingThePlansFileGiveTheSameBits) {
  char pattern[] = "/tmp/qrvs-tie-processes-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path folder = pattern, plans = folder / "Fourier Plans";

  // Both measure what they need unless the other kept it first.
  TProbe first(folder, plans, "first"), other(folder, plans, "other");
  const std::vector<std::string> hashes = first.Finish();
  ASSERT_EQ(hashes.size(), 5u);
  EXPECT_EQ(other.Finish(), hashes) << "two sessions started together differ";
  // One thread and all cores give the same waves and the same exit wave.
  EXPECT_EQ(hashes[3], hashes[1]);
  EXPECT_EQ(hashes[4], hashes[2]);
  const std::string kept = ReadText(plans);
  ASSERT_NE(kept.find("fftwf_wisdom"), std::string::npos);

  TProbe second(folder, plans, "second"), third(folder, plans, "third");
  EXPECT_EQ(second.Finish(), hashes) << "a later session's results differ from the first ones'";
  EXPECT_EQ(third.Finish(), hashes) << "a later session's results differ from the first ones'";
  EXPECT_TRUE(ReadText(plans) == kept) << "a later session made a plan of its own";
  fs::remove_all(folder);
}

}  // namespace

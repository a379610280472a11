#pragma once
// For the tests that run on a real X server (xvfb-run): other programs (xclip, xdotool) run
// while the program serves its events.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/SyntheticEvents.h"

namespace qrvs::builder::test_on_x {

// A command started beside the program, which goes on serving its events while it runs: the
// program answers it (as the clipboard's owner, or as the window its input goes to), and a test
// can look at the program between the command's steps. Killed when it is dropped still running.
class TStartedCommand {
public:
  explicit TStartedCommand(std::vector<std::string> arguments,
                           const std::optional<std::filesystem::path>& input = std::nullopt,
                           const std::optional<std::filesystem::path>& output = std::nullopt) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input) posix_spawn_file_actions_addopen(&actions, 0, input->c_str(), O_RDONLY, 0);
    if (output) posix_spawn_file_actions_addopen(&actions, 1, output->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&mChild, argv[0], &actions, nullptr, argv.data(), environ) != 0) mChild = 0;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~TStartedCommand() {
    if (mChild == 0 || mEnded) return;
    kill(mChild, SIGKILL);
    waitpid(mChild, nullptr, 0);
  }
  TStartedCommand(const TStartedCommand&) = delete;
  TStartedCommand& operator=(const TStartedCommand&) = delete;

  bool Started() const { return mChild != 0; }
  // Whether it has ended, looked at without waiting.
  bool Ended() {
    if (mChild == 0 || mEnded) return true;
    int status = 0;
    if (waitpid(mChild, &status, WNOHANG) == 0) return false;
    mEnded = true;
    if (WIFEXITED(status)) mStatus = WEXITSTATUS(status);
    return true;
  }
  // Its exit status once it ended; nothing while it runs, when it could not start or was killed.
  std::optional<int> Status() {
    Ended();
    return mStatus;
  }

private:
  pid_t mChild = 0;
  bool mEnded = false;
  std::optional<int> mStatus;
};

// Runs the command with its input and output redirected to files (when given), serving the
// program's events meanwhile. Its exit status, or nothing when it could not start or did not end
// within 120 s.
inline std::optional<int> RunServingEvents(std::vector<std::string> arguments,
                                           const std::optional<std::filesystem::path>& input = std::nullopt,
                                           const std::optional<std::filesystem::path>& output = std::nullopt) {
  TStartedCommand command(std::move(arguments), input, output);
  if (!command.Started()) return std::nullopt;
  // Generous: on a busy machine the other program takes its time.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!command.Ended()) {
    if (std::chrono::steady_clock::now() > limit) return std::nullopt;
    platform::DeliverPostedEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return command.Status();
}

}  // namespace qrvs::builder::test_on_x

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

// Runs the command with its input and output redirected to files (when given), serving the
// program's events meanwhile so that it can answer the command (as the clipboard's owner, or as
// the window the command's input goes to). Its exit status, or nothing when it could not start or
// did not end within 120 s.
inline std::optional<int> RunServingEvents(std::vector<std::string> arguments,
                                           const std::optional<std::filesystem::path>& input = std::nullopt,
                                           const std::optional<std::filesystem::path>& output = std::nullopt) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (input) posix_spawn_file_actions_addopen(&actions, 0, input->c_str(), O_RDONLY, 0);
  if (output) posix_spawn_file_actions_addopen(&actions, 1, output->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return std::nullopt;
  // Generous: on a busy machine the other program takes its time.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > limit) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return std::nullopt;
    }
    platform::DeliverPostedEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
}

}  // namespace qrvs::builder::test_on_x

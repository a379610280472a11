#pragma once
// Named pipes and devices where a file is expected. A reader that opens a named pipe for reading
// without care waits for a writer that never comes; the watch opens the pipe's other end after a
// patience of some seconds, so such a reader comes back (with nothing to read) and the test fails
// on Released() instead of hanging.

#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

namespace test_files {

// Makes a named pipe at the path (replacing what is there); false when it cannot.
inline bool MakeNamedPipe(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  return ::mkfifo(path.c_str(), 0600) == 0;
}

class TPipeWatch {
public:
  explicit TPipeWatch(std::filesystem::path pipe, std::chrono::seconds patience = std::chrono::seconds(20))
      : mPipe(std::move(pipe)), mThread([this, patience] { Watch(patience); }) {}
  ~TPipeWatch() {
    mDone = true;
    mThread.join();
  }
  TPipeWatch(const TPipeWatch&) = delete;
  TPipeWatch& operator=(const TPipeWatch&) = delete;
  // True when a reader was still waiting on the pipe after the patience ran out.
  bool Released() const { return mReleased; }

private:
  void Watch(std::chrono::seconds patience) {
    const auto start = std::chrono::steady_clock::now();
    while (!mDone) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (std::chrono::steady_clock::now() - start < patience) continue;
      // A writer that opens and closes at once: a reader waiting in open() returns and reads
      // the end of the data. Without a reader the open fails, and nothing happens.
      const int fd = ::open(mPipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) {
        mReleased = true;
        ::close(fd);
      }
    }
  }

  std::filesystem::path mPipe;
  std::atomic<bool> mDone{false};
  std::atomic<bool> mReleased{false};
  std::thread mThread;
};

}  // namespace test_files

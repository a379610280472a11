// Replays fuzz inputs without a fuzzer: `fuzz_replay TARGET PATH...` feeds every file under each
// PATH (files or folders, recursively, in name order) to TARGET's entry point, one call per file,
// so the sanitizer build of the tests checks every seed and every input that once crashed.

#include "fuzz/FuzzTargets.h"
#include "platform/WholeFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::vector<std::filesystem::path> InputsUnder(const std::filesystem::path& path) {
  std::vector<std::filesystem::path> files;
  if (std::filesystem::is_directory(path)) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
      if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
  } else if (std::filesystem::is_regular_file(path)) {
    files.push_back(path);
  }
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s TARGET PATH...\n", argv[0]);
    return 2;
  }
  const FuzzEntry* entry = nullptr;
  for (const FuzzEntry& e : FuzzTargets())
    if (std::strcmp(e.name, argv[1]) == 0) entry = &e;
  if (!entry) {
    std::fprintf(stderr, "no fuzz target named %s\n", argv[1]);
    return 2;
  }
  if (entry->initialize) entry->initialize(&argc, &argv);
  std::size_t count = 0;
  for (int i = 2; i < argc; ++i) {
    const std::vector<std::filesystem::path> files = InputsUnder(argv[i]);
    if (files.empty()) {
      std::fprintf(stderr, "no inputs under %s\n", argv[i]);
      return 2;
    }
    for (const std::filesystem::path& file : files) {
      std::string why;
      const auto bytes = platform::ReadWholeFile(file, &why);
      if (!bytes) {
        std::fprintf(stderr, "%s %s\n", file.c_str(), why.c_str());
        return 2;
      }
      // A heap copy of exactly the input's size, so reading one byte past it is caught; never
      // a null pointer, an empty input included, as the fuzzer gives.
      std::uint8_t* buffer = new std::uint8_t[bytes->size()];
      // NOLINTNEXTLINE(bugprone-not-null-terminated-result): raw input bytes, not a text
      if (!bytes->empty()) std::memcpy(buffer, bytes->data(), bytes->size());
      entry->run(buffer, bytes->size());
      delete[] buffer;
      ++count;
    }
  }
  std::printf("%s: %zu inputs replayed\n", entry->name, count);
  return 0;
}

#pragma once
// The fuzz entry points linked into the replay driver. Each target's LLVMFuzzerTestOneInput (and
// LLVMFuzzerInitialize, where it has one) is renamed per target when it is built for replay, and
// the generated table lists them.

#include <cstddef>
#include <cstdint>

struct FuzzEntry {
  const char* name;
  int (*run)(const std::uint8_t* data, std::size_t size);
  int (*initialize)(int* argc, char*** argv);  // null when the target has none
};

struct FuzzEntryList {
  const FuzzEntry* first;
  std::size_t count;
  const FuzzEntry* begin() const { return first; }
  const FuzzEntry* end() const { return first + count; }
};

FuzzEntryList FuzzTargets();

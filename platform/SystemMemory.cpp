// Available memory from the kernel's /proc/meminfo.

#include "platform/SystemMemory.h"

#include <cstdio>
#include <cstring>

std::uint64_t AvailableMemoryBytes() {
  std::FILE* f = std::fopen("/proc/meminfo", "r");
  if (!f) return 0;
  char line[256];
  std::uint64_t kib = 0;
  while (std::fgets(line, sizeof line, f)) {
    unsigned long long value = 0;
    // %llu skips the blanks after the colon; without a matching line kib stays 0, the answer for
    // "unknown".
    if (std::strncmp(line, "MemAvailable:", 13) == 0 && std::sscanf(line + 13, "%llu", &value) == 1) {
      kib = value;
      break;
    }
  }
  std::fclose(f);
  // The kernel gives the figure in units of 1024 bytes: 2048 becomes 2097152.
  return kib * 1024;
}

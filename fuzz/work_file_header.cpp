// Simulation work-file headers (and the header of an external incident wave): any leading bytes
// are classified, and a parsed header is checked against a simulation without reading past the
// input or trusting its sizes.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "multislice/WorkFileHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TWorkFileHeader file;
  const WorkFileHeaderKind kind = ParseWorkFileHeader(std::span<const std::uint8_t>(data, size), file);
  if (WorkFileHeaderLength(kind) > size) __builtin_trap();
  TWorkFileHeader current;
  current.zone[0] = 1, current.zone[1] = 1, current.nx = 256, current.ny = 256;
  current.a = 3.905f, current.b = 3.905f, current.gamma = 90, current.gMax = 4;
  std::string message;
  const WorkFileHeaderKind checked = CheckWorkFileHeader(kind, file, current, message);
  if ((checked == WorkFileHeaderKind::kHeaderMismatch) == message.empty()) __builtin_trap();
  return 0;
}

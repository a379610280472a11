// The reader of the scattering-factor table ('TEXT' 1001): every record of the input is read
// (and one past its end), never beyond the bytes given, and a fit it returns holds finite numbers.
// The input's copy is exactly its size, so a read past it is caught.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "diffraction/TRecipLattice.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SilenceMessages();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  const int records = static_cast<int>(size / 90) + 2;
  for (int Z = -1; Z <= records && Z <= 200; ++Z) {
    const auto fit = ReadScatteringFactorRecord(bytes.data(), bytes.size(), Z);
    if (!fit) continue;
    FUZZ_CHECK(Z >= 1 && static_cast<std::size_t>(Z - 1) * 90 < size);
    for (int i = 0; i < 4; ++i) FUZZ_CHECK(std::isfinite(fit->a[i]) && std::isfinite(fit->b[i]));
    FUZZ_CHECK(std::isfinite(fit->c));
  }
  return 0;
}

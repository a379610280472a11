// The symmetry-operator text reader, and the writers where there is one: a text that reads as an
// operator is written again (into a string and into the crystal's 64-byte slot, which must never
// be overrun) and that text reads back as exactly the operator the writer settled on.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "crystal/SymopText.h"
#include "fuzz/FuzzSupport.h"

namespace {

bool SameMatrix(const TMatrix& a, const TMatrix& b) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (!(a.m[r][c] == b.m[r][c])) return false;
  return true;
}

bool IsFinite(const TMatrix& m) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (!std::isfinite(m.m[r][c])) return false;
  return true;
}

// The slot write: bounded, empty when it does not fit, and the same text as the string writer.
void CheckSlotWrite(const TMatrix& m, const std::string& expected) {
  constexpr std::size_t kGuard = 16;
  char slot[kSymopTextSize + kGuard];
  std::memset(slot, 0x5A, sizeof slot);
  TMatrix written = m;
  const bool fits = EncodeGeneralSymop(slot, kSymopTextSize, &written);
  for (std::size_t i = kSymopTextSize; i < sizeof slot; ++i) FUZZ_CHECK(slot[i] == 0x5A);
  FUZZ_CHECK(fits == (expected.size() < kSymopTextSize));
  if (fits) {
    FUZZ_CHECK(expected == slot);
  } else {
    FUZZ_CHECK(slot[0] == '\0');
    FUZZ_CHECK(SameMatrix(written, m));  // left alone when nothing was written
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SilenceMessages();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text;
  for (std::size_t i = 0; i < size && data[i] != 0; ++i) text += static_cast<char>(data[i]);

  // The general form: read, write, read back.
  TMatrix m(1.0f);
  const TMatrix before = m;
  if (DecodeGeneralSymop(text.c_str(), &m)) {
    FUZZ_CHECK(IsFinite(m));
    FUZZ_CHECK(m.m[3][0] == 0 && m.m[3][1] == 0 && m.m[3][2] == 0 && m.m[3][3] == 1);
    TMatrix settled = m;
    const std::string written = EncodeGeneralSymop(&settled);
    TMatrix back(0.0f);
    FUZZ_CHECK(DecodeGeneralSymop(written.c_str(), &back));
    FUZZ_CHECK(SameMatrix(back, settled));
    CheckSlotWrite(m, written);
  } else {
    FUZZ_CHECK(SameMatrix(m, before));
  }

  // The sign-only form: coefficients -1, 0 or 1, written and read back the same.
  TMatrix unit(1.0f);
  if (DecodeSymopSigns(text.c_str(), &unit)) {
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c)
        FUZZ_CHECK(unit.m[r][c] == -1.0f || unit.m[r][c] == 0.0f || unit.m[r][c] == 1.0f);
    TMatrix settled = unit;
    const std::string written = EncodeSymopSigns(&settled);
    TMatrix back(0.0f);
    FUZZ_CHECK(DecodeSymopSigns(written.c_str(), &back));
    FUZZ_CHECK(SameMatrix(back, settled));
  }

  // A single value, and the coefficient text of its magnitude.
  float v = 0;
  if (DecodeValueText(text.c_str(), &v)) {
    FUZZ_CHECK(std::isfinite(v));
    const std::string coefficient = EncodeValueText(std::fabs(v));
    FUZZ_CHECK(coefficient.size() < kSymopTextSize);
    FUZZ_CHECK(std::isfinite(CheckIrratNum(v)));
  }
  return 0;
}

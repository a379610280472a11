// The space-group record parser (a record of the table 'TEXT' 1000: a 90-byte slot read up to its
// first zero byte) and the group generation that follows it. A record that parses has 0 to 20
// generators numbered 1..64 and codes of six digits; the group built from it, in either setting,
// has 1 to 192 operators, each with a terminated text.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "crystal/SpaceGroup.h"
#include "crystal/TCrystal.h"
#include "fuzz/FuzzSupport.h"

namespace {

TCrystal* gCrystal = nullptr;

void CheckOperators(const TCrystal& crystal) {
  FUZZ_CHECK(crystal.mNumSymops >= 1 && crystal.mNumSymops <= kMaxSymops);
  for (int i = 0; i < crystal.mNumSymops; ++i) {
    const auto& text = crystal.mSymopText[static_cast<std::size_t>(i)];
    FUZZ_CHECK(std::memchr(text.data(), 0, text.size()) != nullptr);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SilenceMessages();
  gCrystal = new TCrystal;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string record;
  for (std::size_t i = 0; i < size && data[i] != 0; ++i) record += static_cast<char>(data[i]);

  std::string error;
  const auto parsed = ParseSpaceGroupRecord(record.c_str(), &error);
  if (!parsed) {
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  FUZZ_CHECK(parsed->numGenerators >= 0 && parsed->numGenerators <= kMaxGenerators);
  for (int i = 0; i < parsed->numGenerators; ++i) {
    FUZZ_CHECK(parsed->generatorNumber[i] >= 1 && parsed->generatorNumber[i] <= 64);
    FUZZ_CHECK(parsed->translationCode[i] <= 0xFFFFFFu);
  }
  if (parsed->hasSetting)
    FUZZ_CHECK(parsed->settingRotation <= 0777777u && parsed->settingTranslation <= 0xFFFFFFu);

  // The group in the standard setting, and in the alternative one where the record gives it.
  TCrystal& crystal = *gCrystal;
  crystal.mAlternateSetting = 0;
  if (crystal.GenerateSpcgrp(record.c_str())) CheckOperators(crystal);
  if (parsed->hasSetting) {
    crystal.mAlternateSetting = 1;
    if (crystal.GenerateSpcgrp(record.c_str())) CheckOperators(crystal);
    crystal.mAlternateSetting = 0;
  }
  CheckOperators(crystal);
  return 0;
}

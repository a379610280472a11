// The numbering of a focus series read from a file name: the first line of the input is the first
// file's name, the second the base name; the rest is a focal-series parameter file, read through
// the installed parameter reader when there is one. Every name built from the numbering starts
// with the base name and ends with the suffix; nothing is read outside the strings.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "ctf/FocusSeries.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SilenceMessages();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t first = input.find('\n');
  const std::string name = input.substr(0, first);
  const std::size_t second = first == std::string::npos ? std::string::npos : input.find('\n', first + 1);
  const std::string base = first == std::string::npos ? SeriesBaseName(name) : input.substr(first + 1, second - first - 1);

  TFocusImageSeriesRecord record;
  record.baseName = base;
  const std::string derived = SeriesBaseName(name);
  FUZZ_CHECK(derived.size() <= name.size());
  FUZZ_CHECK(SeriesParameterFileName(derived).size() >= 4);
  if (ParseSeriesNumbering(name, base, record.firstNumber, record.suffix, record.numberFormat)) {
    FUZZ_CHECK(record.firstNumber >= 0);
    FUZZ_CHECK(record.numberFormat >= 0 && record.numberFormat <= 2);
    record.numberIncrement = 7;
    const std::string next = SeriesFileName(record, SeriesNumber(record, 3));
    FUZZ_CHECK(next.compare(0, base.size(), base) == 0);
    FUZZ_CHECK(next.size() >= base.size() + record.suffix.size() + 1);
    FUZZ_CHECK(next.compare(next.size() - record.suffix.size(), record.suffix.size(), record.suffix) == 0);
  }
  if (second != std::string::npos && GetFocusSeriesParameterReader()) {
    const auto file = std::filesystem::temp_directory_path() / "qrvs_fuzz_focus_series.mal";
    std::ofstream(file, std::ios::binary) << input.substr(second + 1);
    ReadFocusSeriesParameters(file, record);
    std::filesystem::remove(file);
  }
  return 0;
}

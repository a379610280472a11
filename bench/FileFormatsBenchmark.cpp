// Reading and writing image files against plain file I/O of the same bytes, warm cache:
// 4096² float and 16-bit TIFF and a 4096² float32 DM4 file read into images against one fread of
// each file into new memory (the TIFF reads within 1.2 times, the DM4 read within 1.5), and a
// float TIFF saved against ReplaceFileContents of its bytes (within 1.5 times).

#include "fileformats/DMFile.h"
#include "fileformats/ImageFiles.h"
#include "fileformats/TiffReader.h"
#include "fileformats/TiffWriter.h"
#include "image/TImage.h"
#include "platform/FileReplace.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Each benchmark that reads a file or replaces its bytes is paired with one that goes through the
// image code, both working on the same pixel values. The input files are made when a benchmark
// first asks for them, before its timed loop, and stay in a fixed temporary folder where later
// runs find them. The DM4 input is put together byte by byte here, while the TIFF inputs come from
// the program's own writer.
constexpr long kSide = 4096;

const std::filesystem::path& FormatsBenchDir() {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / "qrvs_formats_bench";
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

// The values are whole numbers from 0 to 65535, exact both as float and as 16-bit integers; pixel
// 65537, for example, holds 1.
std::vector<float> BenchValues() {
  std::vector<float> v(static_cast<std::size_t>(kSide * kSide));
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<float>(i % 65536);
  return v;
}

std::filesystem::path TiffBenchFile(TiffImageType kind) {
  const auto path = FormatsBenchDir() / (kind == TiffImageType::kFloat32 ? "f32.tif" : "u16.tif");
  // An existing file is used as it is, so after a change to kSide or BenchValues the folder must
  // be deleted for the change to take effect.
  if (std::filesystem::exists(path)) return path;
  const auto values = BenchValues();
  if (kind == TiffImageType::kFloat32) {
    WriteTiffFile(path, kind, kSide, kSide, values.data());
  } else {
    std::vector<std::uint16_t> u(values.begin(), values.end());
    WriteTiffFile(path, kind, kSide, kSide, u.data());
  }
  return path;
}

// Writes the highest byte first; bytes may be at most 8. The value 24 in 2 bytes becomes 00 18.
void AppendBE(std::string& s, std::uint64_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The text follows its two-byte length without a terminator, so a label must be shorter than 65536
// bytes.
void AppendDM4Label(std::string& s, int kind, const std::string& label) {
  s.push_back(static_cast<char>(kind));
  AppendBE(s, label.size(), 2);
  s += label;
}

// A little-endian DM4 file of one 4096² float image: "Data", "DataType" 2, "Dimensions".
std::filesystem::path DM4BenchFile() {
  const auto path = FormatsBenchDir() / "f32.dm4";
  if (std::filesystem::exists(path)) return path;
  // The size 24 covers what follows it: the four percent signs, two 8-byte numbers and the 4-byte
  // value. Only the value is little-endian, so 4096 is stored as 00 10 00 00.
  auto simple = [](std::string& s, const std::string& label, std::uint32_t v) {
    AppendDM4Label(s, 21, label);
    AppendBE(s, 4 + 8 + 8 + 4, 8);
    s += "%%%%";
    AppendBE(s, 1, 8);
    AppendBE(s, 5, 8);
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  const auto values = BenchValues();
  const std::uint64_t dataBytes = values.size() * sizeof(float);
  std::string file;
  AppendBE(file, 4, 4);
  AppendBE(file, 0, 8);
  AppendBE(file, 1, 4);
  file += std::string(2, '\0');
  // The number of entries that follow at the top level: Data, DataType and Dimensions. It must
  // change if one is added.
  AppendBE(file, 3, 8);
  AppendDM4Label(file, 21, "Data");
  // 36 bytes of marker and numbers plus 67,108,864 bytes of pixels give 67,108,900.
  AppendBE(file, 4 + 8 + 24 + dataBytes, 8);
  file += "%%%%";
  AppendBE(file, 3, 8);
  AppendBE(file, 20, 8);
  AppendBE(file, 6, 8);
  AppendBE(file, values.size(), 8);
  // The floats are copied as they lie in memory, so the file is little-endian only when written on
  // a little-endian machine.
  file.append(reinterpret_cast<const char*>(values.data()), dataBytes);
  simple(file, "DataType", 2);
  // The group is built apart because its length goes into the file ahead of it: 10 bytes of header
  // and two unnamed entries of 35 make 80.
  std::string dims(2, '\0');
  AppendBE(dims, 2, 8);
  simple(dims, "", kSide);
  simple(dims, "", kSide);
  AppendDM4Label(file, 20, "Dimensions");
  AppendBE(file, dims.size(), 8);
  file += dims;
  std::ofstream(path, std::ios::binary) << file;
  return path;
}

// One fread of the whole file into new memory, as a reader has to produce its image in memory
// it did not hold before.
void FreadWholeFile(benchmark::State& state, const std::filesystem::path& path) {
  const auto size = std::filesystem::file_size(path);
  for (auto _ : state) {
    // new char[size] leaves the memory unset, so no zeroing pass is timed, but the first touch of
    // its pages during fread is.
    std::unique_ptr<char[]> buffer(new char[size]);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    const std::size_t got = std::fread(buffer.get(), 1, size, f);
    std::fclose(f);
    benchmark::DoNotOptimize(got);
    benchmark::DoNotOptimize(buffer.get());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void BM_FreadFloatTiff(benchmark::State& state) { FreadWholeFile(state, TiffBenchFile(TiffImageType::kFloat32)); }
void BM_ReadFloatTiff(benchmark::State& state) {
  const auto path = TiffBenchFile(TiffImageType::kFloat32);
  for (auto _ : state) benchmark::DoNotOptimize(ReadTiffFilePages(path));
}
void BM_FreadUInt16Tiff(benchmark::State& state) { FreadWholeFile(state, TiffBenchFile(TiffImageType::kGrey16)); }
void BM_ReadUInt16Tiff(benchmark::State& state) {
  const auto path = TiffBenchFile(TiffImageType::kGrey16);
  for (auto _ : state) benchmark::DoNotOptimize(ReadTiffFilePages(path));
}
void BM_FreadDM4(benchmark::State& state) { FreadWholeFile(state, DM4BenchFile()); }
void BM_ReadDM4(benchmark::State& state) {
  const auto path = DM4BenchFile();
  for (auto _ : state) {
    TDMReadResult r = ReadDMFile(path, 4);
    // A failed read could return early and pass for a fast one, so it is reported as an error.
    if (!r.contents.image) state.SkipWithError("the DM4 file was not read");
    benchmark::DoNotOptimize(r);
  }
}

void BM_ReplaceFloatTiffBytes(benchmark::State& state) {
  const auto values = BenchValues();
  // Encoding happens before the loop, leaving only the replacement of the file in the timing.
  const auto bytes = *EncodeTiff(TiffImageType::kFloat32, kSide, kSide, values.data());
  const auto path = FormatsBenchDir() / "replaced.tif";
  for (auto _ : state) benchmark::DoNotOptimize(platform::ReplaceFileContents(path, bytes));
}
void BM_SaveFloatTiff(benchmark::State& state) {
  const auto values = BenchValues();
  // The image is built once; each iteration saves it again to the same path, so later saves meet
  // an existing file.
  const TImage image(kSide, kSide, values.data());
  const auto path = FormatsBenchDir() / "saved.tif";
  for (auto _ : state) benchmark::DoNotOptimize(WriteImageFile(image, path, PrintFileType::kTiffFloat));
}

// Each baseline is registered just before its counterpart, which puts the two times to compare
// next to each other in the output.
BENCHMARK(BM_FreadFloatTiff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFloatTiff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreadUInt16Tiff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadUInt16Tiff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreadDM4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDM4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplaceFloatTiffBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveFloatTiff)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

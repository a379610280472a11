// Cost of MRC reading and of per-image output, warm cache: reading a 256³ volume of mode 2
// (floats) into a TImage3D against one read of the file's bytes (within 1.2 times) and of mode 1
// (16-bit integers, within 1.6 times); a floor over a file-backed stack of 64 images of 512²
// against copying its file flushed to the disk, as the floor's output is (within 2 times; the
// plain copy is shown beside it).

#include "image/TImage.h"
#include "image/TImage3D.h"
#include "image/TImageStack.h"
#include "image/TMRCFileHeader.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

const std::filesystem::path& MRCBenchDir() {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / "qrvs_mrc_bench";
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

// A file of n × n × depth values of the mode (1 or 2), made once.
std::filesystem::path MRCBenchFile(int mode, int n, int depth) {
  const auto path = MRCBenchDir() / ("m" + std::to_string(mode) + "_" + std::to_string(n) + "_" +
                                     std::to_string(depth) + ".mrc");
  if (std::filesystem::exists(path)) return path;
  TMRCFileHeader h;
  h.nx = h.mx = n;
  h.ny = h.my = n;
  h.nz = h.mz = depth;
  h.mode = mode;
  h.xlen = h.ylen = static_cast<float>(n);
  h.zlen = static_cast<float>(depth);
  const auto header = h.Encode();
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
  const std::size_t count = static_cast<std::size_t>(n) * n;
  std::vector<float> f(count);
  std::vector<std::int16_t> s(count);
  for (int z = 0; z < depth; ++z) {
    for (std::size_t i = 0; i < count; ++i) {
      f[i] = static_cast<float>((i * 7 + static_cast<std::size_t>(z)) % 1000) - 500.0f;
      s[i] = static_cast<std::int16_t>(f[i]);
    }
    if (mode == 2)
      out.write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(4 * count));
    else
      out.write(reinterpret_cast<const char*>(s.data()), static_cast<std::streamsize>(2 * count));
  }
  return path;
}

// One read of the file's bytes into new memory, as any reader of a new volume must place them.
void BM_ReadFileBytes(benchmark::State& state) {
  const auto path = MRCBenchFile(static_cast<int>(state.range(0)), 256, 256);
  const std::size_t size = std::filesystem::file_size(path);
  for (auto _ : state) {
    std::unique_ptr<char[]> bytes(new char[size]);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    benchmark::DoNotOptimize(std::fread(bytes.get(), 1, size, f));
    std::fclose(f);
    benchmark::DoNotOptimize(bytes.get());
  }
}

void BM_ReadMRCVolume(benchmark::State& state) {
  const auto path = MRCBenchFile(static_cast<int>(state.range(0)), 256, 256);
  for (auto _ : state) {
    auto volume = TImage3D::ReadMRC(path);
    benchmark::DoNotOptimize(volume->mData->mData);
  }
}

void BM_CopyStackFile(benchmark::State& state) {
  const auto path = MRCBenchFile(2, 512, 64);
  const auto copy = MRCBenchDir() / "copy.mrc";
  for (auto _ : state)
    std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
}

// The same copy made durable as every output file of ours is (flushed to the disk before it is
// put in place): the floor's wall time beyond the copy is mostly this flush.
void BM_CopyStackFileDurably(benchmark::State& state) {
  const auto path = MRCBenchFile(2, 512, 64);
  const auto copy = MRCBenchDir() / "copy.mrc";
  for (auto _ : state) {
    std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
    std::FILE* f = std::fopen(copy.c_str(), "r+b");
    benchmark::DoNotOptimize(fsync(fileno(f)));
    std::fclose(f);
  }
}

void BM_FileBackedFloor(benchmark::State& state) {
  const auto path = MRCBenchFile(2, 512, 64);
  auto stack = TImageStack::ReadMRC(path, 0);
  for (auto _ : state) benchmark::DoNotOptimize(stack->floor(0.0f));
}

BENCHMARK(BM_ReadFileBytes)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadMRCVolume)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyStackFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyStackFileDurably)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileBackedFloor)->Unit(benchmark::kMillisecond);

}  // namespace

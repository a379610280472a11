// Reading a 50 MB mmCIF-style file: a plain read of its bytes (into a new buffer, lines
// counted) against CifFile::ReadFile without a dictionary. The file, a 20-column atom_site loop
// of about 620,000 rows, is written deterministically to a temporary folder. After the runs the
// ratio of the two times is printed; the target is at most 40. The parsed-file cache is off in
// these reads. The two bundled dictionaries are read without the cache and then from a warm
// cache (in a private cache folder); the target for the cached read is at most 0.2 of the other.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cif/CifFile.h"
#include "platform/Resources.h"

namespace {

// main writes one input file, runs the benchmarks, and then compares the times they leave behind.
// Each benchmark overwrites its global with the seconds of its latest iteration, so the ratios
// printed at the end rest on last iterations, not on the averages the library reports. A global
// still at zero means that its benchmark did not run. Input and cache share one folder named after
// the process, which main deletes last.
constexpr size_t kFileBytes = 50u << 20;

std::filesystem::path gFile;
// Both are taken before the iteration's buffer or CifFile is destroyed, so freeing memory is left
// out here although the library's own timing includes it.
double gPlainSeconds = 0, gReadSeconds = 0;

// The file must sit directly in a folder of its own, because main removes the whole parent folder
// of the returned path.
std::filesystem::path WriteFile() {
  std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                 ("cif_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::filesystem::path path = folder / "atoms.cif";
  std::string text =
      "data_bench\n#\n_entry.id BENCH\n#\nloop_\n"
      "_atom_site.group_PDB\n_atom_site.id\n_atom_site.type_symbol\n_atom_site.label_atom_id\n"
      "_atom_site.label_alt_id\n_atom_site.label_comp_id\n_atom_site.label_asym_id\n"
      "_atom_site.label_entity_id\n_atom_site.label_seq_id\n_atom_site.pdbx_PDB_ins_code\n"
      "_atom_site.Cartn_x\n_atom_site.Cartn_y\n_atom_site.Cartn_z\n_atom_site.occupancy\n"
      "_atom_site.B_iso_or_equiv\n_atom_site.pdbx_formal_charge\n_atom_site.auth_seq_id\n"
      "_atom_site.auth_comp_id\n_atom_site.auth_asym_id\n_atom_site.auth_atom_id\n";
  const char* residues[] = {"MET", "ALA", "GLY", "SER", "LEU", "LYS", "ASP", "GLU"};
  const char* atoms[] = {"N", "CA", "C", "O", "CB", "CG", "OD1", "NZ"};
  // A fixed seed and unsigned arithmetic that wraps modulo 2^64 repeat the same sequence in each
  // run. The shift by 33 keeps the top 31 bits, as the low bits of such a generator repeat with
  // short periods.
  std::uint64_t state = 12345;
  auto next = [&] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<unsigned>(state >> 33);
  };
  char row[256];
  // The length is tested before a row is added, so the last row carries the text just past
  // 52,428,800 bytes.
  for (unsigned id = 1; text.size() < kFileBytes; ++id) {
    // Eight atoms share a residue, except the first, which has seven since ids start at 1. Id 8
    // gives residue 2, atom N, component GLY and chain A; the chain letter moves to B at residue
    // 5000, which is id 39992.
    unsigned residue = id / 8 + 1;
    const char* atom = atoms[id % 8];
    const char* comp = residues[residue % 8];
    char chain = static_cast<char>('A' + residue / 5000 % 26);
    // The twenty values must stay in the order of the twenty column names above, or the loop no
    // longer lines up. Coordinates run from -100.000 to 99.999 and the B value from 5.00 to 94.99.
    std::snprintf(row, sizeof row,
                  "ATOM %u %c %s . %s %c 1 %u ? %.3f %.3f %.3f 1.00 %.2f ? %u %s %c "
                  "%s\n",
                  id, atom[0], atom, comp, chain, residue, (next() % 200000) / 1000.0 - 100,
                  (next() % 200000) / 1000.0 - 100, (next() % 200000) / 1000.0 - 100,
                  (next() % 9000) / 100.0 + 5, residue, comp, chain, atom);
    text += row;
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  return path;
}

// Linux gives ru_maxrss in KiB. It is the highest value since the process started and never falls,
// so a benchmark's figure also covers whatever ran before it, including the text built by
// WriteFile.
double PeakMegabytes() {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

void PlainRead(benchmark::State& state) {
  size_t bytes = 0, lines = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    FILE* f = std::fopen(gFile.c_str(), "rb");
    size_t size = std::filesystem::file_size(gFile);
    // The vector is allocated and zeroed inside the timing, since a reader also has to obtain
    // fresh memory.
    std::vector<char> buffer(size);
    bytes = std::fread(buffer.data(), 1, size, f);
    std::fclose(f);
    lines = static_cast<size_t>(std::count(buffer.begin(), buffer.end(), '\n'));
    benchmark::DoNotOptimize(lines);
    gPlainSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["lines"] = static_cast<double>(lines);
}

void ReadFile(benchmark::State& state) {
  size_t rows = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    // A new object for each iteration keeps the blocks of earlier reads from piling up in it.
    CifFile file;
    file.useCache = false;
    if (file.ReadFile(gFile.c_str(), nullptr, 0) != 1) state.SkipWithError("read failed");
    gReadSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Without a data block or an atom_site category the index is -1 and the row count is reported
    // as 0.
    int c = file.dataBlocks.Length() ? file.dataBlocks[0].GetIndex("atom_site") : -1;
    rows = c >= 0 ? static_cast<size_t>(file.dataBlocks[0].categories[static_cast<unsigned>(c)].CountRows()) : 0;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * std::filesystem::file_size(gFile)));
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["peak_MB"] = PeakMegabytes();
}

// The same file read against the two bundled dictionaries (loaded once, outside the timing),
// with every check on: the read of a structure file as the structure readers make it.
double gCheckedSeconds = 0;
void ReadFileWithDictionaries(benchmark::State& state) {
  // Built on the first call and kept until the process ends. The order matters: ddl_core becomes
  // block 0, whose name the read of cif_mm.dic needs, and that dictionary becomes block 1, which
  // the structure file is read against.
  static const CifFile dictionaries = [] {
    CifFile file;
    file.useCache = false;
    std::filesystem::path resources = platform::ResourceDirectory();
    file.ReadFile((resources / "ddl_core").c_str(), nullptr, 1);
    file.ReadFile((resources / "cif_mm.dic").c_str(), file.dataBlocks[0].datablockName.Text(), 1);
    return file;
  }();
  size_t errors = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // ReadFile adds its block to the object it is called on, so each iteration starts from an
    // untimed copy holding just the dictionaries.
    CifFile file = dictionaries;
    file.useCache = false;
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    if (file.ReadFile(gFile.c_str(), file.dataBlocks[1].datablockName.Text(), 1) != 1)
      state.SkipWithError("read failed");
    gCheckedSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The structure's block is the last one. Its errors are only counted and do not fail the
    // benchmark.
    errors = file.dataBlocks.Last().errors.Length();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * std::filesystem::file_size(gFile)));
  state.counters["errors"] = static_cast<double>(errors);
  state.counters["peak_MB"] = PeakMegabytes();
}

// The two dictionaries, ddl_core and cif_mm.dic against it, validated: parsed (argument 0) or
// taken from a cache written before the timing (argument 1).
double gDictionarySeconds[2] = {0, 0};
void ReadDictionaries(benchmark::State& state) {
  bool cached = state.range(0) != 0;
  std::filesystem::path resources = platform::ResourceDirectory();
  // The && also guards the second read, which takes the name of block 0 and so needs the first
  // read to have succeeded.
  auto readBoth = [&](CifFile& file) {
    return file.ReadFile((resources / "ddl_core").c_str(), nullptr, 1) == 1 &&
           file.ReadFile((resources / "cif_mm.dic").c_str(),
                         file.dataBlocks[0].datablockName.Text(), 1) == 1;
  };
  if (cached) {
    CifFile warm;
    readBoth(warm);
  }
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    CifFile file;
    file.useCache = cached;
    if (!readBoth(file)) state.SkipWithError("read failed");
    // Each dictionary must come from the cache. Otherwise a silent fall back to parsing would be
    // timed as a cached read.
    if (cached && file.cacheReads != 2) state.SkipWithError("the cache was not used");
    // The bool serves as the index: 0 for parsed, 1 for cached.
    gDictionarySeconds[cached] =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
}

// Benchmarks run in this order, so ReadFile reports its peak memory before the dictionaries are
// loaded.
BENCHMARK(PlainRead)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(ReadFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ReadFileWithDictionaries)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ReadDictionaries)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // The benchmarks take their path from gFile, so it has to be set before they run.
  gFile = WriteFile();
  ::setenv("XDG_CACHE_HOME", (gFile.parent_path() / "cache").c_str(), 1);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // A benchmark filter can leave either time at zero; the line is then dropped instead of dividing
  // by zero. The rates count 50 MiB, so 0.05 s prints as 1000 MB/s.
  if (gPlainSeconds > 0 && gReadSeconds > 0)
    std::printf("ReadFile / plain read: %.1f (target at most 40); %.0f MB/s against %.0f MB/s\n",
                gReadSeconds / gPlainSeconds, kFileBytes / 1048576.0 / gReadSeconds,
                kFileBytes / 1048576.0 / gPlainSeconds);
  if (gReadSeconds > 0 && gCheckedSeconds > 0)
    std::printf("read against the dictionaries / read without: %.2f (%.2f s against %.2f s; "
                "target at most 3)\n",
                gCheckedSeconds / gReadSeconds, gCheckedSeconds, gReadSeconds);
  if (gDictionarySeconds[0] > 0 && gDictionarySeconds[1] > 0)
    std::printf("dictionaries from the cache / parsed: %.3f (%.3f s against %.3f s; target at most "
                "0.2)\n",
                gDictionarySeconds[1] / gDictionarySeconds[0], gDictionarySeconds[1],
                gDictionarySeconds[0]);
  std::filesystem::remove_all(gFile.parent_path());
  return 0;
}

// Work files: header bytes against a fixture laid out independently, the header checks, records
// read back through the loaders, files of another simulation refused, and the stored-amplitudes
// file.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>

#include "tests/multislice/SimulationTestSupport.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/TArray.h"
#include "multislice/StoredAmplitudesFile.h"
#include "multislice/WorkFileHeader.h"

namespace {

// Gives an empty vector when the file can't be opened, since the iterator over a failed stream is
// at its end at once; callers notice a missing file only through their checks of size or content.
std::vector<std::uint8_t> ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Sorted because a directory iterator promises no order; the result can then be compared with a
// literal list. Subfolders are listed by name but not entered.
std::vector<std::string> Names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(WorkFileHeader, BytesEqualTheIndependentFixture) {
  // tools/make_workfile_header_fixture.py: zone [1,1,0], 256², complex, a = b = 3.905 Å, 90°, g-max 4.
  const auto fixture = ReadAll(std::filesystem::path(QRVS_TEST_DATA_DIR) / "simulation/workfile_header_110.bin");
  // The three-iterator std::equal below reads as many fixture bytes as the encoded header has and
  // never looks for the fixture's end, so a short or missing fixture has to stop the test here.
  ASSERT_EQ(fixture.size(), 80u);
  TTemporaryFolder folder;
  TSimulation sim(BareSpecimen(3.905, 3.905, 3.905, 90, 4.0f), MicroscopeAt(300), folder / "srtio3.at");
  sim.mZoneAxis = TVector(1.9f, 1.2f, 0, 0);  // truncated toward zero: [1,1,0]
  // Set by hand after construction, since CurrentHeader takes the size from these members and the
  // fixture was laid out for 256 by 256.
  sim.mNx = sim.mNy = 256;
  const auto bytes = EncodeWorkFileHeader(sim.CurrentHeader(true));
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), fixture.begin()));
  TWorkFileHeader parsed;
  // Parses the fixture, not the bytes just encoded: an encoder and a parser sharing the same wrong
  // layout would still agree with each other.
  EXPECT_EQ(ParseWorkFileHeader(fixture, parsed), WorkFileHeaderKind::kCurrentHeader);
  EXPECT_EQ(parsed.nx, 256);
  EXPECT_TRUE(parsed.complex);
}

// Each row copies the current header, changes at most one field and states the verdict and how the
// message begins. Zone and size messages quote the file's value first, those for the cell and
// g-max the simulation's.
TEST(WorkFileHeader, ChecksTable) {
  TWorkFileHeader current;
  current.zone[0] = 2, current.zone[1] = -1, current.zone[2] = 0;
  current.nx = 128, current.ny = 64;
  current.a = 5.43f, current.b = 3.84f, current.gamma = 90, current.gMax = 3;
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas in the table can't capture; each works only on the
    // header it is handed.
    void (*change)(TWorkFileHeader&);
    WorkFileHeaderKind kind;
    WorkFileHeaderKind expected;
    const char* messageStart;
  };
  const auto current2 = WorkFileHeaderKind::kCurrentHeader, old = WorkFileHeaderKind::kOldHeader,
             bad = WorkFileHeaderKind::kHeaderMismatch;
  // Cell edges have a tolerance: 5.43 against 5.48 passes, 5.43 against 5.63 is refused. NaN has
  // its own row because every ordered comparison with it is false, so a test of the form
  // "difference > tolerance" would let it through. With an old header another cell edge is
  // accepted, but the zone must still match.
  const Case cases[] = {
      {"same", [](TWorkFileHeader&) {}, current2, current2, ""},
      {"zone", [](TWorkFileHeader& h) { h.zone[2] = 1; }, current2, bad, "The Zone [2,-1,1] in the input file"},
      {"size", [](TWorkFileHeader& h) { h.ny = 128; }, current2, bad, "The Size (128 by 128)"},
      {"version", [](TWorkFileHeader& h) { h.version = 2; }, current2, bad, "The Information in the File"},
      {"a by 0.05", [](TWorkFileHeader& h) { h.a += 0.05f; }, current2, current2, ""},
      {"a by 0.2", [](TWorkFileHeader& h) { h.a += 0.2f; }, current2, bad, "The lattice parameter A (5.43)"},
      {"b", [](TWorkFileHeader& h) { h.b -= 0.2f; }, current2, bad, "The lattice parameter B"},
      {"gamma", [](TWorkFileHeader& h) { h.gamma = 100; }, current2, bad, "The lattice parameter gamma"},
      {"g-max", [](TWorkFileHeader& h) { h.gMax = 2; }, current2, bad, "The g-max (3.00) does not match the file (2.00)"},
      {"NaN cell", [](TWorkFileHeader& h) { h.a = NAN; }, current2, bad, "The lattice parameter A"},
      {"old file, other cell", [](TWorkFileHeader& h) { h.a = 9; }, old, old, ""},
      {"old file, other zone", [](TWorkFileHeader& h) { h.zone[0] = 1; }, old, bad, "The Zone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TWorkFileHeader file = current;
    c.change(file);
    std::string message;
    EXPECT_EQ(CheckWorkFileHeader(c.kind, file, current, message), c.expected);
    // rfind from position 0 finds the text only at the very start, so this is a prefix test. The
    // empty prefix of the accepted rows matches any message.
    EXPECT_EQ(message.rfind(c.messageStart, 0), 0u) << message;
  }
}

TEST(WorkFileHeader, ShortOrForeignStartsHaveNoHeader) {
  const auto full = EncodeWorkFileHeader({});
  TWorkFileHeader h;
  EXPECT_EQ(ParseWorkFileHeader({full.data(), 50}, h), WorkFileHeaderKind::kNoHeader);  // current magic, cut short
  EXPECT_EQ(ParseWorkFileHeader({full.data(), 80}, h), WorkFileHeaderKind::kCurrentHeader);
  std::array<std::uint8_t, 40> old{};
  // Eleven characters without the terminator; the other 29 bytes stay zero. The 20-byte view below
  // therefore holds the whole signature and is still refused, for its length alone.
  std::memcpy(old.data(), "QUORVALIS-X", 11);
  EXPECT_EQ(ParseWorkFileHeader(old, h), WorkFileHeaderKind::kOldHeader);
  EXPECT_EQ(ParseWorkFileHeader({old.data(), 20}, h), WorkFileHeaderKind::kNoHeader);
  old[0] = 'X';
  EXPECT_EQ(ParseWorkFileHeader(old, h), WorkFileHeaderKind::kNoHeader);
}

TEST(WorkFiles, RecordsReadBackAndForeignFilesAreRefused) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  TSimulation sim(BareSpecimen(8, 8, 2, 90, 2.0f), MicroscopeAt(200), folder / "cell.at");
  TArray potential(sim.mNx, sim.mNy, kRealArray);
  // Small whole numbers are exact in a float, so the values read back can be compared for
  // equality.
  for (long i = 0; i < potential.mCount; ++i) potential.mData[i] = float(i % 17);
  ASSERT_TRUE(sim.StorePotential(&potential));
  auto back = sim.ImageLoadPotential(0, DataSpace::kRealSpace);
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->mIsComplex);  // the header says the records are complex
  // A real potential comes back as interleaved pairs, with the value of pixel i at index 2i.
  // ASSERT stops at the first wrong pixel instead of reporting each one.
  for (long i = 0; i < back->mCount; ++i) ASSERT_EQ(back->mData[2 * i], float(i % 17));
  EXPECT_TRUE(captured.messages.empty());

  // Another cell edge: the file is refused and the user told why.
  TSimulationSpecimen other = BareSpecimen(8.5, 8, 2, 90, 2.0f);
  // Uses the same path as the first simulation and so finds the potential file that one stored.
  TSimulation stranger(other, MicroscopeAt(200), folder / "cell.at");
  // With equal pixel counts the size check can't be what refuses the file; only the cell edge,
  // 8.50 against 8.00, differs.
  ASSERT_EQ(stranger.mNx, sim.mNx);
  EXPECT_FALSE(stranger.ImageLoadPotential(0, DataSpace::kRealSpace));
  ASSERT_EQ(captured.messages.size(), 1u);
  EXPECT_EQ(captured.messages[0].rfind("The lattice parameter A (8.50) does not match the file (8.00)", 0), 0u);
  EXPECT_FALSE(stranger.OpenPotentialFile(FileCode::kRead));

  // A headerless file of exactly one complex slice loads as complex, of one real slice as real.
  const auto raw = folder / "bare.pout";
  std::vector<float> values(std::size_t(2 * sim.mNx * sim.mNy), 0.5f);
  TSimulation bare(BareSpecimen(8, 8, 2, 90, 2.0f), MicroscopeAt(200), folder / "bare.at");
  for (long floats : {2 * sim.mNx * sim.mNy, sim.mNx * sim.mNy}) {
    // The temporary stream closes at the end of the statement, so the data is on file before the
    // load. Opening also truncates, without which the second, shorter write would leave the
    // complex length in place.
    std::ofstream(raw, std::ios::binary).write(reinterpret_cast<const char*>(values.data()), floats * 4);
    auto a = bare.ImageLoadPotential(0, DataSpace::kRealSpace);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->mIsComplex, floats == 2 * sim.mNx * sim.mNy);
  }
  EXPECT_FALSE(bare.OpenPotentialFile(static_cast<FileCode>(2)));
}

// When the disk refuses an exit wave (here a file-size limit a record and a half past the header,
// as a full disk would), the run fails with one message naming the file and why, on one thread as
// on four, and the exit waves of the run before stay as they were, with no temporary left.
TEST(WorkFiles, AnExitWaveTheDiskRefusesEndsTheRunAndKeepsTheLastResults) {
  TTemporaryFolder folder;
  auto sim = SmallSiliconSimulation(folder, false);
  ASSERT_EQ(sim->mNumThickness, 3);
  TSimulationMessages captured;
  ASSERT_TRUE(sim->CalculatePotential(false));
  ASSERT_TRUE(sim->CalculateExitWaveFunctions(false));
  const auto file = folder / "si.mout";
  const std::vector<std::uint8_t> before = ReadAll(file);
  // Eight bytes a pixel: two 4-byte floats, real and imaginary. The file holds one such record for
  // each of the three thicknesses, after the header.
  const std::size_t record = std::size_t(sim->mNx * sim->mNy) * 8;
  ASSERT_EQ(before.size(), kWorkFileHeaderBytes + 3 * record);
  ASSERT_TRUE(captured.messages.empty());
  for (const long threads : {1L, 4L}) {
    captured.messages.clear();
    // Starts as true so that the check below fails if the calculation is never run.
    bool ran = true;
    {
      // By default SIGXFSZ ends the process. Ignored, it lets the write fail with an error code
      // instead, which is what the run has to report.
      const auto previous = std::signal(SIGXFSZ, SIG_IGN);
      rlimit limit{};
      ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
      rlimit small = limit;
      // Only the soft limit is lowered, so it can be raised again without privileges. The first
      // record fits and the second breaks off halfway, which makes the failure come in mid-file
      // and not on opening.
      small.rlim_cur = kWorkFileHeaderBytes + record + record / 2;
      ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
      numeric::RunOnThreads(threads, [&] { ran = sim->CalculateExitWaveFunctions(false); });
      ::setrlimit(RLIMIT_FSIZE, &limit);
      // Limit and signal handling belong to the whole process, so both are put back before the
      // results are checked and the next thread count is tried.
      std::signal(SIGXFSZ, previous);
    }
    EXPECT_FALSE(ran) << threads << " threads";
    ASSERT_EQ(captured.messages.size(), 1u) << threads << " threads";
    EXPECT_EQ(captured.messages[0], "Error writing the file si.mout: file too large");
    EXPECT_TRUE(ReadAll(file) == before) << threads << " threads";
    EXPECT_EQ(Names(folder.Path()), (std::vector<std::string>{"si.mout", "si.p_prnt", "si.pout"}))
        << threads << " threads";
  }
  // With room again the run writes its three records.
  captured.messages.clear();
  EXPECT_TRUE(sim->CalculateExitWaveFunctions(false));
  EXPECT_TRUE(captured.messages.empty());
  // Byte for byte the same as the first run, so the failed runs left nothing in the simulation
  // that alters a later result.
  EXPECT_EQ(ReadAll(file), before);
}

TEST(StoredAmplitudesFile, RoundTripAndCountsCheckedAgainstTheLength) {
  TStoredAmplitudes r;
  r.title = "silicon [110] with a title longer than forty characters";
  r.a = 5.43f, r.b = 3.84f, r.c = 7.68f, r.nx = 256, r.ny = 128, r.voltage = 200, r.sliceThickness = 1.92f, r.gMax = 3;
  r.reflections = {{0, 0, 0}, {1, 1, 1}, {-2, 0, 2}};
  r.slices = 4;
  // 4 slices × 3 reflections × 2 floats for each complex amplitude = 24 values.
  for (int i = 0; i < 24; ++i) r.values.push_back(0.1f * float(i));
  r.thicknesses.assign(4, 1.92f);
  const auto bytes = EncodeStoredAmplitudes(r);
  std::string message;
  auto back = DecodeStoredAmplitudes(bytes, message);
  ASSERT_TRUE(back);
  // The format keeps 40 characters of the title; the rest is cut without an error.
  EXPECT_EQ(back->title, r.title.substr(0, 40));
  EXPECT_EQ(back->reflections, r.reflections);
  EXPECT_EQ(back->values, r.values);
  EXPECT_EQ(back->nx, 256);
  // Without the thicknesses the slice thickness stands in; cut into the values, it is refused.
  back = DecodeStoredAmplitudes({bytes.data(), bytes.size() - 16}, message);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->thicknesses, std::vector<float>(4, 1.92f));
  EXPECT_FALSE(DecodeStoredAmplitudes({bytes.data(), bytes.size() - 20}, message));
  auto huge = bytes;
  // Low byte first, 0xff and 0x7f make 0x7fff = 32767. So many slices of three reflections would
  // need 32767 × 24 bytes, far more than the file has, and the decoder must refuse the count by
  // the length.
  huge[62] = 0xff, huge[63] = 0x7f;  // S = 32767 slices announced
  EXPECT_FALSE(DecodeStoredAmplitudes(huge, message));
  EXPECT_NE(message.find("32767 slices"), std::string::npos);
}

}  // namespace

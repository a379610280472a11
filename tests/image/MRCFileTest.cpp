// MRC files: the header's byte-order rule and checks, volumes read from files that mrcfile wrote
// (and from hand-packed files of other writers), headers compared with mrcfile's, saving.

#include "ImageTestSupport.h"
#include "image/TImage3D.h"
#include "image/TImageStack.h"
#include "image/TMRCFileHeader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

using image_test::MessageCapture;

// Holds the .mrc fixtures together with two text tables: expected.txt, which ExpectedMRCFiles
// parses, and references.txt, which ReferenceHeader parses.
const std::filesystem::path kMRCDir = std::filesystem::path(QRVS_TEST_DATA_DIR) / "image" / "mrc";

// A file that cannot be opened gives an empty vector, not an error, so callers that index into the
// result rely on the fixture being present.
std::vector<std::uint8_t> FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Replaces an existing file. The stream closes when the function returns, so the bytes are on file
// before a reader opens the path.
void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// What one fixture should read back as. For a complex file, values holds two floats per voxel, so
// its size is compared with the volume's float count and not with nx · ny · nz.
struct MRCExpected {
  long nx = 0, ny = 0, nz = 0;
  int mode = 0;
  bool complex = false;
  float xscale = 1, yscale = 1, zscale = 1, gamma = 90;
  bool swapped = false;
  std::vector<float> values;
};

// Each entry in expected.txt takes two lines: a head line with the name and header fields, then a
// line with all the voxel values. Blank lines and # lines are skipped only where a head line is
// due.
std::map<std::string, MRCExpected> ExpectedMRCFiles() {
  std::map<std::string, MRCExpected> result;
  std::ifstream in(kMRCDir / "expected.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream head(line);
    std::string name;
    MRCExpected e;
    // The flags are read as integers, because extracting a bool from a stream fails on anything
    // but 0 and 1; here a nonzero number counts as true.
    int complex = 0, swapped = 0;
    head >> name >> e.nx >> e.ny >> e.nz >> e.mode >> complex >> e.xscale >> e.yscale >> e.zscale >> e.gamma >>
        swapped;
    e.complex = complex != 0;
    e.swapped = swapped != 0;
    // Takes the very next line as values without the skip test above, so a comment placed between
    // the head and its values would leave the list empty.
    std::getline(in, line);
    std::istringstream values(line);
    float v;
    while (values >> v) e.values.push_back(v);
    // Keyed by file name: a name listed twice keeps its last entry.
    result[name] = e;
  }
  return result;
}

// Gives each test a folder of its own and deletes it afterwards, also when an assertion ends the
// test body early.
class MRCTempDir : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id keeps test programs running at the same time apart, and the test name keeps
    // tests within one process apart.
    mDir = std::filesystem::temp_directory_path() /
           ("qrvs_mrc_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(mDir);
  }
  void TearDown() override { std::filesystem::remove_all(mDir); }
  std::filesystem::path mDir;
};

// Each fixture is read twice, once as a bare header for the byte-order decision and once as a
// volume for the voxels and calibration.
TEST(MRCFile, ReadsEveryFixtureAsMrcfileDoes) {
  const auto expected = ExpectedMRCFiles();
  // Without this floor, an unreadable expected.txt would give an empty map and the loop below
  // would pass without checking a file.
  ASSERT_GE(expected.size(), 20u);
  for (const auto& [name, e] : expected) {
    SCOPED_TRACE(name);
    MessageCapture capture;
    TMRCFileHeader header;
    // Load reports through its return value: an empty string means success, other text is the
    // error.
    ASSERT_EQ(header.Load(kMRCDir / name), "");
    EXPECT_EQ(header.needsSwap, e.swapped);
    auto volume = TImage3D::ReadMRC(kMRCDir / name);
    ASSERT_NE(volume, nullptr);
    EXPECT_TRUE(capture.Messages().empty());
    EXPECT_EQ(volume->mWidth, e.nx);
    EXPECT_EQ(volume->mHeight, e.ny);
    EXPECT_EQ(volume->mDepth, e.nz);
    EXPECT_EQ(volume->mIsComplex, e.complex);
    // Fatal on purpose of the loop below, which indexes mData by the expected count and would read
    // past the end of a shorter volume.
    ASSERT_EQ(static_cast<std::size_t>(volume->mData->FloatCount()), e.values.size());
    // Compared exactly, without a tolerance. The first difference ends the whole test, so the
    // fixtures after it in name order are not checked in that run.
    for (std::size_t i = 0; i < e.values.size(); ++i) ASSERT_EQ(volume->mData->mData[i], e.values[i]) << i;
    EXPECT_FLOAT_EQ(volume->mXScale, e.xscale);
    EXPECT_FLOAT_EQ(volume->mYScale, e.yscale);
    EXPECT_FLOAT_EQ(volume->mZScale, e.zscale);
    EXPECT_FLOAT_EQ(volume->mGamma, e.gamma);
    EXPECT_EQ(volume->mCalibrationUnit, CalibrationUnit::kAngstrom);
    EXPECT_EQ(volume->mName, std::filesystem::path(name).stem().string());
    // Only stem.mrc is expected to have its labels recognised, giving kind 8; the other fixtures
    // must stay at 0.
    EXPECT_EQ(volume->mImageKind, name == "stem.mrc" ? 8 : 0);
  }
}

TEST(MRCFile, STEMLabelsKeepTheirWavelengthWithTheVolume) {
  auto volume = TImage3D::ReadMRC(kMRCDir / "stem.mrc");
  ASSERT_NE(volume, nullptr);
  EXPECT_EQ(volume->mImageKind, 8);
  EXPECT_NEAR(volume->mWavelength, 0.025079, 1e-9);

  TMRCFileHeader header;
  header.SetSTEMLabels(0.025079);
  EXPECT_TRUE(header.IsSTEMData());
  // Two labels: STEM data without a wavelength; a maker name with more text is not recognised.
  header.nlabl = 2;
  EXPECT_TRUE(header.IsSTEMData());
  EXPECT_FALSE(header.STEMWavelength().has_value());
  // Copies the 20 characters of the literal without its terminating null; the rest of the label
  // keeps what it held before.
  std::memcpy(header.labels[0].data(), "Zembrith Optics LLC2", 20);
  EXPECT_FALSE(header.IsSTEMData());
}

// Little-endian and big-endian words of a header for a 4 × 3 × 2 float file.
std::vector<std::uint8_t> PackedMRC(bool bigEndianData, std::array<std::uint8_t, 2> stamp) {
  // Setting the m counts equal to the n counts and the cell lengths to the same numbers gives
  // voxels of 1 along each axis, so a decoded field is easy to recognise.
  TMRCFileHeader h;
  h.nx = h.mx = 4;
  h.ny = h.my = 3;
  h.nz = h.mz = 2;
  h.xlen = 4;
  h.ylen = 3;
  h.zlen = 2;
  auto bytes = h.Encode();
  std::vector<std::uint8_t> file(bytes.begin(), bytes.end());
  // 4 · 3 · 2 = 24 floats follow the 1024-byte header, 1120 bytes in all. The added voxels are
  // zero, which reads the same in either byte order, so only header words need reversing.
  file.resize(1024 + 24 * 4);
  if (bigEndianData)
    for (std::size_t w = 0; w < 56; ++w) std::reverse(file.begin() + 4 * w, file.begin() + 4 * w + 4);
  // Must come after the reversal: the 56 words cover bytes 0 to 223, so a stamp stored earlier at
  // 212 would be moved within its word.
  file[212] = stamp[0];
  file[213] = stamp[1];
  return file;
}

// The cases fix an uneven rule. A big-endian, blank or unknown stamp gives way to the order in
// which the header makes sense, while a little-endian stamp over big-endian data is refused.
TEST(MRCFile, StampAndDataOrder) {
  // The swapped column counts only where readable is true; for a refused header the loop stops
  // before comparing it.
  struct Case {
    const char* what;
    std::array<std::uint8_t, 2> stamp;
    bool bigData;
    bool readable;
    bool swapped;
  };
  const Case cases[] = {
      {"little stamp, little data", {0x44, 0x44}, false, true, false},
      {"little stamp 0x44 0x41, little data", {0x44, 0x41}, false, true, false},
      {"big stamp, big data", {0x11, 0x11}, true, true, true},
      {"big stamp over little data (older writer)", {0x11, 0x11}, false, true, false},
      {"blank stamp, little data", {0, 0}, false, true, false},
      {"blank stamp, big data", {0, 0}, true, true, true},
      {"unknown stamp, big data", {0x20, 0x20}, true, true, true},
      {"little stamp over big data", {0x44, 0x44}, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto file = PackedMRC(c.bigData, c.stamp);
    TMRCFileHeader h;
    std::string error;
    EXPECT_EQ(h.Decode(file, file.size(), "t.mrc", &error), c.readable) << error;
    if (!c.readable) continue;
    EXPECT_EQ(h.needsSwap, c.swapped);
    // Shows that the words really were put in order and not just flagged: a big-endian 4 read
    // without swapping would be 0x04000000, or 67108864.
    EXPECT_EQ(h.nx, 4);
    EXPECT_EQ(h.nz, 2);
    EXPECT_FLOAT_EQ(h.xlen, 4.0f);
  }
}

TEST(MRCFile, ImplausibleHeadersAreRefusedByFieldAndValue) {
  // Starting from a file that decodes leaves the altered field as the sole reason for a refusal.
  const auto good = FileBytes(kMRCDir / "mode2_le.mrc");
  auto put = [](std::vector<std::uint8_t>& b, std::size_t offset, std::int32_t v) { std::memcpy(&b[offset], &v, 4); };
  // The offset is in bytes from the start of the header, and says is a fragment the error message
  // must contain, so the test also checks that the right field was blamed.
  struct Case {
    const char* what;
    std::size_t offset;
    std::int32_t value;
    const char* says;
  };
  const Case cases[] = {
      {"nx zero", 0, 0, "nx is 0"},
      {"ny negative", 4, -3, "ny is -3"},
      {"nz huge", 8, 2000000000, "past the end"},
      {"product beyond the file", 0, 1 << 30, "past the end"},
      {"all three at their largest", 0, 0x7fffffff, "overflows"},
      {"mode 5", 12, 5, "mode is 5"},
      {"mode 101", 12, 101, "mode is 101"},
      {"nsymbt negative", 92, -1024, "nsymbt is -1024"},
      {"nsymbt past the end", 92, 1 << 20, "past the end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto bytes = good;
    put(bytes, c.offset, c.value);
    // The table can change one field only, so the other two are set here. Three factors of 2³¹ − 1
    // multiply to nearly 2⁹³, beyond 64 bits, whereas the single 1 << 30 above is expected to fail
    // the comparison with the file size instead.
    if (std::string(c.what) == "all three at their largest") {
      put(bytes, 4, 0x7fffffff);
      put(bytes, 8, 0x7fffffff);
    }
    TMRCFileHeader h;
    std::string error;
    EXPECT_FALSE(h.Decode(bytes, bytes.size(), "bad.mrc", &error));
    // Decode works on bytes in memory; the name passed in is only a label for the message, and no
    // bad.mrc exists.
    EXPECT_NE(error.find("bad.mrc"), std::string::npos) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    // A refused header must leave the object as it was, here at the default of 0, with no
    // half-decoded fields.
    EXPECT_EQ(h.nx, 0);  // unchanged
  }
  // Data one byte short, and a header under 1024 bytes.
  TMRCFileHeader h;
  std::string error;
  // The span is still complete; only the size argument is one less, so this checks that the data
  // extent is judged against the stated file size.
  EXPECT_FALSE(h.Decode(good, good.size() - 1, "short.mrc", &error));
  EXPECT_FALSE(h.Decode(std::span(good.data(), 1000), 1000, "short.mrc", &error));
  EXPECT_NE(error.find("1000 bytes, not 1024"), std::string::npos) << error;
}

// Adds nothing to MRCTempDir except a suite name for the tests that write files.
class MRCSave : public MRCTempDir {};

TEST_F(MRCSave, ShortAndRefusedFilesReadAsNullWithAMessage) {
  auto bytes = FileBytes(kMRCDir / "mode2_le.mrc");
  // Removes one float from the end, so the header stays valid and only the data falls short.
  bytes.resize(bytes.size() - 4);
  WriteBytes(mDir / "cut.mrc", bytes);
  WriteBytes(mDir / "tiny.mrc", std::vector<std::uint8_t>(100, 0));
  // The three names fail at different stages: data cut short, fewer bytes than a header, and no
  // file at all. Each must give exactly one message that names the file.
  for (const char* name : {"cut.mrc", "tiny.mrc", "missing.mrc"}) {
    MessageCapture capture;
    EXPECT_EQ(TImage3D::ReadMRC(mDir / name), nullptr) << name;
    ASSERT_EQ(capture.Messages().size(), 1u) << name;
    EXPECT_NE(capture.Messages()[0].find(name), std::string::npos) << capture.Messages()[0];
  }
  MessageCapture capture;
  EXPECT_EQ(numberOfImagesInMRCFile(mDir / "missing.mrc"), 0);
  // The message carries the bare file name without its folder.
  EXPECT_EQ(capture.Messages(), std::vector<std::string>{"Unable to open missing.mrc"});
  EXPECT_EQ(numberOfImagesInMRCFile(kMRCDir / "stack.mrc"), 2);
}

TEST(MRCFile, SavedNames) {
  // The extensions mrc, in either case, and mrcs are kept; another one is replaced, and a name
  // without one gains .mrc. In /d.x/result the dot belongs to the folder, so nothing is cut there.
  const std::pair<const char*, const char*> cases[] = {
      {"/d/result.tif", "/d/result.mrc"}, {"/d/result", "/d/result.mrc"}, {"/d/result.MRC", "/d/result.MRC"},
      {"/d.x/result", "/d.x/result.mrc"}, {"/d/a.b.mrcs", "/d/a.b.mrcs"}, {"/d/a.mr", "/d/a.mrc"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(MRCFileName(in).string(), out) << in;
}

// The reference headers mrcfile wrote: the fields by name.
std::map<std::string, std::string> ReferenceHeader(const std::string& name) {
  // The first line of references.txt names the columns and each later line is one file's row, with
  // the file name in its first column.
  std::ifstream in(kMRCDir / "references.txt");
  std::string line, header;
  std::getline(in, header);
  // Drops the two-character prefix before the column names. If the table could not be opened the
  // line is empty and substr throws std::out_of_range, which fails the test.
  std::istringstream keys(header.substr(2));
  std::vector<std::string> names;
  for (std::string k; keys >> k;) names.push_back(k);
  while (std::getline(in, line)) {
    std::istringstream row(line);
    std::vector<std::string> values;
    for (std::string v; row >> v;) values.push_back(v);
    if (values.empty() || values[0] != name) continue;
    std::map<std::string, std::string> result;
    // Stops at the shorter of the two lists. A column missing from a row then shows up as an
    // exception from at() in the caller.
    for (std::size_t i = 0; i < names.size() && i < values.size(); ++i) result[names[i]] = values[i];
    return result;
  }
  // An empty map means the name has no row; the caller asserts against it.
  return {};
}

// A fatal assertion in here leaves only this helper, so the calling test goes on to its next
// header.
void ExpectHeaderLikeMrcfile(const TMRCFileHeader& h, const std::string& reference) {
  SCOPED_TRACE(reference);
  const auto r = ReferenceHeader(reference);
  ASSERT_FALSE(r.empty());
  auto i = [&](const char* k) { return std::stol(r.at(k)); };
  auto f = [&](const char* k) { return std::stof(r.at(k)); };
  EXPECT_EQ(h.nx, i("nx"));
  EXPECT_EQ(h.ny, i("ny"));
  EXPECT_EQ(h.nz, i("nz"));
  EXPECT_EQ(h.mode, i("mode"));
  EXPECT_EQ(h.mx, i("mx"));
  EXPECT_EQ(h.my, i("my"));
  EXPECT_EQ(h.mz, i("mz"));
  EXPECT_FLOAT_EQ(h.xlen, f("xlen"));
  EXPECT_FLOAT_EQ(h.ylen, f("ylen"));
  EXPECT_FLOAT_EQ(h.zlen, f("zlen"));
  EXPECT_FLOAT_EQ(h.alpha, f("alpha"));
  EXPECT_FLOAT_EQ(h.beta, f("beta"));
  EXPECT_FLOAT_EQ(h.gamma, f("gamma"));
  EXPECT_EQ(h.mapc, i("mapc"));
  EXPECT_EQ(h.mapr, i("mapr"));
  EXPECT_EQ(h.maps, i("maps"));
  EXPECT_FLOAT_EQ(h.dmin, f("dmin"));
  EXPECT_FLOAT_EQ(h.dmax, f("dmax"));
  // The relative part follows the size of the mean and the 1e-6 covers a mean near zero. For the
  // float volume's mean of 10.125 the allowance is about 1.0e-4.
  EXPECT_NEAR(h.dmean, f("dmean"), 1e-5 * std::abs(f("dmean")) + 1e-6);
  EXPECT_NEAR(h.rms, f("rms"), 1e-5 * std::abs(f("rms")));
  EXPECT_EQ(h.ispg, i("ispg"));
  EXPECT_EQ(h.nsymbt, i("nsymbt"));
  EXPECT_EQ(std::string(h.map.data(), 4), "MAP ");
  const auto bytes = h.Encode();
  // Eight hex digits for the four stamp bytes, plus the terminating null.
  char stamp[9];
  std::snprintf(stamp, sizeof stamp, "%02x%02x%02x%02x", bytes[212], bytes[213], bytes[214], bytes[215]);
  EXPECT_EQ(std::string(stamp), r.at("machst"));
  // mrcfile signs its files with a label of its own and writes a later version number.
  EXPECT_EQ(h.Version(), 20140);
  EXPECT_EQ(h.nlabl, 0);
}

// Gives (7k − 40) · scale, so values start negative and cross zero between k = 5 (−5) and k = 6
// (2). With the scales used here, 0.25, 0.5 and 1, the results are exact in float, which lets the
// round trip compare for equality.
std::vector<float> MRCRamp(std::size_t n, float scale) {
  std::vector<float> v(n);
  for (std::size_t k = 0; k < n; ++k) v[k] = (static_cast<float>(k) * 7.0f - 40.0f) * scale;
  return v;
}

TEST(MRCFile, HeadersEqualMrcfiles) {
  // Volume: 4 × 3 × 2 voxels of 1.5 × 2 × 2.5 Å.
  {
    const auto v = MRCRamp(24, 0.25f);
    TImage3D volume(4, 3, 2, v.data(), ImageDataType::kFloat32, 90.0f);
    volume.SetExtent(6, 6, 5);
    volume.mCalibrationUnit = CalibrationUnit::kAngstrom;
    ExpectHeaderLikeMrcfile(TMRCFileHeader(volume), "ref_volume.mrc");
  }
  // Complex volume: real part the ramp, imaginary 0.5 × the ramp reversed by section, + 3.
  {
    const auto r = MRCRamp(24, 1.0f);
    std::vector<float> c(48);
    for (std::size_t k = 0; k < 24; ++k) {
      // One section holds 4 · 3 = 12 voxels. For k = 13, z is 1 and rest is 1, so the real part is
      // r[13] = 51 and the imaginary part comes from r[1] = −33, giving −13.5.
      const std::size_t z = k / 12, rest = k % 12;
      c[2 * k] = r[k];
      c[2 * k + 1] = 0.5f * r[(1 - z) * 12 + rest] + 3.0f;
    }
    TImage3D volume(4, 3, 2, c.data(), ImageDataType::kComplex32, 90.0f);
    volume.SetExtent(6, 6, 5);
    ExpectHeaderLikeMrcfile(TMRCFileHeader(volume), "ref_complex.mrc");
  }
  // Image of 0.05 nm pixels: written in Å.
  {
    TImage image = image_test::RealImage(4, 3, MRCRamp(12, 1.0f));
    image.mCalibrationUnit = CalibrationUnit::kNanometre;
    // 0.2 / 4 and 0.15 / 3 both give 0.05 nm pixels; in the header these extents become 2 and 1.5
    // Å.
    image.SetExtent(0.2f, 0.15f);
    ExpectHeaderLikeMrcfile(TMRCFileHeader(image), "ref_image.mrc");
  }
}

TEST_F(MRCSave, VolumesRoundTripThroughATemporaryFile) {
  for (const bool complex : {false, true}) {
    SCOPED_TRACE(complex);
    // A complex voxel takes two floats, real then imaginary, hence 48 for the same 24 voxels.
    const auto v = MRCRamp(complex ? 48 : 24, 0.5f);
    TImage3D volume(4, 3, 2, v.data(), complex ? ImageDataType::kComplex32 : ImageDataType::kFloat32, 75.0f);
    volume.SetExtent(8, 6, 4);
    volume.mCalibrationUnit = CalibrationUnit::kAngstrom;
    ASSERT_TRUE(volume.Save(mDir / "out.tif"));
    // Save swaps the extension for .mrc, so the requested name must not appear and the file is
    // read back as out.mrc.
    EXPECT_FALSE(std::filesystem::exists(mDir / "out.tif"));
    auto back = TImage3D::ReadMRC(mDir / "out.mrc");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->mIsComplex, complex);
    EXPECT_EQ(std::vector<float>(back->mData->mData, back->mData->mData + back->mData->FloatCount()), v);
    EXPECT_FLOAT_EQ(back->mXScale, 2.0f);
    EXPECT_FLOAT_EQ(back->mZScale, 2.0f);
    EXPECT_FLOAT_EQ(back->mGamma, 75.0f);
    // Exactly one entry shows that no temporary file stays behind, and on the second pass that the
    // complex file replaced the real one under the same name.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(mDir), {}), 1);
  }
  // A transformed volume is written over the real-space cell it belongs to (8 × 6 × 4 Å at the
  // real angle) and reopens in 1/Å at its own voxel size and reciprocal angle.
  {
    const auto v = MRCRamp(24, 0.5f);
    TImage3D volume(4, 3, 2, v.data(), ImageDataType::kFloat32, 75.0f);
    volume.mXScale = volume.mYScale = volume.mZScale = 2.0f;
    volume.mCalibrationUnit = CalibrationUnit::kAngstrom;
    ASSERT_TRUE(volume.FFT());
    ASSERT_EQ(volume.mCalibrationUnit, CalibrationUnit::kReciprocalAngstrom);
    ASSERT_TRUE(volume.Save(mDir / "transform.mrc"));
    TMRCFileHeader header;
    ASSERT_EQ(header.Load(mDir / "transform.mrc"), "");
    // The header keeps the real-space cell, 4 · 2, 3 · 2 and 2 · 2, although the volume in memory
    // is already calibrated in 1/Å.
    EXPECT_NEAR(header.xlen, 8, 1e-5);
    EXPECT_NEAR(header.ylen, 6, 1e-5);
    EXPECT_NEAR(header.zlen, 4, 1e-5);
    EXPECT_FLOAT_EQ(header.gamma, 75.0f);
    auto back = TImage3D::ReadMRC(mDir / "transform.mrc");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->mCalibrationUnit, CalibrationUnit::kReciprocalAngstrom);
    // The axes meet at 75°: the transform samples 1 / (extent × sin 75°) along each.
    const double sine = std::sin(75.0 * std::numbers::pi / 180);
    // With 8 Å and sin 75° ≈ 0.9659 the step is about 0.1294 1/Å. Z is perpendicular to the other
    // two axes, so its check has no sine.
    EXPECT_NEAR(back->mXScale * 8 * sine, 1, 1e-6);
    EXPECT_NEAR(back->mYScale * 6 * sine, 1, 1e-6);
    EXPECT_NEAR(back->mZScale * 4, 1, 1e-6);
    // The reciprocal angle is 180° − 75°.
    EXPECT_FLOAT_EQ(back->mGamma, 105.0f);
    // The same transform over a cell below float's normal range (1e-44 Å): its voxel would be
    // infinite, so the file has no calibration, and saved again it keeps a cell of finite size.
    {
      // Opening for both input and output keeps the existing contents, so only the cell lengths
      // change. The enclosing block closes the stream, and so flushes it, before the file is read
      // again.
      std::fstream file(mDir / "transform.mrc", std::ios::in | std::ios::out | std::ios::binary);
      const float tiny = 1.0e-44f;
      // Byte offsets of the three cell lengths, x, y and z, in the header.
      for (const std::streamoff at : {40, 44, 48}) {
        file.seekp(at);
        file.write(reinterpret_cast<const char*>(&tiny), sizeof tiny);
      }
    }
    auto tiny = TImage3D::ReadMRC(mDir / "transform.mrc");
    ASSERT_NE(tiny, nullptr);
    EXPECT_NE(tiny->mCalibrationUnit, CalibrationUnit::kReciprocalAngstrom);
    for (const float scale : {tiny->mXScale, tiny->mYScale, tiny->mZScale})
      EXPECT_TRUE(std::isfinite(scale) && scale > 0);
    ASSERT_TRUE(tiny->Save(mDir / "again.mrc"));
    TMRCFileHeader again;
    ASSERT_EQ(again.Load(mDir / "again.mrc"), "");
    for (const float edge : {again.xlen, again.ylen, again.zlen}) EXPECT_TRUE(std::isfinite(edge) && edge > 0) << edge;
    std::filesystem::remove(mDir / "again.mrc");
    std::filesystem::remove(mDir / "transform.mrc");
  }
  // A folder that cannot take the file: reported, nothing left behind.
  MessageCapture capture;
  TImage3D volume(2, 2, 2);
  // The folders no/such were never created, and Save is expected to fail and not to make them.
  EXPECT_FALSE(volume.Save(mDir / "no" / "such" / "v.mrc"));
  EXPECT_EQ(capture.Messages().size(), 1u);
}

// axes_312.mrc (mrcfile) stores columns along Z, rows along X and sections along Y, with 1.5, 2.0
// and 2.5 Å along X, Y and Z. A stack shows the sections as stored, calibrated along its columns
// (Z) and rows (X); the volume reader puts the voxels in X, Y, Z order (ReadsEveryFixtureAsMrcfileDoes).
TEST(MRCFile, SectionsOfAFileInAnotherAxisOrderAreCalibratedAlongTheirOwnAxes) {
  MessageCapture capture;
  auto stack = TImageStack::ReadMRC(kMRCDir / "axes_312.mrc");
  ASSERT_NE(stack, nullptr);
  // The sections run along Y, so the image count is the Y size; width and height below are then
  // the Z and X sizes.
  ASSERT_EQ(stack->ImageCount(), 3);
  const TImage* first = stack->GetImage(0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->mData->mWidth, 2);
  EXPECT_EQ(first->mData->mHeight, 4);
  EXPECT_FLOAT_EQ(first->mXScale, 2.5f);
  EXPECT_FLOAT_EQ(first->mYScale, 1.5f);
  EXPECT_FLOAT_EQ(first->PhysicalWidth(), 5.0f);
  // Column 1, row 3 of section 0 is the voxel x 3, y 0, z 1: (7 · (12 + 3) − 40) / 4.
  EXPECT_FLOAT_EQ(first->Pixels()[3 * 2 + 1], 16.25f);
  EXPECT_TRUE(capture.Messages().empty());
}

TEST(MRCFile, CellNotPositiveMeansPixels) {
  auto bytes = FileBytes(kMRCDir / "mode2_le.mrc");
  const float zero = 0.0f;
  // Only the x cell length, at byte 40, is cleared, yet the volume as a whole must fall back to
  // pixels.
  std::memcpy(&bytes[40], &zero, 4);
  const auto path = std::filesystem::temp_directory_path() / ("qrvs_mrc_cell_" + std::to_string(::getpid()) + ".mrc");
  WriteBytes(path, bytes);
  auto volume = TImage3D::ReadMRC(path);
  // Deleted before the assertions, since this test has no fixture to clean up after a fatal one.
  // The volume already has its voxels in memory.
  std::filesystem::remove(path);
  ASSERT_NE(volume, nullptr);
  EXPECT_EQ(volume->mCalibrationUnit, CalibrationUnit::kPixels);
  EXPECT_FLOAT_EQ(volume->mXScale, 1.0f);
  EXPECT_FLOAT_EQ(volume->PhysicalWidth(), 4.0f);
}

// A 64 × 64 file marked as a transform over a cell of 10⁻³⁸ Å: its pixel (10³⁸ 1/Å) is finite, its
// extent (64 × that) is not, so the file has no calibration rather than an infinite one.
TEST(MRCFile, ATransformWhoseExtentIsInfiniteHasNoCalibration) {
  // This file lies one folder above kMRCDir.
  auto volume = TImage3D::ReadMRC(std::filesystem::path(QRVS_TEST_DATA_DIR) / "image" / "mrc_transform_tiny_cell.mrc");
  ASSERT_NE(volume, nullptr);
  // 64 · 10³⁸ = 6.4 · 10³⁹ exceeds float's largest value of about 3.4 · 10³⁸, so checking the
  // pixel size alone would let this file through.
  EXPECT_NE(volume->mCalibrationUnit, CalibrationUnit::kReciprocalAngstrom);
  EXPECT_TRUE(std::isfinite(volume->PhysicalWidth()) && volume->PhysicalWidth() > 0) << volume->PhysicalWidth();
  EXPECT_TRUE(std::isfinite(volume->PhysicalHeight()) && volume->PhysicalHeight() > 0) << volume->PhysicalHeight();
}

}  // namespace

#include "image/ImageDisplayHooks.h"
#include "image/TSectionImage.h"

namespace {

TEST_F(MRCSave, Image3DMenuItemOneSavesTheVolume) {
  auto volume = TImage3D::ReadMRC(kMRCDir / "mode2_le.mrc");
  ASSERT_NE(volume, nullptr);
  std::string prompt, defaultName;
  // Starts from a copy of the current hooks, so that everything except the save prompt keeps
  // working as installed.
  TImageDisplayHooks sinks = ImageDisplayHooks();
  // Given without an extension; the volume is read back below as saved.mrc.
  const auto target = mDir / "saved";
  // The lambda holds references to this test's local variables, so it must not stay installed
  // after the test returns.
  sinks.askSavePath = [&](const std::string& p, const std::string& d) -> std::optional<std::filesystem::path> {
    prompt = p;
    defaultName = d;
    return target;
  };
  const TImageDisplayHooks previous = InstallImageDisplayHooks(sinks);
  const bool saved = volume->Section()->DoImage3DMenuItem(1);
  // Restored before the result is asserted, because a failing ASSERT_TRUE returns at once and
  // would leave the hooks pointing at dead locals.
  InstallImageDisplayHooks(previous);
  ASSERT_TRUE(saved);
  EXPECT_EQ(prompt, "Save Volume as MRC File:");
  // The suggested name includes the .mrc extension, although the volume's own name is the stem
  // alone.
  EXPECT_EQ(defaultName, "mode2_le.mrc");
  auto back = TImage3D::ReadMRC(mDir / "saved.mrc");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(std::vector<float>(back->mData->mData, back->mData->mData + 24),
            std::vector<float>(volume->mData->mData, volume->mData->mData + 24));
}

}  // namespace

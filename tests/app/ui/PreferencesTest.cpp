#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>

#include <cstdio>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/ui/CPreferences.h"
#include "app/UserMessages.h"
#include "tests/support/TestSupport.h"
#include "platform/FileReplace.h"
#include "platform/Resources.h"

namespace {

namespace fs = std::filesystem;

// A record as the program saves it: its main window has a size.
Preference SavedRecord() {
  Preference record;
  record.mDisplayWindowRect = {40, 40, 300, 400};
  return record;
}

class Preferences : public ::testing::Test {
protected:
  void SetUp() override {
    mFolder = fs::temp_directory_path() /
              ("qrvs-prefs-" + std::to_string(::getpid()) + "-" + std::string(::testing::UnitTest::GetInstance()
                                               ->current_test_info()
                                               ->name()));
    fs::remove_all(mFolder);
    fs::create_directories(mFolder);
    mFile = mFolder / "QuorvalisV2 Prefs";
  }
  void TearDown() override {
    fs::remove_all(mFolder);
  }

  void Write(const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(mFile, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
  }
  std::vector<std::uint8_t> Read() const {
    std::ifstream in(mFile, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  Preference Load() {
    CPreferences prefs(mFile);
    prefs.LoadPreferences();
    Preference record;
    prefs.GetPreferences(record);
    return record;
  }

  fs::path mFolder, mFile;
  qrvs::test_support::CapturedMessages mCaptured;
};

TEST_F(Preferences, StoredRecordIsBigEndianAtItsDocumentedOffsets) {
  Preference record = SavedRecord();
  record.mStatusWindowRect = {100, 200, 128, 480};
  record.mMicroscopeCount = 1;
  std::strcpy(record.mUserMicroscopes[0].mName, "LAB 4000");
  record.mUserMicroscopes[0].mVoltage = 400.0f;
  SetElementRadius(record, 7, 0.73f);
  const auto bytes = EncodePreference(record);
  ASSERT_EQ(bytes.size(), 9324u);
  EXPECT_EQ(bytes[8], 0);
  EXPECT_EQ(bytes[9], 100);
  EXPECT_EQ(bytes[10], 0);
  EXPECT_EQ(bytes[11], 200);
  EXPECT_EQ(bytes[81], 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[84])), "LAB 4000");
  // 400.0f is 0x43C80000.
  EXPECT_EQ(bytes[116], 0x43);
  EXPECT_EQ(bytes[117], 0xC8);
  EXPECT_FLOAT_EQ(ElementRadius(DecodePreference(bytes), 7), 0.73f);
}

// Twenty microscopes: entries 11 to 20 fill bytes 564 to 1043, before the electron fits.
TEST_F(Preferences, TwentyMicroscopesAreStoredAndLoaded) {
  Preference record = SavedRecord();
  record.mMicroscopeCount = 20;
  for (int i = 0; i < 20; ++i) {
    std::snprintf(record.mUserMicroscopes[i].mName, sizeof record.mUserMicroscopes[i].mName, "SCOPE %d", i + 1);
    record.mUserMicroscopes[i].mVoltage = 100.0f + float(i);
  }
  auto bytes = EncodePreference(record);
  EXPECT_EQ(bytes[81], 20);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[564])), "SCOPE 11");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[996])), "SCOPE 20");
  Write(bytes);
  const Preference loaded = Load();
  ASSERT_EQ(loaded.mMicroscopeCount, 20);
  EXPECT_STREQ(loaded.mUserMicroscopes[19].mName, "SCOPE 20");
  EXPECT_FLOAT_EQ(loaded.mUserMicroscopes[19].mVoltage, 119.0f);
  // An old record holds ten: a count of eleven there is damaged.
  Preference old = SavedRecord();
  old.mMicroscopeCount = 11;
  auto oldBytes = EncodePreference(old);
  oldBytes.resize(kOldPreferenceBytes);
  Preference read;
  EXPECT_EQ(ReadPreferenceRecord(oldBytes, read), PreferenceForm::kDamaged);
}

TEST_F(Preferences, LoadFixesTheToolPaletteSizeAndDoesNotRewrite) {
  Preference record = SavedRecord();
  record.mToolWindowRect = {10, 20, 30, 40};
  record.mMicroscopeCount = 2;
  const auto bytes = EncodePreference(record);
  Write(bytes);
  const Preference loaded = Load();
  EXPECT_EQ(loaded.mToolWindowRect.mBottom, 298);
  EXPECT_EQ(loaded.mToolWindowRect.mRight, 44);
  EXPECT_EQ(loaded.mMicroscopeCount, 2);
  EXPECT_EQ(Read(), bytes);
  EXPECT_TRUE(mCaptured.messages.empty()) << mCaptured.AllMessages();
}

// Bytes this process has read through the system so far (/proc/self/io).
std::uint64_t BytesReadByProcess() {
  std::ifstream io("/proc/self/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return 0;
}

// The record is the file's first 9,324 bytes: an old record of 1,052 bytes is converted and
// rewritten, a shorter file is damaged and replaced by the defaults, and a longer one keeps the
// user's places and microscopes, unwritten; what follows the record is never read, so 2 GB of it
// cost no more than the record.
TEST_F(Preferences, TheRecordIsTheFilesFirstBytesWhateverFollowsThem) {
  Preference record = SavedRecord();
  record.mDisplayWindowRect = {1, 2, 3, 4};
  record.mMicroscopeCount = 2;
  const auto bytes = EncodePreference(record);
  const struct {
    std::uintmax_t size;  // [bytes]; past the record the file is sparse
    PreferenceForm form;
  } cases[] = {{1052, PreferenceForm::kOld},
               {9323, PreferenceForm::kDamaged},
               {9324, PreferenceForm::kCurrent},
               {9340, PreferenceForm::kCurrent},
               {std::uintmax_t{2} << 30, PreferenceForm::kCurrent}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    Write({bytes.begin(), bytes.begin() + static_cast<long>(std::min<std::uintmax_t>(c.size, bytes.size()))});
    fs::resize_file(mFile, c.size);
    mCaptured.messages.clear();
    const std::uint64_t before = BytesReadByProcess();
    const Preference loaded = Load();
    // The record and the bundle's default tables: a few tens of kilobytes.
    EXPECT_LT(BytesReadByProcess() - before, std::uint64_t{1} << 20);
    const bool taken = c.form != PreferenceForm::kDamaged;
    // A cut record is told, as every damaged one is, and replaced by the defaults.
    EXPECT_EQ(mCaptured.messages.size(), taken ? 0u : 1u) << mCaptured.AllMessages();
    EXPECT_EQ(loaded.mDisplayWindowRect.mRight == 4, taken);
    EXPECT_EQ(loaded.mMicroscopeCount == 2, taken);
    // Only the current record is left as it was; the others are rewritten in the current form.
    EXPECT_EQ(fs::file_size(mFile), c.form == PreferenceForm::kCurrent ? c.size : 9324u);
  }
}

TEST_F(Preferences, LittleEndianCountAndMicroscopesAreReversedBack) {
  Preference record = SavedRecord();
  record.mMicroscopeCount = 3;
  record.mUserMicroscopes[0].mCsMm = 1.2f;
  auto bytes = EncodePreference(record);
  std::swap(bytes[80], bytes[81]);
  std::reverse(bytes.begin() + 84 + 36, bytes.begin() + 84 + 40);
  Write(bytes);
  const Preference loaded = Load();
  EXPECT_EQ(loaded.mMicroscopeCount, 3);
  EXPECT_FLOAT_EQ(loaded.mUserMicroscopes[0].mCsMm, 1.2f);
}

TEST_F(Preferences, CountOutsideZeroToTwentyEitherWayIsADamagedFileReplacedByDefaults) {
  struct TCase {
    std::uint8_t high, low;
  };
  // 21 reversed is 5376; 0x7F01 reversed is 383; 0x0180 reversed is negative; 0xFFFF is -1.
  for (const TCase c : {TCase{0x00, 0x15}, TCase{0x7F, 0x01}, TCase{0x01, 0x80}, TCase{0xFF, 0xFF}}) {
    SCOPED_TRACE(static_cast<int>(c.high) * 256 + c.low);
    Preference record = SavedRecord();
    record.mDisplayWindowRect = {1, 2, 3, 4};
    auto bytes = EncodePreference(record);
    bytes[80] = c.high;
    bytes[81] = c.low;
    Write(bytes);
    const Preference loaded = Load();
    EXPECT_GE(loaded.mMicroscopeCount, 0);
    EXPECT_LE(loaded.mMicroscopeCount, kPrefsMicroscopes);
    // The defaults replaced the whole record, in the file too.
    EXPECT_NE(loaded.mDisplayWindowRect.mRight, 4);
    const Preference stored = DecodePreference(Read());
    EXPECT_EQ(stored.mMicroscopeCount, loaded.mMicroscopeCount);
    EXPECT_EQ(stored.mDisplayWindowRect.mRight, loaded.mDisplayWindowRect.mRight);
  }
}

TEST_F(Preferences, OldRecordIsConvertedAndRewrittenAtOnce) {
  Preference record = SavedRecord();
  record.mAtomWindowRect = {50, 60, 78, 340};
  record.mMicroscopeCount = 1;
  auto bytes = EncodePreference(record);
  bytes.resize(1052, 0xEE);
  Write(bytes);
  const Preference loaded = Load();
  EXPECT_EQ(loaded.mAtomWindowRect.mLeft, 60);
  EXPECT_EQ(loaded.mMicroscopeCount, 1);
  EXPECT_EQ(Read().size(), 9324u);
}

TEST_F(Preferences, MissingOrShortFileGetsTheDefaultRecord) {
  {
    CPreferences prefs(mFile);
    EXPECT_EQ(Read().size(), 9324u);
  }
  Write({1, 2, 3});
  const Preference loaded = Load();
  EXPECT_EQ(Read().size(), 9324u);
  // The rectangles come from the bundle's 'pref' 128 table (40 big-endian numbers), the element
  // radii byte for byte from 'tRad' 1001.
  const auto table = platform::GetResource("pref", 128);
  ASSERT_TRUE(table && table->size() >= 80);
  EXPECT_EQ(loaded.mDisplayWindowRect.mTop, static_cast<std::int16_t>(((*table)[0] << 8) | (*table)[1]));
  EXPECT_EQ(loaded.mAtomWindowRect.mRight, static_cast<std::int16_t>(((*table)[70] << 8) | (*table)[71]));
  const auto radii = platform::GetResource("tRad", 1001);
  ASSERT_TRUE(radii && radii->size() == sizeof loaded.mElementRadii);
  EXPECT_EQ(std::memcmp(radii->data(), loaded.mElementRadii, radii->size()), 0);
  // Unused entries carry the filler microscope.
  const TPrefsMicroscope& last = loaded.mUserMicroscopes[kPrefsMicroscopes - 1];
  EXPECT_EQ(last.mName[0], '\0');
  EXPECT_FLOAT_EQ(last.mVoltage, 200.0f);
  EXPECT_FLOAT_EQ(last.mCsMm, 2.0f);
  EXPECT_FLOAT_EQ(last.mFocusSpread, 50.0f);
  EXPECT_FLOAT_EQ(last.mConvergenceMrad, 0.5f);
}

TEST(PreferenceRecord, ItsFormFollowsFromTheLengthAndTheCount) {
  Preference written = SavedRecord();
  written.mMicroscopeCount = 3;
  written.mSpareRect1 = {7, 8, 9, 10};
  const std::vector<std::uint8_t> record = EncodePreference(written);
  const struct {
    std::size_t size;
    PreferenceForm form;
  } cases[] = {{0, PreferenceForm::kDamaged},        {3, PreferenceForm::kDamaged},
               {1051, PreferenceForm::kDamaged},     {1052, PreferenceForm::kOld},
               {1053, PreferenceForm::kDamaged},     {9323, PreferenceForm::kDamaged},
               {9324, PreferenceForm::kCurrent},     {9400, PreferenceForm::kCurrent}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    std::vector<std::uint8_t> bytes = record;
    bytes.resize(c.size, 0x11);
    Preference read;
    read.mMicroscopeCount = 9;
    EXPECT_EQ(ReadPreferenceRecord(bytes, read), c.form);
    EXPECT_EQ(read.mMicroscopeCount, c.form == PreferenceForm::kDamaged ? 0 : 3);
    EXPECT_EQ(read.mSpareRect1.mRight, c.form == PreferenceForm::kDamaged ? 0 : 10);
  }
}

TEST_F(Preferences, AMicroscopeNameWithoutItsTerminatorIsCutInsideItsField) {
  Preference record = SavedRecord();
  record.mMicroscopeCount = 1;
  auto bytes = EncodePreference(record);
  std::fill(bytes.begin() + 84, bytes.begin() + 84 + 32, std::uint8_t{'A'});
  Write(bytes);
  const Preference loaded = Load();
  EXPECT_EQ(std::string(loaded.mUserMicroscopes[0].mName), std::string(31, 'A'));
}

TEST_F(Preferences, FailedSaveSaysSoAndLeavesTheOldFile) {
  CPreferences prefs(mFile);
  const auto before = Read();
  fs::create_directory(platform::ReplacementFileFor(mFile));  // the temporary file cannot be written
  Preference record = SavedRecord();
  record.mDisplayWindowRect = {1, 2, 3, 4};
  prefs.SetPreferences(record);
  EXPECT_FALSE(prefs.SavePreferences());
  EXPECT_NE(mCaptured.AllMessages().find("Could not save the preferences"), std::string::npos);
  EXPECT_EQ(Read(), before);
  fs::remove(platform::ReplacementFileFor(mFile));
  // The disk full as the record is written, or a read-only file system: the system's reason.
  for (const auto& [error, reason] : {std::pair{ENOSPC, ": the disk is full"}, std::pair{EROFS, ": read-only file system"}}) {
    mCaptured.messages.clear();
    platform::InjectFileErrorForTests(error);
    const bool saved = prefs.SavePreferences();
    platform::InjectFileErrorForTests(0);
    EXPECT_FALSE(saved);
    ASSERT_EQ(mCaptured.messages.size(), 1u);
    EXPECT_EQ(mCaptured.messages[0], "Could not save the preferences to " + mFile.string() + reason);
    EXPECT_EQ(Read(), before);
    EXPECT_FALSE(fs::exists(platform::ReplacementFileFor(mFile)));
  }
}

TEST_F(Preferences, OldRecordKeepsItsPlacesAndMicroscopesAndTakesTheBundledTables) {
  // An old record built byte by byte: big-endian rectangles, count 2, two microscopes.
  std::vector<std::uint8_t> old(1052, 0);
  old[5] = 40, old[7] = 200;       // a main window 200 x 200 (bottom, right)
  old[48] = 0x00, old[49] = 0x64;  // tool palette top 100
  old[50] = 0x00, old[51] = 0x0A;  // left 10
  old[81] = 2;
  std::memcpy(&old[84], "FIRST", 5);
  std::memcpy(&old[84 + 48], "SECOND", 6);
  const std::uint8_t kv300[4] = {0x43, 0x96, 0x00, 0x00};  // 300.0f
  std::memcpy(&old[84 + 48 + 32], kv300, 4);
  Write(old);
  const Preference loaded = Load();
  EXPECT_EQ(loaded.mToolWindowRect.mTop, 100);
  EXPECT_EQ(loaded.mToolWindowRect.mBottom, 388);
  EXPECT_EQ(loaded.mToolWindowRect.mRight, 34);
  EXPECT_EQ(loaded.mMicroscopeCount, 2);
  EXPECT_STREQ(loaded.mUserMicroscopes[1].mName, "SECOND");
  EXPECT_FLOAT_EQ(loaded.mUserMicroscopes[1].mVoltage, 300.0f);

  // Written back at once in the new form, the tables taken byte for byte from the bundle.
  const auto stored = Read();
  ASSERT_EQ(stored.size(), 9324u);
  const auto electron = platform::GetResource("elSF", 128);
  const auto radii = platform::GetResource("tRad", 1001);
  ASSERT_TRUE(electron && radii);
  EXPECT_TRUE(std::equal(electron->begin(), electron->end(), stored.begin() + 1044));
  EXPECT_TRUE(std::equal(radii->begin(), radii->end(), stored.begin() + 8956));
  EXPECT_EQ(stored[82], 0);  // reserved bytes stay zero
  EXPECT_EQ(stored[564], 0);
}

// A record whose main window has no size was never saved by the program: a file of zeros (a
// crash, a sparse file) is told and replaced by the defaults.
TEST_F(Preferences, ARecordOfZerosIsToldAndReplacedByTheDefaults) {
  Write(std::vector<std::uint8_t>(kPreferenceBytes, 0));
  const Preference loaded = Load();
  ASSERT_EQ(mCaptured.messages.size(), 1u);
  EXPECT_EQ(mCaptured.messages[0],
            "Could not read the preferences " + mFile.string() + " (it holds no usable record); using the defaults");
  EXPECT_GT(loaded.mDisplayWindowRect.mRight, loaded.mDisplayWindowRect.mLeft);
  EXPECT_GT(loaded.mDisplayWindowRect.mBottom, loaded.mDisplayWindowRect.mTop);
  Preference stored;
  EXPECT_EQ(ReadPreferenceRecord(Read(), stored), PreferenceForm::kCurrent);
}

// An empty file (a disk that filled as it was written) is told like any other damaged one.
TEST_F(Preferences, AnEmptyFileIsToldAndReplacedByTheDefaults) {
  Write({});
  const Preference loaded = Load();
  ASSERT_EQ(mCaptured.messages.size(), 1u);
  EXPECT_EQ(mCaptured.messages[0],
            "Could not read the preferences " + mFile.string() + " (it is empty); using the defaults");
  EXPECT_GT(loaded.mDisplayWindowRect.mRight, loaded.mDisplayWindowRect.mLeft);
  Preference stored;
  EXPECT_EQ(ReadPreferenceRecord(Read(), stored), PreferenceForm::kCurrent);
}

TEST_F(Preferences, UnreadableFileIsReportedAndLeftAloneWhileTheDefaultsServe) {
  fs::create_directory(mFile);  // a folder where the file should be
  CPreferences prefs(mFile);
  prefs.LoadPreferences();
  Preference record = SavedRecord();
  prefs.GetPreferences(record);
  EXPECT_NE(mCaptured.AllMessages().find("Could not read the preferences"), std::string::npos);
  EXPECT_TRUE(fs::is_directory(mFile));
  EXPECT_GT(record.mDisplayWindowRect.mRight, record.mDisplayWindowRect.mLeft);
  EXPECT_GE(record.mMicroscopeCount, 0);
  EXPECT_LE(record.mMicroscopeCount, 10);
}

TEST_F(Preferences, MissingFolderIsCreatedForTheFile) {
  const fs::path nested = mFolder / "missing" / "QuorvalisX" / "QuorvalisV2 Prefs";
  CPreferences prefs(nested);
  EXPECT_EQ(fs::file_size(nested), 9324u);
  EXPECT_TRUE(mCaptured.messages.empty()) << mCaptured.AllMessages();
}

TEST_F(Preferences, SavingLeavesTheRecordInMemoryAsItWas) {
  Preference record = SavedRecord();
  record.mCursorWindowRect = {-5, 300, 95, 420};
  record.mMicroscopeCount = 4;
  record.mUserMicroscopes[3].mFocusSpread = 45.5f;
  CPreferences prefs(mFile);
  prefs.SetPreferences(record);
  ASSERT_TRUE(prefs.SavePreferences());
  Preference after;
  prefs.GetPreferences(after);
  // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): the record comes back bit for bit
  EXPECT_EQ(std::memcmp(&after, &record, sizeof record), 0);
  EXPECT_EQ(Read(), EncodePreference(record));
}

}  // namespace

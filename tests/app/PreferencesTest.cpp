/*
 * Tests the preferences record as bytes and as a file: its layout, the repair of reversed or
 * damaged fields, the conversion of an old record, the defaults and a failed save. Most tests
 * encode a record, alter the bytes, write them with Write and look at what Load returns. Read then
 * shows whether the file itself was rewritten. Each test has its own folder, and user messages are
 * collected in a string.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/CPreferences.h"
#include "app/UserMessages.h"
#include "platform/Resources.h"

namespace {

namespace fs = std::filesystem;

class Preferences : public ::testing::Test {
protected:
  void SetUp() override {
    // The test's name keeps the folders apart; clearing the folder first removes what an
    // interrupted run may have left.
    mFolder = fs::temp_directory_path() /
              ("qrvs-prefs-" + std::string(::testing::UnitTest::GetInstance()
                                               ->current_test_info()
                                               ->name()));
    fs::remove_all(mFolder);
    fs::create_directories(mFolder);
    mFile = mFolder / "QuorvalisV2 Prefs";
    // The sink captures this fixture, so TearDown must put the previous sinks back before the
    // fixture is destroyed.
    mPrevious = InstallMessageSinks({[this](std::string_view text) { mMessages += text; }, {},
                                     {}, {}});
  }
  void TearDown() override {
    InstallMessageSinks(mPrevious);
    fs::remove_all(mFolder);
  }

  void Write(const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(mFile, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
  }
  // A missing file reads as an empty vector, so a size check also proves that the file exists.
  std::vector<std::uint8_t> Read() const {
    std::ifstream in(mFile, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // A new CPreferences each time, so the record comes from the file and not from an earlier
  // object's memory.
  Preference Load() {
    CPreferences prefs(mFile);
    prefs.LoadPreferences();
    Preference record;
    prefs.GetPreferences(record);
    return record;
  }

  fs::path mFolder, mFile;
  std::string mMessages;
  TMessageSinks mPrevious;
};

TEST_F(Preferences, StoredRecordIsBigEndianAtItsDocumentedOffsets) {
  Preference record;
  record.mStatusWindowRect = {100, 200, 128, 480};
  record.mMicroscopeCount = 1;
  std::strcpy(record.mUserMicroscopes[0].mName, "JEM 4000");
  record.mUserMicroscopes[0].mVoltage = 400.0f;
  SetElementRadius(record, 7, 0.73f);
  const auto bytes = EncodePreference(record);
  ASSERT_EQ(bytes.size(), 9324u);
  // Bytes 8 to 11 are the top and left edges, high byte first: 100 is stored as 0, 100. The count
  // ends at byte 81 and the microscopes start at 84, with the voltage 32 bytes into each, at 116.
  EXPECT_EQ(bytes[8], 0);
  EXPECT_EQ(bytes[9], 100);
  EXPECT_EQ(bytes[10], 0);
  EXPECT_EQ(bytes[11], 200);
  EXPECT_EQ(bytes[81], 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[84])), "JEM 4000");
  // 400.0f is 0x43C80000.
  EXPECT_EQ(bytes[116], 0x43);
  EXPECT_EQ(bytes[117], 0xC8);
  EXPECT_FLOAT_EQ(ElementRadius(DecodePreference(bytes), 7), 0.73f);
}

TEST_F(Preferences, LoadFixesTheToolPaletteSizeAndDoesNotRewrite) {
  Preference record;
  record.mToolWindowRect = {10, 20, 30, 40};
  record.mMicroscopeCount = 2;
  auto bytes = EncodePreference(record);
  bytes.push_back(0xAB);  // a longer file reads from its first 9,324 bytes
  Write(bytes);
  const Preference loaded = Load();
  // Top and left are kept and the size is replaced: 10 + 288 = 298 and 20 + 24 = 44, whatever
  // bottom and right were stored.
  EXPECT_EQ(loaded.mToolWindowRect.mBottom, 298);
  EXPECT_EQ(loaded.mToolWindowRect.mRight, 44);
  EXPECT_EQ(loaded.mMicroscopeCount, 2);
  EXPECT_EQ(Read(), bytes);
}

TEST_F(Preferences, LittleEndianCountAndMicroscopesAreReversedBack) {
  Preference record;
  record.mMicroscopeCount = 3;
  record.mUserMicroscopes[0].mCs = 1.2f;
  auto bytes = EncodePreference(record);
  // The count 3 now reads as 0x0300 = 768, far above the ten entries a record holds. Cs lies 36
  // bytes into the first microscope, after the name and the voltage, and its four bytes are
  // reversed as well.
  std::swap(bytes[80], bytes[81]);
  std::reverse(bytes.begin() + 84 + 36, bytes.begin() + 84 + 40);
  Write(bytes);
  const Preference loaded = Load();
  EXPECT_EQ(loaded.mMicroscopeCount, 3);
  EXPECT_FLOAT_EQ(loaded.mUserMicroscopes[0].mCs, 1.2f);
}

// As stored, the counts are 32513 and 384, both too large, and reversing the bytes doesn't bring
// either into range. The result is then limited to 10 above and 0 below.
TEST_F(Preferences, DamagedCountIsClampedToTheTenStoredEntries) {
  struct TCase {
    std::uint8_t high, low;
    std::int16_t expected;
  };
  // 0x7F01 reversed is 0x017F = 383; 0x0180 reversed is 0x8001, negative.
  for (const TCase c : {TCase{0x7F, 0x01, 10}, TCase{0x01, 0x80, 0}}) {
    auto bytes = EncodePreference(Preference{});
    bytes[80] = c.high;
    bytes[81] = c.low;
    Write(bytes);
    EXPECT_EQ(Load().mMicroscopeCount, c.expected);
  }
}

TEST_F(Preferences, OldRecordIsConvertedAndRewrittenAtOnce) {
  Preference record;
  record.mAtomWindowRect = {50, 60, 78, 340};
  record.mMicroscopeCount = 1;
  auto bytes = EncodePreference(record);
  // Shortens the record to 1052 bytes, the old length; the fill value is not used when shrinking.
  bytes.resize(1052, 0xEE);
  Write(bytes);
  const Preference loaded = Load();
  EXPECT_EQ(loaded.mAtomWindowRect.mLeft, 60);
  EXPECT_EQ(loaded.mMicroscopeCount, 1);
  EXPECT_EQ(Read().size(), 9324u);
}

TEST_F(Preferences, MissingOrShortFileGetsTheDefaultRecord) {
  {
    // Constructing the object is enough to create the default file. The block ends its life before
    // the three-byte file is written.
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
  // Bytes 70 and 71 hold number 35, counting from 0: the right edge of the ninth rectangle, at
  // four numbers each.
  EXPECT_EQ(loaded.mAtomWindowRect.mRight, static_cast<std::int16_t>(((*table)[70] << 8) | (*table)[71]));
  const auto radii = platform::GetResource("tRad", 1001);
  // The sizes must match before memcmp, which would otherwise read past the shorter block.
  ASSERT_TRUE(radii && radii->size() == sizeof loaded.mElementRadii);
  EXPECT_EQ(std::memcmp(radii->data(), loaded.mElementRadii, radii->size()), 0);
  // Unused entries carry the filler microscope.
  const TPrefsMicroscope& last = loaded.mUserMicroscopes[kPrefsMicroscopes - 1];
  EXPECT_EQ(last.mName[0], '\0');
  EXPECT_FLOAT_EQ(last.mVoltage, 200.0f);
  EXPECT_FLOAT_EQ(last.mCs, 2.0f);
  EXPECT_FLOAT_EQ(last.mFocusSpread, 50.0f);
  EXPECT_FLOAT_EQ(last.mConvergence, 0.5f);
}

TEST_F(Preferences, FailedSaveSaysSoAndLeavesTheOldFile) {
  CPreferences prefs(mFile);
  // The constructor has already written a default file, so there is old content to compare with
  // after the failed save.
  const auto before = Read();
  fs::create_directory(mFile.string() + ".new");  // the temporary file cannot be written
  Preference record;
  record.mDisplayWindowRect = {1, 2, 3, 4};
  prefs.SetPreferences(record);
  EXPECT_FALSE(prefs.SavePreferences());
  EXPECT_NE(mMessages.find("Could not save the preferences"), std::string::npos);
  EXPECT_EQ(Read(), before);
}

}  // namespace

/*
 * Checks the list of user microscopes: its byte table, adding, deleting and finding entries, and
 * the file that keeps it. The list is a global array with a count, so each test first reads a
 * table to replace what was there; reading an empty one clears it. A table is a two-byte count,
 * high byte first, then five zero-terminated texts per microscope: name, voltage, Cs, focus spread
 * and convergence.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <string>
#include <vector>

#include "app/ui/TUserMicroscope.h"

namespace {

// The count is written as given and not compared with the texts, so a test can claim more entries
// than it supplies.
std::vector<std::uint8_t> Table(int count, const std::string& texts) {
  std::vector<std::uint8_t> bytes(2 + texts.size());
  bytes[0] = static_cast<std::uint8_t>(count >> 8);
  bytes[1] = static_cast<std::uint8_t>(count);
  std::copy(texts.begin(), texts.end(), bytes.begin() + 2);
  return bytes;
}

TEST(UserMicroscopes, ReadsNamesInUpperCaseAndTheFourNumbers) {
  using namespace std::string_literals;
  // The s suffix keeps the zero bytes inside the text. The pieces stay apart because \0 followed
  // directly by a digit such as 4 would be read as one longer octal escape.
  ReadUserMicroscopes(Table(2, "lab 2010\0"s "200\0" "0.5\0" "40\0" "0.3\0"
                               "Xt30\0"s "300\0" "1.2\0" "60\0" "0.45\0"s));
  ASSERT_EQ(TUserMicroscope::mNumUserMicroscopes, 2);
  EXPECT_STREQ(gUserMicroscope[0].mName, "LAB 2010");
  EXPECT_FLOAT_EQ(gUserMicroscope[0].mVoltage, 200.0f);
  EXPECT_FLOAT_EQ(gUserMicroscope[0].mCsMm, 0.5f);
  EXPECT_FLOAT_EQ(gUserMicroscope[1].mFocusSpread, 60.0f);
  EXPECT_FLOAT_EQ(gUserMicroscope[1].mConvergenceMrad, 0.45f);
}

TEST(UserMicroscopes, CountBeyondTheDataOrTheTableStopsReading) {
  using namespace std::string_literals;
  // Five are claimed, but B has only its voltage, so just A is complete and counts.
  ReadUserMicroscopes(Table(5, "A\0" "100\0" "1\0" "2\0" "3\0" "B\0" "200\0"s));
  EXPECT_EQ(TUserMicroscope::mNumUserMicroscopes, 1);
  std::string many;
  for (int i = 0; i < 30; ++i) many += "M\0" "1\0" "2\0" "3\0" "4\0"s;
  ReadUserMicroscopes(Table(30, many));
  EXPECT_EQ(TUserMicroscope::mNumUserMicroscopes, kMaxUserMicroscopes);
  ReadUserMicroscopes({});
  EXPECT_EQ(TUserMicroscope::mNumUserMicroscopes, 0);
}

TEST(UserMicroscopes, WritesTheTableThatReadsBack) {
  using namespace std::string_literals;
  ReadUserMicroscopes({});
  ASSERT_TRUE(AddUserMicroscope("Cm300", 300, 1.2f, 30, 0.5f));
  // An empty name is stored as "Untitled". The table below also shows each number written with two
  // decimals.
  ASSERT_TRUE(AddUserMicroscope("", 200, 0.5f, 40, 0.3f));
  const std::vector<std::uint8_t> bytes = WriteUserMicroscopes();
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
            "\0\x02"s "Cm300\0" "300.00\0" "1.20\0" "30.00\0" "0.50\0" "Untitled\0" "200.00\0" "0.50\0" "40.00\0" "0.30\0"s);
  // Exact, case-sensitive names; the reader upper-cases them.
  EXPECT_EQ(GetMicroscopeByName("Cm300"), 0);
  EXPECT_EQ(GetMicroscopeByName("CM300"), -1);
  ReadUserMicroscopes(bytes);
  ASSERT_EQ(TUserMicroscope::mNumUserMicroscopes, 2);
  EXPECT_EQ(GetMicroscopeByName("Cm300"), -1);
  EXPECT_EQ(GetMicroscopeByName("CM300"), 0);
  EXPECT_FLOAT_EQ(gUserMicroscope[0].mVoltage, 300.0f);
  EXPECT_FLOAT_EQ(gUserMicroscope[0].mCsMm, 1.2f);
  EXPECT_FLOAT_EQ(gUserMicroscope[0].mFocusSpread, 30.0f);
  EXPECT_FLOAT_EQ(gUserMicroscope[0].mConvergenceMrad, 0.5f);
  EXPECT_TRUE(DeleteUserMicroscope(0));
  // Deleting entry 0 moved the other one down and left a count of 1, so index 1 is now out of
  // range and refused.
  EXPECT_FALSE(DeleteUserMicroscope(1));
  EXPECT_STREQ(gUserMicroscope[0].mName, "UNTITLED");
  ReadUserMicroscopes({});
  EXPECT_EQ(GetMicroscopeByName("UNTITLED"), -1);
}

TEST(UserMicroscopes, TheListHoldsTwentyAndNamesOf31Characters) {
  ReadUserMicroscopes({});
  const std::string longName(40, 'x');
  for (int i = 0; i < kMaxUserMicroscopes; ++i) ASSERT_TRUE(AddUserMicroscope(longName.c_str(), 200, 1, 2, 3));
  EXPECT_FALSE(AddUserMicroscope("one more", 200, 1, 2, 3));
  EXPECT_EQ(TUserMicroscope::mNumUserMicroscopes, kMaxUserMicroscopes);
  // Names are cut to 31 characters. The lookup compares all 40 given ones, so the long name no
  // longer finds its own entry.
  EXPECT_EQ(std::string(gUserMicroscope[19].mName), longName.substr(0, 31));
  EXPECT_EQ(GetMicroscopeByName(longName.c_str()), -1);
  ReadUserMicroscopes(WriteUserMicroscopes());
  EXPECT_EQ(TUserMicroscope::mNumUserMicroscopes, kMaxUserMicroscopes);
  ReadUserMicroscopes({});
}

TEST(UserMicroscopes, TheUserFileReplacesTheBundledTable) {
  const std::filesystem::path home = std::filesystem::temp_directory_path() / "qrvs_user_microscopes_test";
  std::filesystem::remove_all(home);
  std::filesystem::create_directories(home);
  const char* previous = std::getenv("XDG_CONFIG_HOME");
  // Copied at once, because setenv may invalidate the pointer from getenv; afterwards that pointer
  // serves only for the null test.
  const std::string kept = previous != nullptr ? previous : "";
  setenv("XDG_CONFIG_HOME", home.c_str(), 1);
  ReadUserMicroscopes({});
  ASSERT_TRUE(AddUserMicroscope("MINE", 120, 6.3f, 80, 0.2f));
  ASSERT_TRUE(UpdateMicroscopes());
  EXPECT_EQ(UserMicroscopesFile(), home / "QuorvalisX" / "Microscopes");
  // Cleared so that the entry found next can have come only from the file.
  ReadUserMicroscopes({});
  GetUserMicroscopes();
  ASSERT_EQ(TUserMicroscope::mNumUserMicroscopes, 1);
  EXPECT_STREQ(gUserMicroscope[0].mName, "MINE");
  EXPECT_FLOAT_EQ(gUserMicroscope[0].mCsMm, 6.3f);
  // Written again whole: the file holds exactly the new table.
  ASSERT_TRUE(DeleteUserMicroscope(0));
  ASSERT_TRUE(UpdateMicroscopes());
  std::ifstream in(UserMicroscopesFile(), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The length is needed: without it the string would end at the first zero byte and be empty.
  EXPECT_EQ(bytes, std::string("\0\0", 2));
  // A variable that was not set is removed again, not left empty.
  if (previous != nullptr)
    setenv("XDG_CONFIG_HOME", kept.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
  std::filesystem::remove_all(home);
  ReadUserMicroscopes({});
}

}  // namespace

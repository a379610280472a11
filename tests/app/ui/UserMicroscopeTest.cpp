#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ui/TUserMicroscope.h"

namespace {

std::vector<std::uint8_t> Table(int count, const std::string& texts) {
  std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(count >> 8),
                                  static_cast<std::uint8_t>(count)};
  bytes.insert(bytes.end(), texts.begin(), texts.end());
  return bytes;
}

TEST(UserMicroscopes, ReadsNamesInUpperCaseAndTheFourNumbers) {
  using namespace std::string_literals;
  ReadUserMicroscopes(Table(2, "jem 2010\0"s "200\0" "0.5\0" "40\0" "0.3\0"
                               "Cm30\0"s "300\0" "1.2\0" "60\0" "0.45\0"s));
  ASSERT_EQ(TUserMicroscope::mNumUserMicroscopes, 2);
  EXPECT_STREQ(gUserMicroscope[0].mName, "JEM 2010");
  EXPECT_FLOAT_EQ(gUserMicroscope[0].mVoltage, 200.0f);
  EXPECT_FLOAT_EQ(gUserMicroscope[0].mCs, 0.5f);
  EXPECT_FLOAT_EQ(gUserMicroscope[1].mFocusSpread, 60.0f);
  EXPECT_FLOAT_EQ(gUserMicroscope[1].mConvergence, 0.45f);
}

TEST(UserMicroscopes, CountBeyondTheDataOrTheTableStopsReading) {
  using namespace std::string_literals;
  ReadUserMicroscopes(Table(5, "A\0" "100\0" "1\0" "2\0" "3\0" "B\0" "200\0"s));
  EXPECT_EQ(TUserMicroscope::mNumUserMicroscopes, 1);
  std::string many;
  for (int i = 0; i < 30; ++i) many += "M\0" "1\0" "2\0" "3\0" "4\0"s;
  ReadUserMicroscopes(Table(30, many));
  EXPECT_EQ(TUserMicroscope::mNumUserMicroscopes, kMaxUserMicroscopes);
  ReadUserMicroscopes({});
  EXPECT_EQ(TUserMicroscope::mNumUserMicroscopes, 0);
}

}  // namespace

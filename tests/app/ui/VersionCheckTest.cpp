#include <gtest/gtest.h>

#include <cstdlib>

#include "app/ui/VersionCheck.h"

namespace {

TEST(VersionCheck, OffersOnlyALaterReleaseOfTheRunningMajorVersion) {
  const TVersionNumber running{2, 4, 1};
  struct TCase {
    const char* answer;
    bool offered;
  };
  const TCase cases[] = {
      {"3\n1\n0\n", false},        // a new major version is not offered
      {"2\n5\n0\n", true},
      {"2\n4\n2\n", true},
      {"2\n4\n1\n", false},
      {"2\n3\n5\n", false},        // an older minor version with a higher third number
      {"1\n9\n9\n", false},        // an older major version
      {"  2\r\n\r\n 5 \r\n", true},  // blanks and empty lines skipped, CR LF line ends
      {"2\n4\n", false},           // the third line is missing
      {"2\n5", true},              // the minor number alone decides
      {"", false},
      {"<html>\n", false},
      {"2\nfive\n9\n", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.answer);
    TVersionNumber current;
    EXPECT_EQ(IsLaterVersion(c.answer, running, &current), c.offered);
  }
}

TEST(VersionCheck, ReportsTheServerVersionForTheOffer) {
  TVersionNumber current;
  ASSERT_TRUE(IsLaterVersion("2\n4\n7\n", {2, 4, 1}, &current));
  EXPECT_EQ(current.mMajor, 2);
  EXPECT_EQ(current.mMinor, 4);
  EXPECT_EQ(current.mIncremental, 7);
}

TEST(VersionCheck, NoAddressNoCheckAndOnlyWebAddressesAreFetched) {
  unsetenv("QUORVALIS_UPDATE_URL");
  EXPECT_FALSE(UpdateCheckAddress());
  setenv("QUORVALIS_UPDATE_URL", "", 1);
  EXPECT_FALSE(UpdateCheckAddress());
  setenv("QUORVALIS_UPDATE_URL", "http://example.invalid/download/quorvalis.txt", 1);
  EXPECT_EQ(UpdateCheckAddress(), "http://example.invalid/download/quorvalis.txt");
  unsetenv("QUORVALIS_UPDATE_URL");
  // A local file would be read without any network; the check refuses it.
  EXPECT_FALSE(DownloadVersionText("file:///etc/hostname"));
}

}  // namespace

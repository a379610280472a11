/*
 * Checks how resource tables are found and read: the fixture points an environment variable at a
 * scratch directory before a test and removes both afterwards, and the tests write table files
 * there and look them up by type and id.
 */
#include <unistd.h>
#include "platform/Resources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

class ResourcesTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id in the name keeps test processes running at the same time out of each other's
    // files.
    mDir = std::filesystem::temp_directory_path() /
           ("qrvs-resources-" + std::to_string(::getpid()));
    std::filesystem::create_directories(mDir / "tables");
    ::setenv("QRVS_RESOURCE_DIR", mDir.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("QRVS_RESOURCE_DIR");
    std::filesystem::remove_all(mDir);
  }
  std::filesystem::path mDir;
};

TEST_F(ResourcesTest, ReadsATableByTypeAndIdByteForByte) {
  // The length is given because the first byte is zero, where a plain C string would end: four
  // escaped bytes and the five of " text" make 9.
  const std::string bytes("\x00\x01\xff\x80 text", 9);
  // The temporary stream closes the file at the end of this statement, so the bytes are on disk
  // before the read.
  std::ofstream(mDir / "tables" / "elSF-128.dat", std::ios::binary) << bytes;

  auto read = platform::GetResource("elSF", 128);
  ASSERT_TRUE(read);
  EXPECT_EQ(std::string(read->begin(), read->end()), bytes);
}

TEST_F(ResourcesTest, SpacesInTheTypeMapToUnderscores) {
  std::ofstream(mDir / "tables" / "ab_c-7.dat") << "x";
  EXPECT_EQ(platform::GetResource("ab c", 7), std::vector<std::uint8_t>{'x'});
}

TEST_F(ResourcesTest, AMissingTableIsNothing) {
  EXPECT_FALSE(platform::GetResource("TEXT", 1000));
}

}  // namespace

// The preferences file: records written with Python's struct module
// (tests/data/builder/prefs/, tools/make_builder_fixtures.py) read field by field and written
// back byte for byte; files of the wrong length and unusable values; the first run; a folder
// that cannot be written.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "app/UserMessages.h"
#include "tests/support/TestSupport.h"
#include "builder/BuilderResources.h"
#include "builder/CBuilderPreferences.h"
#include "builder/TBuilderState.h"
#include "platform/WholeFile.h"
#include "tests/builder/BuilderTestSupport.h"

namespace qrvs::builder::test {
namespace {

class BuilderPreferences : public ::testing::Test {
protected:
  void SetUp() override {
    mFolder = std::filesystem::temp_directory_path() /
              ("qrvs-builder-prefs-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(mFolder);
    std::filesystem::create_directories(mFolder);
  }
  void TearDown() override {
    std::filesystem::remove_all(mFolder);
  }
  // A copy of the fixture in the scratch folder.
  std::filesystem::path Copy(const std::string& name) {
    const auto file = mFolder / name;
    std::filesystem::copy_file(DataFile("prefs/" + name), file);
    return file;
  }
  static std::string Bytes(const std::filesystem::path& file) {
    return platform::ReadWholeFile(file).value_or("");
  }

  std::filesystem::path mFolder;
  qrvs::test_support::CapturedMessages mCaptured;
  std::vector<std::string>& mMessages = mCaptured.messages;
};

TEST_F(BuilderPreferences, A452ByteRecordIsReadAndWrittenBackByteForByte) {
  const auto file = Copy("good.prefs");
  CBuilderPreferences prefs(file);
  ASSERT_TRUE(prefs.LoadPreferences());
  aPreference p;
  prefs.GetPreferences(p);
  EXPECT_STREQ(p.microscopeName.data(), "Lab 200kV");
  EXPECT_FLOAT_EQ(p.voltage, 200.0f);
  EXPECT_FLOAT_EQ(p.sphericalAberration, 1.1f);
  EXPECT_FLOAT_EQ(p.objectiveAperture, 0.8f);
  EXPECT_EQ(p.mainWindowRect, (TWindowRect{40, 100, 500, 700}));
  EXPECT_EQ(p.infoWindowRect, (TWindowRect{390, 4, 480, 84}));
  EXPECT_EQ(p.maxAtoms, 20000);
  EXPECT_FLOAT_EQ(p.covalentRadius[0], 0.32f);
  EXPECT_FLOAT_EQ(p.covalentRadius[91], 0.3f + 0.02f * 92);
  EXPECT_TRUE(mMessages.empty());

  const auto written = mFolder / "written";
  CBuilderPreferences out(written);  // created from the defaults first
  out.SetPreferences(p);
  ASSERT_TRUE(out.SavePreferences());
  EXPECT_EQ(Bytes(written), Bytes(DataFile("prefs/good.prefs")));

  TBuilderState state;
  state.ApplyPreferences(p);
  EXPECT_EQ(state.maxAtoms, 20000);
  EXPECT_FLOAT_EQ(state.covRad[13], 0.3f + 0.02f * 14);
}

TEST_F(BuilderPreferences, WrongLengthsAndUnusableValuesTakeDefaultsSaidOnce) {
  const aPreference defaults = DefaultPreference();
  const struct {
    const char* name;
    const char* said;
  } cases[] = {
      {"short100.prefs", "is 100 bytes long, not 452"},
      // A longer file is no preferences file: refused from its size, not read.
      {"long500.prefs", "is too large to be a preferences file (500 bytes)"},
      {"maxatoms0.prefs", "the atom limit 0"},
      {"maxatoms-huge.prefs", "the atom limit 2147483647"},
      {"nan-radius.prefs", "covalent radii"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    mMessages.clear();
    const auto file = Copy(c.name);
    CBuilderPreferences prefs(file);
    prefs.LoadPreferences();
    aPreference p;
    prefs.GetPreferences(p);
    ASSERT_EQ(mMessages.size(), 1u);
    EXPECT_NE(mMessages[0].find(c.name[0] == 'l' ? file.filename().string() : file.string()), std::string::npos)
        << mMessages[0];
    EXPECT_NE(mMessages[0].find(c.said), std::string::npos) << mMessages[0];
    const std::string name = c.name;
    const bool wholeRecord = name.rfind("short", 0) == 0 || name.rfind("long", 0) == 0;
    if (wholeRecord) {
      EXPECT_EQ(p, defaults);
      continue;
    }
    // Only the unusable field takes its default; the rest is as written.
    EXPECT_STREQ(p.microscopeName.data(), "Lab 200kV");
    EXPECT_EQ(p.mainWindowRect, (TWindowRect{40, 100, 500, 700}));
    EXPECT_EQ(p.maxAtoms, c.name[0] == 'n' ? 20000 : 10000);
    EXPECT_FLOAT_EQ(p.covalentRadius[13], c.name[0] == 'n' ? defaults.covalentRadius[13] : 0.3f + 0.02f * 14);
    EXPECT_FLOAT_EQ(p.covalentRadius[12], 0.3f + 0.02f * 13);
    // The file itself stays as it was until the next save.
    EXPECT_EQ(Bytes(file), Bytes(DataFile(std::string("prefs/") + c.name)));
  }
}

TEST_F(BuilderPreferences, FirstRunCreatesTheFileFromTheDefaults) {
  const char* old = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = old ? old : "";
  ::setenv("XDG_CONFIG_HOME", (mFolder / "config").c_str(), 1);
  const auto file = PreferencesFile();
  EXPECT_EQ(file, mFolder / "config" / "PrismolithX" / "Prismolith Prefs");
  CBuilderPreferences prefs;
  ASSERT_TRUE(std::filesystem::exists(file));
  ASSERT_TRUE(prefs.LoadPreferences());
  aPreference p;
  prefs.GetPreferences(p);
  EXPECT_EQ(p, DefaultPreference());
  EXPECT_EQ(p.maxAtoms, 10000);
  const auto resource = GetBuilderResource("pref", 128);
  ASSERT_TRUE(resource);
  EXPECT_EQ(Bytes(file), std::string(resource->begin(), resource->end()));
  EXPECT_TRUE(mMessages.empty());
  if (old)
    ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else
    ::unsetenv("XDG_CONFIG_HOME");
}

TEST_F(BuilderPreferences, BundledDefaultsEqualTheBuiltInOnes) {
  // 'pref' 128 (tools/make_builder_defaults.py) and the values built into the program agree, and
  // the radii are those of 'tRad' 1001: silicon 1.11 Å (Cordero et al., Dalton Trans. 2008).
  const aPreference bundled = DefaultPreference();
  EXPECT_EQ(bundled, BuiltInPreference());
  EXPECT_NEAR(bundled.covalentRadius[13], 1.11f, 0.005f);
  EXPECT_EQ(bundled.mainWindowRect, (TWindowRect{44, 216, 476, 728}));
  EXPECT_EQ(bundled.toolsWindowRect, (TWindowRect{44, 8, 476, 96}));
}

TEST_F(BuilderPreferences, AFolderThatCannotBeWrittenIsSaid) {
  // A file where the folder should be: nothing can be created beneath it (root included).
  std::ofstream(mFolder / "blocker") << "x";
  const auto file = mFolder / "blocker" / "Prismolith Prefs";
  CBuilderPreferences prefs(file);
  ASSERT_EQ(mMessages.size(), 1u);
  EXPECT_NE(mMessages[0].find("Unable to write the preferences file " + file.string()), std::string::npos);
  // The program goes on with the defaults.
  aPreference p;
  prefs.GetPreferences(p);
  EXPECT_EQ(p, DefaultPreference());
  EXPECT_FALSE(prefs.LoadPreferences());
  prefs.GetPreferences(p);
  EXPECT_EQ(p, DefaultPreference());
  EXPECT_EQ(mMessages.size(), 2u);
}

}  // namespace
}  // namespace qrvs::builder::test

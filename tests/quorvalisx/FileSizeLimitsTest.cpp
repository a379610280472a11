// Every reader that takes a file whole refuses one a byte larger than its kind of file can be,
// from the file's size, before reading it: one message that names the file, the kind and the
// size. The files are sparse: no byte of them is written or read.

#include "app/UserMessages.h"
#include "app/ui/TTextWindow.h"
#include "app/ui/TUserMicroscope.h"
#include "builder/CBuilderPreferences.h"
#include "cif/FileIo.h"
#include "ctf/FocusSeries.h"
#include "fileformats/PeakListFile.h"
#include "numeric/TFftPlan.h"
#include "platform/WholeFile.h"
#include "reconstruction/MALParameterFile.h"
#include "reconstruction/ReconstructionParameterFile.h"
#include "reconstruction/TIERecord.h"
#include "script/ScriptRun.h"
#include "script/ui/TScriptWindow.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;

// Runs each reader in the table against a file stretched to its limit plus one byte, and compares
// the start of the refusal with one expected sentence. A reader can report in two ways: through a
// message caught by the capture, in which case its route returns an empty string, or through text
// that the route returns itself. The loop accepts one of the two for each case, not both.
TEST(FileSizeLimits, AFileOneByteOverItsKindsLimitIsRefusedFromItsSize) {
  // The process id keeps test runs that go on at the same time apart; the removal clears what an
  // earlier process with the same id may have left.
  const fs::path folder = fs::temp_directory_path() / ("qrvs_size_limits_" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  // Each reader's route returns the message the user was told, when it was not PutMessage.
  using Read = std::function<std::string(const fs::path&)>;
  const struct {
    const char* reader;
    std::string_view kind;
    std::uint64_t limitBytes;
    Read read;
    // Only the microscopes case replaces this default, since its reader sees the file after a
    // rename.
    const char* named = "large";  // the name the file has when it is read
  } cases[] = {
      {"script window", "a script", qrvs::script::kScriptFileKind.limitBytes,
       [](const fs::path& file) -> std::string {
         try {
           // The constructor is expected to throw, so no window comes into being that would have
           // to be deleted. Should it return, the word "opened" reaches the comparison in the loop
           // and fails it.
           [[maybe_unused]] auto* window = new qrvs::script_ui::TScriptWindow(file);
         } catch (const std::exception& refusal) {
           return refusal.what();
         }
         return "opened";
       }},
      {"script run from a script", "a script", qrvs::script::kScriptFileKind.limitBytes,
       [](const fs::path& file) {
         EXPECT_EQ(qrvs::script::RunScriptfile(file), 0);
         return std::string();
       }},
      {"kept Fourier transform plans", "a file of kept Fourier transform plans", kFourierPlansFileKind.limitBytes,
       [](const fs::path& file) {
         TFftPlan::KeepWisdomIn(file);
         return std::string();
       }},
      {"list of microscopes", "a list of microscopes", kMicroscopesFileKind.limitBytes,
       [](const fs::path& file) {
         // The list is read from its place beside the preferences.
         const fs::path config = file.parent_path() / "config";
         fs::create_directories(config / "QuorvalisX");
         fs::rename(file, config / "QuorvalisX" / "Microscopes");
         const char* const previous = std::getenv("XDG_CONFIG_HOME");
         // The value is copied before setenv, which may invalidate what getenv pointed to. The
         // pointer itself is used afterwards only to tell a variable that was unset from one set
         // to an empty string.
         const std::string kept = previous != nullptr ? previous : "";
         ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
         GetUserMicroscopes();
         if (previous != nullptr)
           ::setenv("XDG_CONFIG_HOME", kept.c_str(), 1);
         else
           ::unsetenv("XDG_CONFIG_HOME");
         // Moved back so that the removal at the end of the loop finds the file under its first
         // name.
         fs::rename(config / "QuorvalisX" / "Microscopes", file);
         EXPECT_GT(TUserMicroscope::mNumUserMicroscopes, 0);  // the predefined ones
         return std::string();
       },
       "Microscopes"},
      {"PrismolithX preferences", "a preferences file", qrvs::builder::kPreferenceSize,
       [](const fs::path& file) {
         EXPECT_FALSE(qrvs::builder::CBuilderPreferences(file).LoadPreferences());
         return std::string();
       }},
      {"text window", "shown in a text window", kShownTextFileKind.limitBytes,
       [](const fs::path& file) {
         TTextWindow window("limits");
         EXPECT_FALSE(window.LoadFile(file));
         return std::string();
       }},
      {"image-series (MAL) file", "an image-series (MAL) file", kMALFileKind.limitBytes,
       [](const fs::path& file) {
         TIERecord record;
         EXPECT_EQ(ReadImageSeriesFromMALFile(file, record, nullptr), nullptr);
         return std::string();
       }},
      {"focal-series parameters", "an image-series (MAL) file", kMALFileKind.limitBytes,
       [](const fs::path& file) {
         TFocusImageSeriesRecord record;
         EXPECT_FALSE(ReadFocusSeriesParameters(file, record));
         return std::string();
       }},
      {"reconstruction parameter file", "a reconstruction parameter file", kReconstructionParameterFileKind.limitBytes,
       [](const fs::path& file) {
         TIERecord record;
         EXPECT_FALSE(ReadReconstructionParameterFile(file, record));
         return std::string();
       }},
      {"peak list", "a peak list", kPeakListFileKind.limitBytes,
       [](const fs::path& file) {
         EXPECT_EQ(ReadPeakListFromFile(file), nullptr);
         return std::string();
       }},
      {"CIF library", "a CIF file", kCifFileKind.limitBytes,
       [](const fs::path& file) {
         FileIo io;
         EXPECT_NE(io.OpenFile(file.c_str(), 'r'), 1);
         // This text is compared directly. Were it empty, the loop would look for a captured
         // message instead.
         return io.Refusal();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reader);
    const fs::path file = folder / "large";
    { std::ofstream make(file); }
    fs::resize_file(file, c.limitBytes + 1);
    // Made anew for each case and before the read, so that the count below covers one reader
    // alone.
    qrvs::test_support::CapturedMessages captured;
    std::string told = c.read(file);
    if (told.empty()) {
      // ASSERT rather than EXPECT, because front() on an empty list is undefined.
      ASSERT_EQ(captured.messages.size(), 1u) << captured.AllMessages();
      told = captured.messages.front();
    } else {
      EXPECT_TRUE(captured.messages.empty()) << captured.AllMessages();
    }
    const std::string expected = "The file " + std::string(c.named) + " is too large to be " + std::string(c.kind) + " (" +
                                 std::to_string(c.limitBytes + 1) + " bytes)";
    // Only the beginning is compared, so a reader may add words after the size. For a limit of
    // 1000 bytes the brackets must hold "1001 bytes".
    EXPECT_EQ(told.substr(0, expected.size()), expected);
    fs::remove(file);
  }
  fs::remove_all(folder);
}

}  // namespace

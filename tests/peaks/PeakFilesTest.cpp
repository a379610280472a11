// Peak files byte for byte against the fixtures written with Python's struct and % formats, and
// read back by the program's own readers of peak lists and structure files.

#include "app/UserMessages.h"
#include "tests/support/TestSupport.h"
#include "document/StructureFile.h"
#include "fileformats/PeakListFile.h"
#include "image/TImage.h"
#include "numeric/TArray.h"
#include "peaks/PeakFiles.h"
#include "peaks/TPeakArray.h"
#include "peaks/TPeakList.h"
#include "specimen/TQuorvalisDataRec.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Binary mode keeps the line ends as they are stored. A fixture that cannot be opened reads as an
// empty string, so it shows up as a failed comparison.
std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(QRVS_TEST_DATA_DIR) + "/peaks/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// These coordinates and values are exact in a float, so the digits written for them do not depend
// on rounding.
TPeakArray ThreePeaks() {
  TPeakArray a;
  a.Add(64, 32, 5.5f);
  a.Add(10.25f, 100.5f, 7);
  a.Add(200, 3, 1);
  return a;
}

TEST(PeakFiles, TheThreeFormsByteForByte) {
  const TPeakArray peaks = ThreePeaks();
  EXPECT_EQ(PeakFileBytes(peaks, PeakFileType::kText, {}), Fixture("peaks_form1.txt"));
  TImage image(256, 128);
  // At 0.2 nm per pixel the 256 by 128 image measures 51.2 by 25.6 nm, which makes the 512 by 256
  // Å cell that the structure reader finds below.
  image.mXScale = image.mYScale = 0.2f;
  image.mCalibrationUnit = CalibrationUnit::kNanometre;
  EXPECT_EQ(PeakFileBytes(peaks, PeakFileType::kStructure, PeakFileGeometry(&image, std::nullopt)),
            Fixture("peaks_form2.at"));
  const platform::Rect selection = platform::MakeRect(16, 8, 144, 72);
  TImage plain(256, 128);
  EXPECT_EQ(PeakFileBytes(peaks, PeakFileType::kSemper, PeakFileGeometry(&plain, selection)),
            Fixture("peaks_form3.bin"));
}

TEST(PeakFiles, EmptySetsAndTheDefaultArea) {
  const TPeakArray none;
  // Without peaks the text form still has its heading and the structure form its cell, while the
  // Semper form has no bytes at all.
  EXPECT_EQ(PeakFileBytes(none, PeakFileType::kText, {}), "X\tY\tIntensity\n");
  EXPECT_EQ(PeakFileBytes(none, PeakFileType::kSemper, {}), "");
  const std::string structure = PeakFileBytes(none, PeakFileType::kStructure, {});
  EXPECT_NE(structure.find("512.000000 512.000000 1.0 90.0 90.0 90.0\n"), std::string::npos);
  EXPECT_NE(structure.find("\n0 1\nCM300"), std::string::npos);
}

TEST(PeakFiles, TextReadsBackAsAPeakList) {
  const std::unique_ptr<TImage> table = ReadPeakList(Fixture("peaks_form1.txt"), "Peaks.txt");
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->mData->mHeight, 3);
  // The table has three columns, so element 3 starts the second peak. The heading line makes no
  // row of its own, as the height of 3 shows.
  EXPECT_FLOAT_EQ(table->mData->mData[3 + 0], 10.25f);
  EXPECT_FLOAT_EQ(table->mData->mData[3 + 1], 100.5f);
  EXPECT_FLOAT_EQ(table->mData->mData[3 + 2], 7);
}

TEST(PeakFiles, StructureFileReadsBackAsACrystal) {
  TQuorvalisDataRec record;
  ASSERT_TRUE(ReadStructureFileText(Fixture("peaks_form2.at"), record));
  EXPECT_FLOAT_EQ(record.mStructure.a, 512);
  EXPECT_FLOAT_EQ(record.mStructure.b, 256);
  ASSERT_EQ(record.mStructure.atoms.size(), 3u);
}

TEST(PeakFiles, SavingReplacesWholeFilesAndSaysWhenItCannot) {
  // This must exist before the saves, so that the message of the failing one ends up in it.
  qrvs::test_support::CapturedMessages captured;
  const std::vector<std::string>& shown = captured.messages;
  const auto dir = std::filesystem::temp_directory_path() / "qrvs_peak_files";
  // A directory left by an earlier run is no error here.
  std::filesystem::create_directories(dir);
  const auto file = dir / "Peaks.txt";
  EXPECT_TRUE(SavePeakArray(ThreePeaks(), file, PeakFileType::kText, {}));
  std::ifstream in(file);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), Fixture("peaks_form1.txt"));
  // The parent directory does not exist, so the file cannot be created. The count of one message
  // below also shows that the successful save before it said nothing.
  EXPECT_FALSE(SavePeakArray(ThreePeaks(), dir / "missing" / "Peaks.txt", PeakFileType::kText, {}));
  ASSERT_EQ(shown.size(), 1u);
  // A match at position 0 means the message starts with these words; what follows them is left
  // open.
  EXPECT_EQ(shown[0].rfind("Unable to write ", 0), 0u);
  std::filesystem::remove_all(dir);
}

// An existing ending is compared without regard to case, so .AT stays as typed. Another ending
// such as .lay is replaced, and a name without one gets .at added.
TEST(PeakFiles, StructureNamesEndInAt) {
  EXPECT_EQ(StructureFileName("/d/Peaks.txt"), std::filesystem::path("/d/Peaks.at"));
  EXPECT_EQ(StructureFileName("/d/Peaks.AT"), std::filesystem::path("/d/Peaks.AT"));
  EXPECT_EQ(StructureFileName("/d/Peaks.lay"), std::filesystem::path("/d/Peaks.at"));
  EXPECT_EQ(StructureFileName("/d/Peaks"), std::filesystem::path("/d/Peaks.at"));
}

TEST(PeakFiles, AListSavesInTheGeometryOfItsWindow) {
  // Without a window the default 512 × 512 area of 1 Å.
  const TPeakList list(ThreePeaks());
  // SetWindow was not called on this list, so the geometry has to come from the defaults and not
  // from an image.
  const TPeakFileGeometry g = PeakFileGeometryOf(list.GetWindow());
  EXPECT_EQ(g.width, 512);
  EXPECT_EQ(g.scale, 1);
}

}  // namespace

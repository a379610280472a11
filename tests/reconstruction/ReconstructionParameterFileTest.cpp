// The reconstruction parameter file: the lines written for a record, what reading gives back and
// the files that are refused.

#include "reconstruction/ReconstructionParameterFile.h"

#include "reconstruction/TIERecord.h"
#include "tests/image/ImageTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <unistd.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The arrays are allocated before perImage[1] is touched. Focus start and step stay at the
// record's defaults, -2400 and 20, so the second image is expected at -2380. With numberDigits at
// 2 the names come out as a_001.tif, a_002.tif and so on.
TIERecord NumberedSeries() {
  TIERecord r;
  r.folderPath = "/data/my series";
  r.baseName = "a_";
  r.extension = ".tif";
  r.firstNumber = 1;
  r.numberDigits = 2;
  r.fileFormat = SourceFileFormat::kTiff;
  r.numberOfImages = 3;
  r.allocateArrays(3);
  r.numberOfImagesToUse = 3;
  r.perImage[1].focusLocked = true;
  r.microscope.mCsA = 1.2e7f;
  r.microscope.mConvergenceRad = 0.3e-3f;
  return r;
}

TEST(ReconstructionParameterFile, LinesFollowTheAlignmentChoice) {
  TIERecord r = NumberedSeries();
  r.alignImages = false;
  std::vector<std::string> lines = Lines(FormatReconstructionParameters(r, nullptr, false));
  ASSERT_EQ(lines.size(), 30u);  // lines 1 to 32 less 9, 10, 11 and 16, with three line 17s
  EXPECT_EQ(lines[0], "Filepath:\t\t\"/data/my series\"");
  EXPECT_EQ(lines[5], "Number of Files to use:\t\t3");
  EXPECT_EQ(lines[7], "Align Images:\t\tNO");
  EXPECT_EQ(lines[8], "Assigned Starting Focus and Focus Interval:\t\t-2400.0\t20.0");
  EXPECT_EQ(lines[13],
            "Image Name, Starting Focus and found Focus, Focus Locked,  ShiftX, ShiftY :\ta_002.tif\t-2380.0\t-2380.0\tYES  0.00  0.00");
  EXPECT_EQ(lines[16], "Microscope Voltage [kV]:\t300");
  EXPECT_EQ(lines[17], "Microscope Cs [mm]:\t\t1.2000");
  EXPECT_EQ(lines[20], "Microscope Convergence angle [mrad]:\t\t0.3000");
  EXPECT_EQ(lines[29], "Normalization Rectangle (left,top,right,bottom):\t\t0.0000\t0.0000\t1.0000\t1.0000");

  r.alignImages = true;
  r.alignmentMethod = AlignmentMethod::kCrossCorrelation;
  lines = Lines(FormatReconstructionParameters(r, nullptr, false));
  ASSERT_EQ(lines.size(), 32u);
  EXPECT_EQ(lines[8], "Alignment Rectangle (left,top,right,bottom):\t\t0.25\t0.25\t0.75\t0.75");
  EXPECT_EQ(lines[9], "Alignment Method:\t\tCrossCorrelation");
  EXPECT_EQ(lines[10].rfind("Assigned Starting Focus", 0), 0u);
  // The text window puts a blank before each inner tab of line 9.
  lines = Lines(FormatReconstructionParameters(r, nullptr, true));
  EXPECT_EQ(lines[8], "Alignment Rectangle (left,top,right,bottom):\t\t0.25 \t0.25 \t0.75 \t0.75");
}

TEST(ReconstructionParameterFile, MultiImageListingAndItsReading) {
  TIERecord r;
  r.seriesInMultiImageFile = true;
  r.firstImageSpec = "/data/stack.mrc";
  r.folderPath = "/data";
  r.baseName = "stack";
  r.extension = ".mrc";
  r.fileFormat = SourceFileFormat::kMRC;
  r.allocateArrays(12);
  r.numberOfImagesToUse = 5;
  r.firstNumber = 2;
  r.numberIncrement = 2;
  const std::vector<TImageShift> shifts{{0, 0}, {1.5f, -2.25f}};
  const std::string listing = FormatReconstructionParameters(r, &shifts, true);
  const std::vector<std::string> lines = Lines(listing);
  EXPECT_EQ(lines[5], "Number of Files to use:\t\t1");
  // The starting position counts from one while firstNumber counts from zero: 2 is written as 3
  // and must come back as 2.
  EXPECT_EQ(lines[15],
            "Number of Images in File, Actual Images to use, starting position and increment:\t\t12  5  3  2");
  EXPECT_NE(lines[16].find("\tstack.mrc\t"), std::string::npos);
  EXPECT_NE(lines[17].find("NO  1.50  -2.25"), std::string::npos);
  // The file quotes the multi-image file's name.
  EXPECT_NE(FormatReconstructionParameters(r, &shifts, false).find("\t\"stack.mrc\"\t"), std::string::npos);

  TIERecord back;
  ASSERT_TRUE(ReadReconstructionParameterText(FormatReconstructionParameters(r, &shifts, false), back));
  EXPECT_TRUE(back.seriesInMultiImageFile);
  EXPECT_EQ(back.numberOfImages, 12);
  EXPECT_EQ(back.numberOfImagesToUse, 5);
  EXPECT_EQ(back.firstNumber, 2);
  EXPECT_EQ(back.numberIncrement, 2);
  EXPECT_EQ(back.lastNumber, 10);
  EXPECT_EQ(back.firstImagePath, "/data/stack.mrc");
  EXPECT_FLOAT_EQ(back.perImage[1].shift.dy, -2.25f);
}

TEST(ReconstructionParameterFile, RoundTrips) {
  TIERecord numbered = NumberedSeries();
  numbered.useNonLinearImaging = true;
  numbered.reconstructionRect = FRect{0.1f, 0.2f, 0.9f, 0.8f};
  TIERecord one = NumberedSeries();
  one.allocateArrays(1);
  one.numberOfImagesToUse = 1;
  for (const TIERecord* source : {&numbered, &one}) {
    TIERecord back;
    std::string error;
    ASSERT_TRUE(ReadReconstructionParameterText(FormatReconstructionParameters(*source, nullptr, false), back, &error))
        << error;
    EXPECT_FALSE(back.seriesInMultiImageFile);  // one image is not a multi-image file
    EXPECT_EQ(back.numberOfImages, source->numberOfImages);
    EXPECT_EQ(back.numberOfImagesToUse, source->numberOfImagesToUse);
    EXPECT_EQ(back.folderPath, "/data/my series");
    EXPECT_EQ(back.firstImagePath, "/data/my series/a_001.tif");
    // The reader takes the name of the first image without its extension as the base name, so "a_"
    // does not survive the round trip and the number stays in the name.
    EXPECT_EQ(back.baseName, "a_001");
    EXPECT_EQ(back.extension, ".tif");
    EXPECT_EQ(back.useNonLinearImaging, source->useNonLinearImaging);
    EXPECT_EQ(back.reconstructionRect, source->reconstructionRect);
    EXPECT_FLOAT_EQ(back.microscope.mCsA, 1.2e7f);
    // The angle passes through the text as milliradians with four decimals, hence a tolerance and
    // not an exact match.
    EXPECT_NEAR(back.microscope.mConvergenceRad, 0.3e-3f, 1e-9);
    for (std::size_t k = 0; k < source->perImage.size(); ++k) {
      EXPECT_FLOAT_EQ(back.perImage[k].startingFocus, source->perImage[k].startingFocus);
      EXPECT_EQ(back.perImage[k].focusLocked, source->perImage[k].focusLocked);
    }
  }
}

// The listing of NumberedSeries with one line changed by the edit.
std::string Edited(const std::function<void(std::vector<std::string>&)>& edit) {
  std::vector<std::string> lines = Lines(FormatReconstructionParameters(NumberedSeries(), nullptr, false));
  edit(lines);
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST(ReconstructionParameterFile, ReaderCases) {
  const auto relabel = [](std::vector<std::string>& lines) {
    // Everything before the first colon is replaced by "x". The reader must find values by the
    // order of the lines and the colon, not by the label's wording.
    for (std::string& line : lines) line = "x" + line.substr(line.find(':'));
  };
  TIERecord plain, relabelled;
  ASSERT_TRUE(ReadReconstructionParameterText(Edited([](auto&) {}), plain));
  ASSERT_TRUE(ReadReconstructionParameterText(Edited(relabel), relabelled));
  // Formatting both records again compares every field that the file carries in one step.
  EXPECT_EQ(FormatReconstructionParameters(plain, nullptr, false), FormatReconstructionParameters(relabelled, nullptr, false));

  // Line 15: only the exact YES means linear imaging.
  TIERecord yes;
  ASSERT_TRUE(ReadReconstructionParameterText(Edited([](auto& l) { l[14] = "Use Linear Imaging:\t\tYes"; }), yes));
  EXPECT_TRUE(yes.useNonLinearImaging);

  // Ending after line 30 keeps the rectangles and sets the spare values; after 31 the
  // reconstruction rectangle is read.
  TIERecord after30;
  // A rectangle unlike the one in the edited line shows whether the reader touched it.
  after30.reconstructionRect = FRect{0.5f, 0.5f, 0.6f, 0.6f};
  ASSERT_TRUE(ReadReconstructionParameterText(Edited([](auto& l) {
    l[31] = "Reconstruction Rectangle (left,top,right,bottom):\t\t0.1\t0.2\t0.3\t0.4";
    l.resize(31);
  }), after30));
  EXPECT_EQ(after30.reconstructionRect, (FRect{0.5f, 0.5f, 0.6f, 0.6f}));
  EXPECT_FALSE(after30.spareFlag);
  EXPECT_EQ(after30.spareCount, 16);
  TIERecord after31;
  ASSERT_TRUE(ReadReconstructionParameterText(Edited([](auto& l) {
    l[31] = "Reconstruction Rectangle (left,top,right,bottom):\t\t0.1\t0.2\t0.3\t0.4";
    l.resize(32);
  }), after31));
  // The file lists left, top, right, bottom, but FRect is built as top, left, bottom, right, so
  // 0.1 0.2 0.3 0.4 becomes {0.2, 0.1, 0.4, 0.3}.
  EXPECT_EQ(after31.reconstructionRect, (FRect{0.2f, 0.1f, 0.4f, 0.3f}));

  // A quoted first image and a DM4 name.
  TIERecord quoted;
  ASSERT_TRUE(ReadReconstructionParameterText(Edited([](auto& l) {
    l[15] = "Image Name:\t\"series.DM4\"\t-2400.0\t-2400.0\tNO  0.00  0.00";
  }), quoted));
  EXPECT_EQ(quoted.fileFormat, SourceFileFormat::kDigitalMicrograph);
  EXPECT_EQ(quoted.extension, ".DM4");
  EXPECT_EQ(quoted.baseName, "series");
}

TEST(ReconstructionParameterFile, OldOneNumberLine16CountsTheImageLines) {
  TIERecord r;
  r.seriesInMultiImageFile = true;
  r.firstImageSpec = "/data/stack.mrc";
  r.allocateArrays(8);
  r.numberOfImagesToUse = 3;
  // The pattern has to match the written line exactly, double blanks included. Otherwise the text
  // keeps its four numbers, which also give 8 and 3, and the old form is not exercised.
  const std::string text = std::regex_replace(FormatReconstructionParameters(r, nullptr, false),
                                              std::regex("starting position and increment:\t\t8  3  1  1"),
                                              "Number of Actual Images to use:\t\t8");
  TIERecord back;
  std::string error;
  ASSERT_TRUE(ReadReconstructionParameterText(text, back, &error)) << error;
  EXPECT_TRUE(back.seriesInMultiImageFile);
  EXPECT_EQ(back.numberOfImages, 8);
  EXPECT_EQ(back.numberOfImagesToUse, 3);
  EXPECT_FLOAT_EQ(back.sampling, 0.2f);  // read at its own line, not shifted
}

TEST(ReconstructionParameterFile, BadFilesLeaveTheRecord) {
  image_test::MessageCapture messages;
  const std::string cases[] = {
      Edited([](auto& l) { l[5] = "Number of Files to use:\t\t0"; }),
      Edited([](auto& l) { l[5] = "Number of Files to use:\t\t40000"; }),
      Edited([](auto& l) { l[3] = "Image Height 256"; }),
      Edited([](auto& l) { l.resize(20); }),
      Edited([](auto& l) {
        l[5] = "Number of Files to use:\t\t1";
        l.insert(l.begin() + 15, "x:\t\t5  9  1  1");  // 9 of 5 images used
      }),
  };
  for (const std::string& text : cases) {
    TIERecord record;
    record.sampling = 0.5f;
    std::string error;
    EXPECT_FALSE(ReadReconstructionParameterText(text, record, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FLOAT_EQ(record.sampling, 0.5f);
    EXPECT_EQ(record.numberOfImages, 10);
  }
}

// Numbers that are not finite, or too large for their field (a count, a size, a single-precision
// value in Å), refuse the file opened by path with the line's message, and leave the record as
// it was: they once became integers by an undefined cast.
TEST(ReconstructionParameterFile, NumbersNotFiniteOrOutOfRangeRefuseTheFileWithTheirLine) {
  const auto set = [](const std::string& label, const std::string& value) {
    return Edited([&](std::vector<std::string>& lines) {
      for (std::string& line : lines)
        if (line.rfind(label, 0) == 0) {
          line = label + value;
          // Stops at the first match, so for the image label only the first of the three image
          // lines changes.
          return;
        }
      lines.push_back(label + value);  // an optional line after the last
    });
  };
  const struct {
    std::string text, message;
  } cases[] = {
      {set("Image File Format and Data Type:", "\t\tnan\t7"),
       "Line 2 of the reconstruction parameter file gives nan, not a finite number in range"},
      {set("Number of Files to use:", "\t\t1e30"),
       "Line 6 of the reconstruction parameter file gives 1e30 as the number of files (0 to 32767)"},
      {set("Number of Files to use:", "\t\t-inf"),
       "Line 6 of the reconstruction parameter file gives -inf, not a finite number in range"},
      {set("Assigned Starting Focus and Focus Interval:", "\t\t-2400.0\tinfinity"),
       "Line 12 of the reconstruction parameter file gives infinity, not a finite number in range"},
      {set("Image Name, Starting Focus and found Focus, Focus Locked,  ShiftX, ShiftY :", "\ta_01.tif\tNaN\t-2400.0\tNO  0  0"),
       "Line 17 of the reconstruction parameter file gives NaN, not a finite number in range"},
      {set("Sampling [Angstrom]:", "\t\t1e39"),
       "Line 18 of the reconstruction parameter file gives 1e39, not a finite number in range"},
      {set("Microscope Cs [mm]:", "\t\t1e35"),  // 1e42 Å
       "Line 20 of the reconstruction parameter file gives 1e35, not a finite number in range"},
      {set("Spare flag and count:", "\t\tYES\t-3e9"),
       "Line 33 of the reconstruction parameter file gives -3e9 as the spare count (0 to 2147483647)"},
  };
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("qrvs_parameters_" + std::to_string(::getpid()) + ".txt");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // The temporary stream closes at the end of the statement, so the whole text is on disk before
    // the reader opens it.
    std::ofstream(file, std::ios::binary) << c.text;
    // A new capture for each case, so the comparison below also proves that exactly one message
    // was raised.
    image_test::MessageCapture messages;
    TIERecord record;
    record.sampling = 0.5f;
    EXPECT_FALSE(ReadReconstructionParameterFile(file, record));
    EXPECT_EQ(messages.Messages(), std::vector<std::string>{c.message});
    EXPECT_FLOAT_EQ(record.sampling, 0.5f);
    EXPECT_EQ(record.numberOfImages, 10);
  }
  std::filesystem::remove(file);
}

// A file of the older layout: every image listed with four values, no shifts, nothing after
// line 32.
std::string OlderFile(bool multiImage) {
  std::string text =
      "Filepath:\t\t\"/data/old series\"\n"
      "File Format and Data Type:\t\t1 7\n"
      "Image Width:\t\t256\n"
      "Image Height:\t\t256\n"
      "Byte Swap and Offset:\t\tNO 0\n";
  // One file followed by a "Number of Images" line marks the multi-image form; otherwise this line
  // is itself the image count. Either way the number has to agree with n below, which sets how
  // many image lines follow.
  text += multiImage ? "Number of Files:\t\t1\n" : "Number of Files:\t\t3\n";
  text +=
      "Simulated Images:\t\tNO\n"
      "Align Images:\t\tNO\n"
      "Focus Start and Step:\t\t-2400 20\n"
      "Use Custom Focii:\t\tYES\n"
      "Search for Focus:\t\tNO\n"
      "Linear Imaging:\t\tYES\n";
  if (multiImage) text += "Number of Images:\t\t5\n";
  const int n = multiImage ? 5 : 3;
  // Image k starts at -2400 + 20k with a found focus 5 higher, so image 1 has -2380 and -2375.
  // Only the first name is quoted and only the first focus is locked, which covers both forms of
  // each.
  for (int k = 0; k < n; ++k)
    text += "Image:\t\t" + std::string(k == 0 ? "\"a_01.tif\"" : "a_0" + std::to_string(k + 1) + ".tif") + " " +
            std::to_string(-2400 + 20 * k) + " " + std::to_string(-2395 + 20 * k) + (k == 0 ? " YES\n" : " NO\n");
  text +=
      "Sampling:\t\t0.25\nVoltage:\t\t300\nCs:\t\t1.2\nCs5:\t\t0\nSpread:\t\t30\nConvergence:\t\t0.2\n"
      "Aperture:\t\t0.8\nBackground:\t\tNO 0\nWiener:\t\tNO\nPre low:\t\tNO 0\nPre high:\t\tNO 0\n"
      "Post low:\t\tNO 0\nAverage CTF:\t\tNO\nReconstruction Area:\t\t0.1 0.2 0.9 0.8\n"
      "Normalization Area:\t\t0 0 0.25 0.25\nSpare:\t\tYES 5\nComa:\t\t100 30\n";
  return text;
}

TEST(ReconstructionParameterFile, OlderLayout) {
  for (const bool multiImage : {false, true}) {
    TIERecord r;
    // These values are set to show what the older reader leaves alone: names, numbering and spare
    // count must come through unchanged.
    r.baseName = "kept_";
    r.extension = ".kept";
    r.firstNumber = 3;
    r.lastNumber = 42;
    r.spareCount = 7;
    std::string error;
    ASSERT_TRUE(ReadOlderReconstructionParameterText(OlderFile(multiImage), r, &error)) << error;
    const int n = multiImage ? 5 : 3;
    EXPECT_EQ(r.numberOfImages, n);
    EXPECT_EQ(r.numberOfImagesToUse, n);
    EXPECT_EQ(r.seriesInMultiImageFile, multiImage);
    ASSERT_EQ(r.perImage.size(), std::size_t(n));
    EXPECT_FLOAT_EQ(r.perImage[n - 1].startingFocus, float(-2400 + 20 * (n - 1)));
    EXPECT_FLOAT_EQ(r.perImage[1].foundFocus, -2375.0f);
    EXPECT_TRUE(r.perImage[0].focusLocked);
    EXPECT_FALSE(r.perImage[1].focusLocked);
    EXPECT_FLOAT_EQ(r.perImage[1].shift.dx, 0.0f);
    // The file says YES for custom focus values, yet the record must end up without them.
    EXPECT_FALSE(r.useCustomFocii);
    EXPECT_FALSE(r.useNonLinearImaging);
    EXPECT_EQ(r.firstImagePath, "/data/old series/a_01.tif");
    EXPECT_EQ(r.firstImageSpec, "/data/old series/a_01.tif");
    EXPECT_EQ(r.baseName, "kept_");
    EXPECT_EQ(r.extension, ".kept");
    EXPECT_EQ(r.firstNumber, 3);
    EXPECT_EQ(r.lastNumber, 42);
    EXPECT_FLOAT_EQ(r.sampling, 0.25f);
    EXPECT_FLOAT_EQ(r.microscope.mCsA, 1.2e7f);
    EXPECT_FLOAT_EQ(r.reconstructionRect.left, 0.1f);
    EXPECT_FLOAT_EQ(r.normalizationRect.right, 0.25f);
    EXPECT_EQ(r.spareCount, 7);  // nothing read after line 32
    // The text ends with a coma of 100, so zero shows that those last lines were not used.
    EXPECT_FLOAT_EQ(r.microscope.mComa, 0.0f);
  }
  // The file route: a missing file, and one cut short that leaves the record as it was.
  image_test::MessageCapture messages;
  const auto folder = std::filesystem::temp_directory_path() / ("older_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  TIERecord r;
  r.sampling = 0.5f;
  EXPECT_FALSE(ReadOlderReconstructionParameterFile(folder / "old.txt", r));
  const std::string text = OlderFile(false);
  // The cut comes after the image lines, so the reader has already taken in a good part of the
  // file when it fails; the sampling of 0.5 must still stand.
  std::ofstream(folder / "old.txt") << text.substr(0, text.find("Sampling"));
  EXPECT_FALSE(ReadOlderReconstructionParameterFile(folder / "old.txt", r));
  EXPECT_FLOAT_EQ(r.sampling, 0.5f);
  std::ofstream(folder / "old.txt") << text;
  // The same record serves all three attempts, so this success also shows that the two failures
  // did not spoil it.
  EXPECT_TRUE(ReadOlderReconstructionParameterFile(folder / "old.txt", r));
  EXPECT_FLOAT_EQ(r.sampling, 0.25f);
  std::filesystem::remove_all(folder);
}

}  // namespace

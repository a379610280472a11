/*
 * Checks the panels that choose files for opening, saving and exporting, and the helpers that work
 * on their names and types. In most tests a TQuestionRecorder stands in for the user: its callback
 * supplies the answer, and the question asked is kept so that the offered formats and default name
 * can be examined. The export panel's choice lives on in globals and the open panel's folder
 * carries over to the next panel, so the order of calls matters in those tests.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "app/ui/FilePanels.h"
#include "image/TImage.h"
#include "platform/ui/ModalQuestions.h"

namespace {

using platform::FourChar;

TEST(FilePanels, FormatChoiceRewritesTheExtension) {
  struct Case {
    std::string name;
    platform::FourCharCode type;
    std::string expected;
  };
  // Only the last extension is replaced, so series.1.bin keeps its inner dot and becomes
  // series.1.tif, while a name without one gets it appended. A name that is not valid UTF-8 falls
  // back to untitled, and PICT leaves the name as it was.
  const Case cases[] = {
      {"shot.tif", FourChar("MRC "), "shot.mrc"},
      {"shot.tif", FourChar("MAL "), "shot.dat"},
      {"series.1.bin", FourChar("TF16"), "series.1.tif"},
      {"plain", FourChar("TEXT"), "plain.txt"},
      {"\xff\xfe.tif", FourChar("BIN "), "untitled.bin"},
      {"shot.tif", FourChar("PICT"), "shot.tif"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RewriteExtension(c.name, c.type), c.expected);
  }
}

TEST(FilePanels, ExportPanelReturnsTheChosenFormatAndOpensOnItNextTime) {
  TScratchHome home("export-panel");
  const std::filesystem::path chosen = home.Folder() / "shot.tif";
  TQuestionRecorder questions([&](const platform::TModalQuestion& question) {
    platform::TModalAnswer answer;
    answer.file = chosen;
    // An index into the question's list of formats, not a type code.
    answer.format = 5;  // "MRC File"
    EXPECT_EQ(question.kind, platform::QuestionKind::SavePanel);
    return answer;
  });
  // The panel opens on the format of this global, here the one listed as ASCII.
  gFileTypeToSave = FourChar("TEXT");
  const auto choice = ChooseImageFileName("shot");
  ASSERT_TRUE(choice.has_value());
  // The answer named shot.tif; the extension follows the chosen format.
  EXPECT_EQ(choice->file, home.Folder() / "shot.mrc");
  EXPECT_EQ(choice->type, FourChar("MRC "));
  EXPECT_EQ(choice->creator, FourChar("IMOD"));
  ASSERT_EQ(questions.mQuestions.size(), 1u);
  EXPECT_EQ(questions.mQuestions[0].formats[static_cast<std::size_t>(questions.mQuestions[0].format)],
            "ASCII");

  // Only the question matters here: it must open on MRC File, the choice left behind by the first
  // call.
  ChooseImageFileName("next");
  ASSERT_EQ(questions.mQuestions.size(), 2u);
  EXPECT_EQ(questions.mQuestions[1].formats[static_cast<std::size_t>(questions.mQuestions[1].format)],
            "MRC File");
  // Both globals outlive the test, so they are set back for whatever runs next in this process.
  gFileTypeToSave = FourChar("TEXT");
  gFileCreator = FourChar("ttxt");
}

TEST(FilePanels, ImageSavePanelOpensOnTheFormatThatFitsTheValues) {
  struct Case {
    const char* name;
    float maximum;
    const char* format;
  };
  // For a .tif name the largest value decides, and it must match exactly: 255 gives 8 bits and
  // 4095 gives 16, but 200 and 256 give floating point. The extension is matched whatever its
  // case, and shot.dat gets floating point even at 255.
  const Case cases[] = {{"shot.TIF", 255.0f, "8 Bit TIFF"},
                        {"shot.tif", 200.0f, "Floating Point TIFF"},
                        {"shot.tif", 4095.0f, "16 Bit Grayscale TIFF"},
                        {"shot.tif", 256.0f, "Floating Point TIFF"},
                        {"shot.dat", 255.0f, "Floating Point TIFF"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + std::string(" ") + std::to_string(c.maximum));
    const float pixels[2] = {0.0f, c.maximum};
    TImage image(2, 1, pixels);
    image.SetName(c.name);
    // An empty answer counts as cancelling, yet the question is still recorded. A new recorder for
    // each case keeps the count at one.
    TQuestionRecorder questions([](const platform::TModalQuestion&) { return platform::TModalAnswer{}; });
    EXPECT_FALSE(ChooseImageSaveFile(image).has_value());  // cancelled
    ASSERT_EQ(questions.mQuestions.size(), 1u);
    const auto& question = questions.mQuestions[0];
    EXPECT_EQ(question.formats[static_cast<std::size_t>(question.format)], c.format);
    // The proposed name ends in .tif in every case, also for shot.TIF and shot.dat.
    EXPECT_EQ(question.defaultName, "shot.tif");
  }
}

TEST(FilePanels, SavePanelLeavesAnExistingFileAlone) {
  TScratchHome home("save-panel");
  const std::filesystem::path file = home.Folder() / "results.txt";
  { std::ofstream(file) << "earlier results"; }
  TQuestionRecorder questions([&](const platform::TModalQuestion&) {
    platform::TModalAnswer answer;
    answer.file = file;
    return answer;
  });
  const auto chosen = ChooseSaveFile("Save", "results.txt", FourChar("TEXT"), FourChar("ttxt"));
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(*chosen, file);
  // Reading the file back shows that choosing it neither emptied nor replaced it; writing is left
  // to the caller.
  std::ifstream in(file);
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "earlier results");
}

TEST(FilePanels, PeakFileKindsAndPictureNames) {
  EXPECT_EQ(PeakFileKind(FourChar("ttxt")), 1);
  EXPECT_EQ(PeakFileKind(FourChar("QRVS")), 2);
  EXPECT_EQ(PeakFileKind(FourChar("GCCD")), 3);
  // The extension is recognised in capitals as well.
  EXPECT_TRUE(IsPictureFileName("Figure.PICT"));
  EXPECT_TRUE(IsPictureFileName("figure.svg"));
  EXPECT_FALSE(IsPictureFileName("figure.tif"));
}

// On a display (FilePanelsUnderXvfb): the image save panel, opened in the folder of the last
// file chosen, lists the TIFF file there under the format it opens on, and not the text file.
TEST(FilePanels, TheImageSavePanelListsTheTiffFilesOfItsFolder) {
  if (!RunsOnAnXServer()) GTEST_SKIP() << "needs an X server (xvfb-run)";
  TScratchHome home("save-panel-listing");
  const std::filesystem::path folder = home.Folder() / "images";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "old.tif") << "II*";
  std::ofstream(folder / "notes.txt") << "notes";
  {
    // The open panel's choice makes its folder the one the next panel starts in.
    TQuestionRecorder answers([&](const platform::TModalQuestion&) {
      platform::TModalAnswer answer;
      answer.file = folder / "old.tif";
      return answer;
    });
    // The recorder goes out of scope after this call, so it does not answer the save panel below.
    ASSERT_EQ(ChooseOpenFile("Open Image"), folder / "old.tif");
  }
  // Stays empty if the callback never runs, which tells a panel that was not shown from one that
  // listed no files.
  std::optional<std::vector<std::string>> listed;
  // Has to be set before the call that opens the panel, as it applies to the next one only.
  platform::LookAtNextFilePanel([&listed](const platform::TFilePanelView& shown) { listed = shown.listed; });
  EXPECT_FALSE(ChooseFormatFile("Save Image As", "copy.tif", ImageSaveFormats(), FourChar("TIFF")));
  ASSERT_TRUE(listed.has_value());
  EXPECT_EQ(*listed, std::vector<std::string>{"old.tif"});
}

}  // namespace

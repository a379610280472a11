// The background image: TIFF files written by tifffile (tools/make_background_fixtures.py) scaled
// to grey bytes as their kinds demand, the file kind by name, the placement of a picture on the
// canvas, hostile PICT files refused with the old background kept, and Edit ▸ Load and Remove
// Background Image on the running program with the open panel answered by the modal responder.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "builder/BackgroundMapping.h"
#include "builder/TBuilderState.h"
#include "builder/ui/BackgroundImage.h"
#include "builder/ui/TBuilderCanvas.h"
#include "builder/ui/TPrismolithApp.h"
#include "builder/ui/ViewWindow.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "platform/ui/RecordedPicture.h"
#include "platform/ui/SyntheticEvents.h"
#include "tests/builder/ui/MenuChoice.h"
#include "tests/app/ui/AppTestSupport.h"
#include "tests/support/TestSupport.h"

namespace qrvs::builder {
namespace {

namespace fs = std::filesystem;
using platform::FourChar;

// Loads files into a TBuilderState and judges the result by the rectangles left in
// state.background and by pixels read back after drawing. There, frame is the picture at its own
// size and rect is its place on the canvas; FirstRow turns a drawn background into numbers that
// can be compared. The sample mapping, the choice of kind by name and the placement are also
// called directly with small inputs. The last test sends the same load through the menu of a whole
// application and compares pixel counts from before, during and after the picture is shown.
const fs::path kTiffDir = fs::path(QRVS_TEST_DATA_DIR) / "builder" / "background";
const fs::path kPictDir = fs::path(QRVS_TEST_DATA_DIR) / "fileformats" / "pict";
const fs::path kSiliconFile = fs::path(QRVS_TEST_DATA_DIR) / ".." / ".." / "examples" / "Si110.at";
const platform::Rect kCanvas = platform::MakeRect(0, 0, 800, 600);

// The grey bytes of the background's first row as the canvas shows them.
std::vector<int> FirstRow(const TBuilderState& state) {
  // The world has the same size as the canvas given to LoadBackgroundImage, so the placed rect
  // falls inside it. The caller must have loaded a background first, since rect sets which pixels
  // are read.
  platform::TOffscreenWorld world(kCanvas, 32);
  DrawBackgroundImage(state, world.Port());
  std::vector<int> row;
  const platform::Rect& r = state.background.rect;
  for (int h = r.left; h < r.right; ++h) {
    const platform::RGBColor c = world.Port().GetPixel({h, r.top});
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function returning
    // a vector cannot do.
    EXPECT_EQ(c.red, c.green);
    EXPECT_EQ(c.red, c.blue);
    // Colour channels have 16 bits, so the high byte is the grey value: 0xffff gives 255.
    row.push_back(c.red >> 8);
  }
  return row;
}

TEST(BackgroundImage, TiffSamplesBecomeGreyBytesByTheirKind) {
  struct TCase {
    const char* file;
    std::vector<int> bytes;
  };
  const std::array cases{
      TCase{"u16.tif", {0, 127, 255}},  // 127.5 truncated
      TCase{"u8.tif", {3, 100, 250}},   // bytes as they are, not stretched
      TCase{"i16.tif", {0, 127, 255}},
      TCase{"f32x2.tif", {85, 127, 170}},  // range -10..20 over both samples, bytes from the first
      TCase{"u32.tif", {0, 127, 255}},     // every sample above 10^7
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.file);
    // A new state for each file, so that no case can pass on the background of the one before.
    TBuilderState state;
    ASSERT_TRUE(LoadBackgroundImage(state, kTiffDir / c.file, kCanvas));
    EXPECT_EQ(state.background.frame, platform::MakeRect(0, 0, 3, 1));
    EXPECT_EQ(FirstRow(state), c.bytes);
  }
}

// Microscope images through their readers and the image display; our own picture files (SVG).
TEST(BackgroundImage, MicroscopeImagesAndPictureFilesBecomeBackgrounds) {
  test_support::CapturedMessages captured;
  const fs::path formats = fs::path(QRVS_TEST_DATA_DIR) / "fileformats";
  struct TCase {
    fs::path file;
    platform::Rect frame;
  };
  for (const TCase& c : {TCase{formats / "dm" / "float_text.dm4", platform::MakeRect(0, 0, 8, 4)},
                         TCase{formats / "raw" / "ebn_14.ebn", platform::MakeRect(0, 0, 4, 3)}}) {
    SCOPED_TRACE(c.file.filename().string());
    TBuilderState state;
    ASSERT_TRUE(LoadBackgroundImage(state, c.file, kCanvas));
    EXPECT_EQ(state.background.frame, c.frame);
    const std::vector<int> row = FirstRow(state);
    EXPECT_NE(row.front(), row.back());  // the values rise along the row, and so does the display
  }
  // The EBN image holds 1000 + x + 5y on 4 × 3 pixels: 1000..1013 onto 0..255, truncated.
  {
    TBuilderState state;
    ASSERT_TRUE(LoadBackgroundImage(state, formats / "raw" / "ebn_14.ebn", kCanvas));
    // The range is 13, so the first row gives 0, 255/13 = 19.6, 510/13 = 39.2 and 765/13 = 58.8,
    // each cut to a whole number. The row ends at 58 and not 255 because the range comes from the
    // whole image, whose largest value lies in the last row.
    EXPECT_EQ(FirstRow(state), (std::vector<int>{0, 19, 39, 58}));
  }
  TBuilderState state;
  EXPECT_FALSE(LoadBackgroundImage(state, formats / "raw" / "ebn_15.ebn", kCanvas));
  // A refused file on an empty state leaves it empty; the same state then takes the SVG file
  // below.
  EXPECT_FALSE(state.background.present);

  TScratchHome home("background-svg");
  const fs::path svg = home.Folder() / "view.svg";
  // The stream is a temporary, destroyed at the end of this statement, so the file is flushed and
  // closed before it is loaded.
  std::ofstream(svg) << R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20">)"
                     << R"(<rect x="0" y="0" width="40" height="20" fill="#ff0000"/></svg>)";
  ASSERT_TRUE(LoadBackgroundImage(state, svg, kCanvas));
  EXPECT_EQ(state.background.frame, platform::MakeRect(0, 0, 40, 20));
  platform::TOffscreenWorld world(kCanvas, 32);
  DrawBackgroundImage(state, world.Port());
  // The middle of the 40 × 20 picture, well away from its edges.
  EXPECT_EQ(world.Port().GetPixel({state.background.rect.left + 20, state.background.rect.top + 10}), platform::kRed);
}

TEST(BackgroundImage, FlatAndNotANumberSamplesGiveZero) {
  const float flat[3] = {7, 7, 7};
  const float gaps[3] = {std::nanf(""), 2, 4};
  std::array<std::uint8_t, 3> out{};
  MapSamplesToBytes(flat, 3, 1, {16, 1}, out.data());
  EXPECT_EQ(out, (std::array<std::uint8_t, 3>{0, 0, 0}));
  // The NaN takes no part in the range, which is 2..4: 2 maps to 0 and 4 to 255, and the NaN
  // itself is written as 0.
  MapSamplesToBytes(gaps, 3, 1, {32, 3}, out.data());
  EXPECT_EQ(out, (std::array<std::uint8_t, 3>{0, 0, 255}));
}

TEST(BackgroundImage, TheNameOverridesTheExtensionInOrder) {
  struct TCase {
    const char* name;
    TBackgroundFileKind kind;
  };
  // Case does not matter, and the match is not tied to the last extension: both scan.TIF.pct and
  // a.pct.tif are PICT, so pct wins over tif wherever it stands in the name. A name with no known
  // extension gives kNone.
  for (const TCase& c :
       {TCase{"scan.TIF.pct", TBackgroundFileKind::kPict}, TCase{"x.Dm3", TBackgroundFileKind::kDM},
        TCase{"x.dm4", TBackgroundFileKind::kDM}, TCase{"a.tiff", TBackgroundFileKind::kTiff},
        TCase{"a.pct.tif", TBackgroundFileKind::kPict}, TCase{"b.EBN", TBackgroundFileKind::kEbn},
        TCase{"view.svg", TBackgroundFileKind::kSvg}, TCase{"notes.txt", TBackgroundFileKind::kNone}}) {
    EXPECT_EQ(BackgroundFileKind(c.name), c.kind) << c.name;
  }
}

TEST(BackgroundImage, APictureIsCentredAtItsOwnSize) {
  TBackgroundPlacement placement;
  PlaceBackground(placement, platform::MakeRect(0, 0, 200, 100), 800, 600);
  // The shift is half the canvas less half the picture: 400 - 100 = 300 across and 300 - 50 = 250
  // down.
  EXPECT_EQ(placement.rect, platform::MakeRect(300, 250, 500, 350));
  EXPECT_EQ(placement.imageWidth, 200);
  EXPECT_EQ(placement.imageHeight, 100);
  // Odd edges: each half truncated.
  PlaceBackground(placement, platform::MakeRect(10, 20, 31, 41), 801, 601);
  // The halves are those of the canvas size and of the frame's right and bottom edges. Across,
  // 801/2 = 400 and 31/2 = 15 give a shift of 385, so 10..31 becomes 395..416; down, 300 - 20 =
  // 280 moves 20..41 to 300..321.
  EXPECT_EQ(placement.rect, platform::MakeRect(10 + 400 - 15, 20 + 300 - 20, 31 + 400 - 15, 41 + 300 - 20));
}

TEST(BackgroundImage, OversizedImagesAreRefused) {
  test_support::CapturedMessages captured;
  EXPECT_EQ(CImage::Create(40000, 10), nullptr);
  EXPECT_EQ(CImage::Create(10, 0), nullptr);
  EXPECT_NE(captured.AllMessages().find("32767"), std::string::npos);
  // The limit is inclusive: a side of 32767 is still accepted.
  EXPECT_NE(CImage::Create(32767, 1), nullptr);
}

TEST(BackgroundImage, HostilePicturesLeaveTheOldBackground) {
  test_support::CapturedMessages captured;
  TBuilderState state;
  ASSERT_TRUE(LoadBackgroundImage(state, kPictDir / "v2_vector.pct", kCanvas));
  // Kept to compare the picture itself and not just its rectangle, so that a background replaced
  // by another of equal size would be noticed.
  const auto picture = state.background.picture;
  const platform::Rect rect = state.background.rect;
  EXPECT_EQ(rect, platform::MakeRect(300, 250, 500, 350));
  std::ifstream table(kPictDir / "hostile.txt");
  int refused = 0;
  for (std::string line; std::getline(table, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    std::string file;
    in >> file;
    SCOPED_TRACE(file);
    // Cleared for each file, so that the count of one below belongs to this file alone.
    captured.messages.clear();
    EXPECT_FALSE(LoadBackgroundImage(state, kPictDir / file, kCanvas));
    ASSERT_EQ(captured.messages.size(), 1u);
    // rfind with position 0 can match only at the start, which makes this a test for a prefix. The
    // assertion before it guarantees that front() has a message to return.
    EXPECT_EQ(captured.messages.front().rfind("Error reading File", 0), 0u) << captured.messages.front();
    EXPECT_TRUE(state.background.present);
    EXPECT_EQ(state.background.picture, picture);
    EXPECT_EQ(state.background.rect, rect);
    ++refused;
  }
  // If the table could not be opened or held only comments, the loop would check nothing; this
  // makes that a failure.
  EXPECT_GT(refused, 0);
  // A file that cannot be opened says so and keeps it too.
  captured.messages.clear();
  EXPECT_FALSE(LoadBackgroundImage(state, kPictDir / "missing.pct", kCanvas));
  EXPECT_EQ(captured.AllMessages(), "The file " + (kPictDir / "missing.pct").string() + " does not exist");
  EXPECT_EQ(state.background.picture, picture);
}

// ---- From the menu bar ----------------------------------------------------------------------------

class BackgroundMenu : public ::testing::Test {
protected:
  BackgroundMenu() : mHome("background") {}
  // Built before the test body and destroyed after it, so it outlives the application the body
  // creates.
  TScratchHome mHome;
};

// The open panel answered with the file; alerts with OK.
struct TOpenAnswer {
  explicit TOpenAnswer(fs::path file)
      : recorder([file](const platform::TModalQuestion& q) {
          // A question other than the open panel gets the default answer. The lambda holds its own
          // copy of the path, so it does not depend on the constructor's argument.
          platform::TModalAnswer answer;
          if (q.kind == platform::QuestionKind::OpenPanel) answer.file = file;
          return answer;
        }) {}
  TQuestionRecorder recorder;
};

TEST_F(BackgroundMenu, LoadShowsThePictureUnderTheAtomsAndRemoveTakesItAway) {
  auto app = std::make_unique<TPrismolithApp>();
  ASSERT_TRUE(app->Initialized());
  TBuilderState& state = app->State();
  std::vector<std::string> messages;
  state.hooks.putMessage = [&messages](std::string_view text) { messages.emplace_back(text); };
  const platform::TPort& window = app->Canvas()->PlatformWindow()->Port();
  // Set before the crystal is opened, so that all the pixel counts below are taken with the same
  // setting.
  state.view.threeDBalls = false;
  app->OpenFiles({kSiliconFile});
  ASSERT_FALSE(state.screenAtoms.empty());
  const auto count = [&](auto test) {
    // The area is asked for at each call, so a count uses the drawing area as it is at that
    // moment. Each matching pixel adds true, which counts as 1.
    const platform::Rect area = app->Canvas()->View().DrawingArea();
    int n = 0;
    for (int v = area.top; v < area.bottom; ++v)
      for (int h = area.left; h < area.right; ++h) n += test(window.GetPixel({h, v}));
    return n;
  };
  const auto red = [](platform::RGBColor c) { return c == platform::kRed; };
  const auto atoms = [](platform::RGBColor c) {
    // Whatever is not pure red, white or black counts as atom, mixed shades included.
    return c != platform::kRed && c != platform::kWhite && c != platform::kBlack;
  };
  const int atomPixels = count(atoms);
  ASSERT_GT(atomPixels, 0);
  EXPECT_EQ(count(red), 0);
  // The Edit menu is opened anew before each look at its commands. Brbg is enabled only while a
  // background is present; Blbg is available without one.
  ASSERT_TRUE(platform::OpenMenuBarMenu("Edit"));
  EXPECT_TRUE(platform::IsMenuCommandEnabled(FourChar("Blbg")));
  EXPECT_FALSE(platform::IsMenuCommandEnabled(FourChar("Brbg")));

  {
    TOpenAnswer answer(kPictDir / "v2_vector.pct");
    ASSERT_TRUE(test::ChooseFromMenu(FourChar("Blbg")));
  }
  ASSERT_TRUE(state.background.present);
  const platform::Rect port = app->Canvas()->PlatformWindow()->Port().Bounds();
  const platform::Rect r = state.background.rect;
  // The picture is 200 × 100, so half of each side is taken off the middle of the window's port.
  EXPECT_EQ(r.left, port.right / 2 - 100);
  EXPECT_EQ(r.top, port.bottom / 2 - 50);
  // The picture's red rectangle (10..60, 10..40) under the atoms, which are all still drawn.
  EXPECT_GT(count(red), 0);
  // At most the whole rectangle, 50 × 30 = 1500 pixels; atoms drawn over it hide some of the red.
  EXPECT_LE(count(red), 50 * 30);
  EXPECT_GE(count(atoms), atomPixels);
  ASSERT_TRUE(platform::OpenMenuBarMenu("Edit"));
  EXPECT_TRUE(platform::IsMenuCommandEnabled(FourChar("Brbg")));

  // A refused file: its message, and the picture still there.
  {
    TOpenAnswer answer(kPictDir / "hostile_overrun.pct");
    ASSERT_TRUE(test::ChooseFromMenu(FourChar("Blbg")));
  }
  // The list is never cleared, so a single message also shows that opening the crystal and loading
  // the good picture reported nothing.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages.front().rfind("Error reading File", 0), 0u) << messages.front();
  EXPECT_EQ(state.background.rect, r);
  EXPECT_GT(count(red), 0);

  ASSERT_TRUE(test::ChooseFromMenu(FourChar("Brbg")));
  EXPECT_FALSE(state.background.present);
  EXPECT_EQ(count(red), 0);
  // Exact equality here, where only a lower bound was asked with the picture shown: once it is
  // gone the drawing must match the first count.
  EXPECT_EQ(count(atoms), atomPixels);
  ASSERT_TRUE(platform::OpenMenuBarMenu("Edit"));
  EXPECT_FALSE(platform::IsMenuCommandEnabled(FourChar("Brbg")));
}

}  // namespace
}  // namespace qrvs::builder

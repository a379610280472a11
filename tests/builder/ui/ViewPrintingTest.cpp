// The canvas printed and saved as picture files through the File menu, on an opened structure:
// the picture file read back as the canvas, clipped to an oval marquee, a failed write, and the
// printed page (page setup once, one page, the view centred).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

#include "app/UserMessages.h"
#include "app/ui/TPrinter.h"
#include "builder/PrintLayout.h"
#include "builder/Selection.h"
#include "builder/ui/CanvasSelection.h"
#include "builder/ui/ViewPrinting.h"
#include "platform/FileReplace.h"
#include "platform/ui/Commands.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/PictureFile.h"
#include "platform/ui/RecordedPicture.h"
#include "tests/builder/ui/CanvasTestSupport.h"

namespace qrvs::builder::test {
namespace {

namespace fs = std::filesystem;
using platform::Point;
using platform::Rect;

std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool SameColour(platform::RGBColor a, platform::RGBColor b, int tolerance) {
  return std::abs((a.red >> 8) - (b.red >> 8)) <= tolerance && std::abs((a.green >> 8) - (b.green >> 8)) <= tolerance &&
         std::abs((a.blue >> 8) - (b.blue >> 8)) <= tolerance;
}

constexpr platform::RGBColor kGreen{0, 65535, 0};

class ViewPrintingTest : public TCanvasFixture {
protected:
  ViewPrintingTest() {
    answer = [this](const platform::TModalQuestion& q) {
      platform::TModalAnswer a;
      switch (q.kind) {
        case platform::QuestionKind::Alert: alerts.push_back(q.text); break;
        case platform::QuestionKind::SavePanel: a.file = saveAs; break;
        case platform::QuestionKind::PageSetup: ++pageSetups; break;
        case platform::QuestionKind::PrintDialog: a.file = pdf; break;
        default: a.button = 2; break;
      }
      return a;
    };
    OpenCrystal(TCrystalId::A, "Si.at");
    // The section has no axis box, so its picture is the canvas's own.
    ShowSection({1, 1, 0}, 30, 20);
  }

  void Choose(const char* id) {
    ASSERT_TRUE(platform::ChooseMenuCommand(platform::FourChar(id)));
    platform::DeliverPostedEvents();
  }

  // The picture file read back and drawn at its size over green.
  std::unique_ptr<platform::TOffscreenWorld> RenderedFile(Rect* frame) {
    std::string error;
    const auto picture = platform::PictureFromSvg(ReadBytes(saveAs), &error);
    EXPECT_TRUE(picture) << error;
    if (!picture) return nullptr;
    *frame = picture->Frame();
    auto world = std::make_unique<platform::TOffscreenWorld>(*frame, 32);
    world->Port().ForeColor(kGreen);
    world->Port().PaintRect(*frame);
    picture->Draw(world->Port(), *frame);
    return world;
  }

  fs::path saveAs = home.Folder() / "view.svg";
  fs::path pdf = home.Folder() / "view.pdf";
  int pageSetups = 0;
};

TEST_F(ViewPrintingTest, WindowPictureReadsBackAsTheCanvas) {
  Choose("Bpic");
  Rect frame;
  const auto world = RenderedFile(&frame);
  ASSERT_TRUE(world);
  const Rect area = view().DrawingArea();
  EXPECT_EQ(frame, platform::MakeRect(0, 0, area.Width(), area.Height()));
  // Drawn again, not copied: edges of the rendered vectors may blend, so a pixel counts as the
  // canvas's within 48 of 255 per channel, and at most 1 % of the pixels may differ beyond that.
  int differing = 0, inked = 0;
  for (std::int32_t v = 0; v < area.Height(); ++v)
    for (std::int32_t h = 0; h < area.Width(); ++h) {
      const auto canvasPixel = view().OffscreenPort().GetPixel({area.left + h, area.top + v});
      const auto filePixel = world->Port().GetPixel({h, v});
      if (!SameColour(canvasPixel, filePixel, 48)) ++differing;
      if (!SameColour(canvasPixel, platform::kWhite, 0)) ++inked;
    }
  EXPECT_GT(inked, area.Width() * area.Height() / 50);  // the atoms are there to compare
  EXPECT_LE(differing, area.Width() * area.Height() / 100);
  EXPECT_TRUE(alerts.empty());
}

TEST_F(ViewPrintingTest, OvalSelectionPictureHoldsOnlyTheOval) {
  const Rect oval = platform::MakeRect(40, 30, 240, 150);
  DoSelection(state(), view(), kOvalSelection, {oval.left, oval.top}, {oval.right, oval.bottom});
  ASSERT_TRUE(state().selection.roiSet);
  const platform::TRegion region = platform::TRegion::FromOval(oval);
  Choose("Bpic");
  EXPECT_FALSE(state().selection.roiSet);  // committed before the panel
  Rect frame;
  const auto world = RenderedFile(&frame);
  ASSERT_TRUE(world);
  EXPECT_EQ(frame, platform::MakeRect(0, 0, oval.Width(), oval.Height()));
  int outsideDrawn = 0, insideSame = 0, inside = 0;
  for (std::int32_t v = 0; v < frame.bottom; ++v)
    for (std::int32_t h = 0; h < frame.right; ++h) {
      const auto filePixel = world->Port().GetPixel({h, v});
      const Point canvasPoint{oval.left + h, oval.top + v};
      if (!region.Contains(canvasPoint)) {
        outsideDrawn += !SameColour(filePixel, kGreen, 0);
      } else {
        ++inside;
        insideSame += SameColour(filePixel, view().OffscreenPort().GetPixel(canvasPoint), 48);
      }
    }
  EXPECT_EQ(outsideDrawn, 0);
  EXPECT_GE(insideSame, inside * 99 / 100);
}

TEST_F(ViewPrintingTest, UnwritablePictureFileIsNamedAndKeptWhole) {
  const fs::path folder = home.Folder() / "locked";
  fs::create_directory(folder);
  saveAs = folder / "old.svg";
  { std::ofstream(saveAs) << "old picture"; }
  // Read-only, and the replacement's name taken by a folder, which stops a privileged user too.
  fs::create_directory(platform::ReplacementFileFor(saveAs));
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  // The program's messages, as its start-up routes them to the message box.
  TMessageSinks sinks;
  sinks.putMessage = [this](std::string_view text) { messages.emplace_back(text); };
  const TMessageSinks previous = InstallMessageSinks(sinks);
  Choose("Bpic");
  InstallMessageSinks(previous);
  fs::permissions(folder, fs::perms::owner_all);
  EXPECT_EQ(ReadBytes(saveAs), "old picture");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("old.svg"), std::string::npos) << messages[0];
}

TEST_F(ViewPrintingTest, RotatedCrystalPictureHasItsAxisBox) {
  app->ShowNewCrystal(TCrystalId::A);
  platform::DeliverPostedEvents();
  ASSERT_EQ(state().view.currentView, 2);
  ASSERT_EQ(state().view.xtalView, 1);
  Choose("Bpic");
  Rect frame;
  const auto world = RenderedFile(&frame);
  ASSERT_TRUE(world);
  // The three axes from the box's origin corner, drawn over the balls with the 2 × 2 pen: black
  // along each axis (window rows count down from the top of the drawing area).
  const auto corners = AxisOutlineCorners(state().geometry.xyzToScreen, state().geometry.xRes, yRes());
  for (const int end : kAxisEnds) {
    const Point from = corners[0], to = corners[static_cast<std::size_t>(end)];
    if (from == to) continue;  // an axis seen end on
    for (const double t : {0.25, 0.5, 0.75}) {
      const Point p{static_cast<std::int32_t>(from.h + t * (to.h - from.h)),
                    yRes() - 1 - static_cast<std::int32_t>(from.v + t * (to.v - from.v))};
      bool black = false;  // the pen's pixel or its neighbour, as the line steps
      for (const Point q : {p, Point{p.h + 1, p.v}, Point{p.h, p.v + 1}, Point{p.h - 1, p.v}, Point{p.h, p.v - 1}})
        black = black || SameColour(world->Port().GetPixel(q), platform::RGBColor{}, 48);
      EXPECT_TRUE(black) << "axis " << end << " at " << p.h << ", " << p.v;
    }
  }
}

int PdfPages(const fs::path& file) {
  const std::string bytes = ReadBytes(file);
  const std::regex page("/Type\\s*/Page[^s]");
  return static_cast<int>(
      std::distance(std::sregex_iterator(bytes.begin(), bytes.end(), page), std::sregex_iterator()));
}

TEST_F(ViewPrintingTest, PrintAsksPageSetupOnceAndPrintsOnePage) {
  gHasPageSetup = false;  // as at the start of a run
  Choose("Bprt");
  EXPECT_EQ(pageSetups, 1);
  ASSERT_TRUE(fs::exists(pdf));
  EXPECT_EQ(PdfPages(pdf), 1);
  fs::remove(pdf);
  Choose("Bprt");
  EXPECT_EQ(pageSetups, 1);
  ASSERT_TRUE(fs::exists(pdf));
  EXPECT_EQ(PdfPages(pdf), 1);
}

TEST_F(ViewPrintingTest, PrintedViewIsCentredOnThePage) {
  const Rect page = platform::MakeRect(0, 0, 523, 770);
  const Rect area = view().DrawingArea();
  auto placed = PrintPagePicture(state(), view(), page);
  ASSERT_TRUE(placed.picture);
  EXPECT_EQ(placed.picture->Frame(), area);
  const std::int32_t left = (523 - area.Width()) / 2, top = (770 - area.Height()) / 2;
  EXPECT_EQ(placed.destination, platform::MakeRect(left, top, left + area.Width(), top + area.Height()));

  const Rect marquee = platform::MakeRect(10, 20, 111, 70);
  DoSelection(state(), view(), kRectSelection, {marquee.left, marquee.top}, {marquee.right, marquee.bottom});
  placed = PrintPagePicture(state(), view(), page);
  ASSERT_TRUE(placed.picture);
  EXPECT_EQ(placed.picture->Frame(), marquee);
  EXPECT_EQ(placed.destination, platform::MakeRect(211, 360, 312, 410));  // (523 − 101) / 2, (770 − 50) / 2
}

}  // namespace
}  // namespace qrvs::builder::test

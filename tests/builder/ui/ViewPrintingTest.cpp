// The canvas printed and saved as picture files through the File menu, on an opened structure:
// the picture file read back as the canvas, clipped to an oval marquee, a failed write, the
// printed page (page setup once, one page, the view centred), and the reciprocal lattices in the
// picture and on the page (silicon's spots where the diffraction geometry puts them; the
// matrix/precipitate view as its superposed patterns alone).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

#include "app/UserMessages.h"
#include "app/ui/TPrinter.h"
#include "builder/MatrixPrecipitateStruct.h"
#include "builder/PrintLayout.h"
#include "builder/ui/RecipLatticeDrawing.h"
#include "builder/Selection.h"
#include "builder/ui/CanvasSelection.h"
#include "builder/ui/ViewPrinting.h"
#include "numeric/Rounding.h"
#include "platform/FileReplace.h"
#include "platform/ui/Commands.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/PictureFile.h"
#include "tests/support/ui/SmoothedEdges.h"
#include "platform/ui/RecordedPicture.h"
#include "tests/builder/ui/MenuChoice.h"
#include "tests/builder/ui/CanvasTestSupport.h"
#include "tests/builder/ui/ViewWindowTestSupport.h"
#include "tests/support/TestSupport.h"

namespace qrvs::builder::test {
namespace {

namespace fs = std::filesystem;
using platform::Point;
using platform::Rect;

std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// How often `what` occurs in the text.
std::size_t Occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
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
        case platform::QuestionKind::SavePanel:
          prompts.push_back(q.text);
          a.file = saveAs;
          break;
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
    ASSERT_TRUE(test::ChooseFromMenu(platform::FourChar(id)));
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

  // The canvas as the picture file and as the printed page's picture draw it, each at its size
  // over green.
  std::vector<std::unique_ptr<platform::TOffscreenWorld>> PictureAndPage() {
    std::vector<std::unique_ptr<platform::TOffscreenWorld>> worlds;
    Choose("Bpic");
    Rect frame;
    worlds.push_back(RenderedFile(&frame));
    const auto placed = PrintPagePicture(state(), view(), platform::MakeRect(0, 0, 612, 792));
    EXPECT_TRUE(placed.picture);
    if (!placed.picture) return {};
    frame = placed.picture->Frame();
    auto world = std::make_unique<platform::TOffscreenWorld>(frame, 32);
    world->Port().ForeColor(kGreen);
    world->Port().PaintRect(frame);
    placed.picture->Draw(world->Port(), frame);
    worlds.push_back(std::move(world));
    return worlds;
  }

  // The pixels of a picture drawn at its size that differ from the canvas's picture beyond what
  // smoothing does to vector shapes: drawn out of place or in another colour, or missing.
  long PixelsUnlikeTheCanvas(const platform::TOffscreenWorld& world) {
    const Rect area = view().DrawingArea();
    const qrvs::test_support::TSmoothingDepartures departures = qrvs::test_support::DeparturesBeyondSmoothing(
        view().OffscreenPort(), {0, 0}, world.Port(), {0, 0}, area.Width(), area.Height(), platform::kWhite);
    return departures.outOfPlace + departures.missing;
  }

  // The pixels of the picture file read back that differ from the canvas beyond the smoothing of
  // vector edges; all of them when the file does not read back at the canvas's size.
  long FileUnlikeTheCanvas() {
    Rect frame;
    const auto world = RenderedFile(&frame);
    const Rect area = view().DrawingArea();
    if (!world || frame != platform::MakeRect(0, 0, area.Width(), area.Height())) {
      ADD_FAILURE() << "the file does not read back at the canvas's size";
      return static_cast<long>(area.Width()) * area.Height();
    }
    return PixelsUnlikeTheCanvas(*world);
  }

  // The bond-strength rule for silicon's 2.35 Å Si–Si bond, in use.
  BondStrengthRec& SiliconBondRule() {
    BondStrengthRec& rule = state().bondStrengthData[0];
    rule.configured = rule.enabled = true;
    rule.centralElement = rule.neighbourElement = 13;  // Si
    rule.minLength = 2.2f, rule.maxLength = 2.5f;
    return rule;
  }

  fs::path saveAs = home.Folder() / "view.svg";
  fs::path pdf = home.Folder() / "view.pdf";
  int pageSetups = 0;
  std::vector<std::string> prompts;  // of the save panels
};

TEST_F(ViewPrintingTest, WindowPictureReadsBackAsTheCanvas) {
  Choose("Bpic");
  Rect frame;
  const auto world = RenderedFile(&frame);
  ASSERT_TRUE(world);
  const Rect area = view().DrawingArea();
  EXPECT_EQ(frame, platform::MakeRect(0, 0, area.Width(), area.Height()));
  // Drawn again, not copied: the same pixels but for what smoothing does to the vector shapes.
  int inked = 0;
  for (std::int32_t v = 0; v < area.Height(); ++v)
    for (std::int32_t h = 0; h < area.Width(); ++h)
      if (!SameColour(view().OffscreenPort().GetPixel({area.left + h, area.top + v}), platform::kWhite, 0)) ++inked;
  EXPECT_GT(inked, area.Width() * area.Height() / 50);  // the atoms are there to compare
  EXPECT_EQ(PixelsUnlikeTheCanvas(*world), 0);
  EXPECT_TRUE(alerts.empty());
  // The panel names the format the file is written in.
  EXPECT_EQ(prompts, std::vector<std::string>{"Save Window to SVG File:"});
}

// The picture and the page show what the canvas shows: the Si–Si bond strengths while they are
// drawn on it, and no longer once a redraw without the report has dropped them. The page is
// compared pixel by pixel; the file keeps the overlay's labels as texts, which its readers draw
// in fonts of their own, so its texts are read.
TEST_F(ViewPrintingTest, BondStrengthsArePrintedOnlyWhileTheCanvasShowsThem) {
  BondStrengthRec& rule = SiliconBondRule();
  rule.drawLines = rule.showValences = rule.showLengths = true;
  const Rect area = view().DrawingArea();
  const auto before = test::WorldPixels(view());
  const auto pageAndFile = [&](bool overlay) {
    const auto worlds = PictureAndPage();
    ASSERT_EQ(worlds.size(), 2u);
    EXPECT_EQ(PixelsUnlikeTheCanvas(*worlds[1]), 0);
    const std::string svg = ReadBytes(saveAs);
    for (const char* label : {"s=0.234", "S=0.938", "d=2.352"})
      EXPECT_EQ(svg.find(label) != std::string::npos, overlay) << label;
    // The frame and the bonds are lines, not the pixels they set (a shape a run of pixels,
    // thousands for this view); the balls are one image.
    const auto count = [&svg](const std::string& what) { return Occurrences(svg, what); };
    EXPECT_LT(count("<path"), 50u);
    if (overlay) {
      EXPECT_GE(count("<polyline"), 50u);
    }
    EXPECT_LT(svg.size(), 400'000u);
  };
  Choose("Brbs");
  ASSERT_TRUE(state().bondStrengthsVisible);
  // The overlay is a good part of the canvas: a page without it would not pass as the canvas.
  int overlay = 0;
  const auto after = test::WorldPixels(view());
  for (std::size_t k = 0; k < before.size(); ++k) overlay += !SameColour(before[k], after[k], 48);
  ASSERT_GT(overlay, area.Width() * area.Height() / 50);
  // Every label stands inside the section's frame: nothing is drawn beyond it (above it, the
  // window's top edge under the menu bar).
  const TXSection& section = state().xSection;
  const Rect frame =
      platform::MakeRect(section.left - 1, yRes() - 2 - section.top, section.right + 2, yRes() - section.bottom + 1);
  int outside = 0;
  for (std::int32_t v = 0; v < area.Height(); ++v)
    for (std::int32_t h = 0; h < area.Width(); ++h) {
      const std::size_t k =
          static_cast<std::size_t>(v) * static_cast<std::size_t>(area.Width()) + static_cast<std::size_t>(h);
      if (!frame.Contains({h, v})) outside += !SameColour(before[k], after[k], 0);
    }
  EXPECT_EQ(outside, 0);
  pageAndFile(true);

  Choose("Babs");  // Active Bond Strengths off
  ASSERT_FALSE(state().view.activeBondStrengths);
  Choose("Brdw");
  EXPECT_FALSE(state().bondStrengthsVisible);
  ASSERT_EQ(test::WorldPixels(view()), before);
  pageAndFile(false);
}

// Silicon's [110] section, 20 × 20 Å, with the Si–Si bond strengths drawn and every sum marked
// (0.938 against the 4 ± 0.5 asked): the picture file holds the balls' rims, the marked atoms'
// ringed discs, the frame and the bonds as circles and lines, and the shaded insides of the balls
// in a few images. Written as the runs of pixels those shapes set, this view's file was well over
// a megabyte.
TEST_F(ViewPrintingTest, SectionPictureIsLinesAndCircles) {
  ShowSection({1, 1, 0}, 20, 20);
  BondStrengthRec& rule = SiliconBondRule();
  rule.tolerance = 0.5f;
  rule.drawLines = rule.showValences = rule.showLengths = true;
  Choose("Brbs");
  ASSERT_TRUE(state().bondStrengthsVisible);
  ASSERT_TRUE(state().view.threeDBalls);
  Choose("Bpic");
  const std::string svg = ReadBytes(saveAs);
  const std::size_t atoms = state().screenAtoms.size();
  ASSERT_GE(atoms, 40u);
  RecordProperty("bytes", static_cast<int>(svg.size()));
  EXPECT_LT(svg.size(), 200'000u);
  // A rim a ball and a ring a marked disc.
  EXPECT_GE(Occurrences(svg, "<circle") + Occurrences(svg, "<ellipse"), atoms + atoms / 2);
  EXPECT_GE(Occurrences(svg, "<polyline") + Occurrences(svg, "<line"), 50u);
  EXPECT_LT(Occurrences(svg, "<path"), 10u);
  EXPECT_LT(Occurrences(svg, "<image") * 10, atoms);
  EXPECT_NE(svg.find("S=0.938"), std::string::npos);
}

// The section read back from its picture file is the canvas but for the smoothed edges of the
// lines and circles, with shaded and with flat balls, under the bonds' lines.
TEST_F(ViewPrintingTest, SectionPictureReadsBackAsTheCanvas) {
  BondStrengthRec& rule = SiliconBondRule();
  rule.drawLines = rule.onlyDeviations = true;  // lines alone: no sum lies outside 4 ± 4
  rule.tolerance = 4.0f;
  for (const bool shaded : {true, false}) {
    SCOPED_TRACE(shaded ? "shaded" : "flat");
    if (state().view.threeDBalls != shaded) Choose("B3db");
    ASSERT_EQ(state().view.threeDBalls, shaded);
    ShowSection({1, 1, 0}, 20, 20);
    Choose("Brbs");
    ASSERT_TRUE(state().bondStrengthsVisible);
    Choose("Bpic");
    const std::string svg = ReadBytes(saveAs);
    EXPECT_EQ(Occurrences(svg, "<text"), 0u);
    EXPECT_GE(Occurrences(svg, "<circle") + Occurrences(svg, "<ellipse"), state().screenAtoms.size());
    EXPECT_EQ(Occurrences(svg, "<image") > 0, shaded);
    EXPECT_EQ(FileUnlikeTheCanvas(), 0);
  }
}

TEST_F(ViewPrintingTest, ShadedBallsPictureIsSmallAndNamedAsSvg) {
  // Silicon's block of 3 × 3 × 3 cells as shaded balls, saved under a name typed without an
  // extension.
  Xtal& si = state().Slot(TCrystalId::A).xtal;
  si.nx = si.ny = si.nz = 3;
  app->ShowNewCrystal(TCrystalId::A);
  platform::DeliverPostedEvents();
  ASSERT_TRUE(state().view.threeDBalls);
  ASSERT_GE(state().screenAtoms.size(), 200u);
  saveAs = home.Folder() / "shaded";
  Choose("Bpic");
  EXPECT_FALSE(fs::exists(saveAs));
  saveAs = home.Folder() / "shaded.svg";
  ASSERT_TRUE(fs::exists(saveAs));
  const std::string svg = ReadBytes(saveAs);
  // The insides of the balls are embedded images; their rims, the cells' edges and the axis box
  // are circles and lines.
  EXPECT_LT(svg.size(), 1u << 20);
  const auto count = [&svg](const std::string& what) { return Occurrences(svg, what); };
  // Recorded shape by shape, this view's balls alone made some 150,000 of them.
  EXPECT_GE(count("<image"), 1u);
  EXPECT_LT(count("<path") + count("<rect") + count("<polyline"), 10000u);
  // Where balls overlap, the front ball's smoothed rim lets through the ball behind it, which the
  // canvas hides there, and the file's labels are texts, which a reader draws in a font of its
  // own (about 1.6 pixels in a thousand here).
  const Rect area = view().DrawingArea();
  EXPECT_LE(FileUnlikeTheCanvas(), area.Width() * area.Height() / 100);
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
  ASSERT_EQ(state().view.currentView, TViewKind::kCrystal);
  ASSERT_EQ(state().view.xtalView, TXtalViewKind::kUnitCellBlock);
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

TEST_F(ViewPrintingTest, PrintedPageShowsTheCanvasAtItsScaleWithItsZone) {
  // Silicon along [0 0 1] as the rotated crystal, printed to a PDF file and read back by poppler
  // at 72 dots per inch, so that a point of the page is a pixel.
  app->ShowNewCrystal(TCrystalId::A);
  platform::DeliverPostedEvents();
  ASSERT_EQ(state().view.currentView, TViewKind::kCrystal);
  Choose("Bprt");
  ASSERT_TRUE(fs::exists(pdf));
  EXPECT_NE(test_support::PdfText(pdf).find("Zone: 0 0 1"), std::string::npos);
  const test_support::TRenderedPage page = test_support::RenderPdfPage(pdf, 72);
  ASSERT_FALSE(page.empty()) << "pdftoppm (poppler-utils) could not render " << pdf;
  ASSERT_EQ(page.width, 595);  // A4, 210 × 297 mm
  ASSERT_EQ(page.height, 842);
  // The drawing area centred in the printable area inside the half-inch margins, one canvas pixel
  // to one point.
  const Rect area = view().DrawingArea();
  const int left = 36 + (523 - area.Width()) / 2, top = 36 + (770 - area.Height()) / 2;
  auto pagePixel = [&](int x, int y) {
    const auto& p = page.At(x, y);
    return platform::RGBColor{static_cast<std::uint16_t>(p[0] * 257), static_cast<std::uint16_t>(p[1] * 257),
                              static_cast<std::uint16_t>(p[2] * 257)};
  };
  int differing = 0, inked = 0, inkOutside = 0;
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x) {
      const bool inside = x >= left && x < left + area.Width() && y >= top && y < top + area.Height();
      if (!inside) {
        inkOutside += !SameColour(pagePixel(x, y), platform::kWhite, 0);
        continue;
      }
      const auto canvasPixel = view().OffscreenPort().GetPixel({area.left + x - left, area.top + y - top});
      differing += !SameColour(canvasPixel, pagePixel(x, y), 48);
      inked += !SameColour(canvasPixel, platform::kWhite, 0);
    }
  // The reader smooths the balls' embedded image (which the writer may compress with loss) and
  // may place it a pixel off; the lines and the text are drawn again. At most 2 % of the pixels
  // differ beyond 48 of 255 per channel.
  EXPECT_EQ(inkOutside, 0);
  EXPECT_GT(inked, area.Width() * area.Height() / 50);
  EXPECT_LE(differing, area.Width() * area.Height() / 50);
  // Every ball's centre where the canvas has it, in the ball's colour.
  int balls = 0;
  for (const ScreenAtomRec& atom : state().screenAtoms) {
    const Point centre{atom.sx, yRes() - atom.sy - 1};
    if (atom.radius < 3 || !area.Contains(centre)) continue;
    const auto canvasPixel = view().OffscreenPort().GetPixel(centre);
    if (SameColour(canvasPixel, platform::kWhite, 0)) continue;
    ++balls;
    EXPECT_TRUE(SameColour(pagePixel(left + centre.h - area.left, top + centre.v - area.top), canvasPixel, 48))
        << "ball at " << centre.h << ", " << centre.v;
  }
  EXPECT_GT(balls, 10);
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

TEST_F(ViewPrintingTest, ReciprocalLatticeIsInThePictureAndOnThePage) {
  // Silicon along [0 0 1] with its reciprocal lattice alone (Lattice ▸ Reciprocal Lattice).
  app->ShowNewCrystal(TCrystalId::A);
  platform::DeliverPostedEvents();
  Choose("Blt2");
  const TBuilderRecipLattice& lattice = *state().Slot(TCrystalId::A).xtal.recipLattice;
  ASSERT_EQ(lattice.voltage, 200.0f);
  ASSERT_EQ(lattice.scale, 150.0f);
  // g = (h, k)/a in the screen plane, a = 5.4309 Å: the spot's centre lies g·150 pixels from the
  // pattern centre, v up. 220 (4.46 V) and 400 (2.74 V) are excited at 200 kV; 200 (below
  // 1e-4 V) and 110 (extinct in a face-centred lattice) leave the paper white.
  const std::int32_t xRes = state().geometry.xRes, height = yRes();
  auto spot = [&](int h, int k) {
    const double a = 5.4309;
    return Point{static_cast<std::int32_t>(numeric::near(h / a * 150 + xRes * 0.5)),
                 height - static_cast<std::int32_t>(numeric::near(height * 0.5 + k / a * 150)) - 1};
  };
  struct Case {
    int h, k;
    bool drawn;
  };
  const Case cases[] = {{0, 0, true},  {2, 2, true},  {-2, 2, true}, {2, -2, true}, {4, 0, true},
                        {0, -4, true}, {2, 0, false}, {0, 2, false}, {1, 1, false}, {-1, 1, false}};
  // The lattice's own placement (what the canvas draws) is the geometry's.
  for (const Case& c : cases)
    if (c.drawn) {
      const Reflection* r = lattice.Find(static_cast<std::int16_t>(c.h), static_cast<std::int16_t>(c.k), 0);
      ASSERT_NE(r, nullptr);
      EXPECT_TRUE(r->shown);
      EXPECT_EQ((Point{r->screenH, r->screenV}), spot(c.h, c.k)) << c.h << " " << c.k;
    }
  const auto worlds = PictureAndPage();
  ASSERT_EQ(worlds.size(), 2u);
  for (std::size_t route = 0; route < worlds.size(); ++route) {
    ASSERT_TRUE(worlds[route]);
    const platform::TPort& paper = worlds[route]->Port();
    for (const Case& c : cases) {
      const Point p = spot(c.h, c.k);
      const platform::RGBColor expected = c.drawn ? platform::kBlack : platform::kWhite;
      EXPECT_TRUE(SameColour(paper.GetPixel(p), expected, 48))
          << (route == 0 ? "picture file" : "printed page") << ": " << c.h << " " << c.k;
    }
  }
}

TEST_F(ViewPrintingTest, MatrixPrecipitateViewPrintsItsPatternsAlone) {
  // Si as the matrix, NaCl as precipitate 1 in entry 40, over the NaCl block left in the screen
  // atoms (the real lattice switch still on): paper and picture hold the patterns only.
  OpenCrystal(TCrystalId::B, "NaCl.at");
  state().matrixPrecipitate.showPattern = {1, 1, 0, 0};
  state().Slot(TCrystalId::B).xtal.recipLattice->spotColor = 40;
  ASSERT_TRUE(SetMatrixPrecipitateRotationMatrices(state()));
  DrawMatrixPrecipitateDiffractionPattern(state(), view());
  platform::DeliverPostedEvents();
  ASSERT_EQ(state().view.currentView, TViewKind::kMatrixPrecipitate);
  ASSERT_TRUE(state().view.drawRealLattice);
  ASSERT_FALSE(state().screenAtoms.empty());
  const Reflection* b200 = state().Slot(TCrystalId::B).xtal.recipLattice->Find(2, 0, 0);
  ASSERT_TRUE(b200 != nullptr && b200->shown);
  const auto worlds = PictureAndPage();
  ASSERT_EQ(worlds.size(), 2u);
  for (const auto& world : worlds) {
    ASSERT_TRUE(world);
    // NaCl's 200 in its own colour, and nothing the canvas of this view does not show.
    EXPECT_TRUE(SameColour(world->Port().GetPixel({b200->screenH, b200->screenV}), CanvasColorTable()[40], 48));
    EXPECT_EQ(PixelsUnlikeTheCanvas(*world), 0);
  }
}

TEST_F(ViewPrintingTest, InterfaceViewPrintsBothLattices) {
  // Si over NaCl, the reciprocal lattices alone: A's pattern and B's, as the canvas shows them.
  ShowSiNaClInterface();
  Choose("Blt2");
  ASSERT_EQ(state().view.currentView, TViewKind::kInterface);
  for (const TCrystalId id : {TCrystalId::A, TCrystalId::B}) {
    const auto& reflections = state().Slot(id).xtal.recipLattice->reflections;
    ASSERT_TRUE(std::any_of(reflections.begin(), reflections.end(),
                            [](const Reflection& r) { return r.shown && (r.h != 0 || r.k != 0 || r.l != 0); }));
  }
  const auto worlds = PictureAndPage();
  ASSERT_EQ(worlds.size(), 2u);
  for (const auto& world : worlds) {
    ASSERT_TRUE(world);
    EXPECT_EQ(PixelsUnlikeTheCanvas(*world), 0);
  }
}

}  // namespace
}  // namespace qrvs::builder::test

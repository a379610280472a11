// The OpenGL drawing of the view crystal and the crystal window, under a virtual display with
// Mesa (without OpenGL these suites skip).

#include <gtest/gtest.h>

#include <numbers>
#include <unistd.h>

#include <GL/gl.h>
#include <GL/glu.h>
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/UserMessages.h"
#include "tests/support/OpenGLDrivers.h"
#include "tests/support/TestSupport.h"
#include "app/ui/TClipBoard.h"
#include "app/ui/TPrinter.h"
#include "crystal/ElementData.h"
#include "crystal/ui/CrystalWindowHooks.h"
#include "glview/CrystalOpenGL.h"
#include "glview/TAtomBondDialog.h"
#include "glview/TCrystalWindow.h"
#include "glview/TGLCrystal.h"
#include "glview/TOpenGLWindow.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/OpenGLSurface.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "platform/ui/SyntheticEvents.h"

namespace {

TAtom GLAtom(int z, float x, float y, float z3) {
  TAtom a;
  a.SetElement(z);
  a.atomicNumber = static_cast<std::int16_t>(z);
  a.x = x, a.y = y, a.z = z3;
  return a;
}

// Rock salt in P1, a = 5.64 Å.
std::unique_ptr<TGLCrystal> Salt() {
  std::vector<TAtom> atoms;
  const float fcc[4][3] = {{0, 0, 0}, {0.5f, 0.5f, 0}, {0.5f, 0, 0.5f}, {0, 0.5f, 0.5f}};
  for (const auto& p : fcc) atoms.push_back(GLAtom(11, p[0], p[1], p[2]));
  for (const auto& p : fcc) atoms.push_back(GLAtom(17, std::fmod(p[0] + 0.5f, 1.0f), p[1], p[2]));
  auto c = std::make_unique<TGLCrystal>(5.64f, 5.64f, 5.64f, atoms);
  c->SetShowFaceImages(true);
  c->CreateUnitCellViewAtoms();
  return c;
}

bool IsBlack(platform::RGBColor c) { return c.red < 1500 && c.green < 1500 && c.blue < 1500; }

class CrystalOpenGL : public ::testing::Test {
protected:
  void SetUp() override {
    std::string why;
    if (!platform::TOpenGLSurface::Create(8, 8, &why)) GTEST_SKIP() << "No OpenGL here: " << why;
    qrvs::test_support::KeepOpenGLDriversLoaded();
    LoadAtomDataFile();
    InstallCrystalWindowHooks();
  }
  void TearDown() override {
    for (TOpenGLWindow* w : TOpenGLWindow::OpenGLWindows()) delete w;
  }
  // Lit pixels of the window's content.
  static int Lit(TCrystalWindow& w) {
    int n = 0;
    for (int v = 0; v < w.ContentHeight(); ++v)
      for (int h = 0; h < w.ContentWidth(); ++h) n += IsBlack(w.Surface()->Pixel({h, v})) ? 0 : 1;
    return n;
  }
  qrvs::test_support::CapturedMessages mCaptured;
  std::vector<std::string>& mMessages = mCaptured.messages;
};

}  // namespace

// Every ball's projected centre lies within a pixel of the atom's centre in the crystal's own
// screen positions when both use the window's scale: along three zones and after turning.
TEST_F(CrystalOpenGL, BallsSitWhereTheSoftwareDrawingPutsThem) {
  auto window = new TCrystalWindow(Salt());
  TGLCrystal& c = window->Crystal();
  const int w = window->ContentWidth(), h = window->ContentHeight();
  const TVector zones[3] = {{0, 0, 1, 0}, {1, 1, 0, 0}, {1, 1, 1, 0}};
  for (int step = 0; step < 4; ++step) {
    if (step < 3) c.SetViewingDirection(zones[step]);
    else c.Rotate(17, -9, false);
    // The crystal's screen at the window's scale, its block centred in the content.
    c.mAngstromPerPixel = 1 / window->PixelsPerAngstrom();
    c.mViewRect = platform::MakeRect(0, 0, w, h);
    c.mViewWidth = static_cast<std::int16_t>(w), c.mViewHeight = static_cast<std::int16_t>(h);
    c.mPanX = c.mPanY = 0;
    c.SetCenter();
    c.UpdateViewAtoms();
    window->DoUpdate();
    ASSERT_NE(window->Surface(), nullptr);
    const TVector m = GLCrystalCentre(c);
    for (int i = 0; i < c.mNumScreenAtoms; ++i) {
      const SAtom& a = c.mScreenAtoms[static_cast<std::size_t>(i)];
      // Orthographic: x from −s to s over the width, y likewise over the height.
      const double s = window->ViewSize() / window->ViewZoom();
      const double px = (a.viewX - m.x + s) / (2 * s) * w;
      const double py = (a.viewY - m.y + s * h / w) / (2 * s * h / w) * h;
      EXPECT_NEAR(px, a.screenH, 1.0) << step << " " << i;
      EXPECT_NEAR(py, a.screenV, 1.0) << step << " " << i;
    }
  }
}

// The view of a structure does not take the bare title of the structure's document window: the
// Window menu names the two apart.
TEST_F(CrystalOpenGL, AStructuresViewIsNamedApartFromItsDocument) {
  std::unique_ptr<TGLCrystal> salt = Salt();
  std::strcpy(salt->mTitle.data(), "Si110");
  auto* window = new TCrystalWindow(static_cast<const TCrystal&>(*salt));
  EXPECT_EQ(window->PlatformWindow()->Title(), "Crystal Unit Cell Si110");
  window->Close();
}

// The crystal's own screen atoms follow the OpenGL picture by themselves (after a zoom and a
// turn too), so the ring of an inquiry lands on the atom as drawn: over the picture, in the
// window, not in the picture itself.
TEST_F(CrystalOpenGL, PickingMarksGoOverThePicture) {
  InstallCrystalOpenGLWindow();
  auto window = new TCrystalWindow(Salt());
  TGLCrystal& c = window->Crystal();
  window->DoWheelEvent({10, 10}, 96);
  platform::TKeyEvent right, down;
  right.charCode = 29;
  down.charCode = 31;
  window->DoKeyDown(right);
  window->DoKeyDown(down);
  ASSERT_NE(window->Surface(), nullptr);
  const int w = window->ContentWidth(), h = window->ContentHeight();
  const TVector m = GLCrystalCentre(c);
  const double s = window->ViewSize() / window->ViewZoom();
  ASSERT_GT(c.mNumScreenAtoms, 8);
  for (int i = 0; i < c.mNumScreenAtoms; ++i) {
    const SAtom& a = c.mScreenAtoms[static_cast<std::size_t>(i)];
    EXPECT_NEAR((a.viewX - m.x + s) / (2 * s) * w, a.screenH, 1.0) << i;
    EXPECT_NEAR((a.viewY - m.y + s * h / w) / (2 * s * h / w) * h, a.screenV, 1.0) << i;
  }
  // The front-most atom, at its centre in the window.
  const SAtom& front = c.mScreenAtoms[static_cast<std::size_t>(c.mNumScreenAtoms - 1)];
  const platform::Point centre{c.mViewRect.left + front.screenH, c.mViewRect.top + c.mViewHeight - front.screenV};
  std::vector<std::string> status;
  {
    const qrvs::test_support::CapturedMessages inquiry;
    c.Inquire(centre);
    status = inquiry.statuses;
  }
  ASSERT_FALSE(status.empty());
  EXPECT_NE(status.back().find(": at ("), std::string::npos) << status.back();
  auto ring = [](platform::RGBColor k) { return k.red > 45000 && k.green < 12000 && k.blue < 8000; };
  const platform::TPort& port = window->PlatformWindow()->Port();
  int onWindow = 0, inPicture = 0;
  for (int v = std::max(0, centre.v - 60); v < std::min(h, centre.v + 60); ++v)
    for (int u = std::max(0, centre.h - 60); u < std::min(w, centre.h + 60); ++u) {
      onWindow += ring(port.GetPixel({u, v})) ? 1 : 0;
      inPicture += ring(window->Surface()->Pixel({u, v})) ? 1 : 0;
    }
  EXPECT_GT(onWindow, inPicture + 20);
  // The next drawing of the view takes the mark away.
  window->DoUpdate();
  int left = 0;
  for (int v = std::max(0, centre.v - 60); v < std::min(h, centre.v + 60); ++v)
    for (int u = std::max(0, centre.h - 60); u < std::min(w, centre.h + 60); ++u) left += ring(port.GetPixel({u, v})) ? 1 : 0;
  EXPECT_EQ(left, inPicture);
}

// Space-filling balls have twice the radius (four times the area) of ball-and-stick ones; the
// wireframe draws no balls; the outline of 2 × 1 × 1 cells is one box.
TEST_F(CrystalOpenGL, StylesAndOutline) {
  auto* window = new TCrystalWindow(std::make_unique<TGLCrystal>(4, 4, 4, std::vector<TAtom>{GLAtom(29, 0.5f, 0.5f, 0.5f)}));
  TGLCrystal& c = window->Crystal();
  c.mShowUnitCell = 0;
  window->DoUpdate();
  const int small = Lit(*window);
  c.mDisplayStyle = TGLCrystal::kSpaceFilling;
  window->DoUpdate();
  const int large = Lit(*window);
  EXPECT_NEAR(static_cast<double>(large) / small, 4.0, 0.25);
  c.mDisplayStyle = TGLCrystal::kWireframe;
  window->DoUpdate();
  EXPECT_EQ(Lit(*window), 0);
  // Outline only: the middle column crosses the box's edges twice going down the picture.
  c.mShowUnitCell = 1;
  ASSERT_TRUE(window->ChangeCrystalUnitCells(2, 1, 1));
  window->DoUpdate();
  const int mid = window->ContentWidth() / 2;
  int crossings = 0;
  bool inside = false;
  for (int v = 0; v < window->ContentHeight(); ++v) {
    const bool lit = !IsBlack(window->Surface()->Pixel({mid, v}));
    crossings += lit && !inside ? 1 : 0;
    inside = lit;
  }
  EXPECT_EQ(crossings, 2);
}

// Keys: arrows turn by the step; Option changes the step (never below 1); Shift sizes the atoms.
TEST_F(CrystalOpenGL, ArrowKeys) {
  auto* window = new TCrystalWindow(Salt());
  TGLCrystal& c = window->Crystal();
  TCrystalWindow::SetRotationIncrement(1);
  platform::TKeyEvent key;
  key.modifiers.option = true;
  key.charCode = 28;
  window->DoKeyDown(key);
  EXPECT_EQ(TCrystalWindow::RotationIncrement(), 1);
  key.charCode = 29;
  for (int i = 0; i < 3; ++i) window->DoKeyDown(key);
  EXPECT_EQ(TCrystalWindow::RotationIncrement(), 4);
  const TMatrix before = c.mDisplayRotation;
  key.modifiers = {};
  key.charCode = 28;
  window->DoKeyDown(key);
  // A turn of −4 × 0.75° about the view's y axis.
  const float cosine = before.m[0][0] * c.mDisplayRotation.m[0][0] + before.m[0][2] * c.mDisplayRotation.m[0][2];
  EXPECT_NEAR(cosine, std::cos(3.0 * std::numbers::pi / 180), 1e-4);
  const float size = c.mAtomSizeFactor;
  key.modifiers.shift = true;
  window->DoKeyDown(key);
  EXPECT_NEAR(c.mAtomSizeFactor, size / 1.1, 1e-6);
  TCrystalWindow::SetRotationIncrement(1);
}

// A right-button drag of 10 pixels upwards zooms by 1.1; the zoom stops at 0.2 and 8; a right
// click without a drag opens the context menu.
TEST_F(CrystalOpenGL, RightButtonZoomsOrOpensTheMenu) {
  auto* window = new TCrystalWindow(Salt());
  platform::TPlatformWindow& pw = *window->PlatformWindow();
  platform::PostMouseDown(pw, {200, 200}, platform::MouseButton::Secondary);
  platform::PostMouseMove(pw, {200, 190});
  platform::PostMouseUp(pw, {200, 190}, platform::MouseButton::Secondary);
  platform::DeliverPostedEvents();
  EXPECT_NEAR(window->ViewZoom(), 1.1, 1e-6);
  EXPECT_NEAR(window->ModelView()[0], 1.1, 1e-6);
  for (int i = 0; i < 4; ++i) window->DoWheelEvent({0, 0}, 480);
  EXPECT_DOUBLE_EQ(window->ViewZoom(), TCrystalWindow::kMaxZoom);
  EXPECT_NEAR(window->ModelView()[0], 8, 1e-9);
  for (int i = 0; i < 3; ++i) window->DoWheelEvent({0, 0}, -400);
  EXPECT_DOUBLE_EQ(window->ViewZoom(), TCrystalWindow::kMinZoom);

  int asked = 0;
  const auto previous = platform::InstallModalResponder([&](const platform::TModalQuestion& q) {
    if (q.kind == platform::QuestionKind::PopUpMenu) ++asked;
    platform::TModalAnswer a;
    a.button = TCrystalWindow::kWireframeItem;
    return a;
  });
  platform::TMouseEvent click;
  click.button = platform::MouseButton::Secondary;
  click.where = {100, 100};
  window->DoMouseRightClick(click);
  platform::InstallModalResponder(previous);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(window->Crystal().mDisplayStyle, TGLCrystal::kWireframe);
}

// Cells 2, 2, 2 of a 4 Å cell give the half-size 0.5 · 8 + 4, and 6, 6, 6 give 12 + 10; unusable
// counts are refused and leave the view as it was.
TEST_F(CrystalOpenGL, UnitCellsAndViewSize) {
  auto* window = new TCrystalWindow(std::make_unique<TGLCrystal>(4, 4, 4, std::vector<TAtom>{GLAtom(29, 0, 0, 0)}));
  ASSERT_TRUE(window->ChangeCrystalUnitCells(2, 2, 2));
  EXPECT_DOUBLE_EQ(window->ViewSize(), 8);
  ASSERT_TRUE(window->ChangeCrystalUnitCells(6, 6, 6));
  EXPECT_DOUBLE_EQ(window->ViewSize(), 22);
  for (const auto& bad : {std::array<int, 3>{0, 1, 1}, {1, -2, 1}, {300, 300, 1}, {40000, 1, 1}}) {
    mMessages.clear();
    EXPECT_FALSE(window->ChangeCrystalUnitCells(bad[0], bad[1], bad[2]));
    EXPECT_EQ(mMessages.size(), 1u);
    EXPECT_EQ(window->Crystal().mCellsU, 6);
    EXPECT_DOUBLE_EQ(window->ViewSize(), 22);
  }
}

// Copy and paste open a second and a third window; Option-Close closes them all.
TEST_F(CrystalOpenGL, CopyPasteAndCloseAll) {
  TClipBoard clip(1);
  gClipBoard = &clip;
  auto* window = new TCrystalWindow(Salt());
  window->OnCommandCopy();
  window->OnCommandPaste();
  window->OnCommandPaste();
  EXPECT_EQ(TOpenGLWindow::OpenGLWindows().size(), 3u);
  auto* pasted = dynamic_cast<TCrystalWindow*>(TOpenGLWindow::OpenGLWindows()[1]);
  ASSERT_NE(pasted, nullptr);
  EXPECT_EQ(pasted->Crystal().mNumCellAtoms, 8);
  // The Option key is held in another window, which stays open to see it released.
  TWindow keys(platform::TWindowSpec{});
  platform::PostModifierKeys(*keys.PlatformWindow(), {false, false, true, false}, true);
  platform::DeliverPostedEvents();
  window->OnCommandClose();
  platform::PostModifierKeys(*keys.PlatformWindow(), {false, false, true, false}, false);
  platform::DeliverPostedEvents();
  EXPECT_EQ(TOpenGLWindow::OpenGLWindows().size(), 0u);
  gClipBoard = nullptr;
}

// Results in New Window, chosen with a crystal view in front, is the program's option: the view
// neither takes it nor closes.
TEST_F(CrystalOpenGL, ResultsInNewWindowLeavesTheViewOpen) {
  auto* window = new TCrystalWindow(Salt());
  const std::uint32_t resultsInNewWindow = platform::FourChar("iplc");
  EXPECT_FALSE(window->UpdateCommandStatus(resultsInNewWindow));
  EXPECT_FALSE(window->HandleCommand(resultsInNewWindow));
  platform::DeliverPostedEvents();
  EXPECT_EQ(TOpenGLWindow::OpenGLWindows().size(), 1u);
}

// The picture read back from OpenGL is turned top row first, for pictures of one and two rows
// too, and the window's snapshot is the picture it drew; the printed picture shrinks to the page
// and is never enlarged.
TEST_F(CrystalOpenGL, SnapshotAndPrintedSize) {
  for (const int height : {1, 2, 5}) {
    std::string why;
    auto surface = platform::TOpenGLSurface::Create(4, height, &why);
    ASSERT_TRUE(surface) << why;
    // Red in the top row, blue below it (OpenGL counts rows from the bottom).
    surface->Render([&] {
      glClearColor(0, 0, 1, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      glEnable(GL_SCISSOR_TEST);
      glScissor(0, height - 1, 4, 1);
      glClearColor(1, 0, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      glDisable(GL_SCISSOR_TEST);
    });
    EXPECT_EQ(surface->Pixel({1, 0}), (platform::RGBColor{65535, 0, 0})) << height;
    if (height > 1) {
      EXPECT_EQ(surface->Pixel({1, height - 1}), (platform::RGBColor{0, 0, 65535})) << height;
    }
  }
  auto* window = new TCrystalWindow(Salt());
  window->CreateImageFromView();
  ASSERT_NE(window->Snapshot(), nullptr);
  for (const platform::Point p : {platform::Point{256, 256}, platform::Point{10, 300}, platform::Point{300, 40}})
    EXPECT_EQ(window->Snapshot()->Port().GetPixel(p), window->Surface()->Pixel(p));
  const platform::Rect page = platform::MakeRect(0, 0, 576, 734);
  const platform::Rect big = FitOnPage(1000, 500, page);
  EXPECT_EQ(big.Width(), 576);
  EXPECT_EQ(big.Height(), 288);
  const platform::Rect small = FitOnPage(300, 200, page);
  EXPECT_EQ(small.Width(), 300);
  EXPECT_EQ(small.left, 288 - 150);
  EXPECT_EQ(small.top, 367 - 100);
}

namespace {

struct TDecodedMovie {
  int frames = 0;
  int width = 0, height = 0;
  AVRational timeBase{0, 1};
  std::int64_t duration = 0;
  std::string codec;
};

TDecodedMovie DecodeMovie(const std::filesystem::path& path) {
  TDecodedMovie out;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return out;
  avformat_find_stream_info(format, nullptr);
  AVStream* stream = format->streams[0];
  out.timeBase = stream->time_base;
  out.duration = stream->duration;
  out.width = stream->codecpar->width;
  out.height = stream->codecpar->height;
  const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
  out.codec = decoder ? decoder->name : "";
  AVCodecContext* codec = avcodec_alloc_context3(decoder);
  avcodec_parameters_to_context(codec, stream->codecpar);
  avcodec_open2(codec, decoder, nullptr);
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  auto take = [&] {
    while (avcodec_receive_frame(codec, frame) >= 0) ++out.frames;
  };
  while (av_read_frame(format, packet) >= 0) {
    avcodec_send_packet(codec, packet);
    av_packet_unref(packet);
    take();
  }
  avcodec_send_packet(codec, nullptr);
  take();
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&codec);
  avformat_close_input(&format);
  return out;
}

}  // namespace

// Print ('prnt') prints the picture of the view into the PDF file the print dialog names.
TEST_F(CrystalOpenGL, PrintsToPdf) {
  auto* window = new TCrystalWindow(Salt());
  const auto pdf = std::filesystem::temp_directory_path() / ("glview_print_test_" + std::to_string(getpid()) + ".pdf");
  std::filesystem::remove(pdf);
  const auto previous = platform::InstallModalResponder([&](const platform::TModalQuestion& q) {
    platform::TModalAnswer a;
    if (q.kind == platform::QuestionKind::PrintDialog) a.file = pdf;
    return a;
  });
  EXPECT_TRUE(window->HandleCommand(platform::FourChar("prnt")));
  platform::InstallModalResponder(previous);
  ASSERT_TRUE(std::filesystem::exists(pdf));
  EXPECT_GT(std::filesystem::file_size(pdf), 1000u);
  EXPECT_EQ(window->Snapshot(), nullptr);  // the snapshot goes with the print
  std::filesystem::remove(pdf);
}

// The movie turns the crystal once around: 480 frames of 60/600 s in the animation codec; a
// failure is said and leaves no file. A small window: every frame is drawn, read back and
// encoded, and none of this depends on the size.
TEST_F(CrystalOpenGL, MovieTurnsOnceAround) {
  auto* window = new TCrystalWindow(std::make_unique<TGLCrystal>(4, 4, 4, std::vector<TAtom>{GLAtom(29, 0, 0, 0)}));
  window->PlatformWindow()->Show();
  window->PlatformWindow()->SetContentSize(64, 48);
  platform::DeliverPostedEvents();
  const TMatrix before = window->Crystal().mDisplayRotation;
  const auto file = std::filesystem::temp_directory_path() / ("glview_movie_test_" + std::to_string(getpid()) + ".mov");
  ASSERT_TRUE(window->WriteMovie(file));
  const TDecodedMovie movie = DecodeMovie(file);
  EXPECT_EQ(movie.frames, TCrystalWindow::kMovieFrames);
  EXPECT_EQ(movie.width, 64);
  EXPECT_EQ(movie.height, 48);
  EXPECT_EQ(movie.codec, "qtrle");
  EXPECT_EQ(movie.timeBase.den, 600);
  EXPECT_EQ(movie.duration * 600 * movie.timeBase.num / movie.timeBase.den, 480 * 60);
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(window->Crystal().mDisplayRotation.m[r][k], before.m[r][k], 1e-3);
  std::filesystem::remove(file);
  mMessages.clear();
  EXPECT_FALSE(window->WriteMovie("/nonexistent-folder/x.mov"));
  EXPECT_EQ(mMessages.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists("/nonexistent-folder/x.mov"));
}

// The bond dialog: a click at x 210 selects and switches a rule; lengths that are no number, out
// of range or the wrong way round add no rule and are said; the range switches include both bounds and keep to the
// pair's order; delete; toggle all; Cancel restores what the dialog opened with.
TEST_F(CrystalOpenGL, BondDialog) {
  auto* window = new TCrystalWindow(Salt());
  TGLCrystal& c = window->Crystal();
  c.CreateBonds();
  ASSERT_GE(c.mBondList.GetNumberOfBonds(), 1);
  const long rules = c.mBondList.GetNumberOfBonds();
  const bool drawn = c.mBondList.GetBond(0)->draw;
  const float thickness = TGLCrystal::mBondThickness;
  TAtomBondDialog dialog(c);
  ASSERT_NE(dialog.PlatformWindow(), nullptr);
  const platform::Rect list = dialog.PlatformWindow()->ControlBounds(platform::QrvsId(1));
  dialog.ClickList({list.left + 210, list.top + 5});
  EXPECT_EQ(dialog.SelectedRow(), 0);
  EXPECT_EQ(c.mBondList.GetBond(0)->draw, !drawn);
  EXPECT_FALSE(dialog.GetDialogItemText(4).value_or("").empty());
  const char* const range = "A bond length must lie from 0 to 1000 \u00C5";
  const struct {
    const char *low, *high, *said;
  } refused[] = {
      {"", "", range},
      {"1,5", "1.7", "\"1,5\" is not a number: type a decimal point (1.5)"},
      {"1.5", "1.7 A", "\"1.7 A\" is not a number"},
      {"1.5", "1e5", range},
      {"1.8", "1.7", "The shortest bond length must not exceed the longest"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(std::string(r.low) + " to " + r.high);
    std::vector<std::string> said;
    const TMessageSinks sinks =
        InstallMessageSinks({[&](std::string_view t) { said.emplace_back(t); }, nullptr, nullptr, nullptr});
    dialog.SetDialogItemText(4, r.low);
    dialog.SetDialogItemText(5, r.high);
    dialog.DoDialogCommand(platform::FourChar("dg10"));
    dialog.DoDialogCommand(platform::FourChar("dg09"));
    InstallMessageSinks(sinks);
    EXPECT_EQ(said, (std::vector<std::string>{r.said, r.said}));
    EXPECT_EQ(c.mBondList.GetNumberOfBonds(), rules);
  }
  // A rule of 1.5–1.7 between the first two elements of the pop-ups.
  dialog.SetDialogItemText(4, "1.5");
  dialog.SetDialogItemText(5, "1.7");
  dialog.DoDialogCommand(platform::FourChar("dg10"));
  ASSERT_EQ(c.mBondList.GetNumberOfBonds(), rules + 1);
  TBondData* added = c.mBondList.GetBond(rules);
  ASSERT_NE(added, nullptr);
  EXPECT_FLOAT_EQ(added->minLength, 1.5f);
  EXPECT_FLOAT_EQ(added->maxLength, 1.7f);
  dialog.PlatformWindow()->SetControlValue(platform::QrvsId(12), dialog.PlatformWindow()->GetControlValue(platform::QrvsId(2)));
  dialog.PlatformWindow()->SetControlValue(platform::QrvsId(13), dialog.PlatformWindow()->GetControlValue(platform::QrvsId(3)));
  dialog.SetDialogItemText(14, "1.5");
  dialog.SetDialogItemText(15, "1.69");
  dialog.DoDialogCommand(platform::FourChar("dg19"));
  EXPECT_TRUE(c.mBondList.GetBond(rules)->draw);
  dialog.SetDialogItemText(15, "1.7");
  dialog.DoDialogCommand(platform::FourChar("dg19"));
  EXPECT_FALSE(c.mBondList.GetBond(rules)->draw);
  dialog.DoDialogCommand(platform::FourChar("dg18"));
  EXPECT_TRUE(c.mBondList.GetBond(rules)->draw);
  // A bound that is no number switches nothing.
  dialog.SetDialogItemText(15, "1,7");
  dialog.DoDialogCommand(platform::FourChar("dg19"));
  EXPECT_TRUE(c.mBondList.GetBond(rules)->draw);
  // Delete the selected rule; then toggle all.
  dialog.DoDialogCommand(platform::FourChar("dg20"));
  EXPECT_EQ(c.mBondList.GetNumberOfBonds(), rules);
  EXPECT_FALSE(dialog.PlatformWindow()->IsControlEnabled(platform::QrvsId(20)));
  const bool all = dialog.AllDrawn();
  dialog.DoDialogCommand(platform::FourChar("dg30"));
  dialog.CollectDialogInput();
  for (long r = 0; r < c.mBondList.GetNumberOfBonds(); ++r) EXPECT_EQ(c.mBondList.GetBond(r)->draw, !all);
  dialog.SetDialogItemText(6, "0.3");
  // Cancel: everything as it was.
  const auto previous = platform::InstallModalResponder([](const platform::TModalQuestion&) {
    platform::TModalAnswer a;
    a.command = platform::FourChar("not!");
    return a;
  });
  EXPECT_EQ(dialog.DoModal(), 0);
  platform::InstallModalResponder(previous);
  EXPECT_EQ(c.mBondList.GetNumberOfBonds(), rules);
  EXPECT_EQ(c.mBondList.GetBond(0)->draw, drawn);
  EXPECT_FLOAT_EQ(TGLCrystal::mBondThickness, thickness);
}

// Save As writes the crystal as a CIF file where the panel says, named after its title; Cancel
// writes nothing.
TEST_F(CrystalOpenGL, SaveAsWritesTheCifFile) {
  auto* window = new TCrystalWindow(Salt());
  std::strcpy(window->Crystal().mTitle.data(), "salt");
  const auto file = std::filesystem::temp_directory_path() / ("glview_salt_" + std::to_string(getpid()) + ".cif");
  std::filesystem::remove(file);
  bool cancel = false;
  platform::TModalQuestion asked;
  const auto previous = platform::InstallModalResponder([&](const platform::TModalQuestion& q) {
    asked = q;
    platform::TModalAnswer a;
    if (q.kind == platform::QuestionKind::SavePanel && !cancel) a.file = file;
    return a;
  });
  EXPECT_TRUE(window->HandleCommand(platform::FourChar("svas")));
  EXPECT_EQ(asked.text, "Save As CIF File:");
  EXPECT_EQ(asked.defaultName, "salt.cif");
  ASSERT_TRUE(std::filesystem::exists(file));
  std::ifstream in(file);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.rfind("data_salt\n\n", 0), 0u);
  for (const char* element : {"  Na  ", "  Cl  "}) {
    int atoms = 0;
    for (std::size_t at = text.find(element); at != std::string::npos; at = text.find(element, at + 1)) ++atoms;
    EXPECT_EQ(atoms, 4) << element;
  }
  std::filesystem::remove(file);
  cancel = true;
  EXPECT_FALSE(window->SaveAsCif());
  EXPECT_FALSE(std::filesystem::exists(file));
  platform::InstallModalResponder(previous);
}

// The base window's test scene: the blue cube fills the middle of the picture and the two balls
// are lit in their own colours, also after a crystal window has drawn with its own state.
TEST_F(CrystalOpenGL, TestSceneIsLitWhateverWasDrawnBefore) {
  auto check = [](TOpenGLWindow& w) {
    w.Draw();
    ASSERT_NE(w.Surface(), nullptr);
    const platform::RGBColor centre = w.Surface()->Pixel({w.ContentWidth() / 2, w.ContentHeight() / 2});
    EXPECT_FALSE(IsBlack(centre)) << centre.red << " " << centre.green << " " << centre.blue;
    int blue = 0, green = 0;
    for (int v = 0; v < w.ContentHeight(); v += 2)
      for (int h = 0; h < w.ContentWidth(); h += 2) {
        const platform::RGBColor c = w.Surface()->Pixel({h, v});
        blue += c.blue > 2 * c.red + 1000 && c.blue > 2 * c.green + 1000;
        green += c.green > 2 * c.red + 1000 && c.green > 2 * c.blue + 1000;
      }
    EXPECT_GT(blue, 100);
    EXPECT_GT(green, 100);
  };
  TOpenGLWindow first(platform::MakeRect(50, 50, 350, 350), "Scene");
  check(first);
  auto* crystal = new TCrystalWindow(Salt());
  crystal->Draw();
  TOpenGLWindow second(platform::MakeRect(60, 60, 360, 360), "Scene again");
  check(second);
}

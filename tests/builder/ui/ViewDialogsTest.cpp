// The draw-crystal dialog (143) and the movie (dialog 148, the save panel and the .mov file read
// back with libavformat), answered through the platform's modal responder.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <unistd.h>
#include <vector>

#include "builder/TBuilderState.h"
#include "numeric/TMatrix.h"
#include "builder/ViewRotation.h"
#include "builder/ui/MovieDialog.h"
#include "builder/ui/UnitCellViewDialog.h"
#include "builder/ui/ViewCommands.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "platform/ui/RecordedPicture.h"
#include "platform/ui/SyntheticEvents.h"
#include "tests/builder/ui/ViewWindowTestSupport.h"
#include "tests/support/DecodedMovie.h"

namespace qrvs::builder::test {
namespace {

namespace fs = std::filesystem;

// Types the text over the field's, key by key, as a person does.
void TypeKeys(platform::TPlatformWindow& w, int item, const std::string& text) {
  w.FocusControl(platform::ItemId(item));
  w.SelectControlText(platform::ItemId(item));
  if (text.empty()) platform::PostKey(w, 8);
  for (const char c : text) platform::PostKey(w, static_cast<unsigned char>(c));
  platform::DeliverPostedEvents();
}

// Counts of cells, zone indices and the section's size typed that are no whole number in range,
// no number at all or no size: each refused with its message and the dialog stays; the next sound
// entry draws the view.
TEST(BuilderUnitCellViewDialog, CountsIndicesAndSizesOutOfRangeAreRefused) {
  constexpr const char* kCells = "The number of unit cells must be a whole number from 1 to 100";
  constexpr const char* kZone = "Zone indices must be whole numbers between -999 and 999";
  constexpr const char* kField = "The field of view must be greater than 0 \u00c5 and at most 100000 \u00c5";
  struct Case {
    bool section;
    int item;
    const char* typed;
    const char* refusal;
  };
  const Case cases[] = {
      {false, 46, "0", kCells},
      {false, 46, "250", kCells},
      {false, 46, "1e9", kCells},
      {false, 46, "two", "\"two\" is not a number"},
      {false, 46, "2.5", kCells},
      {false, 46, "", kCells},
      {false, 5, "nan", "\"nan\" is not a number"},
      {false, 6, "1,5", "\"1,5\" is not a number: type a decimal point (1.5)"},
      {false, 7, "", kZone},
      {true, 9, "nan", "\"nan\" is not a number"},
      {true, 10, "-5", kField},
      {true, 9, "30 x", "\"30 x\" is not a number"},
      {true, 10, "1e30", kField},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.item) + " '" + c.typed + "'");
    TViewFixture f("Si.at");
    std::vector<std::string> asked;
    TQuestionRecorder questions(Answer({[&](platform::TPlatformWindow& w) {
                                          EXPECT_EQ(w.GetControlText(platform::ItemId(5)), "0");
                                          Click(w, c.section ? 4 : 3);
                                          TypeKeys(w, c.item, c.typed);
                                          Click(w, 1);
                                        },
                                        [&](platform::TPlatformWindow& w) {
                                          TypeKeys(w, c.item, c.section ? "20" : c.item == 46 ? "3" : "1");
                                          Click(w, 1);
                                        }},
                                       std::nullopt, asked));
    EXPECT_TRUE(DoDrawCrystal(f.state, f.window));
    EXPECT_EQ(asked, (std::vector<std::string>{"143", "143"}));
    EXPECT_EQ(f.messages, std::vector<std::string>{c.refusal});
    if (c.item == 46) {
      EXPECT_EQ(f.state.CurrentXtal().nx, 3);
      EXPECT_EQ(f.state.view.xtalView, TXtalViewKind::kUnitCellBlock);
      EXPECT_EQ(f.window.Window().Title(), "Unit Cell View of Si");
    }
    if (c.section) {
      EXPECT_EQ(c.item == 9 ? f.state.view.fieldOfViewX : f.state.view.fieldOfViewY, 20.0f);
    }
    EXPECT_FALSE(f.state.screenAtoms.empty());
  }
}

TEST(BuilderUnitCellViewDialog, PlaneItemsFollowTheRadiosAndCancelChangesNothing) {
  TViewFixture f("Si.at");
  ViewCrystalInWindow(f.state, f.window, {0, 0, 1});
  const std::string title = f.window.Window().Title();
  const auto pixels = WindowPixels(f.window);
  std::vector<std::string> asked;
  auto enabled = [](platform::TPlatformWindow& w) {
    return std::vector<bool>{w.IsControlEnabled(platform::ItemId(29)), w.IsControlEnabled(platform::ItemId(30)),
                             w.IsControlEnabled(platform::ItemId(31))};
  };
  TQuestionRecorder questions(Answer({[&](platform::TPlatformWindow& w) {
                                       EXPECT_EQ(enabled(w), std::vector<bool>(3, true));
                                       Click(w, 4);
                                       EXPECT_EQ(w.GetControlValue(platform::ItemId(3)), 0);
                                       EXPECT_EQ(enabled(w), std::vector<bool>(3, false));
                                       Click(w, 3);
                                       EXPECT_EQ(w.GetControlValue(platform::ItemId(4)), 0);
                                       EXPECT_EQ(enabled(w), std::vector<bool>(3, true));
                                       Click(w, 36);
                                       EXPECT_EQ(w.GetControlValue(platform::ItemId(8)), 0);
                                       Click(w, 29);
                                       w.SetControlText(platform::ItemId(46), "7");
                                       Click(w, 2);
                                     }},
                                     std::nullopt, asked));
  EXPECT_FALSE(DoDrawCrystal(f.state, f.window));
  const Xtal& x = f.state.CurrentXtal();
  EXPECT_EQ(x.nx, 1);
  EXPECT_FALSE(x.showPlane);
  EXPECT_FALSE(x.reciprocalZone);
  EXPECT_EQ(f.window.Window().Title(), title);
  EXPECT_EQ(WindowPixels(f.window), pixels);
}

TEST(BuilderUnitCellViewDialog, MillerIndicesBeyond999AreRefused) {
  TViewFixture f("Si.at");
  std::vector<std::string> asked;
  TQuestionRecorder questions(Answer({[&](platform::TPlatformWindow& w) {
                                        Click(w, 29);
                                        w.SetControlText(platform::ItemId(33), "-1000");
                                        Click(w, 1);
                                      },
                                      [&](platform::TPlatformWindow& w) {
                                        EXPECT_EQ(w.GetControlText(platform::ItemId(33)), "-1000");
                                        w.SetControlText(platform::ItemId(33), "-999");
                                        Click(w, 1);
                                      }},
                                     std::nullopt, asked));
  EXPECT_TRUE(DoDrawCrystal(f.state, f.window));
  EXPECT_EQ(asked, (std::vector<std::string>{"143", "143"}));
  EXPECT_EQ(f.messages, std::vector<std::string>{"Miller indices must lie between -999 and 999"});
  EXPECT_TRUE(f.state.CurrentXtal().showPlane);
  EXPECT_EQ(f.state.CurrentXtal().planeK, -999);
}

// Quartz (hexagonal) with the plane-normal radio and (1 1 1) typed: the view looks along the
// normal to that plane, which in this cell is not the direction [1 1 1].
TEST(BuilderUnitCellViewDialog, APlaneNormalZoneIsViewedAlongTheNormal) {
  TViewFixture f("quartz.at");
  std::vector<std::string> asked;
  TQuestionRecorder questions(Answer({[&](platform::TPlatformWindow& w) {
                                       Click(w, 36);
                                       for (int item : {5, 6, 7}) w.SetControlText(platform::ItemId(item), "1");
                                       Click(w, 1);
                                     }},
                                     std::nullopt, asked));
  ASSERT_TRUE(DoDrawCrystal(f.state, f.window));
  EXPECT_TRUE(f.state.CurrentXtal().reciprocalZone);
  // The normal n = h a* + k b* + l c*, the reciprocal axes being the columns of T⁻¹.
  const TMatrix& t = f.state.Slot(TCrystalId::A).T;
  TMatrix inverse;
  InvertMatrix(t, inverse);
  std::array<double, 3> n{}, q{};
  for (int r = 0; r < 3; ++r) n[static_cast<std::size_t>(r)] = inverse.m[r][0] + inverse.m[r][1] + inverse.m[r][2];
  const TMatrix& d = f.state.geometry.displayRot;
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) q[static_cast<std::size_t>(c)] += n[static_cast<std::size_t>(r)] * d.m[r][c];
  const double length = std::hypot(q[0], q[1], q[2]);
  EXPECT_NEAR(q[0] / length, 0, 1e-5);
  EXPECT_NEAR(q[1] / length, 0, 1e-5);
  EXPECT_GT(q[2], 0);
  // [1 1 1] itself is tilted away from the viewer's axis.
  std::array<double, 3> direction{};
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r)
      for (int k = 0; k < 3; ++k) direction[static_cast<std::size_t>(c)] += t.m[k][r] * d.m[r][c];
  EXPECT_GT(std::hypot(direction[0], direction[1]) / std::hypot(direction[0], direction[1], direction[2]), 0.1);
}

class BuilderMovie : public ::testing::Test {
protected:
  void SetUp() override {
    mFolder = fs::temp_directory_path() / ("builder-movie-" + std::to_string(::getpid()));
    fs::create_directories(mFolder);
    ViewCrystalInWindow(f.state, f.window, {0, 0, 1});
    // A turned start, so that the return to it is not the identity's.
    RotateByKeys(f.state, 7, -3, false);
    RedrawCrystalView(f.state, f.window);
    start = f.state.geometry.displayRot;
  }
  void TearDown() override { fs::remove_all(mFolder); }
  // A small window: every frame is drawn, recorded and encoded, and the equalities below hold
  // at any size.
  TViewFixture f{"Si.at", 120};
  fs::path mFolder;
  TMatrix start;
  std::vector<std::string> asked;
};

TEST_F(BuilderMovie, SixtyFramesOfOneTurnReadBack) {
  // A name typed without an extension: the movie gets ".mov".
  const fs::path typed = mFolder / "turn", file = mFolder / "turn.mov";
  TQuestionRecorder questions(Answer({[&](platform::TPlatformWindow& w) {
                                       EXPECT_EQ(w.GetControlText(platform::ItemId(4)), "60");
                                       EXPECT_EQ(w.GetControlValue(platform::ItemId(8)), 1);
                                       Click(w, 7);
                                       EXPECT_EQ(w.GetControlValue(platform::ItemId(8)), 0);
                                       Click(w, 1);
                                     }},
                                     typed, asked));
  ASSERT_TRUE(DoMakeMovie(f.state, f.window));
  EXPECT_EQ(asked, (std::vector<std::string>{"148", "save panel"}));
  EXPECT_FALSE(fs::exists(typed));
  EXPECT_EQ(f.state.geometry.whichRotAxis, 0);
  ExpectMatrixNear(f.state.geometry.displayRot, start, 1e-4);
  const DecodedMovie movie = DecodeMovie(file);
  ASSERT_EQ(movie.frames.size(), 60u);
  const platform::Rect bounds = f.window.Window().Port().Bounds();
  EXPECT_EQ(movie.width, bounds.Width());
  EXPECT_EQ(movie.height, bounds.Height() - 15);
  // The last frame is the view as it stands now, pixel for pixel; the turn changed the others.
  std::vector<std::uint8_t> shown;
  for (const platform::RGBColor& c : WorldPixels(f.window))
    for (const std::uint16_t channel : {c.red, c.green, c.blue}) shown.push_back(static_cast<std::uint8_t>(channel >> 8));
  EXPECT_EQ(movie.frames.back(), shown);
  EXPECT_NE(movie.frames[29], shown);
}

TEST_F(BuilderMovie, CancelWritesNothing) {
  const fs::path file = mFolder / "never.mov";
  {
    TQuestionRecorder questions(Answer({[&](platform::TPlatformWindow& w) {
                                          Click(w, 9);
                                          Click(w, 2);
                                        }},
                                       file, asked));
    f.state.geometry.whichRotAxis = 0;
    EXPECT_FALSE(DoMakeMovie(f.state, f.window));
    EXPECT_EQ(f.state.geometry.whichRotAxis, 0);
  }
  {
    TQuestionRecorder questions(Answer({[&](platform::TPlatformWindow& w) { Click(w, 1); }}, std::nullopt, asked));
    EXPECT_FALSE(DoMakeMovie(f.state, f.window));
  }
  EXPECT_EQ(asked, (std::vector<std::string>{"148", "148", "save panel"}));
  EXPECT_FALSE(fs::exists(file));
  EXPECT_TRUE(fs::is_empty(mFolder));
  ExpectMatrixNear(f.state.geometry.displayRot, start, 0);
}

TEST_F(BuilderMovie, AFrameThatCannotBeRecordedEndsTheMovieWithTheFramesSoFar) {
  const fs::path file = mFolder / "short.mov";
  TQuestionRecorder questions(Answer({[&](platform::TPlatformWindow& w) { Click(w, 1); }}, file, asked));
  int frames = 0;
  EXPECT_TRUE(DoMakeMovie(f.state, f.window, [&]() -> std::unique_ptr<platform::TRecordedPicture> {
    if (++frames == 11) return nullptr;
    return RecordMovieFrame(f.state, f.window);
  }));
  EXPECT_EQ(f.messages, std::vector<std::string>{"Out of Memory"});
  EXPECT_EQ(DecodeMovie(file).frames.size(), 10u);
}

// No event is served while the frames are made: the dialog is off the screen before the first.
TEST_F(BuilderMovie, TheDialogIsGoneBeforeTheFirstFrame) {
  const fs::path file = mFolder / "gone.mov";
  platform::TPlatformWindow* dialog = nullptr;
  TQuestionRecorder questions(Answer({[&](platform::TPlatformWindow& w) {
                                       dialog = &w;
                                       w.SetControlText(platform::ItemId(4), "2");
                                       Click(w, 1);
                                     }},
                                     file, asked));
  std::vector<bool> shownAtFrame;
  EXPECT_TRUE(DoMakeMovie(f.state, f.window, [&]() -> std::unique_ptr<platform::TRecordedPicture> {
    shownAtFrame.push_back(dialog != nullptr && dialog->IsVisible());
    return RecordMovieFrame(f.state, f.window);
  }));
  EXPECT_EQ(shownAtFrame, (std::vector<bool>{false, false}));
}

// Only the reciprocal lattice shown, a turn of 12 frames typed: every frame holds the pattern with
// its 000 spot at the centre of the drawing area, and the turn ends where it began. A number of
// frames that is no whole number from 1 up is refused with the field selected.
TEST_F(BuilderMovie, TypedFramesOfTheReciprocalLattice) {
  f.state.view.drawRealLattice = false;
  f.state.view.drawRecLattice = true;
  RedrawCrystalView(f.state, f.window);
  const fs::path file = mFolder / "pattern.mov";
  // Typed as a person types: the field opens with its text selected, and a refusal selects it
  // again, so each number typed replaces the last.
  auto type = [](platform::TPlatformWindow& w, const std::string& text) {
    for (const char c : text) platform::PostKey(w, static_cast<unsigned char>(c));
    platform::DeliverPostedEvents();
    EXPECT_EQ(w.GetControlText(platform::ItemId(4)), text);
  };
  TQuestionRecorder questions(Answer({[&](platform::TPlatformWindow& w) {
                                       for (const char* bad : {"0", "x", "-5"}) {
                                         type(w, bad);
                                         Click(w, 1);
                                       }
                                       type(w, "12");
                                       Click(w, 1);
                                     }},
                                     file, asked));
  ASSERT_TRUE(DoMakeMovie(f.state, f.window));
  const std::string frames = "The number of frames must be a whole number from 1 to 3600";
  EXPECT_EQ(f.messages, (std::vector<std::string>{frames, "\"x\" is not a number", frames}));
  ExpectMatrixNear(f.state.geometry.displayRot, start, 1e-4);
  const DecodedMovie movie = DecodeMovie(file);
  ASSERT_EQ(movie.frames.size(), 12u);
  const platform::Rect area = f.window.DrawingArea();
  const int cx = area.Width() / 2, cy = area.Height() - 1 - area.Height() / 2;
  for (const auto& frame : movie.frames) {
    const std::size_t at =
        3 * (static_cast<std::size_t>(cy) * static_cast<std::size_t>(movie.width) + static_cast<std::size_t>(cx));
    EXPECT_LT(int(frame[at]) + frame[at + 1] + frame[at + 2], 3 * 255);  // the 000 spot is not white
  }
}

// A session as a user has it: silicon drawn through the dialog along [0 0 1], 2 × 2 × 1 cells
// with box and the (1 1 0) plane; turned by a key, a drag and a clicked-off animation; a movie
// of one turn about y; the view ends where the movie started and the block is complete.
TEST_F(BuilderMovie, SiliconSessionFromDialogToMovie) {
  const fs::path file = mFolder / "session.mov";
  TQuestionRecorder questions(Answer({[&](platform::TPlatformWindow& w) {
                                        w.SetControlText(platform::ItemId(46), "2");
                                        w.SetControlText(platform::ItemId(47), "2");
                                        Click(w, 29);
                                        w.SetControlText(platform::ItemId(32), "1");
                                        w.SetControlText(platform::ItemId(33), "1");
                                        w.SetControlText(platform::ItemId(34), "0");
                                        Click(w, 1);
                                      },
                                      [&](platform::TPlatformWindow& w) { Click(w, 1); }},
                                     file, asked));
  ASSERT_TRUE(DoDrawCrystal(f.state, f.window));
  // 2 × 2 × 1 diamond cells closed on their far faces: 3 × 3 × 2 corners, 6 + 6 + 8 face
  // centres and 4 × 4 inner atoms.
  EXPECT_EQ(f.state.screenAtoms.size(), 54u);
  EXPECT_EQ(f.window.Window().Title(), "Unit Cell View of Si");
  platform::PostKey(f.window.Window(), 31);  // down arrow: 0.25° about x
  Drag(f.window.Window(), {{60, 50}, {40, 60}});  // −5° about y, 2.5° about x
  platform::DeliverPostedEvents();
  DoAnimateCrystal(f.state, f.window, [&](int frame) {
    if (frame == 5) platform::PostMouseDown(f.window.Window(), {10, 10}), platform::PostMouseUp(f.window.Window(), {10, 10});
  });
  const TMatrix turned = f.state.geometry.displayRot;
  EXPECT_NEAR(std::asin(std::fabs(turned.m[0][2])), 10 * std::numbers::pi / 180, 0.01);  // −10° about y in all
  ASSERT_TRUE(DoMakeMovie(f.state, f.window));
  EXPECT_EQ(asked, (std::vector<std::string>{"143", "148", "save panel"}));
  ExpectMatrixNear(f.state.geometry.displayRot, turned, 1e-4);
  EXPECT_EQ(DecodeMovie(file).frames.size(), 60u);
  EXPECT_EQ(f.state.screenAtoms.size(), 54u);
  EXPECT_TRUE(f.messages.empty());
}

}  // namespace
}  // namespace qrvs::builder::test

// The program's windows as a person sees them on a real X server under a window manager, at its
// first start with its own layout (the ctest entries WindowLayersUnderWindowManager at 1280 × 800
// and 1600 × 1200: xvfb-run, tests/with-window-manager): the palettes float below every modal
// dialog and above the document windows, and the windows that open do not cover the palettes or
// each other while there is room. On the offscreen platform it skips.

#include "tests/quorvalisx/WindowLayersFixture.h"

#include "graph/TGraphWindow.h"
#include "platform/ui/ShownPixels.h"

namespace {

using namespace qrvs::test_layers;

// Each of these dialogs, opened at the program's first layout, is drawn above every palette: no
// palette the window manager stacks above it covers any of it, also after a click in it and
// after a file panel it opened has closed.
TEST_F(WindowLayers, ModalDialogsLieAbovePalettes) {
  Choose("open", mHome.Folder() / "Si110.at");
  ASSERT_NE(mApplication->Document(), nullptr);
  struct TCase {
    const char* command;
    const char* layout;
  };
  const TCase dialogs[] = {{"stem", "STEM"}, {"parm", "Parameters"}, {"sadp", "SADPattern"}, {"gsex", "TIESeriesGS"}};
  int coveredPlaces = 0;
  for (const TCase& c : dialogs) {
    SCOPED_TRACE(c.command);
    std::string looked;
    mLookAtDialog = [&](const std::string& layout, platform::TPlatformWindow& dialog) {
      looked = layout;
      ASSERT_TRUE(SettleOnScreen(dialog));
      // Where the palettes lie, the dialog is above them.
      if (!PalettesMeeting(dialog.StructureBounds()).empty()) ++coveredPlaces;
      EXPECT_EQ(Names(PalettesOver(dialog)), "") << layout << " at " << Text(dialog.StructureBounds());
      platform::PostMouseDown(dialog, {10, 10});
      platform::PostMouseUp(dialog, {10, 10});
      ASSERT_TRUE(Settle());
      EXPECT_EQ(Names(PalettesOver(dialog)), "") << layout << " after a click in it";
      // A file panel of the toolkit's, shown over the dialog and closed.
      const platform::ModalResponder responder = platform::InstallModalResponder({});
      platform::LookAtNextFilePanel([](const platform::TFilePanelView&) { Settle(); });
      platform::TSavePanel panel;
      panel.prompt = "Save as:";
      platform::ChooseSaveFile(panel);
      platform::InstallModalResponder(responder);
      ASSERT_TRUE(Settle());
      EXPECT_EQ(Names(PalettesOver(dialog)), "") << layout << " after a file panel";
    };
    Choose(c.command);
    EXPECT_NE(looked.find(c.layout), std::string::npos) << "the dialog shown: " << looked;
  }
  // The dialogs open where palettes lie: the check above is not idle.
  EXPECT_GT(coveredPlaces, 0);
}

// Windows and dialogs that opened under the palettes or past the screen's edge, or over the menu
// bars of others, each opened as a user opens it: every one lies on the screen (as the X server
// has its frame, and as the program sees it), with every menu's title in its menu bar; a window
// that fits the room beside the palettes lies clear of them, a larger one that the screen holds
// opens at its layout's size, every control shown without scrolling; a dialog lies above the
// palettes; and of the windows a command opens, no title bar or menu bar lies under a window
// opened after it.
TEST_F(WindowLayers, WindowsAndDialogsOpenInView) {
  Choose("open", mHome.Folder() / "Si110.at");
  ASSERT_NE(mApplication->Document(), nullptr);
  const fs::path series = fs::path(QRVS_TEST_DATA_DIR) / "reconstruction" / "focal_series";
  for (int k = 1; k <= 7; ++k) {
    const std::string name = "img_00" + std::to_string(k) + ".tif";
    fs::copy_file(series / name, mHome.Folder() / name);
  }
  // Gaussian peaks 24 pixels apart, whose peaks Find Peaks finds.
  const auto lattice = [](long x, long y) {
    float v = 10;
    for (int a = 0; a < 10; ++a)
      for (int b = 0; b < 10; ++b) {
        const float dx = float(x) - (18.4f + 24 * a), dy = float(y) - (16.7f + 24 * b);
        v += 200 * std::exp(-(dx * dx + dy * dy) / 6.25f);
      }
    return v;
  };
  struct TCase {
    const char* name;
    const char* command;
    int imageWidth, imageHeight;  // the image window the command is chosen in; 0: none
    const char* dialog;           // the layout of the dialog the command opens; empty: windows
    std::vector<int> controls;    // of the window's layout, those at its far edges and corners
    // The command's dialog filled in and answered with OK (none: cancelled once looked at), after
    // the dialogs of the commands chosen before it.
    std::optional<TFill> fill = std::nullopt;
    std::vector<std::pair<const char*, TFill>> before = {};
    // Done in each window opened before it is looked at, as a person does it (a button pressed).
    std::function<void(TWindow&)> then = {};
    std::size_t windows = 0;  // the windows the command opens; 0: one or more
  };
  // The lattice-image window's Find Peaks, then its Grid Tool, whose long mouse-mode text once
  // widened the window past the screen: the window keeps its size.
  const auto gridTool = [](TWindow& window) {
    platform::TPlatformWindow& w = *window.PlatformWindow();
    for (int id : {200, 10}) {
      const Rect button = w.ControlBounds(platform::QrvsId(id));
      ASSERT_FALSE(button.IsEmpty()) << id;
      const platform::Point middle{button.Width() / 2, button.Height() / 2};
      const std::optional<platform::TServerGeometry> was = platform::ServerGeometry(w);
      {
        TEventScope scope;
        platform::PostControlMouseDown(w, platform::QrvsId(id), middle);
        platform::PostControlMouseUp(w, platform::QrvsId(id), middle);
        platform::DeliverPostedEvents();
      }
      ASSERT_TRUE(Settle());
      const std::optional<platform::TServerGeometry> now = platform::ServerGeometry(w);
      ASSERT_TRUE(was && now);
      EXPECT_EQ(Text(now->frame), Text(was->frame)) << "after button " << id;
    }
    EXPECT_TRUE(w.IsControlEnabled(platform::QrvsId(10)));
    EXPECT_EQ(w.GetControlValue(platform::QrvsId(10)), 1) << "Grid Tool not pressed";
  };
  const TFill gerchbergSaxton{"TIESeriesGS", [&](TWindow& dialog) {
                                auto* d = dynamic_cast<TRunGerchbergSaxtonSeriesDialog*>(&dialog);
                                ASSERT_NE(d, nullptr);
                                ASSERT_TRUE(d->ChooseInput(mHome.Folder() / "img_001.tif"));
                                focal_series::TypeConditions(*dialog.PlatformWindow());
                              }};
  const TCase cases[] = {
      // The pane with the strain key at its foot, the mouse-mode read-out at the right.
      {"Lattice-Image Analysis", "nuvP", 256, 256, "", {1, 500, 11}},
      {"Lattice-Image Analysis after Grid Tool", "nuvP", -256, 256, "", {500}, {}, {}, gridTool, 1},
      // The last button of the widest row, the colour bar's lowest label, the pane, the first tool.
      {"Geometric Phase Analysis", "GphA", 256, 256, "", {11, 605, 2, 400}},
      // Exclude Peak at the end of the first row, Origin at centre and the first button (the pane
      // spans the window's width).
      {"Diffraction Pattern Analysis", "dpqn", 256, 256, "", {75, 47, 401}},
      // The pane at the foot, the last read-out and the first button.
      {"Crystallographic Image Processing", "xprc", 256, 256, "", {2, 45, 1, 8}},
      {"Image > Display Mode 5 of 1456 x 1075", "dsT5", 1456, 1075, "", {}},
      {"Simulation > Angle Table", "antb", 0, 0, "", {}},
      {"Structure > Scattering Factor Fits", "edpr", 0, 0, "", {}},
      {"Structure > Structure Parameters", "parm", 0, 0, "Parameters", {}},
      // Its images, the exit wave and the report of the run, a text window of 800 × 400.
      {"Reconstruction > Gerchberg-Saxton", "gsex", 0, 0, "", {}, gerchbergSaxton},
      // Five image windows as wide as their menu bars, of images about 110 × 95.
      {"Simulation > STEM of five thicknesses", "stem", 0, 0, "", {}, SmallScan, {{"parm", FiveThicknesses}}, {}, 5},
  };
  // Windows whose layouts both screens hold though the room beside the palettes does not.
  const std::vector<std::string> whole = {"Geometric Phase Analysis", "Diffraction Pattern Analysis"};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<TWindow*> start = AllWindows();
    if (c.imageWidth != 0) {
      const int width = std::abs(c.imageWidth);
      auto image = std::make_unique<TImage>(width, c.imageHeight, nullptr, 90.0f, ImageDataType::kFloat32);
      for (long k = 0; k < long(width) * c.imageHeight; ++k)
        image->Pixels()[k] = c.imageWidth < 0 ? lattice(k % width, k / width) : float(k % 7);
      image->mFileSpec = mHome.Folder() / "image.tif";  // where an analysis writes its files
      TImage* shown = image.get();
      {
        TEventScope scope;
        DisplayInNewWindow(std::move(image));
      }
      auto* window = dynamic_cast<TWindow*>(shown->GetWindow());
      ASSERT_NE(window, nullptr);
      window->Select();
      ASSERT_TRUE(SettleOnScreen(*window->PlatformWindow()));
    }
    for (const auto& [command, fill] : c.before) {
      AnswerNextDialog(fill);
      Choose(command);
    }
    const std::vector<TWindow*> before = AllWindows();
    std::string looked;
    mLookAtDialog = [&](const std::string& layout, platform::TPlatformWindow& dialog) {
      looked = layout;
      ASSERT_TRUE(SettleOnScreen(dialog));
      EXPECT_TRUE(OnScreen(dialog.StructureBounds())) << layout << " at " << Text(dialog.StructureBounds());
      EXPECT_EQ(Names(PalettesOver(dialog)), "") << layout;
      if (!c.fill || layout.find(c.fill->layout) == std::string::npos) return;
      TWindow* filled = TWindow::FromPlatformWindow(&dialog);
      ASSERT_NE(filled, nullptr);
      c.fill->fill(*filled);
      mDialogOk = true;
    };
    Choose(c.command);
    mLookAtDialog = {};
    if (*c.dialog != '\0') {
      EXPECT_NE(looked.find(c.dialog), std::string::npos) << "the dialog shown: " << looked;
    } else {
      // The windows opened, the first opened first (the window list holds the newest first).
      std::vector<TWindow*> opened;
      for (TWindow* w : AllWindows()) {
        if (std::find(before.begin(), before.end(), w) != before.end() || w == gLogWindow) continue;
        platform::TPlatformWindow* shown = w->PlatformWindow();
        if (shown == nullptr || !shown->IsVisible() || shown->Layer() != platform::WindowLayer::Document) continue;
        opened.insert(opened.begin(), w);
      }
      if (c.windows > 0)
        EXPECT_EQ(opened.size(), c.windows);
      else
        EXPECT_GT(opened.size(), 0u) << "no window opened";
      for (TWindow* w : opened) {
        platform::TPlatformWindow* shown = w->PlatformWindow();
        ASSERT_TRUE(SettleOnScreen(*shown));
        ASSERT_TRUE(qrvs::test_stacking::ServeUntil([&] { return shown->IsFramed(); })) << shown->Title();
      }
      ASSERT_TRUE(Settle());
      for (TWindow* w : opened) {
        platform::TPlatformWindow* shown = w->PlatformWindow();
        if (c.then) c.then(*w);
        const Rect frame = shown->StructureBounds();
        const std::optional<platform::TServerGeometry> server = platform::ServerGeometry(*shown);
        ASSERT_TRUE(server.has_value()) << shown->Title();
        EXPECT_TRUE(OnScreen(server->frame)) << shown->Title() << " at " << Text(server->frame) << " on the X server";
        EXPECT_TRUE(OnScreen(frame)) << shown->Title() << " at " << Text(frame);
        EXPECT_EQ(Names(platform::MenuBarProblems(*shown)), "") << shown->Title() << " at " << Text(server->frame);
        const Rect room = platform::NewWindowArea();
        const bool besidePalettes = server->frame.Width() <= room.Width() && server->frame.Height() <= room.Height() &&
                                    std::find(whole.begin(), whole.end(), c.name) == whole.end();
        if (besidePalettes) {
          EXPECT_EQ(PalettesMeeting(server->frame), "") << shown->Title() << " at " << Text(server->frame);
        } else {
          EXPECT_EQ(Text(shown->VisibleContent()),
                    Text(platform::MakeRect(0, 0, shown->Bounds().Width(), shown->Bounds().Height())))
              << shown->Title() << " at " << Text(server->frame) << " is scrolled";
        }
        // Each control can be brought into view, in turn, where the window cannot show them all;
        // a window opened at its layout's size shows them all.
        for (int id : c.controls) {
          const std::optional<int> turns = ScrollIntoView(*shown, id);
          EXPECT_TRUE(turns.has_value()) << shown->Title() << ": control " << id << " cannot be reached";
          if (!besidePalettes) {
            EXPECT_EQ(turns.value_or(-1), 0) << shown->Title() << ": control " << id << " scrolled out of view";
          }
        }
      }
      std::string all;  // the windows opened, for a failure message
      for (TWindow* w : opened)
        if (const auto g = platform::ServerGeometry(*w->PlatformWindow()))
          all += "\n  " + w->PlatformWindow()->Title() + " at " + Text(g->frame);
      for (std::size_t i = 0; i < opened.size(); ++i)
        for (std::size_t later = i + 1; later < opened.size(); ++later) {
          const auto bars = platform::ServerGeometry(*opened[i]->PlatformWindow());
          const auto over = platform::ServerGeometry(*opened[later]->PlatformWindow());
          ASSERT_TRUE(bars && over);
          EXPECT_FALSE(Meet(bars->bars, over->frame))
              << "the title and menu bars of " << opened[i]->PlatformWindow()->Title() << " (" << Text(bars->bars)
              << ") under " << opened[later]->PlatformWindow()->Title() << " (" << Text(over->frame)
              << "); opened:" << all;
        }
    }
    {
      TEventScope scope;
      for (TWindow* w : AllWindows())
        if (std::find(start.begin(), start.end(), w) == start.end()) {
          w->SetContentChanged(false);
          w->Close();
        }
    }
    Settle();
  }
}

// Questions as the window manager shows them, each opened as a user opens it: the stack Copy
// question, the Incoherently Summed Images dialog and the Out of Memory alert (a new image of a
// million pixels square) lie on the screen with their titles whole in their title bars and every
// text whole in its control.
TEST_F(WindowLayers, QuestionsShowTheirTitlesAndTextsWhole) {
  ASSERT_TRUE(WriteTiffs(mHome.Folder(), {{"stack.tif", 64}}, 0, 3)) << "python3 with numpy and tifffile is needed";
  // The splash at the start goes after its four seconds, before the user gets to the menus.
  platform::AdvanceTicks(240);
  platform::DeliverPostedEvents();
  ASSERT_EQ(gAboutWindow, nullptr);
  Choose("open", mHome.Folder() / "Si110.at");
  ASSERT_NE(mApplication->Document(), nullptr);
  const auto problems = [](platform::TPlatformWindow& dialog) {
    std::vector<std::string> all = platform::LayoutProblems(dialog);
    for (std::string& problem : platform::WindowManagerView(dialog).problems) all.push_back(std::move(problem));
    return Names(all);
  };
  struct TCase {
    const char* name;
    const char* command;
    const char* layout;
  };
  for (const TCase& c : {TCase{"Edit > Copy of a stack", "copy", "CopyImageStackOption"},
                         TCase{"Simulation > Incoherently Summed Images", "ichi", "Incoherent"}}) {
    SCOPED_TRACE(c.name);
    if (std::string(c.command) == "copy") {
      const std::vector<TWindow*> before = AllWindows();
      Choose("opim", mHome.Folder() / "stack.tif");
      ASSERT_EQ(NewImageWindows(before).size(), 1u);
    }
    std::string looked;
    mLookAtDialog = [&](const std::string& layout, platform::TPlatformWindow& dialog) {
      looked = layout;
      ASSERT_TRUE(SettleOnScreen(dialog));
      ASSERT_TRUE(qrvs::test_stacking::ServeUntil([&] { return dialog.IsFramed(); }));
      EXPECT_EQ(problems(dialog), "") << layout << " at " << Text(dialog.StructureBounds());
    };
    Choose(c.command);
    EXPECT_NE(looked.find(c.layout), std::string::npos) << "the dialog shown: " << looked;
  }

  std::optional<platform::TAlertView> alert;
  platform::LookAtNextAlert([&](const platform::TAlertView& shown) { alert = shown; });
  mLookAtDialog = [this](const std::string& layout, platform::TPlatformWindow& window) {
    TWindow* dialog = TWindow::FromPlatformWindow(&window);
    if (layout.find("CreateNewImage") == std::string::npos || dialog == nullptr) return;
    dialog->SetDialogItemText(3, "1000000");
    dialog->SetDialogItemText(4, "1000000");
    mDialogOk = true;
  };
  Choose("nwim");
  ASSERT_TRUE(alert.has_value()) << "no alert";
  EXPECT_EQ(alert->title, "QuorvalisX");
  EXPECT_EQ(Names(alert->problems), "") << "the alert at " << Text(alert->frame);
}

// Images opened through File > Open Image open beside the palettes: a 4096² image scaled down
// to fit the room they leave, a 720 × 640 one (a convergent-beam pattern's size) whole, and five
// 256² ones each where it can be seen.
TEST_F(WindowLayers, OpenedImagesLieBesideThePalettesAndEachOther) {
  const fs::path& folder = mHome.Folder();
  ASSERT_TRUE(WriteTiffs(folder, {{"large.tif", 4096}})) << "python3 with numpy and tifffile is needed";
  ASSERT_TRUE(WriteTiffs(folder, {{"pattern.tif", 720}}, 640));
  ASSERT_TRUE(
      WriteTiffs(folder, {{"s1.tif", 256}, {"s2.tif", 256}, {"s3.tif", 256}, {"s4.tif", 256}, {"s5.tif", 256}}));
  const Rect screen = platform::MainScreenBounds();
  const auto open = [&](const std::string& name) -> TImageWindow* {
    const std::vector<TWindow*> before = AllWindows();
    Choose("opim", folder / name);
    const std::vector<TImageWindow*> opened = NewImageWindows(before);
    EXPECT_EQ(opened.size(), 1u) << name;
    return opened.empty() ? nullptr : opened.front();
  };

  TImageWindow* large = open("large.tif");
  ASSERT_NE(large, nullptr);
  const Rect largeFrame = large->PlatformWindow()->StructureBounds();
  EXPECT_EQ(PalettesMeeting(largeFrame), "") << "4096² at " << Text(largeFrame);
  EXPECT_TRUE(OnScreen(largeFrame)) << Text(largeFrame);
  EXPECT_LT(large->Zoom(), 1.0);
  // Scaled to fill the room: as tall as the screen allows beside the palettes, less its frame.
  EXPECT_GT(large->PlatformWindow()->Bounds().Height(), screen.Height() / 2);
  {
    TEventScope scope;
    large->Close();
  }

  TImageWindow* pattern = open("pattern.tif");
  ASSERT_NE(pattern, nullptr);
  const Rect patternFrame = pattern->PlatformWindow()->StructureBounds();
  EXPECT_EQ(PalettesMeeting(patternFrame), "") << "720 × 640 at " << Text(patternFrame);
  EXPECT_TRUE(OnScreen(patternFrame)) << Text(patternFrame);
  {
    TEventScope scope;
    pattern->Close();
  }

  // Five in a row, each window as wide as its menu bar with the image at its top-left: each image
  // stays in view, at least a third of it where the screen has no room for all five (1280 × 800).
  // Windows cascaded 20 and 24 pixels apart leave a sixth of each image in view.
  std::vector<TImageWindow*> results;
  for (const char* name : {"s1.tif", "s2.tif", "s3.tif", "s4.tif", "s5.tif"}) {
    TImageWindow* w = open(name);
    ASSERT_NE(w, nullptr);
    const Rect frame = w->PlatformWindow()->StructureBounds();
    EXPECT_EQ(PalettesMeeting(frame), "") << name << " at " << Text(frame);
    EXPECT_TRUE(OnScreen(frame)) << name << " at " << Text(frame);
    results.push_back(w);
  }
  std::string all;  // where they lie, for a failure message
  for (TImageWindow* w : results)
    all += "\n  " + w->PlatformWindow()->Title() + " at " + Text(w->PlatformWindow()->StructureBounds());
  for (std::size_t i = 0; i < results.size(); ++i)
    EXPECT_GE(ShownShare(results, i), 1.0 / 3) << "image " << i + 1 << "; the windows:" << all;
}

// Small images opened through File > Open Image, written by tifffile: a 64 × 16 one opens
// magnified four times, each of its sixteen rows shown on the screen a step brighter than the one
// above it (its grey rises by one a row down each column); an 11 × 1 one opens as the graph
// of its row, in a window of a size one can see.
TEST_F(WindowLayers, SmallImagesOpenWhole) {
  const fs::path& folder = mHome.Folder();
  ASSERT_TRUE(WriteTiffs(folder, {{"strip.tif", 64}}, 16)) << "python3 with numpy and tifffile is needed";
  ASSERT_TRUE(WriteTiffs(folder, {{"row.tif", 11}}, 1));
  std::vector<TWindow*> before = AllWindows();
  Choose("opim", folder / "strip.tif");
  const std::vector<TImageWindow*> opened = NewImageWindows(before);
  ASSERT_EQ(opened.size(), 1u);
  platform::TPlatformWindow& window = *opened.front()->PlatformWindow();
  const Rect image = opened.front()->GetImageWindowRect();
  EXPECT_EQ(Text(image), Text(platform::MakeRect(0, 0, 256, 64)));
  EXPECT_TRUE(platform::SectRect(image, window.VisibleContent()) == image) << Text(window.VisibleContent());
  std::optional<int> above;
  for (int row = 0; row < 16; ++row) {
    const std::optional<platform::RGBColor> shown = platform::ShownPixel(window, {30 * 4 + 2, row * 4 + 2});
    ASSERT_TRUE(shown.has_value()) << "row " << row;
    if (above) {
      EXPECT_GT(shown->green, *above) << "row " << row;
    }
    above = shown->green;
  }

  before = AllWindows();
  Choose("opim", folder / "row.tif");
  std::vector<TWindow*> graphs;
  for (TWindow* w : AllWindows())
    if (std::find(before.begin(), before.end(), w) == before.end() && dynamic_cast<TGraphWindow*>(w) != nullptr)
      graphs.push_back(w);
  ASSERT_EQ(graphs.size(), 1u);
  ASSERT_TRUE(SettleOnScreen(*graphs.front()->PlatformWindow()));
  const Rect graph = graphs.front()->PlatformWindow()->Bounds();
  EXPECT_GE(graph.Height(), 200) << Text(graph);
  EXPECT_TRUE(OnScreen(graphs.front()->PlatformWindow()->StructureBounds()));
}

// A STEM run's images of five thicknesses open all at once, before the window manager has
// framed any of them: each window with its title bar on the screen and clear of the palettes,
// each image in full view.
TEST_F(WindowLayers, STEMImagesOpenWhereEachCanBeSeen) {
  Choose("open", mHome.Folder() / "Si110.at");
  auto* document = dynamic_cast<TQuorvalisDataObject*>(mApplication->Document());
  ASSERT_NE(document, nullptr);
  TSTEMResult result;
  result.scanX = 128, result.scanY = 128;
  result.pixelX = result.pixelY = 0.05;
  for (int k = 0; k < 5; ++k) {
    auto sums = std::make_unique<TArray>(128, 128);
    for (long i = 0; i < 128 * 128; ++i) sums->mData[i] = float((i * (k + 3)) % 17);
    result.images.push_back(std::move(sums));
    result.names.push_back("STEM Image T=" + std::to_string(10 * (k + 1)) + ".0\u00C5");
  }
  STEMRecord record;
  record.oversampleImage = false;
  const std::vector<TWindow*> before = AllWindows();
  {
    TEventScope scope;
    ShowSTEMResult(*document->GetSimulation(), record, result);
  }
  std::vector<TImageWindow*> windows = NewImageWindows(before);
  ASSERT_EQ(windows.size(), 5u);
  ExpectEachImageInView(windows);
}

// The same through the menus: the simulation's thicknesses set to five in Simulation >
// Parameters, then Simulation > STEM answered with a small probe and a fine scan over 4 × 5
// cells, which gives images about 110 × 95 pixels.
TEST_F(WindowLayers, STEMImagesFromTheMenuOpenWhereEachCanBeSeen) {
  Choose("open", mHome.Folder() / "Si110.at");
  ASSERT_NE(mApplication->Document(), nullptr);
  AnswerNextDialog(FiveThicknesses);
  Choose("parm");
  AnswerNextDialog(SmallScan);
  const std::vector<TWindow*> before = AllWindows();
  Choose("stem");
  const std::vector<TImageWindow*> windows = NewImageWindows(before);
  ASSERT_EQ(windows.size(), 5u);
  for (TImageWindow* w : windows) EXPECT_GT(w->GetImageWindowRect().Width(), 64) << w->PlatformWindow()->Title();
  ExpectEachImageInView(windows);
}

// The zoom box under the window manager (the ctest entry ZoomBoxUnderWindowManager, on a
// 1440 × 900 screen): a double click on the title bar, which asks openbox to maximize, zooms a
// window to the standard state the program gives it, and a second one brings back what the
// person had.
class ZoomBox : public WindowLayers {
protected:
  // A double click on the window's title bar where no palette covers it, as a person maximizes a
  // window.
  static void DoubleClickTitleBar(platform::TPlatformWindow& window) {
    const Rect frame = window.StructureBounds();
    int h = frame.left + 40;
    while (h < frame.right - 80 && platform::WindowUnder({h, frame.top + 6}) != &window) h += 10;
    const std::string command = "xdotool mousemove --sync " + std::to_string(h) + " " + std::to_string(frame.top + 6) +
                                " click --repeat 2 --delay 60 1 >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  static bool SizedTo(platform::TPlatformWindow& window, const Rect& bounds) {
    return qrvs::test_stacking::ServeUntil([&] { return window.Bounds() == bounds; }, 20) && Settle() &&
           window.Bounds() == bounds;
  }
  // File > New Image of width × height pixels: its window, or none.
  TImageWindow* NewImage(int width, int height) {
    mLookAtDialog = [this, width, height](const std::string& layout, platform::TPlatformWindow& window) {
      TWindow* dialog = TWindow::FromPlatformWindow(&window);
      if (layout.find("CreateNewImage") == std::string::npos || dialog == nullptr) return;
      dialog->SetDialogItemText(3, std::to_string(width));
      dialog->SetDialogItemText(4, std::to_string(height));
      mDialogOk = true;
    };
    const std::vector<TWindow*> before = AllWindows();
    Choose("nwim");
    const std::vector<TImageWindow*> opened = NewImageWindows(before);
    return opened.size() == 1 ? opened.front() : nullptr;
  }
};

TEST_F(ZoomBox, MaximizeZoomsAWindowToItsStandardStateAndBack) {
  if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is needed";
  const Rect screen = platform::MainScreenBounds();
  ASSERT_EQ(screen.Width(), 1440);
  ASSERT_EQ(screen.Height(), 900);
  // A new image of 1000 × 2000 pixels.
  TImageWindow* opened = NewImage(1000, 2000);
  ASSERT_NE(opened, nullptr);
  TImageWindow& image = *opened;
  platform::TPlatformWindow& window = *image.PlatformWindow();
  // Two notches of the wheel over the image magnify it by 1.1 each, about the mouse, until the
  // zoomed image is taller than the standard state allows.
  const double opening = image.Zoom();
  const platform::Point over = window.LocalToGlobal({100, 200});
  ASSERT_EQ(std::system(("xdotool mousemove --sync " + std::to_string(over.h) + " " + std::to_string(over.v) +
                         " click --repeat 2 --delay 60 4 >/dev/null 2>&1")
                            .c_str()),
            0);
  ASSERT_TRUE(qrvs::test_stacking::ServeUntil([&] { return image.Zoom() > opening * 1.2; }, 20) && Settle());
  const Rect user = window.Bounds();
  const double userZoom = image.Zoom(), userPanX = image.PanX(), userPanY = image.PanY();
  ASSERT_GT(2000 * userZoom, 780);
  ASSERT_LT(1000 * userZoom, 1320);

  // The standard state: the binding height is the screen's less 120, 780; the image's width
  // follows its aspect, [780 · [1000 m] / [2000 m]] = 390, and the magnification is 780 / 2000,
  // with no pan; the window is never narrower than its menu bar.
  DoubleClickTitleBar(window);
  const int standardWidth = std::max(390, platform::MenuBarWidth());
  const Rect standard = platform::MakeRect(user.left, user.top, user.left + standardWidth, user.top + 780);
  ASSERT_TRUE(SizedTo(window, standard)) << "at " << Text(window.Bounds()) << ", from " << Text(user);
  EXPECT_NEAR(image.Zoom(), 0.39, 1e-6);
  EXPECT_EQ(Text(image.GetImageWindowRect()), Text(platform::MakeRect(0, 0, 390, 780)));
  EXPECT_EQ(image.PanX(), 0.0);

  // Again: the size, place, magnification and pan the person had.
  DoubleClickTitleBar(window);
  ASSERT_TRUE(SizedTo(window, user)) << "at " << Text(window.Bounds()) << ", not " << Text(user);
  EXPECT_DOUBLE_EQ(image.Zoom(), userZoom);
  EXPECT_DOUBLE_EQ(image.PanX(), userPanX);
  EXPECT_DOUBLE_EQ(image.PanY(), userPanY);

  // The structure's display window: 902 × 676 at (122, 92), and back.
  platform::TPlatformWindow& display = *gDisplayWindow->PlatformWindow();
  const Rect displayUser = display.Bounds();
  DoubleClickTitleBar(display);
  EXPECT_TRUE(SizedTo(display, platform::MakeRect(122, 92, 122 + 902, 92 + 676))) << "at " << Text(display.Bounds());
  DoubleClickTitleBar(display);
  EXPECT_TRUE(SizedTo(display, displayUser)) << "at " << Text(display.Bounds()) << ", not " << Text(displayUser);
}

// A small image's window keeps the width of its menu bar through the zoom box, as at opening:
// every menu's title shows on the bar, none folded behind its button.
TEST_F(ZoomBox, ASmallImageKeepsItsWholeMenuBar) {
  if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is needed";
  TImageWindow* opened = NewImage(128, 128);
  ASSERT_NE(opened, nullptr);
  platform::TPlatformWindow& window = *opened->PlatformWindow();
  ASSERT_TRUE(window.ShowsMenuBar());
  const auto wholeMenuBar = [&window] {
    for (const platform::TMenu& menu : platform::MenuBarMenus())
      if (!platform::MenuTitleOnScreen(window, menu.Title())) return false;
    return true;
  };
  EXPECT_GE(window.Bounds().Width(), platform::MenuBarWidth());
  EXPECT_TRUE(wholeMenuBar());
  DoubleClickTitleBar(window);
  ASSERT_TRUE(Settle());
  EXPECT_GE(window.Bounds().Width(), platform::MenuBarWidth()) << Text(window.Bounds());
  EXPECT_TRUE(wholeMenuBar()) << Text(window.Bounds());
}

}  // namespace

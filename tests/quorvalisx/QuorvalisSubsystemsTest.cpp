#include "imagewindow/ImageCommandTable.h"
#include "quorvalisx/QuorvalisSubsystems.h"
#include "script/BuiltinTable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/TDisplayWindow.h"
#include "app/ui/TQuorvalisApp.h"
#include "multislice/TSimulation.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"
#include "tests/app/ui/AppTestSupport.h"

namespace {

std::string IdText(platform::FourCharCode id) {
  std::string text(4, ' ');
  for (int k = 0; k < 4; ++k) text[std::size_t(k)] = char((id >> (8 * (3 - k))) & 0xff);
  return text;
}

// The program's wiring gives every command of the image window's menus an action: a row left
// without one would be a menu item that can never work.
TEST(QuorvalisSubsystems, EveryImageCommandHasAnActionOnceInstalled) {
  InstallQuorvalisSubsystems();
  std::string missing;
  for (const TImageCommand& command : ImageCommands())
    if (!command.absorbed && !command.action) missing += " '" + IdText(command.id) + "'";
  EXPECT_EQ(missing, "") << "image commands with no action";
  ASSERT_NE(FindImageCommand(platform::FourChar("fpks")), nullptr);
  EXPECT_TRUE(FindImageCommand(platform::FourChar("fpks"))->action);
}

// Opening a file of unknown format asks for its layout; beside it, items 58 to 60 show the
// sampling of the open structure's simulated images (width, height and the angle between the
// image's x and y axes, y downwards), or 0, 0 and 90.00 with no structure open.
TEST(QuorvalisSubsystems, RawImportShowsTheCurrentSimulationsSampling) {
  namespace fs = std::filesystem;
  TScratchHome home("RawImportSampling");
  InstallQuorvalisSubsystems();
  auto application = std::make_unique<TQuorvalisApp>();
  gTheApp = application.get();
  gDisplayWindow = new TDisplayWindow(platform::MakeRect(200, 120, 712, 632), nullptr);
  const fs::path raw = home.Folder() / "frame.raw";
  std::ofstream(raw, std::ios::binary) << std::string(4096, '\0');
  std::vector<std::vector<std::string>> shown;
  TQuestionRecorder recorder([&](const platform::TModalQuestion& q) {
    platform::TModalAnswer a;
    if (q.kind == platform::QuestionKind::Dialog && q.window != nullptr && q.window->HasControl(platform::QrvsId(58))) {
      std::vector<std::string> items;
      for (int id : {58, 59, 60}) items.push_back(q.window->GetControlText(platform::QrvsId(id)));
      shown.push_back(items);
    }
    a.command = platform::FourChar("not!");
    return a;
  });
  application->OpenFinderFile(raw);
  // Silicon seen along [111]: a hexagonal specimen cell of 120°, 60° between the image's axes.
  fs::copy_file(fs::path(QRVS_TEST_DATA_DIR) / ".." / ".." / "examples" / "Si111.at", home.Folder() / "Si111.at");
  application->OpenStructureFile(home.Folder() / "Si111.at");
  ASSERT_NE(gCurrentSimulation, nullptr);
  const long nx = gCurrentSimulation->mNx, ny = gCurrentSimulation->mNy;
  EXPECT_GT(nx, 0);
  EXPECT_GT(ny, 0);
  application->OpenFinderFile(raw);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], (std::vector<std::string>{"0", "0", "90.00"}));
  EXPECT_EQ(shown[1], (std::vector<std::string>{std::to_string(nx), std::to_string(ny), "60.00"}));
  application.reset();
  gTheApp = nullptr;
  delete gDisplayWindow;
  gDisplayWindow = nullptr;
}

// The program's wiring gives every built-in script function a handler: a row left without one
// would answer "The function … is not yet implemented" to every call.
TEST(QuorvalisSubsystems, EveryScriptBuiltinHasAHandlerOnceInstalled) {
  InstallQuorvalisSubsystems();
  std::string missing;
  for (const qrvs::script::TBuiltinFunction& row : qrvs::script::BuiltinFunctions())
    if (row.handler == nullptr) missing += " " + std::string(row.name);
  EXPECT_EQ(missing, "") << "built-ins with no handler";
}

}  // namespace

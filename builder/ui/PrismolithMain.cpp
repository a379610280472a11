#include "builder/ui/PrismolithMain.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/Progress.h"
#include "app/StopRequests.h"
#include "app/UserMessages.h"
#include "builder/ui/BuilderMessages.h"
#include "builder/ui/TBuilderCanvas.h"
#include "builder/ui/TPrismolithApp.h"
#include "builder/ui/TProgressDialog.h"
#include "platform/ui/Events.h"
#include "platform/ui/Menus.h"
#include "platform/ui/PlatformApplication.h"

int PrismolithMain(int argc, char** argv) {
  using namespace qrvs::builder;
  platform::TPlatformApplication platformApplication(argc, argv);
  // Named from the folder the program was started in, which start-up leaves for the home folder.
  const std::vector<std::filesystem::path> files = platform::TPlatformApplication::ArgumentFiles();

  // The program once it started and until it ended: the sinks below reach its canvas and its
  // state through it. This is the one place that knows the application object.
  static TPrismolithApp* program = nullptr;

  // The model's messages reach the message box, its status texts the canvas's status bar, and
  // long work polls the events (Ctrl+period stops it).
  TMessageSinks sinks;
  sinks.putMessage = [](std::string_view text) { ShowMessage(text); };
  sinks.writeStatus = [](std::string_view text) {
    if (program != nullptr && program->Canvas() != nullptr) program->Canvas()->SetStatusText(std::string(text));
  };
  sinks.report = [](std::string_view text) { std::fwrite(text.data(), 1, text.size(), stderr); };
  sinks.processEvents = [] {
    if (platform::PollEvents()) RequestStop();
  };
  InstallMessageSinks(std::move(sinks));

  // Long work of the model (the structure factors) shows the progress window (dialog 166).
  static std::unique_ptr<TProgressDialog> progressDialog;
  TProgressSinks progress;
  progress.begin = [](std::string_view title) {
    if (program != nullptr)
      progressDialog = std::make_unique<TProgressDialog>(program->State(), 166, std::string(title));
  };
  progress.show = [](float percent, std::string_view, double) {
    if (progressDialog) progressDialog->UpdateProgressDialog(percent / 100.0f);
  };
  progress.end = [] { progressDialog.reset(); };
  InstallProgressSinks(std::move(progress));

  // Without its menu bar the program cannot be used: it says so and ends.
  if (!platform::LoadMenuBar("builder", "MainMenu")) {
    ShowMessage("The menu bar of PrismolithX (resources/nib/builder/MainMenu.ui) cannot be read");
    return 1;
  }
  try {
    auto application = std::make_unique<TPrismolithApp>();
    // Without its pictures the program cannot draw: the start-up said so.
    if (!application->Initialized()) return 1;
    program = application.get();
    application->OpenFiles(files);
    application->MainLoop();
    progressDialog.reset();
    program = nullptr;
  } catch (const std::bad_alloc&) {
    progressDialog.reset();
    program = nullptr;
    // Work that runs out of memory says so where it can; what reaches here ends the program.
    ShowMessage("Out of Memory");
    return 1;
  }
  return 0;
}

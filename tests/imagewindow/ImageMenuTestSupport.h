#pragma once
// The image-menu tests' window set-up: the menu bar loaded, messages captured, every dialog
// answered with the fields and controls the test sets (OK, or Cancel when asked), files chosen
// as the test says, and stacks in memory and on disk to run commands on.

#include "tests/imagewindow/ImageWindowTestSupport.h"

#include "app/UserMessages.h"
#include "app/ui/TNibDialog.h"
#include "tests/support/TestSupport.h"
#include "app/ui/TSelection.h"
#include "image/TImageStack.h"
#include "image/TStackImage.h"
#include "platform/ui/Commands.h"
#include "platform/ui/Menus.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace imagewindow_test {

using platform::FourChar;

class ImageMenu : public ImageWindows {
protected:
  void SetUp() override {
    ImageWindows::SetUp();
    ASSERT_TRUE(platform::LoadMenuBar());
    mInPlace = TImageWindow::mProcessInPlace;
    TImageWindow::mProcessInPlace = false;
    mOldResponder = platform::InstallModalResponder([this](const platform::TModalQuestion& q) {
      mAsked.push_back(q.kind == platform::QuestionKind::Dialog ? q.layout : q.text);
      if (q.kind == platform::QuestionKind::Dialog) {
        if (q.layout == "ImagestackProcessModeDialog") {
          if (mStackChoice != 0) q.window->SetControlValue(platform::QrvsId(3), mStackChoice);
          return platform::TModalAnswer{1, FourChar(mCancel ? "not!" : "ok  "), {}, 0};
        }
        // A dialog asked again after its OK refused a field stayed, with what was typed: the
        // person then cancels it.
        if (const auto* dialog = dynamic_cast<const TNibDialog*>(TWindow::FromPlatformWindow(q.window));
            dialog != nullptr && !dialog->Done() && dialog->Result() != 0) {
          ++mDialogsKept;
          return platform::TModalAnswer{1, FourChar("not!"), {}, 0};
        }
        for (const auto& [id, text] : mFields) q.window->SetControlText(platform::QrvsId(id), text);
        for (const auto& [id, value] : mControls) q.window->SetControlValue(platform::QrvsId(id), value);
        return platform::TModalAnswer{1, FourChar(mCancel ? "not!" : "ok  "), {}, 0};
      }
      return platform::TModalAnswer{mCancel ? 2 : 1, 0, mFile, 0};
    });
    mDir = std::filesystem::temp_directory_path() / ("qrvs_image_menu_" + std::to_string(::getpid()));
    std::filesystem::create_directories(mDir);
  }
  void TearDown() override {
    for (TWindow* window : mWindows)
      if (auto* w = dynamic_cast<TImageWindow*>(window); w != nullptr && w->Image() != nullptr)
        w->Image()->mModified = false;
    ImageWindows::TearDown();
    platform::InstallModalResponder(mOldResponder);
    TImageWindow::mProcessInPlace = mInPlace;
    gExperimentalImage = nullptr;
    std::filesystem::remove_all(mDir);
  }

  // The window a command opened (the newest), kept for deletion; null when none opened.
  TImageWindow* Opened(TImageWindow* before) {
    TImageWindow* front = gCurrentFrontImageWindow;
    if (front == nullptr || front == before) return nullptr;
    for (TWindow* w : mWindows)
      if (w == front) return front;
    return static_cast<TImageWindow*>(Keep(front));
  }
  bool Run(TImageWindow& window, const char* id) {
    const bool taken = window.HandleCommand(FourChar(id));
    platform::DeliverPostedEvents();
    return taken;
  }
  bool Enabled(TImageWindow& window, const char* id) {
    EXPECT_TRUE(window.UpdateCommandStatus(FourChar(id))) << id;
    return platform::IsMenuCommandEnabled(FourChar(id));
  }
  void Select(TImageWindow& window, const Rect& r) {
    auto selection = std::make_unique<TSelection>(r, &window);
    window.SetSelection(std::move(selection));
  }
  // A stack of three images 16 × 12 whose pixel (x, y) of image z is x + 10 y + 1000 z.
  static std::unique_ptr<TImageStack> SmallStack() {
    auto stack = std::make_unique<TImageStack>();
    for (int z = 0; z < 3; ++z)
      stack->AddImage(std::make_unique<TImage>(image_test::ImageOf(
          16, 12, [z](long x, long y) { return static_cast<float>(x + 10 * y + 1000 * z); })));
    stack->mName = "series";
    return stack;
  }
  TImageWindow* ShowStack(std::unique_ptr<TImageStack> stack) {
    TImageStack* s = stack.get();
    EXPECT_TRUE(TImageStack::Display(stack));
    auto* window = dynamic_cast<TImageWindow*>(s->View()->GetWindow());
    return static_cast<TImageWindow*>(Keep(window));
  }
  // The stack saved as MRC and read back from its file one image at a time.
  TImageWindow* ShowStackOnDisk() {
    std::unique_ptr<TImageStack> memory = SmallStack();
    const std::filesystem::path path = mDir / "series.mrc";
    EXPECT_TRUE(memory->Save(path));
    std::unique_ptr<TImageStack> disk = TImageStack::ReadMRC(path, 0);
    EXPECT_TRUE(disk && disk->mFileBacked);
    return ShowStack(std::move(disk));
  }

  qrvs::test_support::CapturedMessages mCaptured;
  std::vector<std::string>& mMessages = mCaptured.messages;
  std::vector<std::string> mAsked;
  std::map<int, std::string> mFields;
  std::map<int, int> mControls;
  std::optional<std::filesystem::path> mFile;
  int mStackChoice = 0;  // process-mode question: 0 as proposed, 1 current image, 2 whole stack
  bool mCancel = false;
  int mDialogsKept = 0;  // dialogs that stayed after OK refused what was typed
  bool mInPlace = false;
  platform::ModalResponder mOldResponder;
  std::filesystem::path mDir;
};

}  // namespace imagewindow_test

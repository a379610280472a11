/*
 * Gives scripts the file functions that need windows: opening an image through a panel, printing a
 * shown image and showing a crystal. InstallFileBuiltins binds these handlers and also adds the
 * folder, save and import panels to the script hooks, through which other script code can ask for
 * a file.
 */
#include "script/ui/FileBuiltins.h"

#include "app/ui/TWindow.h"
#include "crystal/TCrystal.h"
#include "fileformats/ImageFiles.h"
#include "fileformats/ui/ImageFileHooks.h"
#include "glview/TCrystalWindow.h"
#include "image/TImage.h"
#include "image/TImage3D.h"
#include "image/TImageStack.h"
#include "platform/ui/ModalQuestions.h"
#include "script/BuiltinFiles.h"
#include "script/BuiltinTable.h"
#include "script/ScriptErrors.h"
#include "script/ScriptRun.h"
#include "script/TBuiltinCall.h"
#include "platform/FormatText.h"

#include <memory>

namespace qrvs::script_ui {
namespace {

using script::TBuiltinCall;
using script::TVariable;

// The object read is returned as an image whatever its kind: a volume's section, a stack's
// first image.
bool call_openwithdialog(TBuiltinCall& call) {
  call.Fetch(0);
  TOpenedImageFile opened = ImportImage();
  if (opened.image) {
    // The flag is read in a statement of its own: within the call below, release() might be
    // evaluated first and leave opened.image null.
    const bool complex = opened.image->mData->mIsComplex;
    call.Result().SetImage(opened.image.release(), complex ? script::kComplexImage : script::kImage);
    return true;
  }
  const TImage* image = opened.Image();
  if (image == nullptr) script::ThrowScriptText("No image chosen");
  // The image found here belongs to the opened volume or stack, which ends with this handler, so
  // the script gets a copy of its own.
  auto copy = script::CopyOfImage(*image);
  copy->SetName(image->mName);
  const bool complex = copy->mData->mIsComplex;
  call.Result().SetImage(copy.release(), complex ? script::kComplexImage : script::kImage);
  return true;
}

// The window's Print command for the image it shows (the print dialog may print to PDF).
bool call_printimage(TBuiltinCall& call) {
  call.Fetch(1);
  call.ExpectCount(1, "Wrong number of arguments to PrintImage(Image) ");
  TVariable& v = call.Target(0);
  if (!v.IsImageType())
    script::ScriptExecutionError(platform::FormatText("Argument %s to PrintImage is not an image", v.mName.c_str()));
  // A variable without an image, an image without a window and a window that is no TWindow all
  // give null here and share one error.
  auto* window = v.mImage != nullptr ? dynamic_cast<TWindow*>(v.mImage->GetWindow()) : nullptr;
  if (window == nullptr)
    script::ThrowScriptText(platform::FormatText("The image %s is not displayed in a window", v.mName.c_str()));
  window->OnCommandPrint();
  return call.ReturnNothing();
}

// The crystal of a structure file in a crystal view window; other names, and files the readers
// refuse, show nothing.
bool call_DisplayCrystalFile(TBuiltinCall& call) {
  call.Fetch(1);
  std::filesystem::path file;
  // The argument may be left out; the user then picks the file, and cancelling ends the call
  // without an error.
  if (call.Count() == 0) {
    platform::TOpenPanel panel;
    panel.prompt = "Open";
    panel.folder = script::ScriptWorkingFolder();
    const auto chosen = platform::ChooseOpenFile(panel);
    if (!chosen) return call.ReturnNothing();
    file = *chosen;
  } else {
    if (call.Arg(0).mType != script::kString || call.Text(0).empty())
      script::ThrowScriptText("DisplayCrystalFile must be called with a string");
    bool hasFolder = false;
    file = script::ScriptFileOfName(call.Text(0), hasFolder);
  }
  const std::unique_ptr<TCrystal> crystal = script::ReadScriptCrystalFile(file);
  if (!crystal) return call.ReturnNothing();
  // The window stays open after the handler returns, whereas the crystal is freed then, so the
  // window must not depend on this object.
  auto* window = new TCrystalWindow(*crystal);
  window->Show();
  return call.ReturnNothing();
}

}  // namespace

void InstallFileBuiltins() {
  script::InstallBuiltinHandler("displaycrystalfile", call_DisplayCrystalFile);
  script::InstallBuiltinHandler("openwithdialog", call_openwithdialog);
  script::InstallBuiltinHandler("openimagewithdialog", call_openwithdialog);
  script::InstallBuiltinHandler("printimage", call_printimage);
  // Installing an empty set hands back the hooks in force. They are extended and installed again
  // at the end, so hooks set elsewhere survive; without that last step all of them would be lost.
  script::TScriptHooks sinks = script::InstallScriptHooks({});
  // The scripts' open panel reads an MRC file of several sections as a stack, without asking.
  sinks.importImageFile = [] { return ImportImage(false); };
  sinks.chooseFolder = [](const std::string& title) -> std::optional<std::filesystem::path> {
    platform::TOpenPanel panel;
    panel.prompt = title;
    // Read each time the panel opens, not at installation, so the panel follows the script's
    // present folder.
    panel.folder = script::ScriptWorkingFolder();
    panel.chooseFolder = true;
    return platform::ChooseOpenFile(panel);
  };
  sinks.chooseSaveFile = [](const std::string& prompt, const std::string& name) -> std::optional<std::filesystem::path> {
    platform::TSavePanel panel;
    panel.prompt = prompt;
    panel.folder = script::ScriptWorkingFolder();
    panel.defaultName = name;
    const auto choice = platform::ChooseSaveFile(panel);
    if (!choice) return std::nullopt;
    return choice->file;
  };
  script::InstallScriptHooks(std::move(sinks));
}

}  // namespace qrvs::script_ui

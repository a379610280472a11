// The display window's editing through the program clipboard, its pictures (the window saved as
// a picture file, a picture file placed on it) and its printing.

#include "app/ui/TDisplayWindow.h"

#include <string>

#include "app/TObject.h"
#include "app/UserMessages.h"
#include "app/ui/FilePanels.h"
#include "app/ui/PictureFiles.h"
#include "app/ui/TClipBoard.h"
#include "app/ui/TPicture.h"
#include "app/ui/TPrinter.h"
#include "app/ui/TSelection.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/PictureFile.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "platform/WholeFile.h"

namespace {

// Pasted objects come this far right and down of what was copied [pixels].
constexpr int kPasteOffset = 20;
// The background pictures of the window are recorded on.
constexpr platform::RGBColor kPictureBackground{65525, 65535, 65535};

}  // namespace

// ---- The clipboard -------------------------------------------------------------------------

void TDisplayWindow::TakeSelectedObjects(bool remove) {
  ClearClipBoard();
  mChangedRect = platform::Rect{};
  for (TObject* object : SelectedObjects()) {
    if (remove && object->GetObjectType() != platform::FourChar("text")) {
      // An object may cut something of its own instead (an image its line trace).
      platform::TKeyEvent cut;
      cut.charCode = 'x';
      cut.text = "x";
      cut.modifiers.command = true;
      const platform::Rect before = object->GetObjectRect();
      if (object->DoKeyDown(cut)) {
        Update(platform::UnionRect(before, object->GetObjectRect()));
        return;
      }
    }
    TObject* copy = object->Copy();
    copy->Select(false);
    // The clipboard outlives windows: its objects belong to none.
    copy->SetWindow(nullptr);
    AddObjectsToClipBoard(copy);
    if (!remove) continue;
    JoinChanged(object->GetObjectRect());
    RemoveObject(object);
  }
  if (!mChangedRect.IsEmpty()) Update(mChangedRect);
}

void TDisplayWindow::OnCommandCopy() {
  if (mObjectSelectionMode) {
    TakeSelectedObjects(false);
    return;
  }
  ClearClipBoard();
  TSelection* selection = Selection();
  platform::TOffscreenWorld* world = Offscreen();
  if (selection == nullptr || world == nullptr) return;
  const platform::Rect area = platform::SectRect(selection->mSelectionRect, world->Bounds());
  if (area.IsEmpty()) return;
  AddObjectToClipBoard(new TPicture(area, *world));
  SetSelection(nullptr);
  DoUpdate();
}

void TDisplayWindow::OnCommandCut() { TakeSelectedObjects(true); }

void TDisplayWindow::OnCommandClear() { TakeSelectedObjects(true); }

void TDisplayWindow::OnCommandPaste() {
  if (IsClipBoardEmpty()) return;
  DeSelectAllObjects();
  for (int i = 0; i < GetNumberOfClipBoardObjects(); ++i) {
    TObject* copy = GetClipBoardObject(i)->Copy();
    // The pasted copy belongs to nobody but the window's list (a crystal's copy starts out as
    // if a document owned it), so the list deletes it when it lets it go.
    copy->mOwnedByList = true;
    copy->Shift(kPasteOffset, kPasteOffset);
    copy->Select(true);
    copy->SetWindow(this);
    mObjects->AddObject(copy);
    mCurrentObject = copy;
  }
  Draw();
}

// ---- Pictures ------------------------------------------------------------------------------

std::unique_ptr<platform::TRecordedPicture> TDisplayWindow::PictureOfWindow(const TSelection* selection) {
  if (PlatformWindow() == nullptr) return nullptr;
  platform::Rect frame = PlatformWindow()->Port().Bounds();
  if (selection != nullptr) frame = selection->mSelectionRect;
  if (frame.IsEmpty()) return nullptr;
  platform::TOffscreenWorld* world = Offscreen();
  return platform::RecordPicture(frame, 32, [&](platform::TPort& port) {
    port.BackColor(kPictureBackground);
    port.EraseRect(frame);
    port.BackColor(platform::kWhite);
    if (selection != nullptr && world != nullptr)
      platform::CopyBits(world->Port(), port, frame, frame, platform::TransferMode::Copy);
    else
      mObjects->DrawObjects(port);
  });
}

bool TDisplayWindow::SaveAsPictFile(const TSelection* selection) {
  return SavePictureFile("Save Window as Picture File:", "Picture.svg", [&] { return PictureOfWindow(selection); });
}

bool TDisplayWindow::OpenPictFile() {
  const auto file = ChooseOpenPICTFile({});
  if (!file) return false;
  std::string tooLarge;
  const auto bytes =
      platform::ReadWholeFileOfKind(*file, {"a picture", platform::kMaxPictureFileBytes}, nullptr, &tooLarge);
  if (!bytes) {
    PutMessage(tooLarge.empty() ? "Error Opening Picture File" : tooLarge);
    return false;
  }
  std::string why;
  std::shared_ptr<const platform::TRecordedPicture> drawing = platform::PictureFromSvg(*bytes, &why);
  if (!drawing) {
    PutMessage("Error Reading Picture File");
    return false;
  }
  PlaceObject(new TPicture(std::move(drawing)));
  return true;
}

// ---- Printing ------------------------------------------------------------------------------

void TDisplayWindow::OnCommandPrint() {
  TPrinter printer;
  printer.Print(this);
  SetSelection(nullptr);
  DoUpdate();
}

void TDisplayWindow::Print(const platform::Rect& page, platform::TPort& pagePort) {
  if (PlatformWindow() == nullptr || !mObjects) return;
  // The objects over the window's whole area (or the bitmap selection's) are drawn off-screen,
  // and that picture goes on the page whole: centred, scaled down when it is larger, never
  // enlarged. Where they stand in the window does not decide what of them reaches the paper.
  const platform::TOffscreenWorld* shown = Offscreen();
  const platform::Rect all = shown != nullptr ? shown->Bounds() : PlatformWindow()->Port().Bounds();
  const platform::Rect area = Selection() != nullptr ? platform::SectRect(Selection()->mSelectionRect, all) : all;
  if (area.IsEmpty()) return;
  platform::TOffscreenWorld world(area, 32);
  mObjects->DrawObjects(world.Port());
  PrintFitted(world.Port(), area, pagePort, page);
}

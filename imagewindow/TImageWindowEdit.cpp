// The image window's overlay objects: selecting, moving and deleting them, the Edit commands
// with the program's clipboard, and pasting.

#include "imagewindow/TImageWindow.h"
#include "imagewindow/ObjectPixels.h"

#include "app/TDisplayObjectList.h"
#include "app/TMessage.h"
#include "app/ui/ClipboardTransfer.h"
#include "app/ui/TClipBoard.h"
#include "app/ui/TSelection.h"
#include "image/ImageDisplayHooks.h"
#include "image/SelectionGeometry.h"
#include "image/PastedImage.h"
#include "image/TImage.h"
#include "image/TImage3D.h"
#include "image/TImageStack.h"
#include "image/TSectionImage.h"
#include "image/TStackImage.h"
#include "app/ui/TNibDialog.h"
#include "numeric/Rect.h"
#include "numeric/TArray3D.h"
#include "platform/ui/Port.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace {

using platform::FourChar;
using platform::MakeRect;
using platform::Rect;

// The whole stack or volume of the image, cut to the area selection (if any) in x and y,
// replaces the clipboard; false when the image belongs to neither or the copy could not be made.
bool CopyWholeStackOrVolumeToClipboard(TImage* image, const TSelection* selection) {
  if (image == nullptr) return false;
  // The pixels of the area selection, if any, of every image.
  std::optional<numeric::Rect> area;
  if (selection != nullptr) {
    const Rect& r = selection->mSelectionRect;
    area = numeric::Rect{r.top, r.left, r.bottom, r.right};
  }
  if (const auto* view = dynamic_cast<const TStackImage*>(image); view != nullptr && view->Stack() != nullptr) {
    std::unique_ptr<TImageStack> copy = TImageStack::CopyOf(*view->Stack(), area ? &*area : nullptr);
    std::unique_ptr<TStackImage> held = TStackImage::ViewHolding(std::move(copy));
    if (!held) return false;
    AddObjectToClipBoard(held.release());
    return true;
  }
  if (const auto* section = dynamic_cast<const TSectionImage*>(image);
      section != nullptr && section->Volume() != nullptr) {
    const TImage3D& volume = *section->Volume();
    Volume box{0, 0, 0, volume.mWidth, volume.mHeight, volume.mDepth};
    if (area) box = Volume{area->left, area->top, 0, area->right, area->bottom, volume.mDepth};
    AddObjectToClipBoard(new TImage3D(volume, &box));
    return true;
  }
  return false;
}

// For a stack in memory or a volume, whether Copy takes all of it (true) or the image shown
// (false), as the user answers; nothing when the user cancels. False for other images.
std::optional<bool> AskCopyWholeStackOrVolume(const TImage* image) {
  const auto* view = dynamic_cast<const TStackImage*>(image);
  const auto* section = dynamic_cast<const TSectionImage*>(image);
  // A stack on disk is never copied whole: it need not fit in memory.
  const bool stackInMemory = view != nullptr && view->Stack() != nullptr && !view->Stack()->mFileBacked;
  if (!stackInMemory && (section == nullptr || section->Volume() == nullptr)) return false;
  TNibDialog dialog("Processing2", "CopyImageStackOption");
  if (dialog.DoModal() != 1) return std::nullopt;
  return dialog.GetControlValue(1) == 1;
}

}  // namespace

bool TImageWindow::IsAnyObjectSelected() {
  mCurrentObject = FirstSelectedObject();
  return mCurrentObject != nullptr;
}

void TImageWindow::SelectObjectsInRect(const platform::Rect& r) {
  mChangedRect = Rect{};
  for (int i = 0; i < mDisplayObjects->Count(); ++i) {
    TObject* object = mDisplayObjects->GetObject(i);
    if (!object->InRect(r)) continue;
    object->Select(true);
    mChangedRect = platform::UnionRect(mChangedRect, object->GetObjectRect());
    mCurrentObject = object;
  }
  Update(mChangedRect);
}

void TImageWindow::SelectAllObjects() {
  if (mDisplayObjects->Count() > 0) {
    for (int i = 0; i < mDisplayObjects->Count(); ++i) {
      mDisplayObjects->GetObject(i)->Select(true);
      mCurrentObject = mDisplayObjects->GetObject(i);
    }
    MarkWorldChanged();
    Draw();
    return;
  }
  if (!mImage) return;
  auto selection = std::make_unique<TSelection>(
      MakeRect(0, 0, static_cast<std::int32_t>(mImage->mWidth), static_cast<std::int32_t>(mImage->mHeight)), this);
  selection->Select(true);
  SetSelection(std::move(selection));
  TMessage message{kSelectionChanged, this};
  BroadCastMessage(message);
  Draw();
}

void TImageWindow::DeSelectAllObjects() {
  for (int i = 0; i < mDisplayObjects->Count(); ++i) {
    TObject* object = mDisplayObjects->GetObject(i);
    if (object->IsSelected()) MarkWorldChanged(object->GetObjectRect());
    object->Select(false);
  }
  if (Selection() != nullptr) Selection()->Select(false);
  mCurrentObject = nullptr;
}

void TImageWindow::ShiftSelectedObjects(int dh, int dv) {
  if (dh == 0 && dv == 0) return;
  mChangedRect = Rect{};
  for (int i = 0; i < mDisplayObjects->Count(); ++i) {
    TObject* object = mDisplayObjects->GetObject(i);
    if (!object->IsSelected()) continue;
    mChangedRect = platform::UnionRect(mChangedRect, object->GetObjectRect());
    object->Shift(dh, dv);
    mChangedRect = platform::UnionRect(mChangedRect, object->GetObjectRect());
  }
  MarkWorldChanged(mChangedRect);
  Draw();
}

void TImageWindow::DeleteSelectedObjects() {
  mChangedRect = Rect{};
  std::vector<TObject*> doomed;
  for (int i = 0; i < mDisplayObjects->Count(); ++i)
    if (TObject* object = mDisplayObjects->GetObject(i); object->IsSelected()) {
      mChangedRect = platform::UnionRect(mChangedRect, object->GetObjectRect());
      doomed.push_back(object);
    }
  for (TObject* object : doomed) mDisplayObjects->RemoveObject(object);
  mCurrentObject = nullptr;
  MarkWorldChanged(mChangedRect);
  Draw();
}

void TImageWindow::AddDisplayObject(TObject* object) {
  if (object == nullptr) return;
  mDisplayObjects->AddObject(object);
  object->SetWindow(this);
  mCurrentObject = object;
  MarkWorldChanged(object->GetObjectRect());
  Draw();
}

void TImageWindow::DeleteSelection() {
  SetSelection(nullptr);
  Draw();
}

// ---- Edit commands -------------------------------------------------------------------------

void TImageWindow::CopyObjectsToClipboard() {
  mCurrentObject = FirstSelectedObject();
  ClearClipBoard();
  for (int i = 0; i < mDisplayObjects->Count(); ++i) {
    const TObject* object = mDisplayObjects->GetObject(i);
    if (!object->IsSelected()) continue;
    TObject* copy = object->Copy();
    copy->Select(false);
    AddObjectsToClipBoard(copy);
  }
}

void TImageWindow::CopyImageToClipboard() {
  if (!mImage) return;
  const TSelection* selection = Selection();
  if (selection == nullptr) {
    AddObjectToClipBoard(mImage->Copy());
    return;
  }
  const Rect& r = selection->mSelectionRect;
  numeric::Rect area{r.top, r.left, r.bottom, r.right};
  auto cut = std::make_unique<TImage>(mImage.get(), &area);
  const platform::FourCharCode kind = selection->GetObjectType();
  if (kind == SelectionGeometry::kOvalSelection || kind == SelectionGeometry::kPolygonSelection) {
    // The copy is the selection's bounding rectangle: the outline is taken relative to it.
    SelectionGeometry geometry = selection->GetGeometry();
    geometry.rect = MakeRect(area.left, area.top, area.right, area.bottom);
    cut->ZeroOutsideSelection(geometry);
  }
  AddObjectToClipBoard(cut.release());
}

void TImageWindow::OnCommandCopy() {
  PromiseScrap();
  if (FirstSelectedObject() != nullptr) {
    CopyObjectsToClipboard();
  } else {
    mCurrentObject = nullptr;
    const std::optional<bool> whole = AskCopyWholeStackOrVolume(mImage.get());
    if (!whole) return;  // cancelled: the clipboard keeps what it held
    if (!*whole || !CopyWholeStackOrVolumeToClipboard(mImage.get(), Selection())) CopyImageToClipboard();
  }
  SetClipBoardIsConverted(false);
}

void TImageWindow::OnCommandCut() {
  if (Selection() != nullptr) {
    DeleteSelection();
    return;
  }
  if (FirstSelectedObject() == nullptr) {
    mCurrentObject = nullptr;
    return;
  }
  // What is cut is on the clipboard before it goes.
  PromiseScrap();
  CopyObjectsToClipboard();
  SetClipBoardIsConverted(false);
  DeleteSelectedObjects();
}

void TImageWindow::OnCommandClear() {
  if (Selection() != nullptr) {
    DeleteSelection();
    return;
  }
  mCurrentObject = FirstSelectedObject();
  if (mCurrentObject != nullptr) DeleteSelectedObjects();
}

void TImageWindow::OnCommandSelectAll() { SelectAllObjects(); }

void TImageWindow::OnCommandPaste() {
  const TObject* first = GetClipBoardObject(0);
  if (first == nullptr) return;
  // Images, stacks and volumes open in windows of their own; drawings land on this one.
  if (ShowPastedImage(*first)) return;
  DeSelectAllObjects();
  for (int i = 0; i < GetNumberOfClipBoardObjects(); ++i) {
    TObject* copy = GetClipBoardObject(i)->Copy();
    mDisplayObjects->AddObject(copy);
    copy->SetWindow(this);
    mCurrentObject = copy;
    if (copy->GetObjectType() != FourChar("latt")) copy->Shift(20, 20);
    copy->Select(true);
    MarkWorldChanged(copy->GetObjectRect());
  }
  Draw();
}

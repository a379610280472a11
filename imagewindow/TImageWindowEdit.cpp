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
#include "image/TImage.h"
#include "numeric/Rect.h"
#include "platform/ui/Port.h"

#include <algorithm>
#include <vector>

namespace {

using platform::FourChar;
using platform::MakeRect;
using platform::Rect;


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
    CopyImageToClipboard();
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
  const platform::FourCharCode type = first->GetObjectType();
  if (type == TImage::kImageType || type == FourChar("simg")) {
    auto copy = std::unique_ptr<TImage>(static_cast<const TImage*>(first)->Copy());
    copy->SetName("untitled");
    DisplayInNewWindow(std::move(copy));
    return;
  }
  if (type == FourChar("stkI") || type == FourChar("img3")) return;  // stacks and volumes: not yet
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

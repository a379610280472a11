#pragma once
// The image or graph window an image lies on, and the peak list placed there: what the peak
// built-ins read from a window and how they put a new list in the old one's place.

#include "app/TDisplayObjectList.h"
#include "graph/TGraphWindow.h"
#include "image/TImage.h"
#include "imagewindow/TImageWindow.h"
#include "peaks/TPeakList.h"

#include <memory>

namespace qrvs::script_ui {

struct TPeakHost {
  TImageWindow* imageWindow = nullptr;
  TGraphWindow* graphWindow = nullptr;

  explicit TPeakHost(const TImage* image) {
    if (image == nullptr) return;
    imageWindow = dynamic_cast<TImageWindow*>(image->GetWindow());
    if (imageWindow == nullptr) graphWindow = dynamic_cast<TGraphWindow*>(image->GetWindow());
  }
  bool Exists() const { return imageWindow != nullptr || graphWindow != nullptr; }
  TDisplayObjectList& Objects() const {
    return imageWindow != nullptr ? imageWindow->DisplayObjects() : graphWindow->DisplayObjects();
  }
  TPeakList* List() const {
    if (imageWindow != nullptr) return dynamic_cast<TPeakList*>(imageWindow->GetPeakList());
    if (graphWindow != nullptr) return dynamic_cast<TPeakList*>(graphWindow->GetPeakList());
    return nullptr;
  }
  void Redraw() const {
    if (imageWindow != nullptr) imageWindow->DoUpdate();
    if (graphWindow != nullptr) graphWindow->DoUpdate(false);
  }
  // Takes every peak list off the window; the list deletes those it owns.
  void RemoveLists() const {
    TDisplayObjectList& objects = Objects();
    for (int i = 0; i < objects.Count();) {
      TObject* object = objects.GetObject(i);
      if (object->GetObjectType() != TPeakList::kPeakListType) {
        ++i;
        continue;
      }
      const bool owned = object->mOwnedByList;
      objects.RemoveObject(object);
      if (!owned) delete object;
    }
  }
  // Puts the list on the window and redraws it.
  void Place(std::unique_ptr<TPeakList> list) const {
    TPeakList* raw = list.release();
    if (imageWindow != nullptr)
      imageWindow->AddDisplayObject(raw);
    else
      graphWindow->DisplayObjects().AddObject(raw);
    raw->SetWindow(imageWindow != nullptr ? static_cast<TObjectWindow*>(imageWindow) : graphWindow);
    Redraw();
  }
  // The window's peak list replaced by the new one.
  void Replace(std::unique_ptr<TPeakList> list) const {
    if (TPeakList* old = List()) {
      const bool owned = old->mOwnedByList;
      Objects().RemoveObject(old);
      if (!owned) delete old;
    }
    Place(std::move(list));
  }
};

}  // namespace qrvs::script_ui

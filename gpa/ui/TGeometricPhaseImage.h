#pragma once
// One named image of the geometric phase window with the objects placed on it: selection
// rectangles and line profiles (newest first) and, on the power spectrum, the G1 and G2 circles.
// The entry owns all of them; the window finds circles by name here, so nothing outlives them.

#include "gpa/ui/TGLineTrace.h"
#include "gpa/ui/TGSelection.h"
#include "gpa/ui/TGSelectionCircle.h"
#include "image/TImage.h"

#include <memory>
#include <string>
#include <vector>

class TGeometricPhaseImage {
public:
  TGeometricPhaseImage(const std::string& name, std::unique_ptr<TImage> image) : mImage(std::move(image)) {
    mImage->SetName(name);
  }

  const std::string& Name() const { return mImage->mName; }
  TImage& Image() { return *mImage; }
  const TImage& Image() const { return *mImage; }

  TGSelection* GetSelection() { return mSelections.empty() ? nullptr : &mSelections.front(); }
  TGSelectionCircle* Circle(const std::string& name) {
    for (auto& c : mCircles)
      if (c->mName == name) return c.get();
    return nullptr;
  }
  void RemoveCircle(const std::string& name) {
    std::erase_if(mCircles, [&](const auto& c) { return c->mName == name; });
  }
  bool IsAnyObjectSelected() const;
  // Samples every line profile again after the pixels changed.
  void RefreshTraces();
  // Removes every selected object; true when there was one.
  bool DeleteSelectedObjects();
  void DeselectAll();

  std::unique_ptr<TImage> mImage;
  std::vector<std::unique_ptr<TGSelectionCircle>> mCircles;
  std::vector<TGSelection> mSelections;
  std::vector<std::unique_ptr<TGLineTrace>> mTraces;  // newest first
};

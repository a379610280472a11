/*
 * Applies selection state, deletion and resampling across an entry's three separate object lists,
 * so callers need not know which kind of object is affected.
 */
#include "gpa/ui/TGeometricPhaseImage.h"

#include <algorithm>

bool TGeometricPhaseImage::IsAnyObjectSelected() const {
  return std::any_of(mCircles.begin(), mCircles.end(), [](const auto& c) { return c->mSelected; }) ||
         std::any_of(mSelections.begin(), mSelections.end(), [](const auto& s) { return s.selected; }) ||
         std::any_of(mTraces.begin(), mTraces.end(), [](const auto& t) { return t->IsSelected(); });
}

// Erasing frees the circles and traces, so pointers obtained earlier from Circle() or
// GetSelection() may dangle afterwards.
bool TGeometricPhaseImage::DeleteSelectedObjects() {
  const std::size_t before = mCircles.size() + mSelections.size() + mTraces.size();
  std::erase_if(mCircles, [](const auto& c) { return c->mSelected; });
  std::erase_if(mSelections, [](const auto& s) { return s.selected; });
  std::erase_if(mTraces, [](const auto& t) { return t->IsSelected(); });
  // Erasing can only shrink the total: four objects with one selected gives 3 != 4, hence true.
  return mCircles.size() + mSelections.size() + mTraces.size() != before;
}

void TGeometricPhaseImage::DeselectAll() {
  for (auto& c : mCircles) c->mSelected = false;
  for (auto& s : mSelections) s.selected = false;
  for (auto& t : mTraces) t->Select(false);
}

// Circles and selections are left untouched.
void TGeometricPhaseImage::RefreshTraces() {
  for (auto& t : mTraces) t->SetTraceData();
}

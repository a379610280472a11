#pragma once
// A picture button with up to four states, each with its normal and selected picture; it shows
// the pictures of its current state.

#include <array>

#include "app/ui/TPictureControl.h"

class TMultiControl : public TPictureControl {
public:
  static constexpr int kMaxStates = 4;

  // Copies `count` numbers (at most four) of each list and shows the first pair.
  TMultiControl(const platform::Rect& bounds, short count, const short* normalIds, const short* selectedIds,
                Callback callback);

  short stateCount = 0;
  short state = 0;
  std::array<short, kMaxStates> normalIds{};
  std::array<short, kMaxStates> selectedIds{};
};

/*
 * Builds a pop-up menu from the user's microscope list, with the last choice checked, and stores
 * the new choice in gWhichMicroscope and the caller's name.
 */
#include "specimen/ui/MicroscopeMenu.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/ui/TUserMicroscope.h"
#include "platform/ui/Menus.h"

bool SetMicroscopeName(platform::Point where, std::string& name) {
  const int count = std::clamp<int>(TUserMicroscope::mNumUserMicroscopes, 0, kMaxUserMicroscopes);
  std::vector<std::string> items;
  items.reserve(static_cast<std::size_t>(count) + 1);
  // strnlen stops at the array's end, so a name filling it without a terminator is still read
  // within bounds.
  for (int i = 0; i < count; ++i)
    items.emplace_back(gUserMicroscope[i].mName, strnlen(gUserMicroscope[i].mName, sizeof gUserMicroscope[i].mName));
  items.emplace_back("Unknown");
  // Items count from 1. With 3 microscopes, a stored choice of 7 becomes 4, the "Unknown" item.
  const int under = std::clamp<int>(gWhichMicroscope, 1, count + 1);
  std::vector<platform::TPopUpItemState> states(static_cast<std::size_t>(count + 1));
  states[static_cast<std::size_t>(under - 1)].checked = true;
  const int item = platform::PopUpMenu("main", "MicroscopeMenu", items, states, under, where);
  if (item < 1 || item > count + 1) return false;
  gWhichMicroscope = static_cast<std::int16_t>(item);
  name = items[static_cast<std::size_t>(item - 1)];
  return true;
}

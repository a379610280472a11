#pragma once
// The Window menu: after its own items, one item for every window that is open, titled as the
// window and checked for the front one; choosing an item brings that window to the front.

#include <cstdint>

class TWindowList;

// Rebuilds the window items from the list (front to back), as the menu is about to show.
void UpdateWindowMenu(const TWindowList& windows);
bool IsWindowMenuCommand(std::uint32_t id);
// Brings the window of the item to the front; false when it has closed since.
bool SelectWindowFromMenu(const TWindowList& windows, std::uint32_t id);

#pragma once
// The Image menu's Display Mode items, which the application answers for the image of the front
// window (an image, graph or table window): 'dsT1' shows it as an image, 'dsT4' as a line graph
// of its rows (of complex values for complex data), 'dsT5' as a table of its numbers and 'dsT6'
// as a graph of its rows taken in pairs as x and y. A change closes the image's window and shows
// the image again in a new window of the chosen kind. 'dsT2' and 'dsT3' (colour and surface
// views) are never offered.

#include <cstdint>

class TWindow;

struct TDisplayModeStatus {
  bool enabled = false;
  bool checked = false;
};

bool IsDisplayModeCommand(std::uint32_t id);
// The item's state with `front` (null: none) in front.
TDisplayModeStatus DisplayModeCommandStatus(std::uint32_t id, const TWindow* front);
// Shows the front window's image in the mode the command chooses, when it differs from the one
// the image has and the command serves that kind of window; nothing otherwise.
void ChangeDisplayMode(std::uint32_t id, TWindow* front);

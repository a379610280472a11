#pragma once
// The window tags "A0" … "A499" by which scripts address image, graph and table windows. One
// table serves every kind of window: a tag is held by one window at a time, and the window gives
// it back when it closes, so a closed window's tag is offered again. Qt-free, so the script
// interpreter can look tags up without window code.

#include <optional>
#include <string>

inline constexpr int kWindowTagCount = 500;

// Takes a tag for a new window. A negative request takes the lowest free tag. A request above
// 499 is reported with "Please use a window tag in the range 0-499" and stands for 499. A
// requested tag that another window holds is not shared: the lowest free tag is taken instead.
// Nothing when all 500 tags are held.
std::optional<int> AssignWindowTag(int requested);
// Gives a tag back; tags outside the range and free tags are ignored.
void ReleaseWindowTag(int tag);
bool WindowTagInUse(int tag);
// "A<n>".
std::string WindowTagText(int tag);

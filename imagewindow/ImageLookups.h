#pragma once
// Finding images again by the windows that show them: by window tag ("A12", any case), by image
// name (any case), or by the full window title "<tag> : <name>" (any case). Image, graph and
// table windows are searched, in the order of the application's window list; the first match
// wins. Null when nothing matches.

#include <string>

class TImage;
class TWindowList;

// `windows` null: the application's window list.
TImage* FindImageWithWindowTag(const std::string& tag, const TWindowList* windows = nullptr);
TImage* FindImageWithWindowName(const std::string& name, const TWindowList* windows = nullptr);
TImage* FindImageWithFullWindowName(const std::string& title, const TWindowList* windows = nullptr);

/*
 * Turns a selection on the display or a typed size in pixels into an area given as fractions of
 * the image, 0 to 1 along each axis, and also places a zoomed display's centre and reads focus
 * values from text. The functions share no state.
 */
#include "reconstruction/ReconstructionArea.h"

#include "numeric/Rounding.h"
#include "platform/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

FRect AreaFromSelection(const numeric::Rect& s, const numeric::Rect& d) {
  const float w = static_cast<float>(d.right - d.left), h = static_cast<float>(d.bottom - d.top);
  if (w <= 0 || h <= 0) return FRect{0, 0, 1, 1};
  FRect area;
  // With the display from 100 to 300 and the selection from 150 to 250, left is 50 / 200 = 0.25
  // and right 1 - 50 / 200 = 0.75.
  area.left = s.left < d.left ? 0.0f : static_cast<float>(s.left - d.left) / w;
  area.top = s.top < d.top ? 0.0f : static_cast<float>(s.top - d.top) / h;
  area.right = s.right > d.right ? 1.0f : 1.0f - static_cast<float>(d.right - s.right) / w;
  area.bottom = s.bottom > d.bottom ? 1.0f : 1.0f - static_cast<float>(d.bottom - s.bottom) / h;
  return area;
}

FRect AreaOfTypedSize(const FRect& area, bool hasSelection, float width, float height, long nx, long ny) {
  // std::clamp needs its limits in order, so nx and ny must be at least 1; the fractions also
  // divide by them.
  if (nx < 1 || ny < 1) return area;
  const float fx = static_cast<float>(nx), fy = static_cast<float>(ny);
  const float w = std::clamp(width, 1.0f, fx), h = std::clamp(height, 1.0f, fy);
  if (!hasSelection) {
    FRect out;
    out.left = std::max(0.0f, 0.5f - 0.5f * w / fx);
    out.top = std::max(0.0f, 0.5f - 0.5f * h / fy);
    out.right = std::min(1.0f, out.left + w / fx);
    out.bottom = std::min(1.0f, out.top + h / fy);
    return out;
  }
  const float cx = (area.left + area.right) * 0.5f * fx;
  float l = static_cast<float>(numeric::near(cx - 0.5f * w));
  float r = static_cast<float>(static_cast<long>(l + w));
  if (l < 0) {
    l = 0;
    r = static_cast<float>(static_cast<long>(w));
  }
  const float cy = (area.top + area.bottom) * 0.5f * fy;
  float t = static_cast<float>(numeric::near(cy - 0.5f * h));
  float b = static_cast<float>(static_cast<long>(t + h));
  if (t < 0) {
    t = 0;
    b = static_cast<float>(static_cast<long>(h));
  }
  // An area over the edge is moved back, not cut, to keep its size: in 512 pixels, a width of 100
  // about 500 would run from 450 to 550 and becomes 412 to 512.
  if (r > fx) {
    l = static_cast<float>(static_cast<long>(fx - w));
    r = fx;
  }
  if (b > fy) {
    t = static_cast<float>(static_cast<long>(fy - h));
    b = fy;
  }
  return FRect{t / fy, l / fx, b / fy, r / fx};
}

// Divides the distance from the pane's centre by a, which must not be 0: 300 in a pane centred at
// 200 gives 250 for a = 2.
int ZoomedDisplayCentre(int centre, int paneCentre, float a) {
  return static_cast<int>(static_cast<float>(paneCentre) + static_cast<float>(centre - paneCentre) / a);
}

// Stops at n values or at the first word that starts with no number, so the result may hold fewer
// than n values, or none. A value that is not finite refuses the whole text.
std::optional<std::vector<float>> ReadFocusValues(std::string_view text, int n, std::string* error) {
  std::vector<float> values;
  std::size_t i = 0;
  while (static_cast<int>(values.size()) < n && i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
    if (i >= text.size()) break;
    std::size_t end = text.find_first_of(" \t\r\n", i);
    if (end == std::string_view::npos) end = text.size();
    const std::string word(text.substr(i, std::min<std::size_t>(end - i, 64)));
    char* stop = nullptr;
    const float v = platform::ReadFloat(word.c_str(), &stop);
    if (stop == word.c_str()) break;
    if (!std::isfinite(v)) {
      if (error != nullptr)
        *error = "Focus value " + std::to_string(values.size() + 1) + " of the focus file is " + word + ", not a finite number";
      return std::nullopt;
    }
    values.push_back(v);
    i = end;
  }
  return values;
}

/*
 * Converts between C strings and length-prefixed strings, and carries texts to and from windows,
 * menus and controls within the 255 bytes that a length byte can count. Texts going out are cut by
 * StoreCut or CutToStr255, and the get functions share CopyOut. The formatted printing functions
 * all end in vpsprintf, except the string-list pair, which gives an empty result. Menu texts are
 * first split into items by MenuItems and then inserted one by one.
 */
#include "app/ui/PascalStrings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/ui/Menus.h"
#include "platform/Resources.h"
#include "platform/Str255.h"

namespace {

// The limit must not exceed 255, or the length byte would wrap; `out` needs room for limit + 1
// bytes.
void StoreCut(std::string_view text, std::size_t limit, unsigned char* out) {
  const std::string kept = platform::CutUtf8(text, limit);
  out[0] = static_cast<unsigned char>(kept.size());
  // NOLINTNEXTLINE(bugprone-not-null-terminated-result): a length-prefixed string has no terminator
  std::memcpy(out + 1, kept.data(), kept.size());
}

void CopyOut(const std::string& text, char* out) {
  const std::string kept = platform::CutToStr255(text);
  std::memcpy(out, kept.c_str(), kept.size() + 1);
}

std::string ToString(const unsigned char* text) {
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// The items that menu metacharacters describe: text and whether each is enabled; a separator
// has the text "-".
std::vector<std::pair<std::string, bool>> MenuItems(const char* text) {
  std::vector<std::pair<std::string, bool>> items;
  std::string current;
  // Closes the item gathered so far and starts the next. Empty items vanish and only one leading
  // '(' is removed: "Open;;(Close;(-" gives Open enabled, then Close and "-" disabled.
  auto finish = [&] {
    bool enabled = true;
    std::string item = current;
    current.clear();
    if (!item.empty() && item.front() == '(') {
      enabled = false;
      item.erase(0, 1);
    }
    if (!item.empty()) items.emplace_back(item, enabled);
  };
  for (const char* c = text; c != nullptr && *c != '\0'; ++c) {
    if (*c == ';' || *c == '\r')
      finish();
    else
      current += *c;
  }
  // The last item has no separator after it, so it is closed here.
  finish();
  return items;
}

}  // namespace

void CStringToStr255(const char* text, unsigned char* out) {
  StoreCut(text != nullptr ? text : "", platform::kStr255Length, out);
}

void Str255ToCString(const unsigned char* text, char* out) {
  std::memcpy(out, text + 1, text[0]);
  out[text[0]] = '\0';
}

unsigned char* LoadStr255FromResource(unsigned char* out, short id) {
  const auto bytes = platform::GetResource("STR ", id);
  if (!bytes || bytes->empty()) return nullptr;
  // The length byte is not relied on alone: if it says 10 in a resource of 4 bytes, only the 3
  // bytes that follow it are copied.
  const std::size_t length = std::min<std::size_t>((*bytes)[0], bytes->size() - 1);
  out[0] = static_cast<unsigned char>(length);
  std::memcpy(out + 1, bytes->data() + 1, length);
  return out;
}

int vpsprintf(unsigned char* out, const char* format, va_list arguments) {
  char buffer[255];
  // The buffer takes 254 bytes and a terminator, yet the returned length is that of the whole
  // text, such as 300. A negative length reports a formatting error; the string is then empty and
  // the negative value goes back to the caller.
  const int length = std::vsnprintf(buffer, sizeof buffer, format, arguments);
  StoreCut(length > 0 ? std::string_view(buffer) : std::string_view(), 254, out);
  return length;
}

int psprintf(unsigned char* out, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int length = vpsprintf(out, format, arguments);
  va_end(arguments);
  return length;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
int vppsprintf(unsigned char* out, const unsigned char* format, va_list arguments) {
  // The copy supplies the terminator that printf formats need; a zero byte inside the format would
  // end it early.
  const std::string text = ToString(format);
  return vpsprintf(out, text.c_str(), arguments);
}
#pragma GCC diagnostic pop

int ppsprintf(unsigned char* out, const unsigned char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int length = vppsprintf(out, format, arguments);
  va_end(arguments);
  return length;
}

int vpsrprintf(unsigned char* out, short, short, va_list) {
  out[0] = 0;
  return 0;
}

int psrprintf(unsigned char* out, short id, short index, ...) {
  va_list arguments;
  va_start(arguments, index);
  const int length = vpsrprintf(out, id, index, arguments);
  va_end(arguments);
  return length;
}

void getwtitle(const platform::TPlatformWindow& window, char* out) { CopyOut(window.Title(), out); }

void setwtitle(platform::TPlatformWindow& window, const char* text) {
  window.SetTitle(platform::CutToStr255(text != nullptr ? text : ""));
}

void getmenuitemtext(const platform::TMenu& menu, short item, char* out) {
  CopyOut(menu.ItemText(item), out);
}

void setmenuitemtext(platform::TMenu& menu, short item, const char* text) {
  menu.SetItemText(item, platform::CutToStr255(text != nullptr ? text : ""));
}

void getcontroltitle(const platform::TPlatformWindow& window, platform::ControlId id, char* out) {
  CopyOut(window.GetControlTitle(id), out);
}

void setcontroltitle(platform::TPlatformWindow& window, platform::ControlId id, const char* text) {
  window.SetControlTitle(id, platform::CutToStr255(text != nullptr ? text : ""));
}

void appendmenu(platform::TMenu& menu, const char* text) {
  // The item count as `after` puts the new items behind the last one.
  insertmenuitem(menu, text, static_cast<short>(menu.ItemCount()));
}

void insertmenuitem(platform::TMenu& menu, const char* text, short after) {
  // Item numbers start at 1, and a negative `after` counts as 0, the top of the menu.
  int item = std::max<int>(after, 0) + 1;
  if (text == nullptr) return;
  // The 255-byte cut applies to the whole text before it is split, so items beyond it are lost.
  for (const auto& [itemText, enabled] : MenuItems(platform::CutToStr255(text).c_str())) {
    if (itemText == "-") {
      // Separators only append in the layer; they keep their place when inserted last.
      if (item > menu.ItemCount()) {
        menu.AppendSeparator();
      } else {
        menu.InsertItem(item, "-", 0);
        menu.EnableItem(item, false);
      }
    } else {
      menu.InsertItem(item, platform::CutToStr255(itemText), 0);
      menu.EnableItem(item, enabled);
    }
    // Moving on by one keeps the order of the text: "A;B" after item 2 becomes items 3 and 4.
    ++item;
  }
}

/*
 * Keeps a text beside a flag that tells a null C string from "". Constructors, assignment and
 * SetString replace the text through Assign; the appends format their value if need be and go
 * through the char overload. Text that is set or added then passes through FixLineFeeds.
 */
#include "app/ui/TString.h"

#include <cstdio>
#include <cstring>

TString::TString(const char* text) { Assign(text); }

TString::TString(const TString& other) { Assign(other.Text()); }

TString::TString(const TString* other) { Assign(other != nullptr ? other->Text() : nullptr); }

TString& TString::operator=(const TString& other) {
  if (this != &other) Assign(other.Text());
  return *this;
}

TString& TString::operator+=(const TString& other) { return *this += other.Text(); }

TString& TString::operator+=(const char* text) {
  if (text == nullptr) return *this;
  mText += text;
  mEmpty = false;
  FixLineFeeds();
  return *this;
}

TString& TString::operator+=(float value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(value));
  return *this += buffer;
}

TString& TString::operator+=(long value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%ld", value);
  return *this += buffer;
}

void TString::SetString(const char* text) { Assign(text); }

void TString::GetString(char* buffer) const {
  if (mEmpty || buffer == nullptr) return;
  std::memcpy(buffer, mText.c_str(), mText.size() + 1);
}

// Both characters are overwritten in place, so the length stays: a typed a\nb (four characters)
// becomes a, space, line feed, b.
void TString::FixLineFeeds() {
  for (;;) {
    const std::size_t slash = mText.find('\\');
    if (slash == std::string::npos || slash + 1 >= mText.size() || mText[slash + 1] != 'n') return;
    mText[slash] = ' ';
    mText[slash + 1] = '\n';
  }
}

void TString::Assign(const char* text) {
  // The flag follows the pointer, not the length: after "" Text() is non-null and GetString writes
  // a terminator.
  mEmpty = text == nullptr;
  mText = text != nullptr ? text : "";
  FixLineFeeds();
}

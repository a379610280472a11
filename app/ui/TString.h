#pragma once
// The heap string that carries script strings. Every change of its text turns the typed
// escape "\n" into a space and a line feed, the first one, then the next, until the first
// backslash that is not followed by 'n' (later escapes stay as typed).

#include <cstdint>
#include <string>

class TString {
public:
  // Null makes an empty string.
  TString(const char* text = nullptr);  // NOLINT: converts like the C strings it replaces
  TString(const TString& other);
  explicit TString(const TString* other);
  TString& operator=(const TString& other);
  ~TString() = default;

  TString& operator+=(const TString& other);
  TString& operator+=(const char* text);
  // "%f": six decimals.
  TString& operator+=(float value);
  TString& operator+=(long value);

  // Null makes the string empty.
  void SetString(const char* text);
  // Copies the text with its terminator; an empty string writes nothing.
  void GetString(char* buffer) const;
  void FixLineFeeds();

  // The text, or null for an empty string.
  const char* Text() const { return mEmpty ? nullptr : mText.c_str(); }
  std::int32_t Length() const { return static_cast<std::int32_t>(mText.size()); }
  bool IsEmpty() const { return mEmpty; }

private:
  void Assign(const char* text);
  std::string mText;
  bool mEmpty = true;
};

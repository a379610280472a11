#pragma once
// The CIF library's string: a handle on a shared, reference-counted body. Copies share the body;
// any change first gives the handle a body of its own (copy on write). Bodies grow in steps that
// double at each growth, so a string appended to again and again is re-made a logarithmic number
// of times. Texts are bytes (UTF-8 inside the program); comparisons work on bytes.

#include <cstdint>
#include <cstdio>
#include <string_view>

struct StrRep;

// Called with the class name ("CifArray" or "CifString"), the bad index and the bound when a
// subscript is out of range; the returned index is used in place of the bad one. The library
// checks every count before it subscripts, so reaching the handler is a programming error.
using RangeErrorHandler = unsigned (*)(const char* name, unsigned index, unsigned bound);
extern RangeErrorHandler HandleRangeError;

// Writes the subscript message to standard error and stops a debug build at an assertion; a
// release build goes on with the last valid index (0 when there is none). It never ends the
// program on purpose.
unsigned DefaultRangeErrorHandler(const char* name, unsigned index, unsigned bound);

class CifCacheReader;
class CifString {
public:
  explicit CifString(unsigned size = 1, int step = 1);
  CifString(const char* s, int step);
  CifString(const char* s, unsigned n, int step);
  // A copy of the characters [pos, pos + n) of s with a body of its own; nothing in the library
  // keeps views into another string's body.
  CifString(const CifString& s, unsigned pos, unsigned n, int step);
  CifString(const CifString& s);
  CifString(CifString&& s) noexcept;
  ~CifString() { Unbind(); }
  CifString& operator=(const CifString& s);
  CifString& operator=(CifString&& s) noexcept;

  // Binding.
  void Bind(const CifString& s);
  void NewBinding(const CifString& s);
  void Unbind();

  // Storage.
  int Alloc(unsigned size, int step);
  int Realloc(unsigned size, int keep);
  int EnsureUnique();

  // Editing.
  unsigned InsReplAt(unsigned pos, const char* src, unsigned n, int insert);
  unsigned DeleteAt(unsigned pos, unsigned n);
  void Fill(const char* pattern, unsigned plen, unsigned pos, unsigned n);
  void Clear();
  unsigned Copy(const CifString* s);
  unsigned Copy(const char* s);
  // Replaces the text with the n bytes at s (zero bytes included).
  unsigned Assign(const char* s, unsigned n);
  unsigned Assign(std::string_view s) { return Assign(s.data(), static_cast<unsigned>(s.size())); }
  CifString& operator+=(const char* s);
  CifString& operator+=(std::string_view s);
  CifString& operator+=(int n);
  CifString& operator+=(long n);
  CifString& operator+=(double x);
  void ToUpper();
  void ToLower();
  void RemoveBlanks();
  char& operator[](unsigned i);

  // Queries.
  unsigned CheckIndex(unsigned i) const;
  int LineCount() const;
  CifString Clone() const;
  const char* Text() const;
  unsigned Length() const { return mLength; }
  unsigned Limit() const;
  int GrowthStep() const { return mStep; }
  bool Empty() const { return mLength == 0; }
  std::string_view View() const { return {Text(), mLength}; }
  // How many handles share the body (0 for the library's static bodies).
  int ShareCount() const;

  // Record form of the parsed-file cache: " <length> <text>\n".
  void PermanentWrite(FILE* f) const;
  bool PermanentRead(CifCacheReader& r);

private:
  char* Chars() const;
  bool OnStaticBody() const;
  void BindEmpty(int step);

  // The body holds the limit (the largest length it can hold): every handle of a body shares it.
  StrRep* mRep;
  unsigned mLength = 0;
  int mStep = 0;
};

int Compare(const CifString& a, const CifString& b, unsigned count);
int Compare(const CifString& a, const CifString& b);
int CompareNoCase(const CifString& a, const CifString& b, unsigned count);
int CompareNoCase(const CifString& a, const CifString& b);
int CompareNoCase(const char* a, const char* b, unsigned count);
int CompareNoCase(const char* a, const char* b);
// The same on byte ranges, for callers that hold views of a text.
int CompareNoCase(std::string_view a, std::string_view b);
bool EqualNoCase(std::string_view a, std::string_view b);

// Wildcard match at either end of the pattern, as the "like" conditions of joins use it.
int Match(const CifString& text, const CifString& pattern, char wildcard);
int MatchNoCase(const CifString& text, const CifString& pattern, char wildcard);

CifString operator+(const CifString& a, const CifString& b);

/*
 * Stores text in reference-counted bodies that copies share until one of them is changed. Copying
 * takes another reference to the body, and the editing methods call EnsureUnique before they
 * write, so other holders keep their text. Inserted and replaced text goes through InsReplAt,
 * which enlarges the body with Realloc when needed. Length and growth step belong to the handle,
 * not to the body. The counts are plain integers, so strings that share a body need a lock when
 * several threads use them.
 */
#include "cif/CifString.h"
#include "cif/CifCacheReader.h"
#include "platform/NumberText.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

// A body: its reference count followed by the characters. The count of the one static body
// (shared by the empty strings and by strings whose allocation failed) is negative and never
// changes, so it is never freed.
struct StrRep {
  std::int32_t refs;
  std::uint32_t limit;  // the largest length the body can hold
};

namespace {

// The array chars follows rep directly, where CharsOf looks for the text, so the static body reads
// as an empty string. Its limit of 0 leaves no room for a write.
struct TStaticRep {
  StrRep rep{-1, 0};
  char chars[4] = {0, 0, 0, 0};
};
TStaticRep gStaticRep;

StrRep* StaticRep() { return &gStaticRep.rep; }

char* CharsOf(StrRep* rep) { return reinterpret_cast<char*>(rep) + sizeof(StrRep); }

// A zero-filled body for size characters, or null.
StrRep* MakeRep(unsigned size) {
  // The size includes the terminating zero, so a body made for 10 characters has limit 9.
  if (size == 0) size = 1;
  void* p = std::calloc(1, sizeof(StrRep) + size);
  if (!p) return nullptr;
  StrRep* rep = static_cast<StrRep*>(p);
  rep->refs = 1;
  rep->limit = size - 1;
  return rep;
}

void Retain(StrRep* rep) {
  if (rep->refs > 0) ++rep->refs;
}

void Release(StrRep* rep) {
  if (rep->refs > 0 && --rep->refs == 0) std::free(rep);
}

unsigned RoundUp(unsigned n, int step) {
  if (step <= 0) return n;
  unsigned s = static_cast<unsigned>(step);
  return (n + s - 1) / s * s;
}

int Sign(int d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); }

unsigned char ByteAt(const char* text, unsigned length, unsigned i) {
  return i < length ? static_cast<unsigned char>(text[i]) : 0;
}

// Bytes from 128 up turn negative here and sort before ASCII, unlike in Compare, which takes them
// as unsigned. Tables sorted with CompareNoCase rely on one and the same order, so the two cannot
// be exchanged.
signed char UpperSigned(unsigned char c) {
  return static_cast<signed char>(std::toupper(c));
}

}  // namespace

unsigned DefaultRangeErrorHandler(const char* name, unsigned index, unsigned bound) {
  std::fprintf(stderr, " Subscript of %s %u out of range (0, %ld)\n", name ? name : "", index,
               static_cast<long>(bound) - 1);
  assert(!"subscript out of range");
  return bound > 0 ? bound - 1 : 0;
}

RangeErrorHandler HandleRangeError = DefaultRangeErrorHandler;

CifString::CifString(unsigned size, int step) : mRep(StaticRep()) { Alloc(size, step); }

CifString::CifString(const char* s, int step) : mRep(StaticRep()) {
  unsigned n = s ? static_cast<unsigned>(std::strlen(s)) + 1 : 1;
  Alloc(RoundUp(n, step), step);
  InsReplAt(0, s, n - 1, 1);
}

CifString::CifString(const char* s, unsigned n, int step) : mRep(StaticRep()) {
  Alloc(RoundUp(n + 1, step), step);
  if (s) InsReplAt(0, s, n, 1);
}

CifString::CifString(const CifString& s, unsigned pos, unsigned n, int step) : mRep(StaticRep()) {
  unsigned start = std::min(pos, s.mLength);
  unsigned length = start + n <= s.mLength ? n : s.mLength - start;
  Alloc(length + 1, step);
  InsReplAt(0, s.Text() + start, length, 1);
}

CifString::CifString(const CifString& s)
    : mRep(s.mRep), mLength(s.mLength), mStep(s.mStep) {
  Retain(mRep);
}

CifString::CifString(CifString&& s) noexcept
    : mRep(s.mRep), mLength(s.mLength), mStep(s.mStep) {
  s.mRep = StaticRep();
  s.mLength = 0;
  s.mStep = 1;
}

CifString& CifString::operator=(const CifString& s) {
  if (&s == this) return *this;
  if (s.mRep != mRep) {
    Retain(s.mRep);
    Release(mRep);
    mRep = s.mRep;
  }
  mLength = s.mLength;
  mStep = s.mStep;
  return *this;
}

CifString& CifString::operator=(CifString&& s) noexcept {
  if (&s == this) return *this;
  Release(mRep);
  mRep = s.mRep;
  mLength = s.mLength;
  mStep = s.mStep;
  s.mRep = StaticRep();
  s.mLength = 0;
  s.mStep = 1;
  return *this;
}

// Does not release the body held before, so the handle must be on the static body at this point;
// NewBinding handles the other case. Both leave mLength and mStep to the caller.
void CifString::Bind(const CifString& s) {
  mRep = s.mRep;
  Retain(mRep);
}

void CifString::NewBinding(const CifString& s) {
  if (s.mRep == mRep) return;
  Retain(s.mRep);
  Release(mRep);
  mRep = s.mRep;
}

void CifString::Unbind() {
  Release(mRep);
  mRep = StaticRep();
}

char* CifString::Chars() const { return CharsOf(mRep); }

bool CifString::OnStaticBody() const { return mRep->refs < 0; }

const char* CifString::Text() const { return CharsOf(mRep); }

int CifString::ShareCount() const { return mRep->refs < 0 ? 0 : mRep->refs; }

void CifString::BindEmpty(int step) {
  Release(mRep);
  mRep = StaticRep();
  mLength = 0;
  mStep = step;
}

// Overwrites mRep without releasing it, which the constructors allow by starting on the static
// body. The size includes the terminating zero.
int CifString::Alloc(unsigned size, int step) {
  // A body for one character holds only the terminating zero: the static body serves, so the
  // many empty strings of the model cost no allocation.
  if (size <= 1) {
    mRep = StaticRep();
    mLength = 0;
    mStep = step;
    return 1;
  }
  StrRep* rep = MakeRep(size);
  if (!rep) {
    mRep = StaticRep();
    mLength = 0;
    // A step of 0 marks a string that does not grow: Realloc refuses it and InsReplAt does not
    // try.
    mStep = 0;
    return 0;
  }
  mRep = rep;
  mLength = 0;
  mStep = step;
  return 1;
}

int CifString::Realloc(unsigned size, int keep) {
  if (mStep == 0) return 0;
  if (size == 0) size = 1;
  StrRep* rep = MakeRep(size);
  // The old body is untouched until the new one exists, so a failed allocation leaves the string
  // as it was.
  if (!rep) return 0;
  if (keep) {
    // Room for the terminating zero is kept: length 10 with size 5 is cut to 4.
    if (size <= mLength) mLength = size - 1;
    std::memcpy(CharsOf(rep), Chars(), mLength);
  } else {
    mLength = 0;
  }
  Release(mRep);
  mRep = rep;
  Chars()[mLength] = 0;
  return 1;
}

// Must run before a write to the characters. The static body passes as unique although it is
// shared; its limit of 0 is what keeps InsReplAt from writing there before Realloc has made a new
// body.
int CifString::EnsureUnique() {
  if (mRep->refs == 1 || OnStaticBody()) return 1;
  CifString copy(1, 1);
  if (mLength > 0 && copy.InsReplAt(0, Chars(), mLength, 1) != mLength) return 0;
  *this = std::move(copy);
  return 1;
}

// Returns the number of characters written, which is less than n when the body cannot hold them.
// The source must lie outside this string's body, which growth may free.
unsigned CifString::InsReplAt(unsigned pos, const char* src, unsigned n, int insert) {
  if (!src || n == 0) return 0;
  if (!EnsureUnique()) return 0;
  if (insert && n > mRep->limit - mLength && mStep != 0) {
    unsigned shortfall = n - (mRep->limit - mLength);
    unsigned old = static_cast<unsigned>(mStep);
    mStep = static_cast<int>(std::min<unsigned>(2u * old, 1u << 30));
    // With step 1 an empty string taking 5 characters grows by 5 to limit 5 and its step becomes
    // 2; one more character then grows it by 4 to limit 9. The doubling step keeps reallocations
    // rare when text is appended piece by piece.
    unsigned grow = RoundUp(std::max(shortfall, 2u * old), static_cast<int>(old));
    // The test keeps the new size within 32 bits; without growth the text is cut to the room left.
    if (grow <= 0xFFFFFFF0u - mRep->limit) Realloc(mRep->limit + 1 + grow, 1);
  }
  pos = std::min(pos, mLength);
  unsigned count;
  if (insert) {
    count = std::min(n, mRep->limit - mLength);
    if (count == 0) return 0;
    std::memmove(Chars() + pos + count, Chars() + pos, mLength - pos);
    std::memmove(Chars() + pos, src, count);
    mLength += count;
  } else {
    // Replacing does not enlarge the body but may lengthen the text: XYZ at 2 in abc with limit 9
    // gives abXYZ, length 5.
    count = std::min(n, mRep->limit - pos);
    if (count == 0) return 0;
    std::memmove(Chars() + pos, src, count);
    mLength = std::max(mLength, pos + count);
  }
  Chars()[mLength] = 0;
  return count;
}

unsigned CifString::DeleteAt(unsigned pos, unsigned n) {
  if (pos >= mLength || n == 0) return 0;
  if (!EnsureUnique()) return 0;
  // Compares n with the remainder instead of adding first, so a huge n cannot wrap around. In
  // abcdef, pos 2 and n 3 give end 5 and leave abf.
  unsigned end = n > mLength - pos ? mLength : pos + n;
  std::memmove(Chars() + pos, Chars() + end, mLength - end);
  mLength -= end - pos;
  Chars()[mLength] = 0;
  return end - pos;
}

void CifString::Fill(const char* pattern, unsigned plen, unsigned pos, unsigned n) {
  if (mRep->limit == 0 || plen == 0 || !pattern) return;
  if (!EnsureUnique()) return;
  if (n == 0) n = mRep->limit;
  unsigned start = pos < mRep->limit ? pos : mRep->limit - 1;
  if (n > mRep->limit - start) n = mRep->limit - start;
  mLength = start + n;
  for (unsigned i = 0; i < n; ++i) Chars()[start + i] = pattern[i % plen];
}

void CifString::Clear() {
  if (mLength == 0) return;
  // A shared body stays with its other holders; this handle starts again from the empty body
  // instead of copying a text it is about to drop.
  if (mRep->refs > 1) {
    BindEmpty(mStep == 0 ? 0 : 1);
    return;
  }
  mLength = 0;
  Chars()[0] = 0;
}

// Copies the characters into a body of its own, where operator= would share the one of s.
unsigned CifString::Copy(const CifString* s) {
  if (!s) return 0;
  if (s == this) return mLength;
  CifString keep(*s);  // s may share this string's body
  Clear();
  return InsReplAt(0, keep.Text(), keep.mLength, 1);
}

unsigned CifString::Copy(const char* s) {
  if (!s) return 0;
  return Assign(s, static_cast<unsigned>(std::strlen(s)));
}

unsigned CifString::Assign(const char* s, unsigned n) {
  // A source inside this string's body is saved first, since Clear writes over its first character
  // and growth may free the body.
  if (n > 0 && s >= Text() && s < Text() + mRep->limit + 1) {
    std::string keep(s, n);
    Clear();
    return InsReplAt(0, keep.data(), n, 1);
  }
  Clear();
  return InsReplAt(0, s, n, 1);
}

CifString& CifString::operator+=(const char* s) {
  if (s) InsReplAt(mLength, s, static_cast<unsigned>(std::strlen(s)), 1);
  return *this;
}

CifString& CifString::operator+=(std::string_view s) {
  if (!s.empty()) {
    std::string keep(s);  // s may point into this string's body
    InsReplAt(mLength, keep.data(), static_cast<unsigned>(keep.size()), 1);
  }
  return *this;
}

CifString& CifString::operator+=(int n) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%d", n);
  return *this += buffer;
}

CifString& CifString::operator+=(long n) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%ld", n);
  return *this += buffer;
}

CifString& CifString::operator+=(double x) {
  // The largest double needs 309 digits before the point and 6 after it, 317 characters with sign
  // and point.
  char buffer[400];
  platform::FormatInto(buffer, sizeof buffer, "%lf", x);
  return *this += buffer;
}

void CifString::ToUpper() {
  if (mLength == 0 || !EnsureUnique()) return;
  for (unsigned i = 0; i < mLength; ++i)
    Chars()[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(Chars()[i])));
}

void CifString::ToLower() {
  if (mLength == 0 || !EnsureUnique()) return;
  for (unsigned i = 0; i < mLength; ++i)
    Chars()[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(Chars()[i])));
}

void CifString::RemoveBlanks() {
  if (mLength == 0 || !EnsureUnique()) return;
  // The write position does not pass i, so the text can be packed in place: a, blank, b becomes ab
  // with length 2. Carriage returns stay.
  unsigned out = 0;
  for (unsigned i = 0; i < mLength; ++i) {
    char c = Chars()[i];
    if (c != ' ' && c != '\n' && c != '\t') Chars()[out++] = c;
  }
  mLength = out;
  Chars()[mLength] = 0;
}

// Gives a writable reference, so the body is detached even when the caller just reads. Without a
// body of its own the string hands out scratch, whose content is lost. The reference holds until
// the string next changes.
char& CifString::operator[](unsigned i) {
  static char scratch;
  if (!EnsureUnique() || OnStaticBody()) {
    scratch = 0;
    return scratch;
  }
  unsigned k = CheckIndex(i);
  // HandleRangeError can be replaced, so its answer is checked again.
  if (k > mRep->limit) {
    scratch = 0;
    return scratch;
  }
  return Chars()[k];
}

unsigned CifString::CheckIndex(unsigned i) const {
  if (i <= mRep->limit) return i;
  return HandleRangeError("CifString", i, mRep->limit);
}

int CifString::LineCount() const {
  int count = 0;
  for (unsigned i = 0; i < mLength; ++i)
    if (Text()[i] == '\n') ++count;
  return count;
}

CifString CifString::Clone() const {
  CifString copy(mRep->limit + 1, mStep);
  if (mLength > 0) {
    std::memcpy(copy.Chars(), Text(), std::min(mLength, copy.mRep->limit));
    copy.mLength = std::min(mLength, copy.mRep->limit);
  }
  return copy;
}

void CifString::PermanentWrite(FILE* f) const {
  // The length in front lets the text hold blanks and line ends: abc is written as 3 abc.
  std::fprintf(f, " %u ", mLength);
  std::fwrite(Text(), 1, mLength, f);
  std::fputc('\n', f);
}

bool CifString::PermanentRead(CifCacheReader& r) { return r.String(*this); }

int Compare(const CifString& a, const CifString& b, unsigned count) {
  unsigned shorter = std::min(a.Length(), b.Length());
  unsigned i = 0;
  for (; i < shorter && i < count; ++i) {
    unsigned char x = static_cast<unsigned char>(a.Text()[i]);
    unsigned char y = static_cast<unsigned char>(b.Text()[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  // The first count characters were equal, which is enough. Otherwise at least one text has ended:
  // ab against abc compares 0 with c and gives -1.
  if (i == count) return 0;
  unsigned char x = ByteAt(a.Text(), a.Length(), i);
  unsigned char y = ByteAt(b.Text(), b.Length(), i);
  return x == y ? 0 : (x < y ? -1 : 1);
}

int Compare(const CifString& a, const CifString& b) {
  return Compare(a, b, std::max(a.Length(), b.Length()));
}

namespace {

int CompareNoCaseBytes(const char* a, unsigned la, const char* b, unsigned lb, unsigned count) {
  unsigned longer = std::max(la, lb);
  unsigned i = 0;
  for (; i < longer && i < count; ++i) {
    signed char x = UpperSigned(ByteAt(a, la, i));
    signed char y = UpperSigned(ByteAt(b, lb, i));
    if (x != y) return Sign(x - y);
  }
  return 0;
}

}  // namespace

int CompareNoCase(const CifString& a, const CifString& b, unsigned count) {
  return CompareNoCaseBytes(a.Text(), a.Length(), b.Text(), b.Length(), count);
}

int CompareNoCase(const CifString& a, const CifString& b) {
  return CompareNoCase(a, b, std::max(a.Length(), b.Length()));
}

int CompareNoCase(const char* a, const char* b, unsigned count) {
  if (!a) a = "";
  if (!b) b = "";
  return CompareNoCaseBytes(a, static_cast<unsigned>(std::strlen(a)), b,
                            static_cast<unsigned>(std::strlen(b)), count);
}

int CompareNoCase(const char* a, const char* b) {
  if (!a) a = "";
  if (!b) b = "";
  unsigned la = static_cast<unsigned>(std::strlen(a));
  unsigned lb = static_cast<unsigned>(std::strlen(b));
  return CompareNoCaseBytes(a, la, b, lb, std::max(la, lb));
}

int CompareNoCase(std::string_view a, std::string_view b) {
  unsigned la = static_cast<unsigned>(a.size());
  unsigned lb = static_cast<unsigned>(b.size());
  return CompareNoCaseBytes(a.data(), la, b.data(), lb, std::max(la, lb));
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

int Match(const CifString& text, const CifString& pattern, char wildcard) {
  unsigned plen = pattern.Length();
  const char* p = pattern.Text();
  // The wildcard has a meaning just at the two ends of the pattern; inside it is an ordinary
  // character.
  bool first = plen > 0 && p[0] == wildcard;
  bool last = plen > 0 && p[plen - 1] == wildcard;
  if (!first && !last) return std::strncmp(text.Text(), p, plen) == 0 ? 1 : 0;
  if (!first) return std::strncmp(text.Text(), p, plen - 1) == 0 ? 1 : 0;
  const char* trimmed = p + 1;
  // For %ab% two characters are compared, ab. A lone % counts as first and last, leaves 0
  // characters and so matches a text that is not empty.
  unsigned tlen = last && plen >= 2 ? plen - 2 : plen - 1;
  for (unsigned pos = 0; pos < text.Length(); ++pos)
    if (std::strncmp(text.Text() + pos, trimmed, tlen) == 0) return 1;
  return 0;
}

int MatchNoCase(const CifString& text, const CifString& pattern, char wildcard) {
  // The copies share the bodies at first; ToLower detaches them, so the arguments keep their
  // letters.
  CifString t(text), p(pattern);
  t.ToLower();
  p.ToLower();
  return Match(t, p, wildcard);
}

CifString operator+(const CifString& a, const CifString& b) {
  CifString sum(a.Length() + b.Length(), 1);
  sum.InsReplAt(0, a.Text(), a.Length(), 1);
  sum.InsReplAt(sum.Length(), b.Text(), b.Length(), 1);
  return sum;
}

unsigned CifString::Limit() const { return mRep->limit; }

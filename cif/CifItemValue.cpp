/*
 * Keeps a CIF value as text, a status and a parsed form in a union whose live member follows from
 * the count and the data type. Constructors, updates and cache reading set the text first and
 * derive the number from it; text that can't be read as the wanted number is kept and marked
 * kBadDataType. A count of 2 or more means an owned list of further values, to which changes of
 * type and status are passed down. FreeParsed has to run while the old type and count still stand,
 * because they decide what is deleted. A character value can use its own text as the parsed form,
 * recorded by a flag.
 */
#include "cif/CifItemValue.h"
#include "cif/CifCacheReader.h"

#include <charconv>
#include "cif/CifCharacters.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "cif/CifArray.h"
#include "cif/CifCodes.h"
#include "platform/FormatText.h"
#include "platform/NumberText.h"

namespace {

// Names the union member in use. Only kString and kArray own memory; kNone also covers type 0, for
// which nothing may be read or deleted.
enum class THeld { kNone, kString, kArray, kInteger, kReal };


// Compares characters directly, so the result doesn't depend on the locale and a negative char is
// no problem, as it would be for std::isdigit.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The shortest text that reads back to the same number (six fixed decimals would write 1.5e-7
// as 0.000000).
std::string Formatted(double x) {
  char buffer[64];
  // The shortest form of a double fits well within 64 characters, so the error code isn't
  // consulted. to_chars writes no closing null, hence the string is built from the end pointer.
  std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, x);
  return std::string(buffer, r.ptr);
}

// The integer of a number text, truncated toward zero; nothing outside the range of long.
std::optional<long> ParseCifInteger(std::string_view text) {
  // Reading goes through the real parser, so integers may carry a fraction, exponent or
  // uncertainty: "12.9" gives 12, "-12.9" gives -12 and "1.2e3" gives 1200.
  std::optional<double> x = ParseCifNumber(text);
  if (!x) return std::nullopt;
  double t = std::trunc(*x);
  // The condition is written as a negation so that a NaN, for which both comparisons are false, is
  // refused as well.
  if (!(t >= static_cast<double>(std::numeric_limits<long>::min()) &&
        t <= static_cast<double>(std::numeric_limits<long>::max())))
    return std::nullopt;
  return static_cast<long>(t);
}

}  // namespace

// Accepts an optional sign, digits with an optional point, an optional exponent and an optional
// uncertainty, with blanks around the whole: "1.234(5)" gives 1.234 and " -.5e2 " gives -50.
// Anything else, such as "?" or "1e", gives nothing.
std::optional<double> ParseCifNumber(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && cif::IsBlankCharacter(text[b])) ++b;
  while (e > b && cif::IsBlankCharacter(text[e - 1])) --e;
  std::string_view t = text.substr(b, e - b);
  // A standard uncertainty in parentheses may follow the digits.
  if (!t.empty() && t.back() == ')') {
    size_t open = t.rfind('(');
    // At least one digit must stand between the parentheses. For "12()" open is 2 and the size 4,
    // so 4 > 3 refuses it; for "12(3)" the size is 5 and 4 > 4 lets it pass.
    if (open == std::string_view::npos || open + 2 > t.size() - 1) return std::nullopt;
    for (size_t k = open + 1; k + 1 < t.size(); ++k)
      if (!IsDigit(t[k])) return std::nullopt;
    // Blanks are not trimmed again after the cut, so "12 (3)" leaves "12 " and fails at the final
    // length test.
    t = t.substr(0, open);
  }
  size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  // Digits before and after the point are counted together, so "5." and ".5" pass while a lone "."
  // or sign does not.
  size_t digits = 0;
  while (i < t.size() && IsDigit(t[i])) ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && IsDigit(t[i])) ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    size_t expDigits = 0;
    while (i < t.size() && IsDigit(t[i])) ++i, ++expDigits;
    if (expDigits == 0) return std::nullopt;
  }
  // The whole text must have been consumed, which refuses "12abc" and "0x1F".
  if (i != t.size()) return std::nullopt;
  // The view needn't end in a null character, but ReadDouble takes a C string, so a terminated
  // copy is made.
  std::string number(t);
  return platform::ReadDouble(number.c_str(), nullptr);
}

namespace {

THeld HeldOf(unsigned count, int type) {
  // The count is tested before the type: in a value with count 3 and type 2, the type describes
  // the entries and the union holds the list.
  if (count >= 2) return THeld::kArray;
  switch (type) {
    case 1: return THeld::kString;
    case 2: return THeld::kInteger;
    case 3: return THeld::kReal;
    default: return THeld::kNone;
  }
}

}  // namespace

// Starts as a character value with status 1 and a null pointer, a state that FreeParsed can be run
// on.
CifItemValue::CifItemValue()
    : _flags(kCaseSensitive | kReservedFlags), _dataType(1), _structureNumValue(1), _status(1),
      _text(1, 1) {
  _value.string = nullptr;
}

CifItemValue::CifItemValue(int caseFlag, const CifString& text)
    : _flags((caseFlag & 1) | kReservedFlags), _dataType(1), _structureNumValue(1), _status(1), _text(1, 1) {
  _value.string = nullptr;
  // An empty text keeps status 1. A "." is stored but gets status 2 and no parsed copy; other
  // text, "?" included, becomes an ordinary value with status 0.
  if (text.Empty()) return;
  _text = text;
  if (_text.View() == ".") {
    _status = 2;
    return;
  }
  _status = 0;
  _flags = static_cast<std::uint8_t>(_flags | kCopyIsText);
}

CifItemValue::CifItemValue(int type, int count, int caseFlag)
    : _flags((caseFlag & 1) | kReservedFlags), _dataType(TypeCode(type)),
      _structureNumValue(CountCode(count)),
      _status(type >= 1 && type <= 3 ? 1 : cif::kBadDataType), _text(1, 1) {
  _value.string = nullptr;
  // The list starts empty; the count only marks the value as multi-valued and doesn't create
  // entries.
  if (_structureNumValue >= 2) MakeSubValueList();
}

CifItemValue::CifItemValue(int n) : CifItemValue(static_cast<long>(n)) {}

CifItemValue::CifItemValue(long n)
    : _flags(kCaseSensitive | kReservedFlags),
      _dataType(2),
      _structureNumValue(1),
      _status(0),
      _text(platform::FormatText("%ld", n).c_str(), 1) {
  _value.integer = n;
}

CifItemValue::CifItemValue(double x)
    : _flags(kCaseSensitive | kReservedFlags), _dataType(3), _structureNumValue(1), _status(0),
      _text(Formatted(x).c_str(), 1) {
  _value.real = x;
}

// The tests run in order of precedence: a bad type keeps the text but gets the error status,
// status 2 drops the text, and status 1 or a null text leaves a null value. Otherwise the given
// status is stored, and ParseText may replace it with kBadDataType.
CifItemValue::CifItemValue(int type, int caseFlag, int status, const char* text)
    : _flags((caseFlag & 1) | kReservedFlags), _dataType(TypeCode(type)), _structureNumValue(1), _status(1),
      _text(1, 1) {
  _value.string = nullptr;
  if (type < 1 || type > 3) {
    _status = cif::kBadDataType;
    if (text) _text.Copy(text);
    return;
  }
  if (status == 2) {
    _status = 2;
    return;
  }
  if (status == 1 || !text) return;
  _status = static_cast<unsigned>(status);
  _text.Copy(text);
  ParseText(_text);
}

// Copy begins by freeing what the object holds, so the members must first be put into a valid
// empty state.
CifItemValue::CifItemValue(const CifItemValue& v)
    : _flags(kCaseSensitive | kReservedFlags), _dataType(1), _structureNumValue(1), _status(1),
      _text(1, 1) {
  _value.string = nullptr;
  Copy(v);
}

CifItemValue::CifItemValue(CifItemValue&& v) noexcept
    : _flags(v._flags), _dataType(v._dataType), _structureNumValue(v._structureNumValue),
      _status(v._status), _value(v._value), _text(std::move(v._text)) {
  // The union was taken over bit by bit, so the source must go back to a character value with a
  // null pointer. Otherwise both destructors would delete the same list or string.
  v._flags = kCaseSensitive | kReservedFlags;
  v._dataType = 1;
  v._structureNumValue = 1;
  v._status = 1;
  v._value.string = nullptr;
}

CifItemValue& CifItemValue::operator=(CifItemValue&& v) noexcept {
  // Moving a value to itself must stop here, because FreeParsed would destroy the very content
  // about to be taken.
  if (&v == this) return *this;
  FreeParsed();
  _flags = v._flags;
  _dataType = v._dataType;
  _structureNumValue = v._structureNumValue;
  _status = v._status;
  _value = v._value;
  _text = std::move(v._text);
  v._flags = kCaseSensitive | kReservedFlags;
  v._dataType = 1;
  v._structureNumValue = 1;
  v._status = 1;
  v._value.string = nullptr;
  return *this;
}

CifItemValue::~CifItemValue() { FreeParsed(); }

// Deletes according to the present count and type, so callers change those fields only afterwards.
// Numbers own nothing and are merely zeroed.
void CifItemValue::FreeParsed() {
  switch (HeldOf(_structureNumValue, _dataType)) {
    case THeld::kArray: delete _value.array; break;
    case THeld::kString: delete _value.string; break;
    default: break;
  }
  // With the union zeroed, a second call deletes a null pointer, which does nothing. The
  // destructor can therefore follow an earlier FreeParsed.
  std::memset(&_value, 0, sizeof _value);
  _flags = static_cast<std::uint8_t>(_flags & ~kCopyIsText);
}

// Overwrites the pointer without freeing it, so the union must be empty beforehand, and the count
// must be 2 or more for FreeParsed to delete the list later.
void CifItemValue::MakeSubValueList() { _value.array = new ReVarCifArray<CifItemValue>(); }

// Builds the parsed form of a single value whose status is 0 from text (this value's _text or
// an equal one); a text that is not a number of the value's type gets status 10004.
void CifItemValue::ParseText(const CifString& text) {
  switch (_dataType) {
    case 1:
      // The address, not the content, is compared: for the value's own text a flag is enough,
      // while any other string needs a copy of its own.
      if (&text == &_text)
        _flags = static_cast<std::uint8_t>(_flags | kCopyIsText);
      else
        _value.string = new CifString(text);
      break;
    case 2: {
      std::optional<long> n = ParseCifInteger(text.View());
      // A failed integer holds 0 and a failed real holds NaN, so only the status tells a failed
      // integer from a true 0.
      _value.integer = n ? *n : 0;
      if (!n) _status = cif::kBadDataType;
      break;
    }
    case 3: {
      std::optional<double> x = ParseCifNumber(text.View());
      _value.real = x ? *x : std::numeric_limits<double>::quiet_NaN();
      if (!x) _status = cif::kBadDataType;
      break;
    }
    default: _status = cif::kBadDataType; break;
  }
}

void CifItemValue::SetCaseSensitive(bool on) {
  _flags = static_cast<std::uint8_t>(on ? (_flags | kCaseSensitive) : (_flags & ~kCaseSensitive));
}

const CifString* CifItemValue::StringValue() const {
  if (HeldOf(_structureNumValue, _dataType) != THeld::kString) return nullptr;
  // A separate string takes precedence over _text, since the two can differ after a number has
  // been turned into characters.
  if (_value.string) return _value.string;
  return (_flags & kCopyIsText) ? &_text : nullptr;
}

// Returns 0 for other types, so a 0 means something only together with the type and status.
long CifItemValue::IntegerValue() const {
  return HeldOf(_structureNumValue, _dataType) == THeld::kInteger ? _value.integer : 0;
}

double CifItemValue::RealValue() const {
  switch (HeldOf(_structureNumValue, _dataType)) {
    case THeld::kReal: return _value.real;
    // Integers are widened, so a caller may ask for a real in both numeric types; NaN marks the
    // rest.
    case THeld::kInteger: return static_cast<double>(_value.integer);
    default: return std::numeric_limits<double>::quiet_NaN();
  }
}

ReVarCifArray<CifItemValue>* CifItemValue::SubValues() const {
  return _structureNumValue >= 2 ? _value.array : nullptr;
}

unsigned CifItemValue::GetItemValue(CifItemValue** out) {
  if (out) *out = this;
  return _status;
}

// Lends a pointer into this value, valid until its text changes. A single value ignores the index.
// For a list the index picks an entry, and where that entry is itself a list its first entry is
// followed down to a single value.
unsigned CifItemValue::GetItemValue(CifString** out, int index) {
  if (!IsMultiValued()) {
    *out = &_text;
    return _status;
  }
  *out = nullptr;
  ReVarCifArray<CifItemValue>* list = SubValues();
  if (!list || index < 0 || static_cast<unsigned>(index) >= list->Length())
    return cif::kRowOutOfRange;
  CifItemValue* v = &(*list)[static_cast<unsigned>(index)];
  while (v->IsMultiValued()) {
    ReVarCifArray<CifItemValue>* inner = v->SubValues();
    if (!inner || inner->Empty()) return cif::kRowOutOfRange;
    v = &(*inner)[0];
  }
  *out = &v->_text;
  return v->_status;
}

void CifItemValue::SetDataType(int type) {
  // Unknown types are treated as character, so this function never leaves kBadDataType for the
  // type asked for.
  if (type != 2 && type != 3) type = 1;
  if (type == _dataType) return;
  if (IsMultiValued()) {
    if (ReVarCifArray<CifItemValue>* list = SubValues())
      for (CifItemValue& v : *list) v.SetDataType(type);
    _dataType = TypeCode(type);
    return;
  }
  // Values with status 1 or 2 have no content to convert; only the type changes and the mark
  // stays.
  if (_status == 1 || _status == 2) {
    FreeParsed();
    _dataType = TypeCode(type);
    return;
  }
  if (_dataType < 2 || _dataType > 3) {
    // From character: the character copy is read as a number; a value that carries a mark
    // holds no copy, and its text is read instead without changing the mark.
    const CifString* copy = StringValue();
    // The source must be a copy, because the string it may come from is deleted by FreeParsed just
    // below.
    std::string source(copy ? copy->View() : _text.View());
    bool hadCopy = copy != nullptr;
    FreeParsed();
    _dataType = TypeCode(type);
    if (type == 2) {
      std::optional<long> n = ParseCifInteger(source);
      _value.integer = n ? *n : 0;
      if (!n && hadCopy) _status = cif::kBadDataType;
    } else {
      std::optional<double> x = ParseCifNumber(source);
      _value.real = x ? *x : std::numeric_limits<double>::quiet_NaN();
      if (!x && hadCopy) _status = cif::kBadDataType;
    }
    return;
  }
  if (type == 1) {
    // The text has to be formed before FreeParsed zeroes the number. _text isn't touched: a real
    // read from "1.50" then gives "1.5" through StringValue while _text still says "1.50".
    std::string text = _dataType == 2 ? platform::FormatText("%ld", _value.integer) : Formatted(_value.real);
    FreeParsed();
    _dataType = 1;
    _value.string = new CifString(text.c_str(), 1);
    return;
  }
  // Between integer and real the number follows.
  if (type == 3) {
    // Both numbers share the union, so the old one is read into a local before the new one is
    // written.
    double x = static_cast<double>(_value.integer);
    _dataType = 3;
    _value.real = x;
  } else {
    double t = std::trunc(_value.real);
    // NaN fails both comparisons and becomes 0, as does a number out of range; 3.9 becomes 3 and
    // -3.9 becomes -3.
    bool fits = t >= static_cast<double>(std::numeric_limits<long>::min()) &&
                t <= static_cast<double>(std::numeric_limits<long>::max());
    _dataType = 2;
    _value.integer = fits ? static_cast<long>(t) : 0;
  }
}

// Rebuilds the parsed form from _text, so setting status 0 on a marked value brings its stored
// text back into use. ParseText may then turn that 0 into kBadDataType. For a list the status goes
// to the entries and the list's own status stays unchanged.
void CifItemValue::SetDataStatus(unsigned status) {
  if (IsMultiValued()) {
    if (ReVarCifArray<CifItemValue>* list = SubValues())
      for (CifItemValue& v : *list) v.SetDataStatus(status);
    return;
  }
  FreeParsed();
  _status = status;
  if (_dataType < 1 || _dataType > 3) {
    _status = cif::kBadDataType;
    return;
  }
  if (status != 0) return;
  // An empty character text keeps status 0 but has no parsed copy, so StringValue returns null for
  // it.
  if (_dataType == 1 && _text.Empty()) return;
  ParseText(_text);
}

unsigned CifItemValue::UpdateItemValue(const CifItemValue* v) {
  if (!v) return cif::kRowOutOfRange;
  if (v == this) return _status;
  // Type, count and case flag are saved because DeleteElement resets them. They last only when the
  // types differ: then the new text is stored with kBadDataType. With equal types Copy takes these
  // fields from the source.
  int type = _dataType;
  unsigned count = _structureNumValue;
  bool caseFlag = CaseSensitive();
  DeleteElement();
  _dataType = TypeCode(type);
  _structureNumValue = CountCode(count);
  if (count >= 2) MakeSubValueList();
  SetCaseSensitive(caseFlag);
  _text = v->_text;
  if (_dataType == v->_dataType) {
    Copy(*v);
    return _status;
  }
  _status = cif::kBadDataType;
  return cif::kBadDataType;
}

// The result has two meanings: a single value returns its status, while a list returns 1 if the
// entry exists and 0 if not. The status of the updated entry isn't reported.
unsigned CifItemValue::UpdateItemValue(const CifItemValue* v, unsigned index) {
  if (!IsMultiValued()) return UpdateItemValue(v);
  ReVarCifArray<CifItemValue>* list = SubValues();
  if (!list || index >= list->Length()) return 0;
  (*list)[index].UpdateItemValue(v);
  return 1;
}

unsigned CifItemValue::UpdateItemValue(unsigned type, int status, const char* text) {
  // A missing text can't be an ordinary value, so a status other than 2 becomes 1.
  if (!text) return UpdateItemValue(type, status == 2 ? 2 : 1, std::string_view());
  return UpdateItemValue(type, status, std::string_view(text));
}

unsigned CifItemValue::UpdateItemValue(unsigned type, int status, std::string_view text) {
  if (IsMultiValued()) {
    _text.Clear();
    return cif::kBadSubscripts;
  }
  FreeParsed();
  // The text is cleared before the new one is assigned, so the view passed in must not point into
  // this value's own text or parsed string.
  _text.Clear();
  _dataType = TypeCode(type);
  if (type < 1 || type > 3) {
    _status = cif::kBadDataType;
    _text.Assign(text);
    return _status;
  }
  if (status == 2) {
    _status = 2;
    return 2;
  }
  // A null view means no value, but an empty view with an address goes on: it gives a character
  // value with status 0 and a number with kBadDataType.
  if (status == 1 || text.data() == nullptr) {
    _status = 1;
    return 1;
  }
  _status = 0;
  _text.Assign(text);
  ParseText(_text);
  return _status;
}

unsigned CifItemValue::UpdateItemValue(long n) {
  if (IsMultiValued()) return cif::kBadSubscripts;
  // The type must already match; on a mismatch the value is left unchanged. Numbers own no memory,
  // so the union can be overwritten without FreeParsed.
  if (_dataType != 2) return cif::kBadDataType;
  _value.integer = n;
  _status = 0;
  _text.Copy(platform::FormatText("%ld", n).c_str());
  return 0;
}

unsigned CifItemValue::UpdateItemValue(double x) {
  if (IsMultiValued()) return cif::kBadSubscripts;
  if (_dataType != 3) return cif::kBadDataType;
  _value.real = x;
  _status = 0;
  _text.Copy(Formatted(x).c_str());
  return 0;
}

CifItemValue& CifItemValue::Copy(const CifItemValue& v) {
  if (&v == this) return *this;
  DeleteElement();
  _flags = static_cast<std::uint8_t>(v._flags & 0xFu);
  _text = v._text;
  _dataType = v._dataType;
  _status = v._status;
  _structureNumValue = v._structureNumValue;
  if (IsMultiValued()) {
    // The list is copied into a new one, because each value deletes its own.
    MakeSubValueList();
    if (ReVarCifArray<CifItemValue>* from = v.SubValues()) *_value.array = *from;
    return *this;
  }
  // DeleteElement has zeroed the union, so a value with a non-zero status is copied without its
  // parsed form.
  if (_status != 0) return *this;
  switch (_dataType) {
    case 1:
      if (v._value.string)
        _value.string = new CifString(*v._value.string);
      else if (v._flags & kCopyIsText)
        _flags = static_cast<std::uint8_t>(_flags | kCopyIsText);
      break;
    case 2: _value.integer = v._value.integer; break;
    case 3: _value.real = v._value.real; break;
    default: _status = cif::kBadDataType; break;
  }
  return *this;
}

// Returns the value to the state of the default constructor; FreeParsed must come first, while
// count and type still describe the union.
void CifItemValue::DeleteElement() {
  FreeParsed();
  _flags = kCaseSensitive | kReservedFlags;
  _dataType = 1;
  _structureNumValue = 1;
  _status = 1;
  _text.Clear();
}

// Writes seven numbers, the text and, for a list, its length and entries; PermanentRead expects
// this order. Parsed numbers aren't written, since they are derived again from the text.
void CifItemValue::PermanentWrite(FILE* f) const {
  std::fprintf(f, "%d %d %d %d %d %d %d\n", _flags & 1, (_flags >> 1) & 1, (_flags >> 2) & 1,
               (_flags >> 3) & 1, _dataType, _structureNumValue, _status);
  _text.PermanentWrite(f);
  if (IsMultiValued()) {
    ReVarCifArray<CifItemValue>* list = SubValues();
    std::fprintf(f, "%d\n", list ? list->Length() : 0);
    if (list)
      for (const CifItemValue& v : *list) v.PermanentWrite(f);
  }
}

bool CifItemValue::PermanentRead(CifCacheReader& r) {
  long fields[7];
  for (long& field : fields)
    if (!r.Number(field)) return false;
  for (int k = 0; k < 4; ++k)
    if (fields[k] != 0 && fields[k] != 1) return r.Fail();
  if (fields[4] < 0 || fields[4] > 3 || fields[5] < 0 || fields[5] > 65535 || fields[6] < 0 ||
      fields[6] > 0x7fffffffL)
    return r.Fail();
  // The seven numbers have been validated by now, so a bad header leaves the old value intact. The
  // old content must go before count and type are replaced.
  FreeParsed();
  _flags = static_cast<std::uint8_t>(fields[0] | fields[1] << 1 | fields[2] << 2 | fields[3] << 3);
  _dataType = TypeCode(fields[4]);
  _structureNumValue = CountCode(fields[5]);
  _status = static_cast<unsigned>(fields[6]);
  _text.Clear();
  if (!r.String(_text)) return false;
  if (!IsMultiValued()) {
    // ParseText isn't used because it would overwrite a mark: here the number is also read for a
    // non-zero status, and kBadDataType is set only where the status was 0.
    if (_dataType == 2) {
      std::optional<long> n = ParseCifInteger(_text.View());
      _value.integer = n ? *n : 0;
      if (!n && _status == 0) _status = cif::kBadDataType;
    } else if (_dataType == 3) {
      std::optional<double> x = ParseCifNumber(_text.View());
      _value.real = x ? *x : std::numeric_limits<double>::quiet_NaN();
      if (!x && _status == 0) _status = cif::kBadDataType;
    } else if (_dataType == 1 && _status == 0) {
      _flags = static_cast<std::uint8_t>(_flags | kCopyIsText);
    }
    return true;
  }
  // Entries of vectors and matrices hold plain values; deeper nesting is a damaged file.
  if (r.depth > 0) return r.Fail();
  MakeSubValueList();
  unsigned n = 0;
  if (!r.Count(n, 18)) return false;
  // The raised depth makes an entry that is itself a list fail at the test above, which limits the
  // recursion to one level.
  ++r.depth;
  CifItemValue sub;
  for (unsigned k = 0; k < n; ++k) {
    sub.DeleteElement();  // NOLINT(bugprone-use-after-move): DeleteElement resets the moved-from element
    if (!sub.PermanentRead(r)) return false;
    _value.array->Add(std::move(sub));
  }
  --r.depth;
  return true;
}

void CifItemValue::Print() const {
  if (IsMultiValued()) {
    ReVarCifArray<CifItemValue>* list = SubValues();
    unsigned n = list ? list->Length() : 0;
    std::printf("arrayVal.Length() = %u\n\t\t", n);
    for (unsigned k = 0; k < n; ++k) {
      std::printf("%u: ", k);
      (*list)[k].Print();
    }
    return;
  }
  // The status is tested before the type, because the union holds a meaningful number only for
  // status 0. Values with other statuses fall through to their text.
  if (_status == 1)
    std::printf("null ");
  else if (_status == 2)
    std::printf("not appropriate ");
  else if (_status == 0 && _dataType == 2)
    std::printf("%ld ", _value.integer);
  else if (_status == 0 && _dataType == 3)
    platform::PrintToFile(stdout, "%lf ", _value.real);
  else if (_status == 0 && _dataType == 1 && StringValue())
    std::printf("\"%s\" ", StringValue()->Text());
  else
    std::printf("\"%s\" ", _text.Text());
  std::printf("\n");
}

void CifItemValue::PrintDetails() const {
  std::printf("_status = %u _structureNumValue = %u case_sensitive = %u _dataType = %d: ", _status,
              _structureNumValue, _flags & 1, _dataType);
  Print();
  std::printf("\n");
}

void CifItemValue::PrintTable() const {
  // The cell starts with a tab and has no line end, so several values can be put side by side in
  // one row.
  if (_status == 1)
    std::printf("\t\"null\"");
  else if (_status == 2)
    std::printf("\t\"not_appropriate\"");
  else
    std::printf("\t\"%s\"", _text.Text());
}

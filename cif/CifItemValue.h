#pragma once
// One typed CIF value: the text as read or formatted, a status (0 a value, 1 null "?", 2 not
// applicable ".", 10004 a text that is not of the item's data type; other numbers are marks the
// checks store), the data type the dictionary gives the item (1 character, 2 integer, 3 real)
// and the parsed form of the text. An entry of a vector or matrix item (two or more values per
// entry) owns an ordered list of sub-values instead.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>

#include "cif/CifString.h"

class CifCacheReader;
template <class T>
class ReVarCifArray;

// The number a CIF text holds: the whole text must be a number (sign, digits with at most one
// decimal point, an exponent), optionally followed by a standard uncertainty in parentheses
// ("1.234(5)"). Blanks around it are allowed. Nothing for any other text.
std::optional<double> ParseCifNumber(std::string_view text);

class CifItemValue {
public:
  enum : unsigned { kCaseSensitive = 1u, kReservedFlags = 0xEu };

  CifItemValue();
  CifItemValue(int caseFlag, const CifString& text);
  CifItemValue(int type, int count, int caseFlag);
  explicit CifItemValue(int n);
  explicit CifItemValue(long n);
  explicit CifItemValue(double x);
  CifItemValue(int type, int caseFlag, int status, const char* text);
  CifItemValue(const CifItemValue& v);
  CifItemValue(CifItemValue&& v) noexcept;
  CifItemValue& operator=(const CifItemValue& v) { return Copy(v); }
  CifItemValue& operator=(CifItemValue&& v) noexcept;
  ~CifItemValue();

  unsigned GetItemValue(CifItemValue** out);
  unsigned GetItemValue(CifString** out, int index);
  void SetDataStatus(unsigned status);
  void SetDataType(int type);
  unsigned UpdateItemValue(const CifItemValue* v);
  unsigned UpdateItemValue(const CifItemValue* v, unsigned index);
  unsigned UpdateItemValue(unsigned type, int status, const char* text);
  // The same from a byte range (the reader's tokens are views of the file's text).
  unsigned UpdateItemValue(unsigned type, int status, std::string_view text);
  unsigned UpdateItemValue(long n);
  unsigned UpdateItemValue(double x);
  CifItemValue& Copy(const CifItemValue& v);
  void DeleteElement();

  void PermanentWrite(FILE* f) const;
  bool PermanentRead(CifCacheReader& r);
  void Print() const;
  void PrintDetails() const;
  void PrintTable() const;

  unsigned Flags() const { return _flags & 0xFu; }
  static std::int8_t TypeCode(long type) { return type >= 1 && type <= 3 ? std::int8_t(type) : std::int8_t(0); }
  static std::uint16_t CountCode(long count) {
    return count < 0 ? std::uint16_t(1) : count > 65535 ? std::uint16_t(65535) : std::uint16_t(count);
  }
  bool CaseSensitive() const { return (_flags & kCaseSensitive) != 0; }
  void SetCaseSensitive(bool on);
  int DataType() const { return _dataType; }
  unsigned StructureNumValue() const { return _structureNumValue; }
  unsigned Status() const { return _status; }
  // Stores a check's mark without touching the parsed value.
  void SetStatusMark(unsigned status) { _status = status; }
  const CifString& Text() const { return _text; }
  bool IsMultiValued() const { return _structureNumValue >= 2; }
  // The parsed forms: the character copy (null when there is none), the integer, the real.
  const CifString* StringValue() const;
  long IntegerValue() const;
  double RealValue() const;
  ReVarCifArray<CifItemValue>* SubValues() const;

private:
  // Internal bit: the character copy is _text itself (no second allocation).
  enum : unsigned { kCopyIsText = 0x10u };

  void FreeParsed();
  void ParseText(const CifString& text);
  void MakeSubValueList();

  // Packed so that a value takes 32 bytes: the columns of large tables hold millions of them.
  // Data types are small codes (1 to 3, anything else invalid); entries hold at most 65535
  // sub-values.
  std::uint8_t _flags;
  std::int8_t _dataType;
  std::uint16_t _structureNumValue;
  unsigned _status;
  union {
    CifString* string;
    ReVarCifArray<CifItemValue>* array;
    long integer;
    double real;
  } _value;
  CifString _text;
};

#pragma once
// The number a person typed into a field. The whole text, spaces and tabs on either side aside,
// must be one decimal number ("3.615", "-2", "1.5e3"): a decimal comma, trailing characters, an
// empty field, "inf", "nan" and a number beyond double's range are not numbers. The C locale's
// point is the decimal mark whatever the locale of the session.

#include <optional>
#include <string>
#include <string_view>

std::optional<double> ReadFieldNumber(std::string_view text);
// The number when it also lies within [lowest, highest].
std::optional<double> ReadFieldNumber(std::string_view text, double lowest, double highest);
// A whole number within [lowest, highest]: "3" and "3.0" are 3, "2.5" is no whole number.
std::optional<long> ReadFieldInteger(std::string_view text, long lowest, long highest);

// What an empty field means: a number is missing (refused with the field's message), or the
// value in force stays as it was (the field is taken, and gives no number).
enum class TBlankField { kRefused, kKeepsValue };

// A number field of a dialog, live window or prompt: its item (control number), the bounds of
// what it takes, whether it takes whole numbers only, what it says when empty or out of bounds,
// and what an empty field means.
struct TNumberField {
  int item = 0;
  double lowest = 0, highest = 0;
  bool whole = false;
  std::string message;
  TBlankField blank = TBlankField::kRefused;
};

// Why the field refuses the text: NotANumberMessage for a text that is no number, the field's
// message for an empty field or a number outside its bounds (or no whole number, where it takes
// only those); none when taken.
std::optional<std::string> NumberFieldRefusal(const TNumberField& field, std::string_view text);
// The number the text gives the field: none when refused, or empty and keeping the value.
std::optional<double> NumberFieldValue(const TNumberField& field, std::string_view text);
// Why a field's text is no number: "\"3 px\" is not a number", a long text cut (a pasted page
// shown by its start, so that the message fits its alert); a text that would be one with a
// decimal point in place of its comma says so: "\"3,615\" is not a number: type a decimal point
// (3.615)".
std::string NotANumberMessage(std::string_view text);
// Nothing in the field but spaces and tabs.
bool BlankFieldText(std::string_view text);

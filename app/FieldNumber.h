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

// Why a field's text is no number: "\"3 px\" is not a number"; a text that would be one with a
// decimal point in place of its comma says so: "\"3,615\" is not a number: type a decimal point
// (3.615)".
std::string NotANumberMessage(std::string_view text);

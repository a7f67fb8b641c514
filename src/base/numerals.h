// Decimal numerals as the options and the data files write them.
//
// Every scanner skips leading white space and then reads the longest numeral at
// the front of `text`, advancing `text` past what it used. Nothing depends on
// the locale; there are no hexadecimal numerals, no inf and no nan.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The characters the C library counts as white space.
constexpr const char* white_space = " \t\n\v\f\r";
bool is_white_space(char c);

// An optional sign, then digits up to the first other character. No digits
// gives 0. `in_range` tells whether the value lies within -32768..32767; the
// value is exact up to 2^40 in magnitude and held at 2^40 beyond.
struct IntegerNumeral {
    long value = 0;
    bool in_range = true;
};
IntegerNumeral scan_integer(std::string_view& text);

// An optional sign, digits with an optional point and fraction (at least one
// digit in all), an optional exponent; rounded straight to the nearest float.
// `found` is false when no numeral stands there; `finite` is false when it
// rounds beyond the float range (a value too small for a float becomes zero).
struct RealNumeral {
    bool found = false;
    bool finite = false;
    float value = 0.0f;
};
RealNumeral scan_real(std::string_view& text);

// An optional '+' and then digits, of any length. The result is the numeral
// without its leading zeros ("0" for zero), or nothing when no digit stands
// there; a minus sign makes no numeral.
std::optional<std::string> scan_unsigned(std::string_view& text);

// The whole of `text` as decimal digits and nothing else (no blank, no sign),
// standing for a value up to `largest`; nothing otherwise. The options that
// take a count or a state read their values so.
std::optional<std::uint64_t> digits_value(std::string_view text, std::uint64_t largest);

// Whether an unsigned numeral from scan_unsigned() stands for `size`.
bool numeral_equals(const std::string& numeral, long size);

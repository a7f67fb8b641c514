/*
 * Scans numerals by position and cuts the used characters off `text` only once a numeral is found.
 * On failure the leading white space is gone but a sign or other character stays, so the caller
 * can still read it. digits_value() differs: it takes the whole text and skips nothing.
 * scan_unsigned() keeps its result as text, which lets numeral_equals() compare numerals of any
 * length.
 */
#include "base/numerals.h"

#include <charconv>
#include <cstring>

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

void skip_white_space(std::string_view& text) {
    while (!text.empty() && is_white_space(text.front()))
        text.remove_prefix(1);
}

// Length of the run of digits at position `at`.
std::size_t digits_at(std::string_view text, std::size_t at) {
    std::size_t end = at;
    while (end < text.size() && is_digit(text[end]))
        ++end;
    return end - at;
}

}  // namespace

bool is_white_space(char c) {
    // strchr() also finds the terminating NUL, so without the first test '\0' would count as white
    // space.
    return c != '\0' && std::strchr(white_space, c) != nullptr;
}

IntegerNumeral scan_integer(std::string_view& text) {
    constexpr long limit = 1L << 40;  // far outside the accepted range, far from overflow
    skip_white_space(text);
    std::size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    const std::size_t digits = digits_at(text, at);
    IntegerNumeral numeral;
    if (digits == 0) return numeral;
    long magnitude = 0;
    for (std::size_t k = at; k < at + digits; ++k) {
        magnitude = magnitude * 10 + (text[k] - '0');
        // Clamping at each digit keeps the next step near 1.1e13, so a numeral of any length
        // cannot overflow a 64-bit long.
        if (magnitude > limit) magnitude = limit;
    }
    numeral.value = negative ? -magnitude : magnitude;
    // Tested with the sign applied: -32768 is in range, 32768 is not.
    numeral.in_range = numeral.value >= -32768 && numeral.value <= 32767;
    text.remove_prefix(at + digits);
    return numeral;
}

RealNumeral scan_real(std::string_view& text) {
    skip_white_space(text);
    std::size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    const std::size_t number_start = at;
    const std::size_t int_digits = digits_at(text, at);
    at += int_digits;
    std::size_t frac_digits = 0;
    if (at < text.size() && text[at] == '.') {
        frac_digits = digits_at(text, at + 1);
        // The point is taken only with a digit on either side: "5." and ".5" are read whole, a
        // lone "." is not.
        if (int_digits + frac_digits > 0) at += 1 + frac_digits;
    }
    RealNumeral numeral;
    if (int_digits + frac_digits == 0) return numeral;

    // An exponent counts only when at least one digit follows the 'e'.
    long exponent = 0;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        // A separate index leaves `at` before the 'e' until a digit is found: "2e+" gives 2 and
        // leaves "e+".
        std::size_t e = at + 1;
        bool exponent_negative = false;
        if (e < text.size() && (text[e] == '+' || text[e] == '-'))
            exponent_negative = text[e++] == '-';
        const std::size_t exponent_digits = digits_at(text, e);
        if (exponent_digits > 0) {
            for (std::size_t k = e; k < e + exponent_digits; ++k) {
                exponent = exponent * 10 + (text[k] - '0');
                if (exponent > 100000000) exponent = 100000000;
            }
            if (exponent_negative) exponent = -exponent;
            at = e + exponent_digits;
        }
    }

    numeral.found = true;
    float value = 0.0f;
    // Starts after the sign, because from_chars() accepts no '+'; the minus is put back at the
    // end.
    const char* first = text.data() + number_start;
    const auto [end, error] = std::from_chars(first, text.data() + at, value);
    if (error == std::errc::result_out_of_range) {
        // Out of range is either overflow or underflow: the decimal exponent of
        // the first nonzero digit tells which.
        long lead = 0;
        // For "123" `lead` becomes 2, for "0.004" it becomes -3.
        std::size_t k = number_start;
        while (k < number_start + int_digits && text[k] == '0')
            ++k;
        if (k < number_start + int_digits) {
            lead = static_cast<long>(number_start + int_digits - k) - 1;
        } else {
            std::size_t f = number_start + int_digits + 1;
            // Needs no bound: a zero is never out of range, so with only zeros before the point a
            // nonzero digit must follow it.
            while (text[f] == '0')
                ++f;
            lead = -static_cast<long>(f - (number_start + int_digits));
        }
        // "1e40" gives 0 + 40, an overflow; "0.001e-50" gives -3 - 50, an underflow that counts as
        // finite and becomes zero.
        numeral.finite = lead + exponent < 0;
        value = 0.0f;
    } else {
        numeral.finite = error == std::errc() && end == text.data() + at;
    }
    numeral.value = negative ? -value : value;
    text.remove_prefix(at);
    return numeral;
}

std::optional<std::uint64_t> digits_value(std::string_view text, std::uint64_t largest) {
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (!is_digit(c)) return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying, so `value` cannot overflow. With `largest` 255 and value 25,
        // digit 5 passes (250 / 10 = 25) and digit 6 does not (249 / 10 = 24).
        if (value > (largest - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::optional<std::string> scan_unsigned(std::string_view& text) {
    skip_white_space(text);
    std::size_t at = 0;
    if (at < text.size() && text[at] == '+') ++at;
    const std::size_t digits = digits_at(text, at);
    if (digits == 0) return std::nullopt;
    std::string_view numeral = text.substr(at, digits);
    // Stops at the last digit, so "007" gives "7" and "000" gives "0".
    while (numeral.size() > 1 && numeral.front() == '0')
        numeral.remove_prefix(1);
    text.remove_prefix(at + digits);
    return std::string(numeral);
}

// Comparing text works because scan_unsigned() has removed the leading zeros; a numeral too long
// for a long is simply unequal.
bool numeral_equals(const std::string& numeral, long size) {
    return numeral == std::to_string(size);
}

// The statistics line as symprop prints it and symprop-analyse reads it back:
// ten right-aligned fields, whole numbers or reals with a fixed number of
// decimals, printed one after another without a separator. A value too wide
// for its field fills it and touches its neighbour, so a reader splits the
// line by these widths and decimals (analyse/curve_parser.cpp), not at blanks.
#pragma once

#include <array>
#include <cstddef>

struct StatsField {
    int width;
    int decimals;  // 0: a whole number ("%6li"); otherwise "%9.2f" and the like
};

// Epoch, Totaal, Hoogste, the count above three times the tolerance, Dev.W1,
// Dev.W2, Gem.W1, Gem.W2, Dev.Vec, Gem.Vec.
inline constexpr int stats_field_count = 10;
inline constexpr std::array<StatsField, stats_field_count> stats_fields = {
    {{6, 0}, {9, 2}, {9, 3}, {6, 0}, {8, 3}, {8, 3}, {8, 3}, {8, 3}, {8, 3}, {8, 3}}};

// The printf format of the whole line, newline included, built from the
// fields: "%6li%9.2f%9.3f%6li%8.3f%8.3f%8.3f%8.3f%8.3f%8.3f\n". Whole fields
// take a long, real fields a double.
inline constexpr auto stats_line_format = [] {
    std::array<char, 8 * stats_field_count + 2> text{};
    std::size_t n = 0;
    for (const StatsField& field : stats_fields) {
        text[n++] = '%';
        if (field.width >= 10) text[n++] = static_cast<char>('0' + field.width / 10);
        text[n++] = static_cast<char>('0' + field.width % 10);
        if (field.decimals == 0) {
            text[n++] = 'l';
            text[n++] = 'i';
        } else {
            text[n++] = '.';
            text[n++] = static_cast<char>('0' + field.decimals);
            text[n++] = 'f';
        }
    }
    text[n++] = '\n';
    return text;
}();

#include "analyse/inputs/curve_parser.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "base/input_file.h"
#include "base/numerals.h"
#include "base/report.h"
#include "net/stats_line.h"

namespace {

// The widest text printf can make of a field: a whole field holds a long
// ("-9223372036854775808"), a real field a double, whose largest finite
// value has 309 digits before the point.
std::size_t widest_text(const StatsField& field) {
    const std::size_t numeral = field.decimals == 0
                                    ? 20
                                    : 1 + (DBL_MAX_10_EXP + 1) + 1 +
                                          static_cast<std::size_t>(field.decimals);
    return std::max(numeral, static_cast<std::size_t>(field.width));
}

// A field's value: `whole` for a whole field, `real` for the others.
struct FieldValue {
    long whole = 0;
    double real = 0;
};

// Whether `text` is what the field's printf conversion writes for some value,
// and that value. The numeral after the blanks is read (any number of digits,
// rounded to the nearest double, or inf and nan), then printed again by the
// field's own conversion: the text is the field's only when the two agree.
// A numeral printf writes reads back as a value printf writes the same way
// (the nearest double is no farther from the numeral than the value printed
// was), so nothing printf can write is refused and nothing else is taken.
bool read_field(std::string_view text, const StatsField& field, FieldValue& value) {
    const std::size_t blanks = text.find_first_not_of(' ');
    if (blanks == std::string_view::npos) return false;
    const char* first = text.data() + blanks;
    const char* last = text.data() + text.size();
    char again[2 * DBL_MAX_10_EXP];
    int length = 0;
    if (field.decimals == 0) {
        const auto [end, error] = std::from_chars(first, last, value.whole);
        if (error != std::errc() || end != last) return false;
        length = std::snprintf(again, sizeof again, "%*li", field.width, value.whole);
    } else {
        const auto [end, error] = std::from_chars(first, last, value.real);
        if (error != std::errc() || end != last) return false;
        length =
            std::snprintf(again, sizeof again, "%*.*f", field.width, field.decimals, value.real);
    }
    return length > 0 && static_cast<std::size_t>(length) < sizeof again &&
           std::string_view(again, static_cast<std::size_t>(length)) == text;
}

// Where a field that starts at `start` may end. A field shorter than its width
// is padded to it; one as wide or wider is a numeral alone: a whole numeral of
// at most 20 characters, a real one with its point and decimals, or inf or
// nan with or without a sign. Every end a field printf writes can have is
// among these (read_field() then decides).
std::vector<std::size_t> field_ends(std::string_view text, std::size_t start,
                                    const StatsField& field) {
    const std::size_t width = static_cast<std::size_t>(field.width);
    std::vector<std::size_t> ends;
    if (start + width > text.size()) return ends;
    if (text[start] == ' ') {
        ends.push_back(start + width);
        return ends;
    }
    if (field.decimals == 0) {
        for (std::size_t end = start + width; end <= std::min(text.size(), start + 20); ++end)
            ends.push_back(end);
        return ends;
    }
    const std::size_t point = text.find('.', start);
    if (point != std::string_view::npos)
        ends.push_back(point + 1 + static_cast<std::size_t>(field.decimals));
    for (std::size_t word : {3, 4})  // "inf", "nan", "-inf", "-nan"
        ends.push_back(start + word);
    std::erase_if(ends, [&](std::size_t end) { return end < start + width || end > text.size(); });
    return ends;
}

// In how many ways (0, 1, or 2 for more) text[start..] splits into the fields
// `field` onwards; ways[start][field] remembers it (-1: not yet known), and
// first_end[start][field] and first_value[start][field] the end and value of
// `field` in the first way found, so that every place is worked out once
// whatever the line holds.
struct Splitter {
    std::string_view text;
    std::vector<std::array<signed char, stats_field_count>> ways;
    std::vector<std::array<std::size_t, stats_field_count>> first_end;
    std::vector<std::array<FieldValue, stats_field_count>> first_value;

    int count(std::size_t start, int field) {
        if (field == stats_field_count) return start == text.size() ? 1 : 0;
        if (ways[start][field] >= 0) return ways[start][field];
        int found = 0;
        for (std::size_t end : field_ends(text, start, stats_fields[field])) {
            FieldValue value;
            if (!read_field(text.substr(start, end - start), stats_fields[field], value)) continue;
            const int rest = count(end, field + 1);
            if (rest > 0 && found == 0) {
                first_end[start][field] = end;
                first_value[start][field] = value;
            }
            found = std::min(found + rest, 2);
            if (found == 2) break;
        }
        ways[start][field] = static_cast<signed char>(found);
        return found;
    }
};

// The values of the fields of the one way `text` splits into the fields of
// the statistics line, or nothing when it splits in no way or in more than
// one; `ways` tells which (0, 1, or 2 for more).
std::optional<std::array<FieldValue, stats_field_count>> split_fields(std::string_view text,
                                                                      int& ways) {
    // No line of fields is longer than all of them at their widest.
    std::size_t longest = 0;
    for (const StatsField& field : stats_fields)
        longest += widest_text(field);
    ways = 2;
    if (text.size() > longest) return std::nullopt;
    Splitter splitter;
    splitter.text = text;
    std::array<signed char, stats_field_count> unknown;
    unknown.fill(-1);
    splitter.ways.assign(text.size() + 1, unknown);
    splitter.first_end.resize(text.size() + 1);
    splitter.first_value.resize(text.size() + 1);
    ways = splitter.count(0, 0);
    if (ways != 1) return std::nullopt;
    std::array<FieldValue, stats_field_count> values{};
    std::size_t at = 0;
    for (int f = 0; f < stats_field_count; ++f) {
        values[f] = splitter.first_value[at][f];
        at = splitter.first_end[at][f];
    }
    return values;
}

// A line symprop printed with blanks before or after it that are not its own
// (a capture indented, padded by a terminal or an editor, or with the blanks
// before it taken away). symprop's line
// ends in its last field's digits and starts with the epoch right-aligned in
// its field, so the line it was is the text without those blanks, with as
// many blanks before it as leave the epoch its width, or none: the fields of
// the one such line that splits, or nothing when none does or more than one
// (the blanks before it then do not tell where the epoch ends). Only for a
// text that splits in no way as it stands.
std::optional<std::array<FieldValue, stats_field_count>> split_without_extra_blanks(
    std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return std::nullopt;
    const std::string_view core = text.substr(first, text.find_last_not_of(' ') + 1 - first);
    std::optional<std::array<FieldValue, stats_field_count>> found;
    for (int blanks = 0; blanks < stats_fields[0].width; ++blanks) {
        const std::string line =
            std::string(static_cast<std::size_t>(blanks), ' ') + std::string(core);
        int ways = 0;
        const auto values = split_fields(line, ways);
        if (!values) continue;
        if (found) return std::nullopt;
        found = values;
    }
    return found;
}

// Whether `text` has the characters of a statistics line: blanks, digits,
// minus signs, and for each real field a point or the word inf or nan.
bool shaped_like_statistics(std::string_view text) {
    int real_fields = 0;
    for (const StatsField& field : stats_fields)
        real_fields += field.decimals != 0;
    int marks = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '.') {
            ++marks;
        } else if (c == 'i' || c == 'n') {
            const std::string_view word = text.substr(at, 3);
            if (word != "inf" && word != "nan") return false;
            ++marks;
            at += 2;
        } else if (c != ' ' && c != '-' && (c < '0' || c > '9')) {
            return false;
        }
    }
    return marks == real_fields;
}

}  // namespace

StatsSplit split_statistics_line(std::string_view text, CurvePoint& point) {
    // A header, a notice or a progress counter is no statistics line.
    if (!shaped_like_statistics(text)) return StatsSplit::other;
    int ways = 0;
    auto values = split_fields(text, ways);
    // A line that splits in more than one way is doubtful as it stands; only
    // one that splits in none may have blanks that are not its own.
    if (ways == 0) values = split_without_extra_blanks(text);
    if (!values) return StatsSplit::doubtful;
    point.epoch = (*values)[0].whole;
    point.total = (*values)[1].real;
    point.highest = (*values)[2].real;
    point.above = (*values)[3].whole;
    double* reals[] = {&point.dev_w1,  &point.dev_w2,  &point.mean_w1,
                       &point.mean_w2, &point.dev_vec, &point.mean_vec};
    for (int r = 0; r < 6; ++r)
        *reals[r] = (*values)[4 + r].real;
    return StatsSplit::statistics;
}

std::optional<double> summary_tolerance(std::string_view text) {
    const std::string_view lead = " Quit:          Max fout < ";
    if (text.substr(0, lead.size()) != lead) return std::nullopt;
    std::string_view rest = text.substr(lead.size());
    const RealNumeral tolerance = scan_real(rest);
    if (!tolerance.found) return std::nullopt;
    return tolerance.value;
}

std::vector<CurvePoint> read_learning_curve(const std::string& name) {
    std::optional<double> tolerance;
    return read_learning_curve(name, tolerance);
}

std::vector<CurvePoint> read_learning_curve(const std::string& name,
                                            std::optional<double>& tolerance) {
    InputFile file = open_input(name);
    std::vector<CurvePoint> points;
    std::string line;
    long line_number = 0;
    while (file.read_line(line)) {
        ++line_number;
        if (!line.empty() && line.back() == '\n') line.pop_back();
        // Each piece between carriage returns stands on its own; the bell
        // before the end of training is no part of any line.
        line.erase(std::remove(line.begin(), line.end(), '\a'), line.end());
        std::size_t start = 0;
        while (start <= line.size()) {
            const std::size_t end = std::min(line.find('\r', start), line.size());
            CurvePoint point;
            switch (
                split_statistics_line(std::string_view(line).substr(start, end - start), point)) {
                case StatsSplit::statistics:
                    points.push_back(point);
                    break;
                case StatsSplit::doubtful:
                    fatal("Statistiekregel niet eenduidig te lezen in %s, regel %li", name.c_str(),
                          line_number);
                case StatsSplit::other:
                    if (const auto given =
                            summary_tolerance(std::string_view(line).substr(start, end - start)))
                        tolerance = given;
                    break;
            }
            start = end + 1;
        }
    }
    if (points.empty()) fatal("Geen statistiekregels gevonden in %s", name.c_str());
    return points;
}

#include "analyse/curve_parser.h"

#include <algorithm>
#include <array>
#include <optional>

#include "base/numerals.h"
#include "base/report.h"
#include "base/text_file.h"
#include "net/stats_line.h"

namespace {

// A field holds at most 15 digits, which a double holds exactly: then the
// value of a numeral is its digits as one whole number divided once by a
// power of ten, the double nearest the decimal numeral.
constexpr std::size_t most_digits = 15;

// Whether `text` is `field` as printf writes it: a numeral in its shortest
// form (no leading zeros, whole or with exactly the field's decimals),
// padded with blanks on the left to the field's width, or unpadded when it
// is as wide as the field or wider.
bool is_field(std::string_view text, const StatsField& field) {
    const std::size_t blanks = text.find_first_not_of(' ');
    if (blanks == std::string_view::npos) return false;
    const std::string_view numeral = text.substr(blanks);
    const std::size_t width = static_cast<std::size_t>(field.width);
    if (blanks != 0 ? text.size() != width : numeral.size() < width) return false;
    std::size_t at = numeral[0] == '-' ? 1 : 0;
    const std::size_t first_digit = at;
    while (at < numeral.size() && numeral[at] >= '0' && numeral[at] <= '9')
        ++at;
    const std::size_t whole_digits = at - first_digit;
    if (whole_digits == 0 || (whole_digits > 1 && numeral[first_digit] == '0')) return false;
    const std::size_t decimals = static_cast<std::size_t>(field.decimals);
    if (whole_digits + decimals > most_digits) return false;
    if (decimals == 0) return at == numeral.size();
    if (numeral.size() != at + 1 + decimals || numeral[at] != '.') return false;
    for (std::size_t d = at + 1; d < numeral.size(); ++d) {
        if (numeral[d] < '0' || numeral[d] > '9') return false;
    }
    return true;
}

// The digits of a field is_field() accepted as one whole number, with its sign.
long long field_digits(std::string_view text) {
    long long digits = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9') digits = digits * 10 + (c - '0');
    }
    return text.find('-') != std::string_view::npos ? -digits : digits;
}

double field_value(std::string_view text, int decimals) {
    double scale = 1;
    for (int d = 0; d < decimals; ++d)
        scale *= 10;
    return static_cast<double>(field_digits(text)) / scale;
}

// In how many ways (0, 1, or 2 for more) text[start..] splits into the fields
// `field` onwards; ways[start][field] remembers it (-1: not yet known) and
// first_end[start][field] the end of `field` in the first way found, so that
// every place is worked out once whatever the line holds.
struct Splitter {
    std::string_view text;
    std::size_t widest = 0;
    std::vector<std::array<signed char, stats_field_count>> ways;
    std::vector<std::array<std::size_t, stats_field_count>> first_end;

    int count(std::size_t start, int field) {
        if (field == stats_field_count) return start == text.size() ? 1 : 0;
        if (ways[start][field] >= 0) return ways[start][field];
        int found = 0;
        const std::size_t last = std::min(text.size(), start + widest);
        for (std::size_t end = start + 1; end <= last && found < 2; ++end) {
            if (!is_field(text.substr(start, end - start), stats_fields[field])) continue;
            const int rest = count(end, field + 1);
            if (rest > 0 && found == 0) first_end[start][field] = end;
            found = std::min(found + rest, 2);
        }
        ways[start][field] = static_cast<signed char>(found);
        return found;
    }
};

// The ends of the fields of the one way `text` splits into the fields of
// the statistics line, or nothing when it splits in no way or in more than
// one.
std::optional<std::array<std::size_t, stats_field_count>> split_fields(std::string_view text) {
    Splitter splitter;
    splitter.text = text;
    splitter.widest = most_digits + 2;  // a sign, the digits and a point
    for (const StatsField& field : stats_fields)
        splitter.widest = std::max(splitter.widest, static_cast<std::size_t>(field.width));
    // No line of fields is longer than all of them at their widest.
    if (text.size() > stats_field_count * splitter.widest) return std::nullopt;
    std::array<signed char, stats_field_count> unknown;
    unknown.fill(-1);
    splitter.ways.assign(text.size() + 1, unknown);
    splitter.first_end.resize(text.size() + 1);
    if (splitter.count(0, 0) != 1) return std::nullopt;
    std::array<std::size_t, stats_field_count> ends{};
    std::size_t at = 0;
    for (int f = 0; f < stats_field_count; ++f) {
        ends[f] = splitter.first_end[at][f];
        at = ends[f];
    }
    return ends;
}

}  // namespace

StatsSplit split_statistics_line(std::string_view text, CurvePoint& point) {
    // Only blanks, digits, minus signs and one point per real field: a
    // header, a notice or a progress counter is no statistics line.
    int points = 0;
    for (char c : text) {
        if (c == '.') {
            ++points;
        } else if (c != ' ' && c != '-' && (c < '0' || c > '9')) {
            return StatsSplit::other;
        }
    }
    int real_fields = 0;
    for (const StatsField& field : stats_fields)
        real_fields += field.decimals != 0;
    if (points != real_fields) return StatsSplit::other;

    const auto ends = split_fields(text);
    if (!ends) return StatsSplit::doubtful;
    double values[stats_field_count];
    std::size_t start = 0;
    for (int f = 0; f < stats_field_count; ++f) {
        const std::string_view field = text.substr(start, (*ends)[f] - start);
        values[f] = field_value(field, stats_fields[f].decimals);
        if (stats_fields[f].decimals == 0) {
            (f == 0 ? point.epoch : point.above) = static_cast<long>(field_digits(field));
        }
        start = (*ends)[f];
    }
    point.total = values[1];
    point.highest = values[2];
    double* reals[] = {&point.dev_w1,  &point.dev_w2,  &point.mean_w1,
                       &point.mean_w2, &point.dev_vec, &point.mean_vec};
    for (int r = 0; r < 6; ++r)
        *reals[r] = values[4 + r];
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

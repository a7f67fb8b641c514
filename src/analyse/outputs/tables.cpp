/*
 * Spells numbers as table cells, joins cells into tab-separated rows and delivers the finished
 * text. The numerals are found by trying ever more digits until one reads back as the value.
 * figure_table_text() puts the rows of figure_rows_text() before the two of spread_rows(), and
 * put_table() sends a text to a file or to standard output. A missing figure leaves its cell empty
 * but keeps its tab, so that the columns stay in line.
 */
#include "analyse/outputs/tables.h"

#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "analyse/measures/run_statistics.h"
#include "base/numerals.h"
#include "base/output_file.h"

std::string table_file_name(const std::string& base, const char* table) {
    return base + "-" + table + ".tsv";
}

void append_to(std::string& text, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    char buffer[256];
    const int length = std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    // vsnprintf returns the length the whole text needs without its closing null, so 255
    // characters still fit and 256 do not.
    if (length < static_cast<int>(sizeof buffer)) {
        text += buffer;
        return;
    }
    // Longer pieces (a long word) are formatted again into room of their size.
    std::string piece(static_cast<std::size_t>(length) + 1, '\0');
    // The first formatting used up the argument list; it has to be started anew before it can be
    // read again.
    va_start(arguments, format);
    std::vsnprintf(piece.data(), piece.size(), format, arguments);
    va_end(arguments);
    // Drops the place kept for the closing null, which would otherwise end up as a byte in the
    // table.
    piece.pop_back();
    text += piece;
}

std::string non_finite_cell(double value) {
    if (std::isnan(value)) return "-nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    return "";
}

std::string run_cells(const RunName& name) {
    return name.base + "\t" + name.seed_text;
}

namespace {

// A whole number written with an exponent ("1e+02") as its digits ("100"),
// which a reader takes for the same value and a person for a count.
std::string whole_without_exponent(const char* numeral, double value) {
    // 100 at one digit prints as "1e+02" and comes back as "100"; 1e-05 is not whole and 1e+15 is
    // too large, so both keep their exponent.
    if (std::strchr(numeral, 'e') == nullptr || value != std::trunc(value) ||
        std::fabs(value) >= 1e15)
        return numeral;
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.0f", value);
    return digits;
}

}  // namespace

std::string table_number(float value) {
    if (!std::isfinite(value)) return non_finite_cell(value);
    char buffer[32];
    // Up to eight digits are tried; nine tell any two floats apart, so the last form needs no
    // reading back.
    for (int digits = 1; digits < 9; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, static_cast<double>(value));
        std::string_view text = buffer;
        const RealNumeral back = scan_real(text);
        if (back.found && back.value == value)
            return whole_without_exponent(buffer, static_cast<double>(value));
    }
    std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(value));
    return buffer;
}

double decimal_value(std::string_view numeral) {
    double value = 0;
    // from_chars leaves `value` alone when it finds no number, so such a text gives 0.
    std::from_chars(numeral.data(), numeral.data() + numeral.size(), value);
    return value;
}

std::string exact_number(double value) {
    // A nan equals nothing, itself included, so the search below could accept no numeral for it.
    if (!std::isfinite(value)) return non_finite_cell(value);
    char text[40];
    // 0.1 stops at one digit, a third at sixteen; seventeen are enough for every finite double, so
    // the loop always leaves a fitting numeral in `text`.
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, value);
        if (decimal_value(text) == value) break;
    }
    return whole_without_exponent(text, value);
}

void put_table(JobFiles& files, const char* table, const std::string& text, bool to_output) {
    if (!files.table_base) {
        if (to_output) std::fputs(text.c_str(), stdout);
        return;
    }
    const std::string name = table_file_name(*files.table_base, table);
    OutputFile file(name, files.batch);
    // The text goes in as an argument, so that a percent sign in a word is not taken for a format.
    file.print("%s", text.c_str());
    file.close();
    // Added only after close(), as the notice tells of a published file.
    files.notices.push_back("Tabel bewaard in " + name);
}

std::string figure_table_text(const FigureTable& table) {
    std::string text = figure_rows_text(table);
    if (table.figures.size() < 2) return text;
    std::vector<std::size_t> rows(table.figures.size());
    for (std::size_t r = 0; r < rows.size(); ++r)
        rows[r] = r;
    return text +
           spread_rows(table, rows, table.mean_leading, table.deviation_leading, table.combined);
}

std::string figure_rows_text(const FigureTable& table) {
    std::string text = table.header + "\n";
    const std::size_t columns = table.count.size();
    for (std::size_t r = 0; r < table.figures.size(); ++r) {
        text += table.leading[r];
        for (std::size_t c = 0; c < columns; ++c) {
            const std::optional<double>& value = table.figures[r][c];
            // The tab comes before the test, so a missing figure still takes up its column.
            text += "\t";
            if (!value) continue;
            text +=
                table.count[c] ? std::to_string(static_cast<long>(*value)) : exact_number(*value);
        }
        text += "\n";
    }
    return text;
}

std::string spread_rows(const FigureTable& table, const std::vector<std::size_t>& rows,
                        const std::string& mean_leading, const std::string& deviation_leading,
                        const std::vector<double>& combined) {
    std::string mean = mean_leading, deviation = deviation_leading;
    // Counts the p-value columns passed, as `combined` has no entries for the others: with
    // p-values in columns 1 and 3, column 3 takes combined[1]. It goes up for a nan too, or later
    // columns would take the wrong entry.
    std::size_t p_values = 0;
    for (std::size_t c = 0; c < table.count.size(); ++c) {
        if (c < table.p_value.size() && table.p_value[c]) {
            mean += "\t";
            deviation += "\t";
            if (p_values < combined.size() && !std::isnan(combined[p_values]))
                mean += exact_number(combined[p_values]);
            ++p_values;
            continue;
        }
        std::vector<double> values;
        // Runs without the figure are left out, not counted as zero: 2, none and 4 pass on just 2
        // and 4.
        for (std::size_t r : rows) {
            if (table.figures[r][c]) values.push_back(*table.figures[r][c]);
        }
        mean += "\t";
        deviation += "\t";
        if (values.empty()) continue;
        const RunSpread spread = spread_across_runs(values);
        mean += exact_number(spread.mean);
        if (spread.deviation) deviation += exact_number(*spread.deviation);
    }
    return mean + "\n" + deviation + "\n";
}

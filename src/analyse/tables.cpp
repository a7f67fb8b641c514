/*
 * Builds table text and numerals, and writes finished tables out. Callers gather a whole table in
 * a string, with append_to for formatted pieces and the number functions for cells, then hand it
 * to put_table, which picks the file or standard output.
 */
#include "analyse/tables.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "base/numerals.h"
#include "base/text_file.h"

std::string table_file_name(const std::string& base, const char* table) {
    return base + "-" + table + ".tsv";
}

void append_to(std::string& text, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    char buffer[256];
    const int length = std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    // vsnprintf returns the full length without the terminating NUL, so 255 characters still fit
    // and 256 do not.
    if (length < static_cast<int>(sizeof buffer)) {
        text += buffer;
        return;
    }
    // Longer pieces (a long word) are formatted again into room of their size.
    std::string piece(static_cast<std::size_t>(length) + 1, '\0');
    // The first vsnprintf used up the argument list, so it has to be started anew.
    va_start(arguments, format);
    std::vsnprintf(piece.data(), piece.size(), format, arguments);
    va_end(arguments);
    // Drops the NUL that vsnprintf wrote into the extra byte.
    piece.pop_back();
    text += piece;
}

std::string non_finite_cell(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    return "";
}

std::string table_number(float value) {
    if (!std::isfinite(value)) return non_finite_cell(value);
    char buffer[32];
    // Tries ever more digits until one reads back equal: 0.25 gives "0.2", which fails, then
    // "0.25". Nine digits identify every float, so the last form needs no check.
    for (int digits = 1; digits < 9; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, static_cast<double>(value));
        std::string_view text = buffer;
        const RealNumeral back = scan_real(text);
        if (back.found && back.value == value) return buffer;
    }
    std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(value));
    return buffer;
}

std::string exact_number(double value) {
    if (!std::isfinite(value)) return non_finite_cell(value);
    char text[40];
    // Seventeen digits identify every double, so text is right even when the loop runs out without
    // a break.
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, value);
        if (std::strtod(text, nullptr) == value) break;
    }
    return text;
}

void put_table(const AnalyseSettings& settings, JobFiles& files, const char* table,
               const std::string& text, bool to_output) {
    if (!settings.table_base) {
        if (to_output) std::fputs(text.c_str(), stdout);
        return;
    }
    const std::string name = table_file_name(*settings.table_base, table);
    OutputFile file(name, files.batch);
    file.print("%s", text.c_str());
    file.close();
    // Only queued here, after close(), for the job to say once its files are published.
    files.notices.push_back("Tabel bewaard in " + name);
}

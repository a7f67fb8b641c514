/*
 * Builds one tab-separated text from the captures: a header row, then a row per point in capture
 * order. Each row puts the point's values in an array that is matched by position with the header
 * and with stats_fields, whose decimals choose how a cell is printed.
 */
#include "analyse/outputs/curve_table.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

#include "analyse/outputs/tables.h"
#include "net/stats_line.h"

namespace {

// A value read from a field with `decimals` decimals, printed as the shortest
// numeral of the same digits: trailing zeros and a bare point dropped, so
// that it reads back as the capture's own numeral does.
std::string field_numeral(double value, int decimals) {
    if (!std::isfinite(value)) return non_finite_cell(value);
    // The largest double has 309 digits before the point, so 616 bytes also leave room for a sign,
    // the point and some 300 decimals.
    char buffer[2 * DBL_MAX_10_EXP];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    std::string numeral = buffer;
    // Needs at least one decimal: 0.500000 becomes 0.5 and 3.000000 stops at "3.", but a bare 100
    // would shrink to 1. The caller prints fields without decimals itself.
    while (numeral.back() == '0')
        numeral.pop_back();
    if (numeral.back() == '.') numeral.pop_back();
    // Negative zero, or a negative value that rounds to zero, is stripped to "-0".
    if (numeral == "-0") numeral = "0";
    return numeral;
}

}  // namespace

std::string curve_table(const std::vector<Capture>& captures) {
    const bool several = captures.size() > 1;
    std::string text = several ? "capture\t" : "";
    text += "epoch\ttotaal\thoogste\tboven\tdev_w1\tdev_w2\tgem_w1\tgem_w2\tdev_vec\tgem_vec\n";
    for (const Capture& capture : captures) {
        for (const CurvePoint& p : capture.points) {
            if (several) text += capture.name + "\t";
            const double values[stats_field_count] = {static_cast<double>(p.epoch),
                                                      p.total,
                                                      p.highest,
                                                      static_cast<double>(p.above),
                                                      p.dev_w1,
                                                      p.dev_w2,
                                                      p.mean_w1,
                                                      p.mean_w2,
                                                      p.dev_vec,
                                                      p.mean_vec};
            for (int f = 0; f < stats_field_count; ++f) {
                if (stats_fields[f].decimals == 0) {
                    // Printed from the integers themselves; any field without decimals other than
                    // the first is taken to be `above`.
                    append_to(text, "%li", f == 0 ? p.epoch : p.above);
                } else {
                    text += field_numeral(values[f], stats_fields[f].decimals);
                }
                text += f + 1 < stats_field_count ? "\t" : "\n";
            }
        }
    }
    return text;
}

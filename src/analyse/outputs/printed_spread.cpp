/*
 * Prints an optional deviation right-aligned in its column, padding the dash by hand because
 * printf's width counts bytes and not columns.
 */
#include "analyse/outputs/printed_spread.h"

#include <cstdio>

#include "base/printed.h"

std::string printed_deviation(const std::optional<double>& deviation, int width, int decimals) {
    if (!deviation) {
        const std::string dash = "\xe2\x80\x94";  // U+2014 EM DASH
        return std::string(width > 1 ? width - 1 : 0, ' ') + dash;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%*.*f", width, decimals, printed(*deviation));
    return text;
}

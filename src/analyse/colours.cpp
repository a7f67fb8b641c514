/*
 * Maps category, series and panel numbers to "#rrggbb" strings. Small numbers come from fixed
 * palettes; beyond those, categories get a computed hue while series start over.
 */
#include "analyse/colours.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

std::string category_colour(long category) {
    static const char* const palette[] = {"#4e79a7", "#f28e2b", "#e15759", "#76b7b2", "#59a14f",
                                          "#edc948", "#b07aa1", "#ff9da7", "#9c755f", "#bab0ac"};
    // Category must not be negative, as it indexes the palette directly.
    if (category < 10) return palette[category];
    // HSV (s = 0.65, v = 0.75) to RGB: channel n is
    // v - v s max(0, min(k, 4 - k, 1)) with k = (n + hue / 60) mod 6.
    const double hue = std::fmod(category * 137.507764, 360.0), value = 0.75, saturation = 0.65;
    // For category 10 the hue is about 295.08, and channels 5, 3 and 1 give 181, 67 and 191:
    // "#b543bf".
    const auto channel = [&](double n) {
        const double k = std::fmod(n + hue / 60, 6.0);
        const double v = value - value * saturation * std::max(0.0, std::min({k, 4 - k, 1.0}));
        return static_cast<int>(std::lround(v * 255));
    };
    // Room for "#", six hex digits and the NUL; channels stay within 67 to 191, two digits each.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", channel(5), channel(3), channel(1));
    return text;
}

std::string series_colour(std::size_t series) {
    static const char* const palette[] = {"#1f4e9a", "#b8322a", "#2e7d32", "#e08a00", "#6a3d9a",
                                          "#00838f", "#8d6e63", "#c2185b", "#616161", "#9e9d24"};
    // Series 10 gets the colour of series 0 again.
    return palette[series % std::size(palette)];
}

std::string panel_colour(int panel) {
    return panel == 0 ? "#1f4e9a" : "#b8322a";
}

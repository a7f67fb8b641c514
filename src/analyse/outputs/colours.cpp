/*
 * Chooses "#rrggbb" colours for categories, series and panels. A series gets the colour of the
 * category with the same number, and generated colours are darkened until contrast() finds them
 * clear enough against white.
 */
#include "analyse/outputs/colours.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

std::string hex_colour(const int channels[3]) {
    // Room for "#", six digits and the closing null; channels must lie in 0..255.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", channels[0], channels[1], channels[2]);
    return text;
}

// The WCAG contrast ratio to white, from 1 for white itself to 21 for black.
double contrast(const int channels[3]) {
    double luminance = 0;
    const double weights[3] = {0.2126, 0.7152, 0.0722};
    for (int c = 0; c < 3; ++c) {
        const double v = channels[c] / 255.0;
        luminance += weights[c] * (v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
    }
    return 1.05 / (luminance + 0.05);
}

}  // namespace

std::string category_colour(long category) {
    static const char* const palette[] = {"#cc6677", "#332288", "#117733", "#882255",
                                          "#3a9587", "#999933", "#aa4499"};
    constexpr long size = sizeof palette / sizeof palette[0];
    // Categories count from 0; a negative one would index before the palette.
    if (category < size) return palette[category];
    // HSV (s = 0.65, v = 0.75) to RGB: channel n is
    // v - v s max(0, min(k, 4 - k, 1)) with k = (n + hue / 60) mod 6.
    const double hue = std::fmod(category * 137.507764, 360.0), saturation = 0.65;
    // Each round lowers the value by 5%. It ends because the colour nears black, whose contrast is
    // far above 3.
    for (int darker = 0;; ++darker) {
        const double value = 0.75 * std::pow(0.95, darker);
        int channels[3];
        for (int c = 0; c < 3; ++c) {
            // n is 5, 3, 1 for red, green, blue.
            const double k = std::fmod((5 - 2 * c) + hue / 60, 6.0);
            channels[c] = static_cast<int>(std::lround(
                (value - value * saturation * std::max(0.0, std::min({k, 4 - k, 1.0}))) * 255));
        }
        if (contrast(channels) >= 3) return hex_colour(channels);
    }
}

std::string neutral_colour() {
    return "#767676";
}

std::string series_colour(std::size_t series) {
    return category_colour(static_cast<long>(series));
}

std::string panel_colour(int panel) {
    return panel == 0 ? "#1f4e9a" : "#b8322a";
}

double contrast_against_white(const std::string& colour) {
    int channels[3];
    for (int c = 0; c < 3; ++c)
        channels[c] =
            static_cast<int>(std::strtol(colour.substr(1 + 2 * c, 2).c_str(), nullptr, 16));
    return contrast(channels);
}

// The category colours: each at least 3:1 against white by the WCAG formula
// (so that a label in it can be read), all different, and the categories
// beyond the palette told apart by their marker.
#include "analyse/category_palette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

namespace {

// WCAG 2 relative luminance of "#rrggbb".
double luminance(const std::string& colour) {
    double sum = 0;
    const double weights[] = {0.2126, 0.7152, 0.0722};
    for (int k = 0; k < 3; ++k) {
        const double c = std::stoi(colour.substr(1 + 2 * k, 2), nullptr, 16) / 255.0;
        sum += weights[k] * (c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
    }
    return sum;
}

}  // namespace

TEST(CategoryPalette, ReadableOnWhiteAndDistinct) {
    std::set<std::string> seen;
    for (long c = 0; c < palette_size; ++c) {
        const std::string colour = category_colour_safe(c);
        ASSERT_EQ(7u, colour.size());
        EXPECT_GE(1.05 / (luminance(colour) + 0.05), 3.0) << colour;
        seen.insert(colour);
    }
    EXPECT_EQ(static_cast<std::size_t>(palette_size), seen.size());
}

TEST(CategoryPalette, SharedColourDifferentMarker) {
    for (long c = 0; c < 3 * palette_size; ++c) {
        EXPECT_EQ(category_colour_safe(c % palette_size), category_colour_safe(c));
        EXPECT_EQ(c / palette_size, category_marker(c));
    }
}

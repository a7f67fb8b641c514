// The pictures' colours: legible on white and apart from each other.
#include "analyse/outputs/colours.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST(Colours, TheContrastAgainstWhiteFollowsTheRelativeLuminance) {
    // The ratio is (1 + 0.05) / (L + 0.05) for a relative luminance L. White has L = 1, which
    // gives 1.05 / 1.05 = 1, and black has L = 0, which gives 1.05 / 0.05 = 21, the two ends of
    // the scale.
    EXPECT_DOUBLE_EQ(1, contrast_against_white("#ffffff"));
    EXPECT_DOUBLE_EQ(21, contrast_against_white("#000000"));
    // The grey of 4.5:1, the usual example of the formula.
    EXPECT_NEAR(4.54, contrast_against_white("#767676"), 0.005);
}

TEST(Colours, EveryColourIsAtLeastThreeToOneAgainstWhiteAndTheFirstOnesDiffer) {
    std::set<std::string> first;
    for (long category = 0; category < 60; ++category) {
        const std::string colour = category_colour(category);
        EXPECT_GE(contrast_against_white(colour), 3.0) << category << " " << colour;
        // A set drops duplicates, so its size is 12 below only if no two of these twelve colours
        // are the same string.
        if (category < 12) first.insert(colour);
    }
    EXPECT_EQ(12u, first.size());
    EXPECT_EQ(0u, first.count(neutral_colour()));
    for (const std::string& colour :
         {neutral_colour(), panel_colour(0), panel_colour(1), series_colour(0), series_colour(9)})
        EXPECT_GE(contrast_against_white(colour), 3.0) << colour;
}

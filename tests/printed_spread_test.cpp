#include "analyse/outputs/printed_spread.h"

#include <gtest/gtest.h>

TEST(PrintedSpread, ADeviationInItsColumnOrADashWhereNoneWasMeasured) {
    EXPECT_EQ("  14.1421", printed_deviation(14.142135, 9, 4));
    EXPECT_EQ("0.0", printed_deviation(0.0, 3, 1));  // two equal values: a spread of 0
    // The dash takes one column of the width, three bytes.
    EXPECT_EQ("       \xe2\x80\x94", printed_deviation(std::nullopt, 8, 1));
    EXPECT_EQ("\xe2\x80\x94", printed_deviation(std::nullopt, 1, 4));
}

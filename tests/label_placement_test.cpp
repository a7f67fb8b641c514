// Label placement: points on one spot share a label, crowded labels never
// lie on one another or on another point, a label without room is left out
// and counted; and the line breaking of a long shared label.
#include "analyse/outputs/label_placement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/random_source.h"

namespace {

const LabelBox area = {0, 0, 400, 400};

// No two labels on one another, none on a point it does not name, all in
// the area.
void expect_apart(const std::vector<PlacedLabel>& labels, const std::vector<LabelPoint>& points) {
    for (std::size_t a = 0; a < labels.size(); ++a) {
        const LabelBox& box = labels[a].box;
        EXPECT_GE(box.x, area.x);
        EXPECT_GE(box.y, area.y);
        EXPECT_LE(box.x + box.width, area.x + area.width);
        EXPECT_LE(box.y + box.height, area.y + area.height);
        for (std::size_t b = a + 1; b < labels.size(); ++b)
            EXPECT_FALSE(boxes_overlap(box, labels[b].box)) << a << " " << b;
        for (std::size_t p = 0; p < points.size(); ++p) {
            bool own = false;
            for (std::size_t q : labels[a].points)
                own = own || q == p;
            if (!own) {
                EXPECT_FALSE(boxes_overlap(box, {points[p].x - 4, points[p].y - 4, 8, 8}))
                    << a << " over point " << p;
            }
        }
    }
}

}  // namespace

TEST(LabelPlacement, PointsOnOneSpotShareOneLabel) {
    // Three words on one spot, a fourth 2 away (nearly on it), a fifth far.
    const std::vector<LabelPoint> points = {
        {200, 200, "man"}, {200, 200, "vrouw"}, {202, 200, "kind"}, {200, 200, "meisje"},
        {50, 50, "soep"}};
    long left_out = -1;
    const std::vector<PlacedLabel> labels = place_labels(points, area, 11, 4, left_out);
    EXPECT_EQ(0, left_out);
    ASSERT_EQ(2u, labels.size());
    EXPECT_EQ((std::vector<std::string>{"man, vrouw, kind, meisje"}), labels[0].lines);
    EXPECT_EQ((std::vector<std::size_t>{0, 1, 2, 3}), labels[0].points);
    EXPECT_EQ((std::vector<std::string>{"soep"}), labels[1].lines);
    // Beside their points, no leader lines: above and right of the group's
    // mean (200.5, 200).
    EXPECT_FALSE(labels[0].leader);
    EXPECT_DOUBLE_EQ(200.5 + 3, labels[0].box.x);
    EXPECT_DOUBLE_EQ(200 - 3 - 11 * 1.2, labels[0].box.y);
    expect_apart(labels, points);
}

TEST(LabelPlacement, ALongSharedLabelIsBrokenIntoLines) {
    std::vector<LabelPoint> points;
    for (int w = 0; w < 12; ++w)
        points.push_back({100, 100, "woord" + std::to_string(w)});
    long left_out = 0;
    const std::vector<PlacedLabel> labels = place_labels(points, area, 11, 4, left_out);
    ASSERT_EQ(1u, labels.size());
    ASSERT_GT(labels[0].lines.size(), 1u);
    std::string all;
    for (const std::string& line : labels[0].lines) {
        EXPECT_LE(line.size(), 37u) << line;  // 36 and the comma that ends it
        all += (all.empty() ? "" : " ") + line;
    }
    EXPECT_EQ(0u, all.find("woord0, woord1, woord2"));
    EXPECT_NE(std::string::npos, all.find("woord11"));
    EXPECT_DOUBLE_EQ(11 * 1.2 * static_cast<double>(labels[0].lines.size()),
                     labels[0].box.height);
}

TEST(LabelPlacement, CrowdedLabelsStandApartOrAreLeftOutAndCounted) {
    // 60 points in a small square: the labels go further off, with leader
    // lines, and never on one another; 400 cannot all find room.
    RandomSource random{29};
    for (const long count : {60L, 400L}) {
        std::vector<LabelPoint> points;
        for (long p = 0; p < count; ++p)
            points.push_back({170 + next_random(random) % 60 + 0.5,
                              170 + next_random(random) % 60 + 0.5, "w" + std::to_string(p)});
        long left_out = 0;
        const std::vector<PlacedLabel> labels = place_labels(points, area, 11, 4, left_out);
        expect_apart(labels, points);
        std::size_t named = 0;
        bool leader = false;
        for (const PlacedLabel& label : labels) {
            named += label.points.size();
            leader = leader || label.leader;
        }
        EXPECT_TRUE(leader) << count;
        // Every point is named once, or its label counted as left out.
        EXPECT_LE(named, points.size());
        EXPECT_EQ(count == 60, left_out == 0) << count << " " << left_out;
        EXPECT_TRUE(left_out == 0 || named < points.size()) << count;
    }
}

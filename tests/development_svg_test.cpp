// The picture of runs against the epoch: the band of one standard deviation
// about the runs' mean, kept within the panel; a single run without band or
// mean; the chance level as a dashed line; the marks of significant points.
#include "analyse/outputs/development_svg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "analyse/outputs/colours.h"
#include "support/temp_dir.h"

namespace {

std::string drawn(const TempDir& dir, const std::vector<DevelopmentPanel>& panels) {
    const std::string name = dir.path("ontwikkeling.svg");
    OutputFile file(name, true);
    write_development_svg(panels, file, "titel");
    file.close();
    return dir.read("ontwikkeling.svg");
}

long count(const std::string& text, const std::string& piece) {
    long n = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++n;
    return n;
}

}  // namespace

// One panel from 0 to 100, 180 high with its bottom at y = 230, the epochs
// 0 and 10 across x = 80 to 580. At epoch 0 the runs give 0 and 20: mean 10
// (y 212), deviation sqrt(200) = 14.14, so the band from 24.14 (y 186.5) down
// to -4.14, kept at 0 (y 230); at epoch 10 both give 50 (y 140).
TEST(DevelopmentSvg, TheBandAboutTheMeanStaysWithinThePanel) {
    TempDir dir;
    const std::string svg = drawn(
        dir,
        {{"Woorden goed (%)", 0, 100, {{"a", {0, 10}, {0, 50}}, {"b", {0, 10}, {20, 50}}}, {}, {}, {}}});
    EXPECT_NE(std::string::npos,
              svg.find("<polygon fill=\"#000000\" fill-opacity=\"0.15\" stroke=\"none\" "
                       "points=\"80.0,186.5 580.0,140.0 580.0,140.0 80.0,230.0\"/>"))
        << svg;
    EXPECT_NE(std::string::npos,
              svg.find("class=\"gemiddelde\" fill=\"none\" stroke=\"#000000\" "
                       "stroke-width=\"2.5\" points=\"80.0,212.0 580.0,140.0\""));
    EXPECT_EQ(2, count(svg, "<polyline class=\"run\""));
    // Each run its own marker at its points and in the legend: a's circles,
    // b's squares.
    EXPECT_EQ(2 + 1, count(svg, "<circle"));
    EXPECT_EQ(2 + 1, count(svg, "<polygon class=\"marker\""));
    EXPECT_NE(std::string::npos, svg.find(">a</text>"));
    EXPECT_NE(std::string::npos, svg.find(">gemiddelde, band van een standaardafwijking</text>"));
}

TEST(DevelopmentSvg, ASingleRunHasItsPointsAndNoBand) {
    TempDir dir;
    const std::string svg =
        drawn(dir, {{"Patronen goed (%)", 0, 100, {{"a", {0, 5, 10}, {0, 40, 90}}}, {}, {}, {}}});
    EXPECT_EQ(0, count(svg, "<polygon"));
    EXPECT_EQ(0, count(svg, "class=\"gemiddelde\""));
    EXPECT_EQ(1, count(svg, "<polyline class=\"run\""));
    EXPECT_EQ(3, count(svg, "<circle"));
    EXPECT_EQ(0, count(svg, ">a</text>"));  // no legend for one run
}

// The chance level of two runs, 0.2 and 0.4 at their one epoch: their mean
// 0.3, dashed across the whole panel (y 230 - 0.3 x 180 = 176).
TEST(DevelopmentSvg, TheChanceLevelIsTheRunsMeanDashed) {
    TempDir dir;
    const std::string svg = drawn(dir, {{"Zuiverheid",
                                         0,
                                         1,
                                         {{"a", {7}, {0.5}}, {"b", {7}, {0.7}}},
                                         {{"a", {7}, {0.2}}, {"b", {7}, {0.4}}},
                                         {},
                                         {}}});
    EXPECT_NE(
        std::string::npos,
        svg.find("<line x1=\"80.0\" y1=\"176.0\" x2=\"580.0\" y2=\"176.0\" stroke=\"#595959\" "
                 "stroke-width=\"1.5\" stroke-dasharray=\"6 4\"/>"))
        << svg;
    EXPECT_NE(std::string::npos, svg.find(">kans</text>"));
}

// Marks by p-value: a single run's points filled where p <= 0.05 and open
// (white inside) where not; with several runs only the mean's points, by the
// p-value of the mean. A point without a number (a separation ratio without
// pairs) is neither drawn nor marked.
TEST(DevelopmentSvg, SignificantPointsAreMarkedFilled) {
    TempDir dir;
    const std::string one = drawn(dir, {{"Zuiverheid",
                                         0,
                                         1,
                                         {{"a", {0, 5, 10}, {0.3, std::nan(""), 0.9}}},
                                         {},
                                         {{"a", {0, 5, 10}, {0.5, 1, 0.01}}},
                                         {}}});
    const std::string colour = panel_colour(0);
    EXPECT_EQ(1, count(one, "fill=\"#ffffff\" stroke=\"" + colour + "\"")) << one;
    EXPECT_EQ(1, count(one, "fill=\"" + colour + "\" stroke=\"" + colour + "\""));
    EXPECT_EQ(0, count(one, "nan,") + count(one, "\"nan\"") + count(one, ",nan") + count(one, "-nan"));
    EXPECT_NE(std::string::npos, one.find(">gevuld: p &lt;= 0.05 (permutaties), open: p &gt; 0.05</text>"));
    const std::string two = drawn(dir, {{"Zuiverheid",
                                         0,
                                         1,
                                         {{"a", {0, 10}, {0.5, 0.9}}, {"b", {0, 10}, {0.4, 0.8}}},
                                         {},
                                         {{"a", {0, 10}, {0.5, 0.01}}, {"b", {0, 10}, {0.5, 0.01}}},
                                         {"gemiddelde", {0, 10}, {0.2, 0.001}}}});
    // The two marks of the mean (at 0.45 and 0.85) and the two of the legend.
    EXPECT_EQ(2, count(two, "fill=\"#ffffff\" stroke=\"#000000\""));
    EXPECT_EQ(2, count(two, "fill=\"#000000\" stroke=\"#000000\""));
    EXPECT_NE(std::string::npos, two.find("cy=\"77.0\""));  // 0.85: 230 - 0.85 x 180
}

// Where one run alone reaches an epoch there is no spread to draw: the band
// covers each stretch of epochs both runs give (0 and 10), and a stretch of
// one epoch (30) is a bar; epoch 20 has none.
TEST(DevelopmentSvg, NoBandWhereOneRunAloneGivesTheFigure) {
    TempDir dir;
    const std::string svg =
        drawn(dir, {{"Woorden goed (%)",
                     0,
                     100,
                     {{"a", {0, 10, 20, 30}, {10, 20, 30, 40}}, {"b", {0, 10, 30}, {30, 40, 60}}},
                     {},
                     {},
                     {}}});
    EXPECT_EQ(1, count(svg, "<polygon fill=")) << svg;
    EXPECT_EQ(4, count(svg.substr(svg.find("<polygon"),
                                  svg.find("/>", svg.find("<polygon")) - svg.find("<polygon")),
                       ","));
    EXPECT_EQ(1, count(svg, "stroke-width=\"6\" stroke-opacity=\"0.15\"")) << svg;
    // The bar at epoch 30 (x 580): 40 and 60, mean 50 and deviation 14.14,
    // from 64.14 (y 114.5) to 35.86 (y 165.5).
    EXPECT_NE(std::string::npos,
              svg.find("<line x1=\"580.0\" y1=\"114.5\" x2=\"580.0\" y2=\"165.5\" "
                       "stroke=\"#000000\" stroke-width=\"6\" stroke-opacity=\"0.15\"/>"))
        << svg;
}

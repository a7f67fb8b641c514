// The learning curve: statistics lines whose fields touch, lines that cannot
// be split without doubt, a capture with a resumed run appended, and several
// captures in one picture.
#include "analyse/inputs/curve_parser.h"
#include "analyse/jobs/curve_job.h"
#include "analyse/measures/learning_curve.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "net/stats_line.h"
#include "support/capture.h"
#include "support/temp_dir.h"

namespace {

struct Values {
    long epoch;
    double total, highest;
    long above;
    double reals[6];
};

// The line as symprop prints it, without its line end.
std::string printed(const Values& v) {
    char line[4096];
    std::snprintf(line, sizeof line, stats_line_format.data(), v.epoch, v.total, v.highest, v.above,
                  v.reals[0], v.reals[1], v.reals[2], v.reals[3], v.reals[4], v.reals[5]);
    std::string text = line;
    text.pop_back();
    return text;
}

// A captured run: the header, then a statistics line per epoch given.
std::string capture(const std::vector<long>& epochs, double first_total) {
    std::string text =
        " Eta:           0.500000\n"
        " Epoch   Totaal  Hoogste >0.15  Dev.W1  Dev.W2  Gem.W1  Gem.W2 Dev.Vec Gem.Vec\n";
    double total = first_total;
    for (long epoch : epochs) {
        text += printed({epoch, total, total / 10, 3, {0.1, 0.1, 0.0, 0.0, 0.04, 0.5}}) + "\n";
        total -= 0.5;
    }
    return text + "Gewichten bewaard in x000.wt\n";
}

// The x coordinates of the points of every polyline of class `series`.
std::vector<std::vector<double>> polylines(const std::string& svg, const std::string& series) {
    std::vector<std::vector<double>> lines;
    const std::regex polyline("class=\"" + series + "\"[^>]*points=\"([^\"]*)\"");
    for (auto match = std::sregex_iterator(svg.begin(), svg.end(), polyline);
         match != std::sregex_iterator(); ++match) {
        std::vector<double> xs;
        const std::string list = (*match)[1];
        const std::regex point("(-?[0-9.]+),(-?[0-9.]+)");
        for (auto p = std::sregex_iterator(list.begin(), list.end(), point);
             p != std::sregex_iterator(); ++p)
            xs.push_back(std::stod((*p)[1]));
        lines.push_back(xs);
    }
    return lines;
}

}  // namespace

TEST(StatisticsLine, TheWriterPrintsTheFormatEveryCaptureHolds) {
    EXPECT_STREQ("%6li%9.2f%9.3f%6li%8.3f%8.3f%8.3f%8.3f%8.3f%8.3f\n", stats_line_format.data());
}

TEST(StatisticsLine, FieldsThatTouchAreSplitByTheirWidthsAndDecimals) {
    const Values cases[] = {
        {300, 9.02, 0.639, 18, {0.178, 0.176, -0.002, 0.008, 0.04, 0.499}},
        {5, 123456.78, 0.639, 18, {0.178, 0.176, -0.002, 0.008, 0.04, 0.499}},  // total fills
        {1, 8.51, 0.342, 121414, {0.178, 0.178, -0.03, -0.047, 0.04, 0.499}},   // count fills
        {1, 100000.0, 0.5, 100000, {0.2, 0.3, 0.0, 0.0, 0.1, 0.5}},             // both at 10^5
        {1000000, 9.02, 12345.678, 2500000, {-123.456, 1000.5, 0.0, 0.0, 0.1, 0.5}},
        {7, 4.0, 0.25, 999999, {-100.125, -100.25, -100.5, -100.75, 0.1, 0.5}},
        // Fields of more digits than a double holds exactly.
        {3, 1.0e300, 0.5, 4611686018427387904, {-1.0e200, 0.1, 0.0, 0.0, 0.1, 0.5}},
        // Weights that overflowed.
        {3, INFINITY, INFINITY, 2, {INFINITY, -INFINITY, 0.0, 0.0, 0.1, 0.5}},
    };
    for (const Values& v : cases) {
        const std::string line = printed(v);
        CurvePoint point;
        ASSERT_EQ(StatsSplit::statistics, split_statistics_line(line, point)) << line;
        EXPECT_EQ(v.epoch, point.epoch) << line;
        EXPECT_EQ(v.total, point.total) << line;
        EXPECT_EQ(v.highest, point.highest) << line;
        EXPECT_EQ(v.above, point.above) << line;
        const double read[6] = {point.dev_w1,  point.dev_w2,  point.mean_w1,
                                point.mean_w2, point.dev_vec, point.mean_vec};
        for (int r = 0; r < 6; ++r)
            EXPECT_EQ(v.reals[r], read[r]) << line << " field " << 5 + r;
    }
    // The fields of a count of 121414 touching its neighbours, as printed.
    CurvePoint point;
    ASSERT_EQ(StatsSplit::statistics,
              split_statistics_line(
                  "     1123456.78    0.342121414   0.178   0.178  -0.030  -0.047   0.040   0.499",
                  point));
    EXPECT_EQ(1, point.epoch);
    EXPECT_EQ(123456.78, point.total);
    EXPECT_EQ(121414, point.above);
}

TEST(StatisticsLine, NoPrintedLineIsEverReadAsOtherValues) {
    // Lines of values of every width, many filling their fields: each is read
    // back as printed, or refused as doubtful, never misread. Values are
    // whole hundredths or thousandths, so that printing loses nothing.
    unsigned long state = 12345;
    const auto draw = [&](long below) {
        state = state * 6364136223846793005UL + 1442695040888963407UL;
        return static_cast<long>((state >> 33) % static_cast<unsigned long>(below));
    };
    const auto wide = [&](long most) {  // a magnitude of 1 to `most` digits
        long limit = 10;
        for (long digits = draw(most); digits > 0; --digits)
            limit *= 10;
        return draw(limit);
    };
    long read = 0, doubtful = 0;
    for (int n = 0; n < 5000; ++n) {
        Values v{wide(8),
                 static_cast<double>(wide(9)) / 100,
                 static_cast<double>(wide(8)) / 1000,
                 wide(8),
                 {}};
        for (double& real : v.reals)
            real = static_cast<double>((draw(2) != 0 ? -1 : 1) * wide(8)) / 1000;
        const std::string line = printed(v);
        CurvePoint point;
        const StatsSplit split = split_statistics_line(line, point);
        ASSERT_NE(StatsSplit::other, split) << line;
        if (split == StatsSplit::doubtful) {
            ++doubtful;
            continue;
        }
        ++read;
        ASSERT_EQ(v.epoch, point.epoch) << line;
        ASSERT_EQ(v.total, point.total) << line;
        ASSERT_EQ(v.highest, point.highest) << line;
        ASSERT_EQ(v.above, point.above) << line;
        const double back[6] = {point.dev_w1,  point.dev_w2,  point.mean_w1,
                                point.mean_w2, point.dev_vec, point.mean_vec};
        for (int r = 0; r < 6; ++r)
            ASSERT_EQ(v.reals[r], back[r]) << line;
    }
    EXPECT_GT(read, 3 * doubtful) << doubtful;  // most touching lines still split one way
}

TEST(StatisticsLine, EveryPrintedLineReadsBackAsPrintedOrIsRefused) {
    // Lines printed by the statistics format from values of every kind: huge,
    // tiny, negative, zero of either sign, inf, nan, halfway cases, counts of
    // any width. Each is read back as printed (the values read print the very
    // same line) or refused as doubtful, never passed over or misread; a line
    // whose fields all fit their widths is always read.
    std::mt19937_64 random(20261225);
    const auto draw = [&](std::uint64_t below) { return random() % below; };
    const auto real = [&]() -> double {
        switch (draw(10)) {
            case 0:
                return INFINITY;
            case 1:
                return -INFINITY;
            case 2:
                return draw(2) != 0 ? NAN : -NAN;
            case 3:  // any bit pattern: huge, tiny, subnormal, inf or nan
                return std::bit_cast<double>(static_cast<std::uint64_t>(random()));
            case 4:  // halfway between two numerals of two or three decimals
                return (static_cast<double>(draw(100000)) + 0.5) / 1000;
            case 5:
                return draw(2) != 0 ? 0.0 : -0.0;
            default: {  // one to twenty digits before the point
                const double scale = std::pow(10.0, static_cast<double>(draw(20)));
                return (draw(2) != 0 ? -1.0 : 1.0) * static_cast<double>(draw(1000000)) / 1000 *
                       scale;
            }
        }
    };
    const auto whole = [&]() -> long {
        const long value = static_cast<long>(random() >> draw(64));  // of any width
        return draw(4) == 0 ? -value : value;
    };
    std::size_t widths = 0;
    for (const StatsField& field : stats_fields)
        widths += static_cast<std::size_t>(field.width);
    long read = 0, doubtful = 0;
    for (int n = 0; n < 100000; ++n) {
        const Values v{whole(), real(), real(), whole(),
                       {real(), real(), real(), real(), real(), real()}};
        const std::string line = printed(v);
        CurvePoint point;
        const StatsSplit split = split_statistics_line(line, point);
        ASSERT_NE(StatsSplit::other, split) << line;
        if (split == StatsSplit::doubtful) {
            ++doubtful;
            // Only a field wider than its width can make a line doubtful.
            ASSERT_NE(widths, line.size()) << line;
            continue;
        }
        ++read;
        ASSERT_EQ(line, printed({point.epoch,
                                 point.total,
                                 point.highest,
                                 point.above,
                                 {point.dev_w1, point.dev_w2, point.mean_w1, point.mean_w2,
                                  point.dev_vec, point.mean_vec}}));
    }
    EXPECT_GT(read, doubtful);
    RecordProperty("read", static_cast<int>(read));
    RecordProperty("doubtful", static_cast<int>(doubtful));
}

TEST(StatisticsLine, OtherLinesArePassedOverAndDoubtfulOnesRecognised) {
    const struct {
        const char* text;
        StatsSplit answer;
    } cases[] = {
        {" Epoch   Totaal  Hoogste >0.15  Dev.W1  Dev.W2  Gem.W1  Gem.W2 Dev.Vec Gem.Vec",
         StatsSplit::other},
        {"     0   1", StatsSplit::other},  // a progress counter
        {"", StatsSplit::other},
        {" Eta:           0.500000", StatsSplit::other},
        // An epoch of 1234567 touching a total of 123456.78, or 123456 and
        // 7123456.78: both are lines symprop could print.
        {"1234567123456.78    0.639    18   0.178   0.176  -0.002   0.008   0.040   0.499",
         StatsSplit::doubtful},
        // A field cut short, and one with a decimal too many.
        {"     0     9.02    0.639    18   0.178   0.176  -0.002   0.008   0.040   0.4",
         StatsSplit::doubtful},
        {"     0     9.02    0.6391   18   0.178   0.176  -0.002   0.008   0.040   0.499",
         StatsSplit::doubtful},
        {"1.2.3.4.5.6.7.8.9", StatsSplit::doubtful},
        // A count of 80586133 touching a deviation of 115965401554257584.000,
        // or 805861331 and 15965401554257584.000 (and more): doubles print
        // all of them.
        {"     3     1.00    0.50080586133115965401554257584.000   0.100   0.000   0.000   "
         "0.100   0.500",
         StatsSplit::doubtful},
        // 80586133 and 116000000000000000.000, or 8058613 and
        // 3116000000000000000.000.
        {"     3     1.00    0.50080586133116000000000000000.000   0.100   0.000   0.000   "
         "0.100   0.500",
         StatsSplit::doubtful},
        // Spellings printf never makes.
        {"     3      Inf      nan    18    -nan     inf    -inf   0.008   0.040   0.499",
         StatsSplit::other},
        {"     3 infinity      nan    18    -nan     inf    -inf   0.008   0.040   0.499",
         StatsSplit::other},
        {"     3     +inf      nan    18    -nan     inf    -inf   0.008   0.040   0.499",
         StatsSplit::other},
        {"     3    --inf      nan    18    -nan     inf    -inf   0.008   0.040   0.499",
         StatsSplit::doubtful},
        {"     3   nan(1)      nan    18    -nan     inf    -inf   0.008   0.040   0.499",
         StatsSplit::other},
        {"    -0     9.02    0.639    18   0.178   0.176  -0.002   0.008   0.040   0.499",
         StatsSplit::doubtful},
        {"    03     9.02    0.639    18   0.178   0.176  -0.002   0.008   0.040   0.499",
         StatsSplit::doubtful},
        {"     3     9.02   00.639    18   0.178   0.176  -0.002   0.008   0.040   0.499",
         StatsSplit::doubtful},
        {" 1.000 1.000 1.000 1.000 1.000 1.000 1.000 1.000", StatsSplit::doubtful},
    };
    for (const auto& c : cases) {
        CurvePoint point;
        EXPECT_EQ(c.answer, split_statistics_line(c.text, point)) << c.text;
    }
}

// A capture indented, padded after its lines or with the blanks before them
// taken away holds symprop's lines with blanks that are not theirs: each is
// read as the line it is with its own, when that is one way only.
TEST(StatisticsLine, BlanksBeforeAndAfterALineAreNotItsOwn) {
    const std::string line =
        "    12     9.02    0.639    18   0.178   0.176  -0.002   0.008   0.040   0.499";
    const std::string wide =
        "123456     9.02    0.639    18   0.178   0.176  -0.002   0.008   0.040   0.499";
    CurvePoint as_printed;
    ASSERT_EQ(StatsSplit::statistics, split_statistics_line(line, as_printed));
    CurvePoint wide_point;
    ASSERT_EQ(StatsSplit::statistics, split_statistics_line(wide, wide_point));
    const struct {
        std::string text;
        const CurvePoint* read;  // nothing: doubtful
    } cases[] = {
        {"  " + line, &as_printed},
        {line + "   ", &as_printed},
        {"12     9.02    0.639    18   0.178   0.176  -0.002   0.008   0.040   0.499", &as_printed},
        {" " + line.substr(4) + " ", &as_printed},
        {"   " + wide + " ", &wide_point},
        // A total wider than its field touches a short epoch: with the
        // epoch's own blanks unknown, 5 and 123456789.00 or 5123 and
        // 456789.00 could be meant (with two blanks before it the line is
        // symprop's for 5123).
        {" 5123456789.00    0.639    18   0.178   0.176  -0.002   0.008   0.040   0.499", nullptr},
        // Blanks inside the line are its own.
        {"    12      9.02    0.639    18   0.178   0.176  -0.002   0.008   0.040   0.499",
         nullptr},
    };
    for (const auto& c : cases) {
        CurvePoint point;
        const StatsSplit split = split_statistics_line(c.text, point);
        if (!c.read) {
            EXPECT_EQ(StatsSplit::doubtful, split) << c.text;
            continue;
        }
        ASSERT_EQ(StatsSplit::statistics, split) << c.text;
        EXPECT_EQ(c.read->epoch, point.epoch) << c.text;
        EXPECT_EQ(c.read->total, point.total) << c.text;
        EXPECT_EQ(c.read->mean_vec, point.mean_vec) << c.text;
    }
}

TEST(LearningCurve, AnIndentedCaptureGivesTheCurveOfTheCaptureAsPrinted) {
    TempDir dir;
    const std::string plain = capture({0, 1, 2}, 9.0);
    // Every line indented by two blanks and padded after it, as a pager or
    // a copy from a terminal leaves it.
    std::string indented;
    for (std::size_t start = 0; start < plain.size();) {
        const std::size_t end = plain.find('\n', start);
        indented += "  " + plain.substr(start, end - start) + "   \n";
        start = end + 1;
    }
    dir.write("plain.txt", plain);
    dir.write("indented.txt", indented);
    const std::vector<CurvePoint> expected = read_learning_curve(dir.path("plain.txt"));
    const std::vector<CurvePoint> got = read_learning_curve(dir.path("indented.txt"));
    ASSERT_EQ(3u, got.size());
    for (std::size_t n = 0; n < got.size(); ++n) {
        EXPECT_EQ(expected[n].epoch, got[n].epoch);
        EXPECT_EQ(expected[n].total, got[n].total);
        EXPECT_EQ(expected[n].mean_vec, got[n].mean_vec);
    }
}

TEST(LearningCurve, ADoubtfulLineIsRefusedWithItsLineNumber) {
    TempDir dir;
    std::string text = capture({0, 1}, 9.0);
    // Line 5: the doubtful line, after a progress counter on the same line.
    text.insert(text.find("Gewichten"),
                "     1   0\r1234567123456.78    0.639    18   0.178   0.176  -0.002   0.008   "
                "0.040   0.499\n");
    dir.write("run.txt", text);
    const Outcome outcome = run_captured([&] { read_learning_curve(dir.path("run.txt")); });
    EXPECT_EQ(1, outcome.status);
    EXPECT_EQ(
        report("Statistiekregel niet eenduidig te lezen in " + dir.path("run.txt") + ", regel 5"),
        outcome.err);
}

TEST(LearningCurve, AResumedRunContinuesTheEpochAxis) {
    std::vector<CurvePoint> points;
    for (long epoch : {0, 50, 100, 0, 50, 100, 0, 25}) {
        CurvePoint point;
        point.epoch = epoch;
        points.push_back(point);
    }
    EXPECT_EQ((std::vector<double>{0, 50, 100, 100, 150, 200, 200, 225}), epoch_axis(points));

    TempDir dir;
    dir.write("run.txt", capture({0, 50, 100}, 9.0) + capture({0, 50, 100}, 7.5));
    AnalyseSettings settings;
    settings.job = Job::curve;
    settings.run_outputs = {dir.path("run.txt")};
    settings.picture_file = dir.path("curve.svg");
    const Outcome outcome = run_captured([&] { run_curve_job(settings); });
    ASSERT_EQ(0, outcome.status) << outcome.err;
    const std::string svg = dir.read("curve.svg");
    for (const char* series : {"Totaal", "Hoogste"}) {
        const auto lines = polylines(svg, series);
        ASSERT_EQ(2u, lines.size()) << series;  // a segment per run
        ASSERT_EQ(3u, lines[0].size());
        ASSERT_EQ(3u, lines[1].size());
        // The second segment starts where the first ended; the axis runs
        // from the first point (x 80) to the last (x 600) of the plot.
        EXPECT_DOUBLE_EQ(80, lines[0][0]);
        EXPECT_DOUBLE_EQ(lines[0][2], lines[1][0]);
        EXPECT_DOUBLE_EQ(340, lines[0][2]);
        EXPECT_DOUBLE_EQ(600, lines[1][2]);
    }
}

// A control character that does not break a table stays in its cell; the
// picture shows U+FFFD for it.
TEST(LearningCurve, SeveralCapturesShareOnePictureWithALegendAndOneTable) {
    TempDir dir;
    dir.write("a.txt", capture({0, 10, 20}, 9.0));
    dir.write("b&c\x01.txt", capture({0, 10}, 8.0));
    AnalyseSettings settings;
    settings.job = Job::curve;
    settings.run_outputs = {dir.path("a.txt"), dir.path("b&c\x01.txt")};
    settings.table_base = dir.path("uit");
    settings.picture_file = dir.path("curve.svg");
    settings.title = "Twee <runs>";
    const Outcome outcome = run_captured([&] { run_curve_job(settings); });
    ASSERT_EQ(0, outcome.status) << outcome.err;
    EXPECT_EQ("", outcome.out);
    EXPECT_EQ("Tabel bewaard in " + dir.path("uit-curve.tsv") + "\nFiguur bewaard in " +
                  dir.path("curve.svg") + "\n",
              outcome.err);
    EXPECT_EQ(
        "capture\tepoch\ttotaal\thoogste\tboven\tdev_w1\tdev_w2\tgem_w1\tgem_w2\tdev_vec\tgem_"
        "vec\n" +
            dir.path("a.txt") + "\t0\t9\t0.9\t3\t0.1\t0.1\t0\t0\t0.04\t0.5\n" + dir.path("a.txt") +
            "\t10\t8.5\t0.85\t3\t0.1\t0.1\t0\t0\t0.04\t0.5\n" + dir.path("a.txt") +
            "\t20\t8\t0.8\t3\t0.1\t0.1\t0\t0\t0.04\t0.5\n" + dir.path("b&c\x01.txt") +
            "\t0\t8\t0.8\t3\t0.1\t0.1\t0\t0\t0.04\t0.5\n" + dir.path("b&c\x01.txt") +
            "\t10\t7.5\t0.75\t3\t0.1\t0.1\t0\t0\t0.04\t0.5\n",
        dir.read("uit-curve.tsv"));
    const std::string svg = dir.read("curve.svg");
    EXPECT_NE(std::string::npos, svg.find(">Twee &lt;runs&gt;</text>"));
    // A line per capture in each panel, each in its own colour, and the
    // legend naming the files.
    const auto lines = polylines(svg, "Totaal");
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(3u, lines[0].size());
    EXPECT_EQ(2u, lines[1].size());
    std::smatch colour;
    ASSERT_TRUE(
        std::regex_search(svg, colour, std::regex("class=\"Totaal\"[^>]*stroke=\"(#[0-9a-f]+)\"")));
    const std::string first_colour = colour[1];
    const std::string rest = colour.suffix();
    ASSERT_TRUE(std::regex_search(rest, colour,
                                  std::regex("class=\"Totaal\"[^>]*stroke=\"(#[0-9a-f]+)\"")));
    EXPECT_NE(first_colour, std::string(colour[1]));
    EXPECT_NE(std::string::npos, svg.find(">" + dir.path("a.txt") + "</text>"));
    EXPECT_NE(std::string::npos, svg.find(">" + dir.path("b&amp;c\xEF\xBF\xBD.txt") + "</text>"));
}

TEST(StatisticsLine, AVeryLongLineOfDigitsIsDoubtfulWithoutTakingMemory) {
    const Outcome outcome = run_captured([] {
        std::string line(10'000'000, '1');
        for (int point = 0; point < 8; ++point)
            line[1'000'000 * (point + 1)] = '.';
#ifndef __SANITIZE_ADDRESS__
        // Far less than a table of the ways to split it would take.
        const rlimit limit{256L << 20, 256L << 20};
        setrlimit(RLIMIT_AS, &limit);
#endif
        CurvePoint point;
        std::printf("%d", static_cast<int>(split_statistics_line(line, point)));
    });
    EXPECT_EQ(0, outcome.status) << outcome.err;
    EXPECT_EQ(std::to_string(static_cast<int>(StatsSplit::doubtful)), outcome.out);
}

TEST(LearningCurve, TheRunSummarysToleranceIsALineOnTheLargestErrorPanel) {
    const struct {
        const char* line;
        bool found;
        double tolerance;
    } cases[] = {
        {" Quit:          Max fout < 0.050000 of aantal rondes = 60", true, 0.05},
        {" Quit:          Max fout < 0.000000 of aantal rondes = 1", true, 0},
        {" Quit:          Max fout < x of aantal rondes = 1", false, 0},
        {"Quit: Max fout < 0.05", false, 0},
        {"     0  2391.45    0.950  4558   2.926   2.921  -0.048  -0.137   0.041   0.502", false,
         0},
    };
    for (const auto& c : cases) {
        const std::optional<double> tolerance = summary_tolerance(c.line);
        EXPECT_EQ(c.found, tolerance.has_value()) << c.line;
        // The value of the float that symprop's -q holds.
        if (tolerance) {
            EXPECT_EQ(static_cast<float>(c.tolerance), static_cast<float>(*tolerance)) << c.line;
        }
    }

    // The last summary of a capture counts: a resumed run may change -q.
    TempDir dir;
    dir.write("run.txt", " Quit:          Max fout < 0.100000 of aantal rondes = 3\n" +
                             capture({0, 1, 2}, 9.0) +
                             " Quit:          Max fout < 0.200000 of aantal rondes = 3\n" +
                             capture({0, 1, 2}, 7.5));
    std::optional<double> tolerance;
    EXPECT_EQ(6u, read_learning_curve(dir.path("run.txt"), tolerance).size());
    ASSERT_TRUE(tolerance.has_value());
    EXPECT_EQ(0.2f, static_cast<float>(*tolerance));

    AnalyseSettings settings;
    settings.job = Job::curve;
    settings.run_outputs = {dir.path("run.txt")};
    settings.picture_file = dir.path("curve.svg");
    for (bool log_scale : {false, true}) {
        settings.log_scale = log_scale;
        settings.replace = true;
        const Outcome outcome = run_captured([&] { run_curve_job(settings); });
        ASSERT_EQ(0, outcome.status) << outcome.err;
        const std::string svg = dir.read("curve.svg");
        // One dashed line across the lower panel (y 320 to 520), named.
        std::smatch line;
        ASSERT_TRUE(std::regex_search(
            svg, line,
            std::regex("<line x1=\"80.0\" y1=\"([0-9.]+)\" x2=\"600.0\" y2=\"([0-9.]+)\" "
                       "stroke=\"#595959\" stroke-width=\"1\" stroke-dasharray=\"6 4\"/>")))
            << svg;
        EXPECT_EQ(line[1], line[2]);
        const double y = std::stod(line[1]);
        EXPECT_GT(y, 320);
        EXPECT_LT(y, 520);
        EXPECT_NE(std::string::npos, svg.find(">tolerantie 0.2</text>"));
    }
}

TEST(LearningCurve, LogarithmicAxesAreFittedToTheValues) {
    // Totals from 9 down to 7.5 and largest errors from 0.9 to 0.75: less
    // than a decade each, which the whole decades 1..10 and 0.1..1 would
    // squeeze into a sixth of the panel's height.
    TempDir dir;
    dir.write("run.txt", capture({0, 10, 20, 30}, 9.0));
    AnalyseSettings settings;
    settings.job = Job::curve;
    settings.run_outputs = {dir.path("run.txt")};
    settings.picture_file = dir.path("curve.svg");
    settings.log_scale = true;
    const Outcome outcome = run_captured([&] { run_curve_job(settings); });
    ASSERT_EQ(0, outcome.status) << outcome.err;
    const std::string svg = dir.read("curve.svg");
    const struct {
        const char* series;
        double top, bottom;  // of its panel
    } panels[] = {{"Totaal", 50, 250}, {"Hoogste", 320, 520}};
    for (const auto& panel : panels) {
        std::smatch match;
        ASSERT_TRUE(std::regex_search(
            svg, match, std::regex("class=\"" + std::string(panel.series) + "\"[^>]*points=\"([^\"]*)\"")));
        std::vector<double> ys;
        const std::string list = match[1];
        const std::regex point("(-?[0-9.]+),(-?[0-9.]+)");
        for (auto p = std::sregex_iterator(list.begin(), list.end(), point);
             p != std::sregex_iterator(); ++p)
            ys.push_back(std::stod((*p)[2]));
        ASSERT_EQ(4u, ys.size());
        // The first (largest) point near the top, the last near the bottom:
        // a twentieth of the range to spare at each end.
        const double height = panel.bottom - panel.top;
        EXPECT_NEAR(panel.top + height / 22, ys.front(), 1) << panel.series;
        EXPECT_NEAR(panel.bottom - height / 22, ys.back(), 1) << panel.series;
    }
    // Ticks inside the range, at round values: 8 and 9 (1-2-5 steps give
    // only one), 0.8 and 0.9.
    const std::string axis_tick = "text-anchor=\"end\" dominant-baseline=\"middle\">";
    for (const char* tick : {"8", "9", "0.8", "0.9"}) {
        EXPECT_NE(std::string::npos, svg.find(axis_tick + tick + "</text>")) << tick;
    }
    for (const char* tick : {"10", "1", "0.1"}) {
        EXPECT_EQ(std::string::npos, svg.find(axis_tick + tick + "</text>")) << tick;
    }
}

// What the analyser reads, as a user meets it: captures with inf and nan in
// their statistics lines, a NUL byte in every kind of input, characters that
// a table cannot hold, and words of a category file that differ in case only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "support/capture.h"
#include "support/programs.h"
#include "support/temp_dir.h"

namespace {

const char* const corpus =
    "de jongen eet de soep / jongen eet soep\n"
    "het meisje eet / meisje eet\n"
    "de soep kookt / !NILL kookt soep\n";

// `text` with a NUL put after the first `after`; the number of the line it is on.
std::string with_nul(const std::string& text, const std::string& after, long& line) {
    const std::size_t at = text.find(after);
    EXPECT_NE(std::string::npos, at) << after;
    const std::size_t nul = at + after.size();
    line = 1 + std::count(text.begin(), text.begin() + static_cast<long>(nul), '\n');
    return text.substr(0, nul) + std::string(1, '\0') + text.substr(nul);
}

// The statistics line symprop prints for these values.
std::string statistics_line(long epoch, double total, double highest, long above, double dev_w1) {
    char line[1024];
    std::snprintf(line, sizeof line, "%6li%9.2f%9.3f%6li%8.3f%8.3f%8.3f%8.3f%8.3f%8.3f\n", epoch,
                  total, highest, above, dev_w1, 0.176, -0.002, 0.008, 0.040, 0.499);
    return line;
}

}  // namespace

TEST(AnalyseInputs, ACaptureWithInfAndNanLinesIsReadWhole) {
    TempDir dir;
    // A run whose weights overflowed: its errors and deviations become inf
    // and nan, its counts grow past their fields.
    const std::string capture =
        " Epoch   Totaal  Hoogste >0.15  Dev.W1  Dev.W2  Gem.W1  Gem.W2 Dev.Vec Gem.Vec\n" +
        statistics_line(0, 9.02, 0.639, 18, 0.178) + statistics_line(10, 8.5, 0.5, 17, 1e30) +
        statistics_line(20, INFINITY, INFINITY, 123456789, INFINITY) +
        statistics_line(30, NAN, -NAN, 123456789, -NAN) +
        statistics_line(40, 7.25, 0.25, 3, -INFINITY) + "Gewichten bewaard in x000.wt\n";
    dir.write("run.txt", capture);
    const Outcome curve = analyse({"-k", "-i", "run.txt", "-o", "uit", "-g", "curve.svg"}, dir.path());
    ASSERT_EQ(0, curve.status) << curve.err;
    EXPECT_EQ(
        "epoch\ttotaal\thoogste\tboven\tdev_w1\tdev_w2\tgem_w1\tgem_w2\tdev_vec\tgem_vec\n"
        "0\t9.02\t0.639\t18\t0.178\t0.176\t-0.002\t0.008\t0.04\t0.499\n"
        "10\t8.5\t0.5\t17\t1000000000000000019884624838656\t0.176\t-0.002\t0.008\t0.04\t0.499\n"
        "20\tinf\tinf\t123456789\tinf\t0.176\t-0.002\t0.008\t0.04\t0.499\n"
        "30\t-nan\t-nan\t123456789\t-nan\t0.176\t-0.002\t0.008\t0.04\t0.499\n"
        "40\t7.25\t0.25\t3\t-inf\t0.176\t-0.002\t0.008\t0.04\t0.499\n",
        dir.read("uit-curve.tsv"));
    // The curves leave a gap at the epochs whose values are not finite.
    const std::string svg = dir.read("curve.svg");
    for (const char* series : {"Totaal", "Hoogste"}) {
        const std::regex polyline(std::string("class=\"") + series + "\"[^>]*points=\"([^\"]*)\"");
        std::vector<long> points;
        for (auto match = std::sregex_iterator(svg.begin(), svg.end(), polyline);
             match != std::sregex_iterator(); ++match) {
            const std::string list = (*match)[1];
            points.push_back(std::count(list.begin(), list.end(), ',') );
        }
        EXPECT_EQ((std::vector<long>{2, 1}), points) << series;
    }
    // No coordinate or label is inf or nan.
    EXPECT_FALSE(std::regex_search(svg, std::regex("[\" ,>(]-?(inf|nan)"))) << svg;

    // A capture of only such lines is a curve too.
    dir.write("alleen.txt", statistics_line(0, INFINITY, NAN, 1, NAN) +
                                statistics_line(1, NAN, INFINITY, 2, INFINITY));
    const Outcome only = analyse({"-k", "-i", "alleen.txt"}, dir.path());
    ASSERT_EQ(0, only.status) << only.err;
    EXPECT_EQ(3, std::count(only.out.begin(), only.out.end(), '\n')) << only.out;
}

TEST(AnalyseInputs, ANulByteInAnyInputIsRefusedWithItsLine) {
    TempDir dir;
    dir.write("zinnen.txt", corpus);
    ASSERT_EQ(0, symprop({"-p", "zinnen.txt", "-m", "2", "-z"}, dir.path()).status);
    const std::string vectors = dir.read("zinne000.vec"), weights = dir.read("zinne000.wt");
    const std::string capture =
        " Epoch   Totaal  Hoogste >0.15  Dev.W1  Dev.W2  Gem.W1  Gem.W2 Dev.Vec Gem.Vec\n" +
        statistics_line(0, 9.02, 0.639, 18, 0.178) + statistics_line(1, 8.5, 0.5, 17, 0.2);
    const struct {
        const char* file;
        std::string text;
        const char* after;
        std::vector<std::string> arguments;
    } cases[] = {
        {"v.vec", vectors, "soe", {"-c", "-l", "v.vec"}},
        {"v.vec", vectors, "\n    ", {"-d", "-l", "v.vec"}},
        {"w.wt", weights, "\n  ", {"-t", "-p", "zinnen.txt", "-w", "w.wt", "-l", "zinne000.vec"}},
        {"p.txt", corpus, "het mei", {"-t", "-p", "p.txt", "-w", "zinne000.wt", "-l", "zinne000.vec"}},
        {"w.txt", "soep\nmeisje\n", "mei", {"-c", "-l", "zinne000.vec", "-W", "w.txt"}},
        {"k.cat", "soep\tvoedsel\nmeisje\tmens\n", "mens", {"-c", "-l", "zinne000.vec", "-K", "k.cat"}},
        {"run.txt", capture, "\n     1", {"-k", "-i", "run.txt"}},
    };
    for (const auto& c : cases) {
        long line = 0;
        dir.write(c.file, with_nul(c.text, c.after, line));
        const Outcome refused = analyse(c.arguments, dir.path());
        EXPECT_EQ(1, refused.status) << c.file;
        EXPECT_EQ(std::string("\nError symprop-analyse: Ongeldig teken in ") + c.file +
                      ", regel " + std::to_string(line) + "\n\n",
                  refused.err)
            << c.file;
        EXPECT_EQ("", refused.out) << c.file;  // no table cut at the NUL
    }
}

TEST(AnalyseInputs, CharactersATableCannotHoldAreRefusedWhereTheyAreRead) {
    TempDir dir;
    dir.write("zinnen.txt", corpus);
    ASSERT_EQ(0, symprop({"-p", "zinnen.txt", "-m", "2", "-z"}, dir.path()).status);
    const std::string vectors = dir.read("zinne000.vec");
    const auto renamed = [&](const std::string& word) {
        return std::regex_replace(vectors, std::regex("\nsoep\n"), "\n" + word + "\n");
    };
    const long soep_line =
        1 + std::count(vectors.begin(), vectors.begin() + static_cast<long>(vectors.find("\nsoep\n")) + 1,
                       '\n');
    const struct {
        const char* file;
        std::string text;
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        // Inside a category: CR, VT, FF, a tab would end the cell or row.
        {"k.cat", "soep\tvoedsel\nmeisje\tme\rns\n", {"-c", "-l", "zinne000.vec", "-K", "k.cat"},
         "Ongeldig teken in k.cat, regel 2"},
        {"k.cat", "soep\tvoed\vsel\n", {"-c", "-l", "zinne000.vec", "-K", "k.cat"},
         "Ongeldig teken in k.cat, regel 1"},
        {"k.cat", "soep\tvoed\fsel\n", {"-c", "-l", "zinne000.vec", "-K", "k.cat"},
         "Ongeldig teken in k.cat, regel 1"},
        {"k.cat", "so\x1e" "ep\tvoedsel\n", {"-c", "-l", "zinne000.vec", "-K", "k.cat"},
         "Ongeldig teken in k.cat, regel 1"},
        {"w.txt", "soep\nmei\vsje\n", {"-c", "-l", "zinne000.vec", "-W", "w.txt"},
         "Ongeldig teken in w.txt, regel 2"},
        // Words of a vectors file: separators and the Unicode line ends.
        {"v.vec", renamed("so\x1c" "ep"), {"-d", "-l", "v.vec"},
         "Ongeldig teken in v.vec, regel " + std::to_string(soep_line)},
        {"v.vec", renamed("so\xC2\x85" "ep"), {"-c", "-l", "v.vec"},
         "Ongeldig teken in v.vec, regel " + std::to_string(soep_line)},
        {"v.vec", renamed("so\xE2\x80\xA8" "ep"), {"-d", "-l", "v.vec"},
         "Ongeldig teken in v.vec, regel " + std::to_string(soep_line)},
        // File names that name runs in the tables.
        {"a\tb.txt", "", {"-k", "-i", "a\tb.txt"}, "Ongeldig teken in de bestandsnaam bij -i"},
        {"a\nb.vec", vectors, {"-d", "-l", "zinne000.vec", "-l", "a\nb.vec"},
         "Ongeldig teken in de bestandsnaam bij -l"},
    };
    for (const auto& c : cases) {
        dir.write(c.file, c.text);
        const Outcome refused = analyse(c.arguments, dir.path());
        EXPECT_EQ(1, refused.status) << c.message;
        EXPECT_EQ("", refused.out) << c.message;
        EXPECT_EQ("\nError symprop-analyse: " + c.message + "\n\n", refused.err);
    }
    // Other control characters stay in their cells as they are.
    dir.write("v.vec", renamed("so\x01" "ep"));
    const Outcome table = analyse({"-d", "-l", "v.vec"}, dir.path());
    ASSERT_EQ(0, table.status) << table.err;
    EXPECT_NE(std::string::npos, table.out.find("\nso\x01" "ep\t"));
}

TEST(AnalyseInputs, CategoryWordsThatDifferInCaseOnlyAreOneWordGivenTwice) {
    TempDir dir;
    dir.write("zinnen.txt", corpus);
    ASSERT_EQ(0, symprop({"-p", "zinnen.txt", "-m", "2", "-z"}, dir.path()).status);
    dir.write("k.cat", "soep\tvoedsel\njongen\tmens\nmeisje\tmens\nSOEP\tmens\n");
    const Outcome refused = analyse({"-c", "-l", "zinne000.vec", "-K", "k.cat"}, dir.path());
    EXPECT_EQ(1, refused.status);
    EXPECT_EQ("\nError symprop-analyse: Woord SOEP staat twee keer in k.cat\n\n", refused.err);
}

// The built program run as a user runs it: arguments in, standard output,
// standard error, exit status and the files it leaves behind out.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support/capture.h"
#include "support/temp_dir.h"

namespace {

Outcome symprop(const std::vector<std::string>& arguments, const std::string& cwd = "") {
    return run_program_at(SYMPROP_BINARY, arguments, cwd);
}

// Standard output with the carriage-return progress counters taken out.
std::string without_progress(const std::string& out) {
    return std::regex_replace(out, std::regex("[^\r\n]*\r"), "");
}

const char* const corpus =
    "# agent handeling patient\n"
    "de jongen eet de soep / jongen eet soep\n"
    "het meisje eet / meisje eet\n"
    "de soep kookt / !NILL kookt soep\n";

}  // namespace

TEST(Program, WithoutArgumentsPrintsTheUsageAndExitsWithOne) {
    const Outcome outcome = symprop({});
    EXPECT_EQ(1, outcome.status);
    EXPECT_EQ("", outcome.out);
    EXPECT_EQ(0u, outcome.err.find("\nsymprop: "));
    EXPECT_NE(std::string::npos,
              outcome.err.find("\nSyntax:\tsymprop -p string [-h int] [-v int] [-e float]\n"));
    EXPECT_NE(std::string::npos,
              outcome.err.find("-w : naam bestand met gewichten, zoals bewaard door symprop\n"));
}

TEST(Program, ErrorsAreReportedOnStandardErrorWithStatusOne) {
    TempDir dir;
    dir.write("zinnen.txt", corpus);
    dir.write("ander.wt", "# Net :\n 18 4 18\n");
    const struct {
        std::vector<std::string> arguments;
        std::string err;
    } cases[] = {
        {{"-z"}, "\nError symprop: Naam van file met patronen ontbreekt\n\n"},
        {{"-p", "zinnen.txt", "-k"}, "\nError symprop: Illegal option '-k'\n\n"},
        {{"-h", "1", "-p", "zinnen.txt"}, "\nError symprop: Ongeldige waarde voor -h\n\n"},
        {{"-p", "ontbreekt.txt"}, "\nError symprop: Bestand niet gevonden: ontbreekt.txt\n\n"},
        {{"-p", "zinnen.txt", "-w", "ander.wt"},
         "\nError symprop: Invalid net (18/4/18) in ander.wt\n\n"},
        {{"-p", "zinnen.txt", "-l", "zinnen.txt"},
         "\nError symprop: Vectorlengte niet gevonden in zinnen.txt\n\n"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = symprop(c.arguments, dir.path());
        EXPECT_EQ(1, outcome.status) << c.err;
        EXPECT_EQ(c.err, outcome.err);
        EXPECT_EQ("", outcome.out) << c.err;
    }
    EXPECT_FALSE(dir.exists("zinne000.wt"));
}

TEST(Program, ACompleteRunPrintsTheSummaryTrainsAndSavesTheResultSet) {
    TempDir dir;
    dir.write("zinnen.txt", corpus);
    const Outcome outcome =
        symprop({"-p", "zinnen.txt", "-m", "40", "-s", "10", "-e", "1"}, dir.path());
    ASSERT_EQ(0, outcome.status) << outcome.err;
    EXPECT_EQ("", outcome.err);
    const std::regex expected(
        " Eta:           1\\.000000\n"
        " Netwerk:       30/15/18\n"
        " Patronen:      zinnen\\.txt \\(3\\)\n"
        " Gewichten:     Random \\[-0\\.30, 0\\.30\\]\n"
        " Vectorlengte:  6\n"
        " Vectoren:      Random \\[0\\.43, 0\\.57\\]\n"
        " Quit:          Max fout < 0\\.050000 of aantal rondes = 40\n"
        " Vrij geheugen: [0-9]+ bytes\n"
        " Epoch   Totaal  Hoogste >0\\.15  Dev\\.W1  Dev\\.W2  Gem\\.W1  Gem\\.W2 Dev\\.Vec "
        "Gem\\.Vec\n"
        "((     0|    10|    20|    30)[ 0-9.-]{72}\n){4}"
        "\a    40[ 0-9.-]{72}\n"
        "Gewichten bewaard in zinne000\\.wt\n"
        "Vectoren bewaard in zinne000\\.vec\n"
        "Resultaten bewaard in zinne000\\.log\n");
    EXPECT_TRUE(std::regex_match(outcome.out, expected)) << outcome.out;

    // The total error fell while it learned.
    const auto first = outcome.out.find("\n     0 ");
    const auto last = outcome.out.find("\a    40 ");
    EXPECT_GT(std::stod(outcome.out.substr(first + 7, 9)),
              std::stod(outcome.out.substr(last + 7, 9)));

    const std::string log = dir.read("zinne000.log");
    EXPECT_EQ(0u, log.find("# symprop -p zinnen.txt -m 40 -s 10 -e 1\n# 40 epochs\n"
                           "Fouten over 3 patronen * 18 uitvoercellen:\n  Totaal:"));
    EXPECT_EQ(0u,
              dir.read("zinne000.wt").find("# Net :\n 30 15 18\n# In [0] -> Hidden [1, 15] :\n"));
    EXPECT_EQ(0u, dir.read("zinne000.vec").find("6\n!NILL\n        0.050000\n"));
}

TEST(Program, ResumesExactlyFromItsOwnResultFiles) {
    TempDir dir;
    dir.write("zin.txt", "de jongen eet / jongen eet\n");
    ASSERT_EQ(0, symprop({"-p", "zin.txt", "-m", "25", "-z"}, dir.path()).status);
    // A single pattern read with -w and -l leaves nothing to chance: two
    // resumed runs agree to the byte, and without training they save exactly
    // what they read.
    const Outcome zero = symprop(
        {"-p", "zin.txt", "-w", "zin_t000.wt", "-l", "zin_t000.vec", "-m", "0"}, dir.path());
    ASSERT_EQ(0, zero.status) << zero.err;
    EXPECT_EQ(dir.read("zin_t000.wt"), dir.read("zin_t001.wt"));
    EXPECT_EQ(dir.read("zin_t000.vec"), dir.read("zin_t001.vec"));
    EXPECT_NE(std::string::npos, zero.out.find(" Gewichten:     zin_t000.wt\n"));
    EXPECT_NE(std::string::npos, zero.out.find(" Vectoren:      zin_t000.vec\n"));

    const std::vector<std::string> resume = {
        "-p", "zin.txt", "-w", "zin_t000.wt", "-l", "zin_t000.vec", "-m", "30", "-q", "0", "-V"};
    const Outcome once = symprop(resume, dir.path());
    const Outcome twice = symprop(resume, dir.path());
    ASSERT_EQ(0, once.status);
    ASSERT_EQ(0, twice.status);
    EXPECT_NE(std::string::npos, once.out.find("     0   0\r"));  // the -V counters
    // Apart from the free memory and the counter of the result names, the two
    // runs print the same.
    const auto comparable = [](const std::string& out) {
        std::string text = without_progress(out);
        text.erase(text.find(" Vrij geheugen"),
                   text.find(" bytes\n") - text.find(" Vrij geheugen"));
        return std::regex_replace(text, std::regex("zin_t00[23]"), "zin_t00N");
    };
    EXPECT_EQ(comparable(once.out), comparable(twice.out));
    EXPECT_EQ(dir.read("zin_t002.wt"), dir.read("zin_t003.wt"));
    EXPECT_EQ(dir.read("zin_t002.vec"), dir.read("zin_t003.vec"));
    EXPECT_NE(dir.read("zin_t001.wt"), dir.read("zin_t002.wt"));
    EXPECT_NE(dir.read("zin_t001.vec"), dir.read("zin_t002.vec"));
}

TEST(Program, ResultNamesSkipExistingFilesAndFollowTheDirectory) {
    TempDir dir;
    dir.write("data/zinnen.txt", corpus);
    dir.write("data/zinne000.vec", "keep");
    const Outcome outcome = symprop({"-p", "data/zinnen.txt", "-m", "1"}, dir.path());
    ASSERT_EQ(0, outcome.status);
    EXPECT_EQ("keep", dir.read("data/zinne000.vec"));
    EXPECT_FALSE(dir.exists("data/zinne000.wt"));
    EXPECT_TRUE(dir.exists("data/zinne001.wt"));
    EXPECT_TRUE(dir.exists("data/zinne001.vec"));
    EXPECT_TRUE(dir.exists("data/zinne001.log"));
    EXPECT_NE(std::string::npos, outcome.out.find("Resultaten bewaard in data/zinne001.log\n"));
}

TEST(Program, NoSaveWritesNothingAndQuietPrintsNothing) {
    TempDir dir;
    dir.write("zinnen.txt", corpus);
    const Outcome no_save = symprop({"-p", "zinnen.txt", "-m", "2", "-x"}, dir.path());
    ASSERT_EQ(0, no_save.status);
    EXPECT_NE(std::string::npos,
              no_save.out.find(" Resultaten worden niet in een bestand bewaard\n Vrij geheugen: "));
    EXPECT_EQ(std::string::npos, no_save.out.find("bewaard in"));
    EXPECT_FALSE(dir.exists("zinne000.wt"));
    EXPECT_FALSE(dir.exists("zinne000.vec"));
    EXPECT_FALSE(dir.exists("zinne000.log"));

    const Outcome quiet = symprop({"-p", "zinnen.txt", "-m", "2", "-z"}, dir.path());
    ASSERT_EQ(0, quiet.status);
    EXPECT_EQ("", quiet.out);
    EXPECT_EQ("", quiet.err);
    EXPECT_TRUE(dir.exists("zinne000.log"));
}

namespace {

Outcome analyse(const std::vector<std::string>& arguments, const std::string& cwd = "") {
    return run_program_at(SYMPROP_ANALYSE_BINARY, arguments, cwd);
}

}  // namespace

TEST(Analyse, WithoutArgumentsPrintsTheUsageAndOptionFaultsAreReported) {
    const Outcome usage = analyse({});
    EXPECT_EQ(1, usage.status);
    EXPECT_EQ("", usage.out);
    EXPECT_EQ(0u, usage.err.find("\nsymprop-analyse: "));
    EXPECT_NE(
        std::string::npos,
        usage.err.find("\nSyntax:\tsymprop-analyse -t -p string -w string -l string [-q float]\n"));
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{"-l", "x.vec"}, "Kies een van -t, -c en -k"},
        {{"-t", "-c"}, "Kies een van -t, -c en -k"},
        {{"-t", "-p", "x.pat", "-l", "x.vec"}, "Optie -w ontbreekt"},
        {{"-k"}, "Optie -i ontbreekt"},
        {{"-c", "-l", "nergens.vec"}, "Bestand niet gevonden: nergens.vec"},
        {{"-c", "-b", "0", "-l", "x.vec"}, "Ongeldige waarde voor -b"},
        {{"-x"}, "Illegal option '-x'"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = analyse(c.arguments);
        EXPECT_EQ(1, outcome.status) << c.message;
        EXPECT_EQ(std::string("\nError symprop-analyse: ") + c.message + "\n\n", outcome.err);
    }
}

TEST(Analyse, LooksAtWhatARunLearned) {
    TempDir dir;
    dir.write("zinnen.txt", corpus);
    const Outcome run = symprop({"-p", "zinnen.txt", "-m", "300", "-s", "50", "-q", "0", "-V"}, dir.path());
    ASSERT_EQ(0, run.status);
    dir.write("run.txt", run.out);

    const Outcome test =
        analyse({"-t", "-p", "zinnen.txt", "-w", "zinne000.wt", "-l", "zinne000.vec"}, dir.path());
    ASSERT_EQ(0, test.status) << test.err;
    EXPECT_NE(
        std::string::npos,
        test.out.find("Patroon 3\n  Invoer:   de soep kookt\n  Doel:     !NILL kookt soep\n"));
    EXPECT_NE(std::string::npos,
              test.out.find("\nSamenvatting over 3 patronen met 3 uitvoerslots:\n"));

    const Outcome clusters = analyse({"-c", "-l", "zinne000.vec", "-g", "boom.svg"}, dir.path());
    ASSERT_EQ(0, clusters.status) << clusters.err;
    EXPECT_NE(std::string::npos, clusters.out.find("Dendrogram van 7 symbolen uit zinne000.vec:"));
    EXPECT_TRUE(dir.exists("boom.svg"));

    const Outcome curve = analyse({"-k", "-i", "run.txt", "-g", "curve.svg", "-L"}, dir.path());
    ASSERT_EQ(0, curve.status) << curve.err;
    EXPECT_EQ(1 + 7,
              std::count(curve.out.begin(), curve.out.end(), '\n'));  // header, epochs 0..300 by 50
    EXPECT_NE(std::string::npos, curve.out.find("\n300\t"));
    EXPECT_NE(std::string::npos, dir.read("curve.svg").find("Totaal (log)"));
}

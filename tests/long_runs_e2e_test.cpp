// Long runs through the real programs: -m and -s beyond 32767 epochs, the
// epochs counted in the statistics lines, the log, the snapshots and the
// analyser's tables, and a run of 32767 epochs as earlier builds left it.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "support/capture.h"
#include "support/programs.h"
#include "support/temp_dir.h"

namespace {

// Two patterns with one input and different targets keep every run training
// to its last epoch, whatever the tolerance.
const char* const corpus =
    "de jongen eet / jongen eet\n"
    "de jongen eet / meisje slaapt\n"
    "het meisje slaapt / meisje slaapt\n";

// The first group of every match of `pattern` in `text`, as numbers.
std::vector<long> matched_numbers(const std::string& text, const std::string& pattern) {
    const std::regex expression(pattern);
    std::vector<long> numbers;
    for (std::sregex_iterator at(text.begin(), text.end(), expression), end; at != end; ++at)
        numbers.push_back(std::stol((*at)[1]));
    return numbers;
}

// The epoch column of the statistics lines of `out`.
std::vector<long> statistics_epochs(const std::string& out) {
    return matched_numbers(out, "(?:^|\n)\a? *([0-9]+) +[0-9]+\\.[0-9]{2} ");
}

std::string fixture(const std::string& name) {
    std::ifstream file(std::string(FIXTURES_DIR) + "/epochs32767/" + name, std::ios::binary);
    EXPECT_TRUE(file) << name;
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Standard output without the free memory, which is the machine's.
std::string without_free_memory(const std::string& out) {
    return std::regex_replace(out, std::regex(" Vrij geheugen: [0-9]+ bytes\n"), "");
}

}  // namespace

TEST(LongRuns, FortyThousandEpochsAreTrainedShownLoggedSnapshottedAndTabulated) {
    TempDir dir;
    dir.write("korte.pat", corpus);
    const Outcome run = symprop({"-p", "korte.pat", "-m", "40000", "-s", "10000", "-q", "0", "-S",
                                 "5", "-u", "20000"},
                                dir.path());
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_NE(std::string::npos, run.out.find("aantal rondes = 40000\n"));
    EXPECT_EQ((std::vector<long>{0, 10000, 20000, 30000, 40000}), statistics_epochs(run.out));
    EXPECT_NE(std::string::npos, dir.read("korte000.log").find("\n# 40000 epochs\n"));
    EXPECT_NE(std::string::npos, dir.read("korte000.log").find("\n# 3 tussenstanden in korte000\n"));
    for (const char* name : {"00000000", "00020000", "00040000"}) {
        EXPECT_TRUE(dir.exists(std::string("korte000/") + name + ".wt")) << name;
        EXPECT_TRUE(dir.exists(std::string("korte000/") + name + ".vec")) << name;
    }
    // The last snapshot is the final set.
    EXPECT_EQ(dir.read("korte000.wt"), dir.read("korte000/00040000.wt"));
    dir.write("uitvoer.txt", run.out + run.err);

    // -R reads -m and -s as symprop does and counts the epochs.
    const Outcome table = analyse({"-R", "korte000.log", "-i", "uitvoer.txt"}, dir.path());
    ASSERT_EQ(0, table.status) << table.err;
    const std::string row = table.out.substr(table.out.find('\n') + 1);
    EXPECT_EQ(0u, row.find("korte000\t5\tkorte.pat\t9\t6\t0.5\t0.3\t0.3\t40000\t0\t10000\t\t\t40000\t"
                           "maximum\t"))
        << row;

    // -t tests every snapshot, its epochs as the names give them.
    const Outcome tested = analyse({"-t", "-p", "korte.pat", "-u", "korte000"}, dir.path());
    ASSERT_EQ(0, tested.status) << tested.err;
    EXPECT_TRUE(std::regex_search(tested.out, std::regex("\n +20000 ")));
    EXPECT_TRUE(std::regex_search(tested.out, std::regex("\n +40000 ")));
}

TEST(LongRuns, AnEpochWiderThanItsColumnIsReadBackFromTheCapture) {
    TempDir dir;
    dir.write("een.pat", "jongen / eet\njongen / slaapt\n");  // two presentations an epoch
    const Outcome run = symprop({"-p", "een.pat", "-m", "1000000", "-s", "500000", "-q", "0",
                                 "-v", "1", "-h", "2", "-S", "5", "-x"},
                                dir.path());
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_EQ((std::vector<long>{0, 500000, 1000000}), statistics_epochs(run.out));
    dir.write("uitvoer.txt", run.out);
    const Outcome curve = analyse({"-k", "-i", "uitvoer.txt"}, dir.path());
    ASSERT_EQ(0, curve.status) << curve.err;
    const std::vector<long> epochs = matched_numbers(curve.out, "\\n([0-9]+)\\t");
    EXPECT_EQ((std::vector<long>{0, 500000, 1000000}), epochs) << curve.out;
}

// The fixture was written by the build before -m and -s reached beyond
// 32767, with the same command.
TEST(LongRuns, ARunOf32767EpochsIsTheSameByteForByteAsBefore) {
    TempDir dir;
    dir.write("korte.pat", fixture("korte.pat"));
    const Outcome run = symprop({"-p", "korte.pat", "-m", "32767", "-s", "8192", "-q", "0", "-S",
                                 "5", "-v", "2", "-h", "3"},
                                dir.path());
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_EQ("", run.err);
    EXPECT_EQ(fixture("out.txt"), without_free_memory(run.out));
    for (const char* name : {"korte000.wt", "korte000.vec", "korte000.log"})
        EXPECT_EQ(fixture(name), dir.read(name)) << name;
}

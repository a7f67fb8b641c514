/*
 * Checks that weights and symbol vectors are written in a fixed text format, survive being read
 * back, and that a short, malformed or wrongly sized file ends the run with status 1 and an exact
 * message. Most tests build a small run in a temporary directory, put a file there, and load it
 * into that run's network or symbols. Calls that must fail go through run_captured, so that the
 * test can compare their status and output afterwards.
 */
#include "data/net_files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/capture.h"
#include "support/small_run.h"

namespace {

// The value a number written "%16f" reads back as.
float six_decimals(float x) {
    // Room for the largest float: a sign, 39 digits, the point and six decimals are 47 characters.
    char text[64];
    std::snprintf(text, sizeof text, "%16f", x);
    // Parses straight to float, as the expected value must be rounded once from the printed
    // decimals: 0.0000004 prints as 0.000000 and comes back as 0.
    return std::strtof(text, nullptr);
}

// The writer is passed in so that weights and vectors share the same opening and closing.
void write_file(const std::string& path, void (*writer)(OutputFile&, const RunState&),
                const RunState& run) {
    // The path must be new: OutputFile refuses a file that already exists.
    OutputFile file(path);
    writer(file, run);
    file.close();
}

// The library writers take only the part of the run they write; these two wrappers give them the
// common signature that write_file expects.
void weights_of(OutputFile& file, const RunState& run) {
    write_weights(file, run.network);
}
void vectors_of(OutputFile& file, const RunState& run) {
    write_vectors(file, run.symbols);
}

}  // namespace

TEST(WeightsFile, WritesTheLineSequenceOfTheFormat) {
    TempDir dir;
    RunState run = small_run(dir, "a / b\n", 1, 2);  // 1/2/1
    Network& net = run.network;
    net.W1[0][1] = 0.5f;
    net.W1[0][2] = -0.25f;
    // The nearest float to 1234.5678 is about 1234.567749, and that is what the file shows.
    net.W1[1][1] = 1234.5678f;
    // Below half of the sixth decimal, so it prints as zero; the negative one in W2 keeps its sign
    // and prints as -0.000000.
    net.W1[1][2] = 0.0000004f;
    net.W2[0][1] = -3.0f;
    net.W2[1][1] = 0.1f;
    net.W2[2][1] = -0.0000004f;
    write_file(dir.path("w.wt"), weights_of, run);
    // Each block holds the weights leaving one unit, the bias unit 0 included, one weight a line.
    // The targets start at 1, so column 0 of the tables is not written.
    EXPECT_EQ(
        "# Net :\n"
        " 1 2 1\n"
        "# In [0] -> Hidden [1, 2] :\n"
        "        0.500000\n"
        "       -0.250000\n"
        "# In [1] -> Hidden [1, 2] :\n"
        "     1234.567749\n"
        "        0.000000\n"
        "# Hidden [0] -> Out [1, 1] :\n"
        "       -3.000000\n"
        "# Hidden [1] -> Out [1, 1] :\n"
        "        0.100000\n"
        "# Hidden [2] -> Out [1, 1] :\n"
        "       -0.000000\n",
        dir.read("w.wt"));
}

TEST(NetFiles, WrittenAndReadBackEveryValueKeepsSixDecimals) {
    TempDir dir;
    RunState saved = small_run(dir, "de jongen eet / jongen eet\nde soep / soep\n", 3, 4, 2024);
    saved.symbols.vectors[2][0] = 0.0000004f;  // reads back as 0
    write_file(dir.path("r.wt"), weights_of, saved);
    write_file(dir.path("r.vec"), vectors_of, saved);

    // The same text and sizes give the same symbol numbers and table shapes, so cells can be
    // compared by position. The other seed gives other starting values, so a loader that did
    // nothing would not pass.
    RunState resumed = small_run(dir, "de jongen eet / jongen eet\nde soep / soep\n", 3, 4, 7);
    load_weights(resumed.network, dir.path("r.wt"));
    load_vectors(resumed.symbols, dir.path("r.vec"));
    for (std::size_t n = 0; n < saved.network.W1.cells.size(); ++n) {
        // The cells lie row after row. With 4 hidden units W1 has 5 columns, so cells 0, 5, 10 and
        // so on are column 0.
        if (n % saved.network.W1.columns == 0) continue;  // column 0 is not a weight
        EXPECT_EQ(six_decimals(saved.network.W1.cells[n]), resumed.network.W1.cells[n]) << n;
    }
    for (std::size_t n = 0; n < saved.network.W2.cells.size(); ++n) {
        if (n % saved.network.W2.columns == 0) continue;
        EXPECT_EQ(six_decimals(saved.network.W2.cells[n]), resumed.network.W2.cells[n]) << n;
    }
    // The vectors have no unused column, so every cell must come back.
    for (std::size_t n = 0; n < saved.symbols.vectors.cells.size(); ++n) {
        EXPECT_EQ(six_decimals(saved.symbols.vectors.cells[n]), resumed.symbols.vectors.cells[n])
            << n;
    }
    EXPECT_EQ(0.0f, resumed.symbols.vectors[2][0]);
    EXPECT_NE(saved.network.W1[1][1], six_decimals(saved.network.W1[1][1]));  // rounding did happen
}

TEST(WeightsFile, CommentsBlankLinesAndTrailingTextAreReadOver) {
    TempDir dir;
    RunState run = small_run(dir, "a / b\n", 1, 2);
    // The sizes may have a plus sign, leading zeros and text after them. Only the first number of
    // a value line counts: "0.5 0.7" gives 0.5, and the next weight is the -0.25 further down.
    const std::string path = dir.write("w.wt",
                                       "\n# made by hand\r\n   \n\t# sizes next\n +1 002 1 extra\n"
                                       "0.5 0.7\n#\n  -0.25\n\n3\n"
                                       "4e-1\n.5\n-6.\n7 # seven\n");
    load_weights(run.network, path);
    const Network& net = run.network;
    EXPECT_EQ(0.5f, net.W1[0][1]);
    EXPECT_EQ(-0.25f, net.W1[0][2]);
    EXPECT_EQ(3.0f, net.W1[1][1]);
    EXPECT_EQ(0.4f, net.W1[1][2]);
    EXPECT_EQ(0.5f, net.W2[0][1]);
    EXPECT_EQ(-6.0f, net.W2[1][1]);
    EXPECT_EQ(7.0f, net.W2[2][1]);
}

TEST(WeightsFile, FaultsGiveTheirMessage) {
    TempDir dir;
    const std::string good = " 1 2 1\n";
    // Six values, one fewer than the (1 + 1) * 2 + (2 + 1) * 1 = 7 weights of a 1/2/1 net. Where
    // "7" is added the count is right, so the error must come from the sizes line.
    const std::string values = "1\n2\n3\n4\n5\n6\n";
    const struct {
        std::string text;
        // A size too large for 64 bits is repeated in the message digit for digit, so it must be
        // kept as text and not as a converted number.
        std::string message;  // "F" stands for the file name
    } cases[] = {
        {"", "Onverwacht einde in file F"},
        {"# Net :\n\n", "Onverwacht einde in file F"},
        {" 1 2\n" + values + "7\n", "Error in F"},
        {" 1 -2 1\n" + values + "7\n", "Error in F"},
        {" x\n", "Error in F"},
        {" 1 3 1\n" + values, "Invalid net (1/3/1) in F"},
        {" 99999999999999999999 2 1\n", "Invalid net (99999999999999999999/2/1) in F"},
        {good + values, "Onverwacht einde in file F"},
        {good + "1\n2\nabc\n4\n5\n6\n7\n", "Error in F"},
        {good + "1\n2\ninf\n4\n5\n6\n7\n", "Error in F"},
        {good + "1\n2\nnan\n4\n5\n6\n7\n", "Error in F"},
        {good + "1\n2\n1e99\n4\n5\n6\n7\n", "Error in F"},
    };
    for (const auto& c : cases) {
        const std::string path = dir.write("w.wt", c.text);
        RunState run = small_run(dir, "a / b\n", 1, 2);
        const Outcome outcome = run_captured([&] { load_weights(run.network, path); });
        std::string message = c.message;
        // Only the first capital F is replaced, so a message may not have another one before the
        // file name.
        message.replace(message.find('F'), 1, path);
        EXPECT_EQ(1, outcome.status) << c.text;
        EXPECT_EQ(report(message), outcome.err) << c.text;
    }
    RunState run = small_run(dir, "a / b\n", 1, 2);
    EXPECT_EQ(report("Bestand niet gevonden: nergens.wt"),
              run_captured([&] { load_weights(run.network, "nergens.wt"); }).err);
}

TEST(WeightsFile, SizesTheFileCannotHoldAreRefusedBeforeAnythingIsAllocated) {
    TempDir dir;
    // A network of 1/2/1 units has 7 weights: 13 bytes at least ("1\n" each,
    // the last line end optional).
    const struct {
        std::string text;
        // Whether the bytes after the sizes line can hold the weights. Six values with line ends
        // are 12 bytes, one under the 13 needed; the last case has exactly 13. For three sizes of
        // 2^31 - 1 the weights number 2^63 - 2^32, which fits a signed 64-bit integer, while two
        // bytes for each would not.
        bool fits;
    } cases[] = {
        {" 1 2147483647 1\n", false},  // 15 bytes claiming 6.4 * 10^9 weights
        {" 2147483647 2147483647 2147483647\n", false},
        {" 1 2 1\n1\n2\n3\n4\n5\n6\n", false},  // one weight short, as before
        {" 1 2 1\n1\n2\n3\n4\n5\n6\n7", true},
    };
    for (const auto& c : cases) {
        const std::string path = dir.write("w.wt", c.text);
        const Outcome outcome = run_captured([&] {
#ifndef __SANITIZE_ADDRESS__
            // Far less than the claimed sizes would take.
            const rlimit limit{256L << 20, 256L << 20};
            // The limit covers address space, so even a reservation that is never touched fails:
            // 6.4 * 10^9 weights of 4 bytes are about 26 GB. AddressSanitizer reserves far more
            // than 256 MB for itself, so its build goes without the limit.
            setrlimit(RLIMIT_AS, &limit);
#endif
            // Starts empty: load_network takes the sizes from the file, where load_weights demands
            // those of an existing network.
            Network net;
            load_network(net, path);
            std::printf("%li/%li/%li", net.input_units, net.hidden_units, net.output_units);
        });
        if (c.fits) {
            EXPECT_EQ(0, outcome.status) << outcome.err;
            EXPECT_EQ("1/2/1", outcome.out);
        } else {
            EXPECT_EQ(1, outcome.status) << c.text;
            EXPECT_EQ(report("Onverwacht einde in file " + path), outcome.err) << c.text;
        }
    }
}

TEST(VectorsFile, NamesIgnoreCaseUnknownOnesAreDroppedAndANameLineIsNeverAComment) {
    TempDir dir;
    RunState run = small_run(dir, "Jongen eet / #\n", 2, 2);  // !NILL !ANY Jongen eet #
    // An unknown name still uses up its two value lines, here "not a number" and "0.9", without
    // their being parsed; otherwise "!nill" would not be taken as the next name. Of a name line
    // only the first word counts, so "# tail" names "#".
    const std::string path = dir.write("v.vec",
                                       "# lengte\n2\n"
                                       "\n"
                                       "JONGEN\n0.1\n# comment among values\n0.2 0.3\n"
                                       "onbekend\nnot a number\n\n0.9\n"
                                       "!nill\n0.7\n0.8\n"
                                       "\r\n"
                                       "   \n"
                                       "# tail\n0.4\n0.6\n");
    // A copy made before loading, because the table itself is changed in place.
    const std::vector<float> eet(run.symbols.vectors[3], run.symbols.vectors[3] + 2);
    load_vectors(run.symbols, path);
    const Table<float>& v = run.symbols.vectors;
    EXPECT_EQ(5, symbol_count(run.symbols));  // "onbekend" is gone again
    EXPECT_EQ(0.1f, v[2][0]);
    EXPECT_EQ(0.2f, v[2][1]);
    EXPECT_EQ(eet, std::vector<float>(v[3], v[3] + 2));  // not in the file: kept
    EXPECT_EQ(0.4f, v[4][0]);                            // the "#" line named the symbol "#"
    EXPECT_EQ(0.6f, v[4][1]);
    EXPECT_EQ(0.7f, v[0][0]);  // read; configuration then resets the reserved vectors
    // The next free number after 0 to 4: the dropped name left neither an entry nor a gap.
    EXPECT_EQ(5, intern_symbol(run.symbols, "onbekend"));
}

TEST(VectorsFile, FaultsGiveTheirMessage) {
    TempDir dir;
    const struct {
        std::string text;
        // A faulty value is reported with the name as the file spells it, "A", although the symbol
        // is "a". The length "0002" counts as 2, so that case fails only later, at the missing
        // values.
        std::string message;
    } cases[] = {
        {"", "Onverwacht einde in file F"},
        {"x\n", "Vectorlengte niet gevonden in F"},
        {"-2\n", "Vectorlengte niet gevonden in F"},
        {"3\n", "Ongeldige vectorlengte (3) in F"},
        {"0002\na\n", "Onverwacht einde in file F"},
        {"2\na\n0.5\n", "Onverwacht einde in file F"},
        {"2\nA\n0.5\nnan\n", "Waarde voor vector (A) ontbreekt"},
        {"2\nb\n0.5\n-\n", "Waarde voor vector (b) ontbreekt"},
    };
    for (const auto& c : cases) {
        const std::string path = dir.write("v.vec", c.text);
        RunState run = small_run(dir, "a / b\n", 2, 2);
        const Outcome outcome = run_captured([&] { load_vectors(run.symbols, path); });
        std::string message = c.message;
        // The messages about a missing value name the symbol and not the file; replace would throw
        // on the position npos.
        if (message.find('F') != std::string::npos) message.replace(message.find('F'), 1, path);
        EXPECT_EQ(1, outcome.status) << c.text;
        EXPECT_EQ(report(message), outcome.err) << c.text;
    }
}

TEST(OutputFile, AFailedWriteIsNeverReportedAsSuccess) {
    TempDir dir;
    RunState run = small_run(dir, "a / b\n", 2, 2);
    // A descriptor name is written into directly, so every write reaches the
    // device behind it (and the system's own device name is never used).
    const std::string full = "/proc/self/fd/9";
    const Outcome outcome = run_captured([&] {
        // Every write to /dev/full fails with ENOSPC, which gives the system text in the expected
        // message.
        dup2(open("/dev/full", O_WRONLY), 9);
        OutputFile file(full);
        write_vectors(file, run.symbols);
        // So little output may stay buffered until here, so a failure that shows only on closing
        // must be reported too.
        file.close();
    });
    EXPECT_EQ(1, outcome.status);
    EXPECT_EQ(report("Kan bestand " + full + " niet schrijven: No space left on device"), outcome.err);

    dir.write("bestaat.wt", "keep");
    // Opening alone must already fail, before anything could cut the existing file short.
    const Outcome exists = run_captured([&] { OutputFile file(dir.path("bestaat.wt")); });
    EXPECT_EQ(report("Kan bestand " + dir.path("bestaat.wt") + " niet schrijven: File exists"),
              exists.err);
    EXPECT_EQ("keep", dir.read("bestaat.wt"));
}

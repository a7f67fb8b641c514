/*
 * Checks how symprop's command line becomes run settings: which values are taken, which are
 * refused and with what message. Accepted lines go through parse_options alone and the settings
 * are inspected; refused ones go through configure_run under capture, where exit status and both
 * output streams are compared. The two helpers build argv with the same struct, which owns the
 * strings its pointers lead to. One test also trains a small network, to show that a given seed
 * decides the result whatever the clock said.
 */
#include "run/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/epoch_loop.h"
#include "run/run_sequence.h"
#include "support/capture.h"
#include "support/temp_dir.h"

namespace {

// argv for a list of arguments after the invocation path.
struct Arguments {
    std::vector<std::string> texts;
    // These point into texts and hold only while its strings stay in place; a copy of the struct
    // would still point at the strings of the original.
    std::vector<char*> pointers;

    explicit Arguments(std::vector<std::string> after_path) : texts(std::move(after_path)) {
        // The program name goes in before an address is taken, because inserting at the front
        // moves the strings.
        texts.insert(texts.begin(), "symprop");
        for (std::string& text : texts)
            pointers.push_back(text.data());
        // By C convention argv[argc] is null; argc() counts texts, so this extra entry is not
        // included.
        pointers.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(texts.size()); }
    char** argv() { return pointers.data(); }
};

// There is no capture around parse_options here, so this is for arguments that are accepted. A
// pattern file is not needed at this stage: an empty list gives the defaults.
RunSettings parsed(std::vector<std::string> arguments) {
    Arguments args(std::move(arguments));
    RunSettings settings;
    parse_options(settings, args.argc(), args.argv());
    return settings;
}

// Goes through configure_run, so it also reaches the checks made after the options are read, such
// as a pattern file that is not found.
Outcome configured(std::vector<std::string> arguments) {
    return run_captured([&] {
        Arguments args(arguments);
        RunState run;
        configure_run(run, args.argc(), args.argv());
    });
}

}  // namespace

// Cases with two mistakes pin down which one is reported. Arguments are read from left to right up
// to the first bad one: -h1 -a complains of -h, -a -z of -a. Checks on the whole line come later,
// so -u 5 -x -a names -a and not the clash of -u with -x. Several limits are tried one step
// outside the range, such as 2147483648 for -m.
TEST(Options, RefusedArgumentsGiveTheirMessage) {
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{"-h", "1"}, "Ongeldige waarde voor -h"},
        {{"-h0"}, "Ongeldige waarde voor -h"},
        {{"-m", "-1"}, "Ongeldige waarde voor -m"},
        {{"-m", "2147483648"}, "Ongeldige waarde voor -m"},
        {{"-m-2147483648"}, "Ongeldige waarde voor -m"},
        {{"-m", "99999999999999999999"}, "Ongeldige waarde voor -m"},
        {{"-s", "2147483648"}, "Ongeldige waarde voor -s"},
        {{"-h", "32768"}, "Ongeldige waarde voor -h"},
        {{"-q", "1"}, "Ongeldige waarde voor -q"},
        {{"-q1.5"}, "Ongeldige waarde voor -q"},
        {{"-q", "-0.1"}, "Ongeldige waarde voor -q"},
        {{"-e", "abc"}, "Ongeldige waarde voor -e"},
        {{"-e", "1e99"}, "Ongeldige waarde voor -e"},
        {{"-r", "0"}, "Ongeldige waarde voor -r"},
        {{"-n", "-1"}, "Ongeldige waarde voor -n"},
        {{"-v0"}, "Ongeldige waarde voor -v"},
        {{"-s", "0"}, "Ongeldige waarde voor -s"},
        {{"-S", "4294967296"}, "Ongeldige waarde voor -S"},
        {{"-S", "-1"}, "Ongeldige waarde voor -S"},
        {{"-S99999999999999999999"}, "Ongeldige waarde voor -S"},
        // -u: digits only, 1 to 2147483647.
        {{"-u", "0"}, "Ongeldige waarde voor -u"},
        {{"-u", "-1"}, "Ongeldige waarde voor -u"},
        {{"-u", "+5"}, "Ongeldige waarde voor -u"},
        {{"-u", " 5"}, "Ongeldige waarde voor -u"},
        {{"-u", "5 "}, "Ongeldige waarde voor -u"},
        {{"-u5x"}, "Ongeldige waarde voor -u"},
        {{"-u", "1e3"}, "Ongeldige waarde voor -u"},
        {{"-u", ""}, "Ongeldige waarde voor -u"},
        {{"-u", "abc"}, "Ongeldige waarde voor -u"},
        {{"-u", "2147483648"}, "Ongeldige waarde voor -u"},
        {{"-u99999999999999999999999"}, "Ongeldige waarde voor -u"},
        {{"-p", "x.pat", "-u"}, "Argument voor optie '-u' ontbreekt"},
        // Snapshots without a result set, whatever the order; found once all
        // options are read, before the missing pattern file.
        {{"-u", "5", "-x"}, "Optie -u hoort niet bij -x"},
        {{"-x", "-u5", "-p", "/nonexistent/x.pat"}, "Optie -u hoort niet bij -x"},
        {{"-xz", "-u", "1", "-z"}, "Optie -u hoort niet bij -x"},
        {{"-u", "0", "-x"}, "Ongeldige waarde voor -u"},
        {{"-u", "5", "-x", "-a"}, "Illegal option '-a'"},
        {{"-p", "x.pat", "-h"}, "Argument voor optie '-h' ontbreekt"},
        {{"x.pat"}, "Illegal argument"},
        {{""}, "Illegal argument"},
        {{"-a"}, "Illegal option '-a'"},
        {{"-P", "x.pat"}, "Illegal option '-P'"},
        {{"-"}, "Illegal option '-'"},
        {{"-p", "x.pat", "-abc", "-h1"}, "Illegal option '-abc'"},
        {{"-h1", "-a"}, "Ongeldige waarde voor -h"},
        {{"-z"}, "Naam van file met patronen ontbreekt"},
        {{"-a", "-z"}, "Illegal option '-a'"},
        {{"-p", ""}, "Bestand niet gevonden: "},
        {{"-p", "/nonexistent/x.pat"}, "Bestand niet gevonden: /nonexistent/x.pat"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = configured(c.arguments);
        EXPECT_EQ(1, outcome.status) << c.message;
        // report() gives the bare message its full printed form, so standard error must match as a
        // whole, with nothing before or after it.
        EXPECT_EQ(report(c.message), outcome.err);
        EXPECT_EQ("", outcome.out);
    }
}

// -S is stricter than -h, where 12x reads as 12. The word after -S is its value even when it looks
// like an option, so -S -z is a bad seed and not a quiet run. 4294967296 is 2^32, one past the
// largest seed.
TEST(Options, TheSeedIsDigitsOnlyAndFitsInThirtyTwoBits) {
    // An unset variable (-S $unset -z) must not make -z, or nothing, a seed.
    const std::vector<std::vector<std::string>> refused = {
        {"-S", ""},   {"-S", "abc"},   {"-S", "0x10"}, {"-S", "+-5"},        {"-S", "1e3"},
        {"-S", "7abc"}, {"-S", " 7"},  {"-S", "7 "},   {"-S", "+7"},         {"-S", "-1"},
        {"-S-0"},     {"-S", "-z"},    {"-S", "4294967296"}, {"-S99999999999999999999"},
    };
    for (const auto& arguments : refused) {
        const Outcome outcome = configured(arguments);
        EXPECT_EQ(1, outcome.status) << arguments.back();
        EXPECT_EQ(report("Ongeldige waarde voor -S"), outcome.err) << arguments.back();
    }
}

TEST(Options, ValuesAttachedOrSeparateAndLaterOnesWin) {
    EXPECT_EQ(20, parsed({"-h20"}).hidden_units);
    EXPECT_EQ(20, parsed({"-h", "20"}).hidden_units);
    EXPECT_EQ(12, parsed({"-h12x"}).hidden_units);
    EXPECT_EQ(7, parsed({"-h", "5", "-h7"}).hidden_units);
    // Text without leading digits reads as 0, which -m accepts and -h would refuse.
    EXPECT_EQ(0, parsed({"-m", "abc"}).max_epochs);
    EXPECT_EQ(5, parsed({"-m", "0005"}).max_epochs);
    // The options counting epochs reach 2147483647; the numeral is read as
    // for the others (blanks, a sign, digits up to the first other character).
    EXPECT_EQ(2147483647, parsed({"-m", "2147483647"}).max_epochs);
    EXPECT_EQ(40000, parsed({"-m", " +40000x"}).max_epochs);
    EXPECT_EQ(2147483647, parsed({"-s2147483647"}).stats_interval);
    EXPECT_EQ(10000, parsed({"-s", "10000"}).stats_interval);
    EXPECT_EQ(0.0f, parsed({"-q", "0"}).quit_error);
    // This lies below the smallest normal float, about 1.2e-38, but is not zero: a denormal value
    // must be kept and not refused as out of range.
    EXPECT_EQ(1e-40f, parsed({"-e", "1e-40"}).eta);
    EXPECT_EQ("-x", parsed({"-p", "-x"}).pattern_file);
    EXPECT_EQ("w.wt", parsed({"-ww.wt"}).weights_file);
    EXPECT_EQ("v.vec", parsed({"-l", "v.vec"}).vectors_file);

    EXPECT_EQ(4294967295u, parsed({"-S", "4294967295"}).random_seed);
    // A leading zero does not mean octal: the seed is 10, not 8.
    EXPECT_EQ(10u, parsed({"-S", "010"}).random_seed);
    EXPECT_EQ(0u, parsed({"-S0"}).random_seed);
    EXPECT_EQ(2u, parsed({"-S1", "-S", "2"}).random_seed);

    EXPECT_EQ(2147483647, parsed({"-u", "2147483647"}).snapshot_interval);
    EXPECT_EQ(1, parsed({"-u1"}).snapshot_interval);
    EXPECT_EQ(10, parsed({"-u", "0010"}).snapshot_interval);
    EXPECT_EQ(4, parsed({"-u3", "-u", "4"}).snapshot_interval);

    const RunSettings flags = parsed({"-xz"});
    EXPECT_TRUE(flags.no_save);
    EXPECT_EQ(1, flags.verbosity);  // characters after the letter are ignored
    // Both flags set a fixed level and the last one wins. If they stepped up and down from the
    // default of 1, both orders would end at 1.
    EXPECT_EQ(2, parsed({"-z", "-V"}).verbosity);
    EXPECT_EQ(0, parsed({"-V", "-z"}).verbosity);
}

TEST(Options, DefaultsHoldWithoutOptions) {
    const RunSettings settings = parsed({});
    EXPECT_FALSE(settings.pattern_file);
    // -h refuses 0, so 0 here can only mean that the option was not given; the same holds for
    // snapshot_interval and -u.
    EXPECT_EQ(0, settings.hidden_units);
    EXPECT_EQ(6, settings.vector_length);
    EXPECT_EQ(0.5f, settings.eta);
    EXPECT_EQ(0.3f, settings.weight_range);
    EXPECT_EQ(0.3f, settings.vector_range);
    EXPECT_EQ(10000, settings.max_epochs);
    EXPECT_EQ(1, settings.stats_interval);
    EXPECT_EQ(0.05f, settings.quit_error);
    EXPECT_FALSE(settings.no_save);
    EXPECT_EQ(1, settings.verbosity);
    EXPECT_FALSE(settings.random_seed);
    EXPECT_EQ(0, settings.snapshot_interval);
}

// -S 12345 gives the run a clock whose low 16 bits are 12345 would give,
// whatever the clock says, and the same run every time.
TEST(Options, TheSeedReplacesTheClockBeforeTheFirstDraw) {
    TempDir dir;
    const std::string corpus = dir.write("c.pat", "de man eet / man eet\nhet kind slaapt / kind slaapt\n");
    auto trained = [&](std::time_t clock, std::vector<std::string> extra) {
        std::vector<std::string> texts = {"-p", corpus, "-z", "-x", "-m", "20", "-q", "0"};
        texts.insert(texts.end(), extra.begin(), extra.end());
        Arguments args(texts);
        RunState run;
        // Seeding from the clock comes first, so that -S has an earlier seed to replace. The other
        // way round the clock would overwrite the seed and the comparisons below would fail.
        seed_random(run.random, clock);
        configure_run(run, args.argc(), args.argv());
        run_epochs(run);
        // The pair holds values of its own, as run ends with the lambda.
        return std::pair(run.network.W1.cells, run.symbols.vectors.cells);
    };
    // 12345 + 7 * 65536 is 471097; adding a multiple of 65536 leaves the low 16 bits at 12345.
    const auto clock_seeded = trained(12345 + 7 * 65536, {});
    EXPECT_EQ(clock_seeded, trained(999, {"-S", "12345"}));
    EXPECT_EQ(clock_seeded, trained(4242, {"-S", "12345"}));
    EXPECT_NE(clock_seeded, trained(12345, {"-S", "12346"}));  // the check can fail
}

TEST(Usage, WithoutArgumentsTheUsageTextGoesToStandardError) {
    // An empty list still leaves the program name, so argc is 1.
    const Outcome outcome = configured({});
    EXPECT_EQ(1, outcome.status);
    EXPECT_EQ("", outcome.out);
    // The text is compared as one literal, tabs and newlines included, so a change to the usage
    // text has to be made here too.
    EXPECT_EQ(
        "\n"
        "symprop: backpropagation met lerende representaties van symbolen\n"
        "\n"
        "Traint een netwerk op symbolische patronen en leert de vectoren van de woorden\n"
        "\n"
        "Syntax:\tsymprop -p string [-h int] [-v int] [-e float]\n"
        "\t[-w string] [-l string ]\n"
        "\t[-r float] [-n float] [-m int] [-s int]\n"
        "\t[-q float] [-S int] [-u int] [-x] [-z | -V]\n"
        "\n"
        "-p : naam bestand met patronen\n"
        "-h : aantal verborgen cellen\n"
        "-v : vectorlengte\n"
        "-e : eta (leerconstante)\n"
        "-w : naam bestand met gewichten, zoals bewaard door symprop\n"
        "-l : naam bestand met waarden van vectoren, zoals bewaard door symprop\n"
        "-r : maximale beginwaarde van de gewichten\n"
        "-n : maximale beginwaarde van de vectoren: 1 / (1 + e ^ -float)\n"
        "-m : maximaal aantal epochs\n"
        "-s : aantal epochs tussen uitvoer naar het scherm\n"
        "-q : quit wanneer grootste fout onder deze waarde komt\n"
        "-S : begintoestand van de toevalsgenerator (standaard: de klok)\n"
        "-u : aantal epochs tussen tussenstanden van gewichten en vectoren\n"
        "-x : resultaten na training van netwerk niet bewaren\n"
        "-z : stil\n"
        "-V : verbose\n",
        outcome.err);
}

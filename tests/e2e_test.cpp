// The built program run as a user runs it: arguments in, standard output,
// standard error, exit status and the files it leaves behind out.
#include <gtest/gtest.h>

#include <fcntl.h>
#if defined(__linux__)
#include <sched.h>
#include <sys/mount.h>
#endif
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/capture.h"
#include "support/programs.h"
#include "support/corpora.h"
#include "support/temp_dir.h"

namespace {

// Standard output with the carriage-return progress counters taken out.
std::string without_progress(const std::string& out) {
    // The pattern takes a run of characters without line ends up to and including a carriage
    // return, so a match cannot cross into another line. Text after the last carriage return
    // stays: "  0\r  1\rabc\n" becomes "abc\n".
    return std::regex_replace(out, std::regex("[^\r\n]*\r"), "");
}

// Many numbers below rest on this text. The # line is not counted, which leaves three patterns.
// The longest input has five words and each output three, so vectors of length 6 give a net of 5 *
// 6 = 30 inputs and 3 * 6 = 18 outputs. Without !NILL it has seven different words. Changing a
// word here means working out the expected sizes, counts and labels again.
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
    // A find that returns 0 means the text begins with the string. Most checks of file and error
    // beginnings in these tests are written this way.
    EXPECT_EQ(0u, outcome.err.find("\nsymprop: "));
    EXPECT_NE(std::string::npos,
              outcome.err.find("\nSyntax:\tsymprop -p string [-h int] [-v int] [-e float]\n"));
    EXPECT_NE(std::string::npos,
              outcome.err.find("-w : naam bestand met gewichten, zoals bewaard door symprop\n"));
}

TEST(Program, ErrorsAreReportedOnStandardErrorWithStatusOne) {
    TempDir dir;
    dir.write("zinnen.txt", corpus);
    // The second line gives the shape of the net. Its 18 inputs do not match the 30 this corpus
    // needs at the default vector length, so the file is refused on its header; no weights have to
    // follow.
    dir.write("ander.wt", "# Net :\n 18 4 18\n");
    // Each case pairs a command line with the whole of standard error, compared exactly, including
    // the empty lines around the message. The message also serves as the label when the status or
    // the output is wrong.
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
    // Result names start from the pattern file's name, so a case that got as far as saving would
    // have left this file.
    EXPECT_FALSE(dir.exists("zinne000.wt"));
}

TEST(Program, ACompleteRunPrintsTheSummaryTrainsAndSavesTheResultSet) {
    TempDir dir;
    dir.write("zinnen.txt", corpus);
    // With 40 epochs and a step of 10 the statistics come at 0, 10, 20 and 30, and the line of
    // epoch 40 closes the run after a bell.
    const Outcome outcome =
        symprop({"-p", "zinnen.txt", "-m", "40", "-s", "10", "-e", "1"}, dir.path());
    ASSERT_EQ(0, outcome.status) << outcome.err;
    EXPECT_EQ("", outcome.err);
    // The whole output has to match, from the first character to the last. Only the free memory
    // and the figures in the statistics lines are left open, as they differ per run. A statistics
    // line is the epoch in 6 columns and then 72 more characters.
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
    // This marker starts with the bell and the one for epoch 0 with a newline. Both are one
    // character followed by six columns of epoch, so the same offset reaches the total error in
    // either line.
    const auto last = outcome.out.find("\a    40 ");
    // Offset 7 skips the marker's first character and the six epoch columns, and the next 9
    // characters are the column of the total error. The run's starting state is not fixed, so only
    // the direction of the change is tested, not a value.
    EXPECT_GT(std::stod(outcome.out.substr(first + 7, 9)),
              std::stod(outcome.out.substr(last + 7, 9)));

    const std::string log = dir.read("zinne000.log");
    // The group catches the starting state, which the second run needs. The tail is written
    // (.|\n)* because a dot does not match a newline in this regex grammar.
    const std::regex log_head(
        "# symprop -p zinnen\\.txt -m 40 -s 10 -e 1\n# 40 epochs\n# begintoestand ([0-9]+)\n"
        "Fouten over 3 patronen \\* 18 uitvoercellen:\n  Totaal:(.|\n)*");
    std::smatch head;
    // The match results hold iterators into log, so log has to be a named string that outlives
    // head. A failed match must stop the test here, since head[1] would then be empty and
    // std::stoul would throw.
    ASSERT_TRUE(std::regex_match(log, head, log_head)) << log;
    // The clock's low 16 bits; -S with them repeats the run file for file.
    const unsigned long starting_state = std::stoul(head[1]);
    EXPECT_LT(starting_state, 65536u);
    // The second run gets the number 001 because the first one's files are still there. The added
    // -z silences it without changing what it saves.
    const Outcome again = symprop(
        {"-p", "zinnen.txt", "-m", "40", "-s", "10", "-e", "1", "-S", head[1].str(), "-z"},
        dir.path());
    ASSERT_EQ(0, again.status) << again.err;
    EXPECT_EQ(dir.read("zinne000.wt"), dir.read("zinne001.wt"));
    EXPECT_EQ(dir.read("zinne000.vec"), dir.read("zinne001.vec"));
    // The logs cannot be compared whole: the first line repeats the arguments, and these now
    // include -S and -z. Only the head is checked, with the same starting state in both places.
    EXPECT_EQ(0u, dir.read("zinne001.log")
                      .find("# symprop -p zinnen.txt -m 40 -s 10 -e 1 -S " + head[1].str() +
                            " -z\n# 40 epochs\n# begintoestand " + head[1].str() + "\n"));
    EXPECT_EQ(0u,
              dir.read("zinne000.wt").find("# Net :\n 30 15 18\n# In [0] -> Hidden [1, 15] :\n"));
    // The vector file opens with the vector length, followed by the word !NILL and its values.
    EXPECT_EQ(0u, dir.read("zinne000.vec").find("6\n!NILL\n        0.050000\n"));
}

TEST(Program, ResumesExactlyFromItsOwnResultFiles) {
    TempDir dir;
    dir.write("zin.txt", "de jongen eet / jongen eet\n");
    // Result names take the first five characters of the pattern file's name, with the dot turned
    // into an underscore, and a number of three digits: zin.txt gives zin_t000 and zinnen.txt
    // gives zinne000.
    ASSERT_EQ(0, symprop({"-p", "zin.txt", "-m", "25", "-z"}, dir.path()).status);
    // A single pattern read with -w and -l leaves nothing to chance: two
    // resumed runs agree to the byte, and without training they save exactly
    // what they read.
    const Outcome zero = symprop(
        {"-p", "zin.txt", "-w", "zin_t000.wt", "-l", "zin_t000.vec", "-m", "0"}, dir.path());
    ASSERT_EQ(0, zero.status) << zero.err;
    // The -m 0 run wrote number 001 after reading 000, so equal bytes show that reading and
    // writing lose nothing, neither digits nor layout.
    EXPECT_EQ(dir.read("zin_t000.wt"), dir.read("zin_t001.wt"));
    EXPECT_EQ(dir.read("zin_t000.vec"), dir.read("zin_t001.vec"));
    EXPECT_NE(std::string::npos, zero.out.find(" Gewichten:     zin_t000.wt\n"));
    EXPECT_NE(std::string::npos, zero.out.find(" Vectoren:      zin_t000.vec\n"));

    // The run stops early when the largest error falls below the -q bound. An error is not
    // negative, so -q 0 rules that out and both runs do all 30 epochs.
    const std::vector<std::string> resume = {
        "-p", "zin.txt", "-w", "zin_t000.wt", "-l", "zin_t000.vec", "-m", "30", "-q", "0", "-V"};
    const Outcome once = symprop(resume, dir.path());
    // Numbers 000 and 001 are taken by the runs above, so these two save as 002 and 003. They have
    // to run in turn for the file names below to hold.
    const Outcome twice = symprop(resume, dir.path());
    ASSERT_EQ(0, once.status);
    ASSERT_EQ(0, twice.status);
    EXPECT_NE(std::string::npos, once.out.find("     0   0\r"));  // the -V counters
    // Apart from the free memory and the counter of the result names, the two
    // runs print the same.
    const auto comparable = [](const std::string& out) {
        std::string text = without_progress(out);
        // This cuts from the label up to the unit and leaves " bytes" in place. Both have to be in
        // the output: a label that is not found gives npos as the position, and erase then throws.
        text.erase(text.find(" Vrij geheugen"),
                   text.find(" bytes\n") - text.find(" Vrij geheugen"));
        return std::regex_replace(text, std::regex("zin_t00[23]"), "zin_t00N");
    };
    EXPECT_EQ(comparable(once.out), comparable(twice.out));
    EXPECT_EQ(dir.read("zin_t002.wt"), dir.read("zin_t003.wt"));
    EXPECT_EQ(dir.read("zin_t002.vec"), dir.read("zin_t003.vec"));
    // Equal files alone would also come from runs that trained nothing. These two checks show that
    // the 30 epochs did change the weights and the vectors.
    EXPECT_NE(dir.read("zin_t001.wt"), dir.read("zin_t002.wt"));
    EXPECT_NE(dir.read("zin_t001.vec"), dir.read("zin_t002.vec"));
}

TEST(Program, ResultNamesSkipExistingFilesAndFollowTheDirectory) {
    TempDir dir;
    dir.write("data/zinnen.txt", corpus);
    // Only one of the three extensions is taken under number 000. The number is free only if all
    // three names are, so the whole set moves on to 001 and no run's files get mixed with
    // another's.
    dir.write("data/zinne000.vec", "keep");
    const Outcome outcome = symprop({"-p", "data/zinnen.txt", "-m", "1"}, dir.path());
    ASSERT_EQ(0, outcome.status);
    EXPECT_EQ("keep", dir.read("data/zinne000.vec"));
    EXPECT_FALSE(dir.exists("data/zinne000.wt"));
    EXPECT_TRUE(dir.exists("data/zinne001.wt"));
    EXPECT_TRUE(dir.exists("data/zinne001.vec"));
    EXPECT_TRUE(dir.exists("data/zinne001.log"));
    // The notice gives the name with its directory, as the user would have to type it from where
    // the program was started.
    EXPECT_NE(std::string::npos, outcome.out.find("Resultaten bewaard in data/zinne001.log\n"));
}

TEST(Program, NoSaveWritesNothingAndQuietPrintsNothing) {
    TempDir dir;
    dir.write("zinnen.txt", corpus);
    const Outcome no_save = symprop({"-p", "zinnen.txt", "-m", "2", "-x"}, dir.path());
    ASSERT_EQ(0, no_save.status);
    EXPECT_NE(std::string::npos,
              no_save.out.find(" Resultaten worden niet in een bestand bewaard\n Vrij geheugen: "));
    // The summary's own notice ends in "bestand bewaard" and so does not contain this text, which
    // comes only from the notices of files written.
    EXPECT_EQ(std::string::npos, no_save.out.find("bewaard in"));
    EXPECT_FALSE(dir.exists("zinne000.wt"));
    EXPECT_FALSE(dir.exists("zinne000.vec"));
    EXPECT_FALSE(dir.exists("zinne000.log"));

    const Outcome quiet = symprop({"-p", "zinnen.txt", "-m", "2", "-z"}, dir.path());
    ASSERT_EQ(0, quiet.status);
    EXPECT_EQ("", quiet.out);
    EXPECT_EQ("", quiet.err);
    // Quiet concerns the output alone; the results are still saved. They get number 000 because
    // the -x run before left no files in the same directory.
    EXPECT_TRUE(dir.exists("zinne000.log"));
}

namespace {

// In the child: a file-size limit of `bytes` that makes writes fail with
// EFBIG instead of ending the program with SIGXFSZ.
void limit_file_size(rlim_t bytes) {
    // Both an ignored signal and a resource limit survive exec, so setting them in the child
    // before the program starts is enough. Without this line the default action of SIGXFSZ would
    // end the program before it could report the failed write.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, bytes};
    setrlimit(RLIMIT_FSIZE, &limit);
}

// Starts symprop with `arguments` in `dir`, waits for its first statistics
// line and sends it `signal_number`.
Started signalled_in_training(const std::vector<std::string>& arguments, const TempDir& dir,
                              int signal_number, const std::function<void()>& setup = {}) {
    const Started started = start_program_at(SYMPROP_BINARY, arguments, dir.path(), setup);
    // The wait is bounded, so a program that never reaches training cannot hang the tests. After
    // 60 seconds the signal is sent all the same, and the caller's checks on status and output
    // then fail.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The line of epoch 0 shows that the program has come to its training. A signal sent earlier
    // would test the start of the program instead of the interruption of a run.
    while (output_so_far(started).find("\n     0 ") == std::string::npos &&
           std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The child is returned still running or ending. The caller has to pass it to finish to get
    // its status, and may send further signals before that.
    kill(started.pid, signal_number);
    return started;
}

}  // namespace

TEST(Program, RunsStartedTogetherInOneDirectoryEachKeepACompleteSet) {
    TempDir dir;
    dir.write("zinnen.txt", corpus);
    // Run n has vector length n + 1 and n + 2 hidden units, so each of its
    // three files tells which run wrote it.
    const int runs = 24;
    // All runs are started before the first one is waited for, so that they overlap while choosing
    // names. Starting and finishing them one by one would test nothing about sharing a directory.
    std::vector<Started> started;
    for (int n = 0; n < runs; ++n) {
        started.push_back(start_program_at(SYMPROP_BINARY,
                                           {"-p", "zinnen.txt", "-m", "2", "-z", "-v",
                                            std::to_string(n + 1), "-h", std::to_string(n + 2)},
                                           dir.path()));
    }
    for (const Started& run : started) {
        const Outcome outcome = finish(run);
        EXPECT_EQ(0, outcome.status) << outcome.err;
    }
    std::set<std::string> expected{"zinnen.txt"};
    std::set<int> lengths;
    // The numbers must come out as 0 to 23 without gaps, but which run got which number depends on
    // timing. The loop therefore goes by name and learns the run from the log.
    for (int n = 0; n < runs; ++n) {
        char base[16];
        std::snprintf(base, sizeof base, "zinne%03i", n);
        for (const char* extension : {".wt", ".vec", ".log"})
            expected.insert(base + std::string(extension));
        const std::string log = dir.read(base + std::string(".log"));
        int length = 0, hidden = 0;
        // The log's first line repeats the arguments, which give this run's length and hidden
        // units. Both conversions must succeed, since the checks below build on them.
        ASSERT_EQ(2, std::sscanf(log.c_str(), "# symprop -p zinnen.txt -m 2 -z -v %d -h %d",
                                 &length, &hidden))
            << base << ": " << log;
        lengths.insert(length);
        EXPECT_EQ(length + 1, hidden) << base;
        char header[64];
        // The corpus gives five input words and three output words. The run with n = 3 has length
        // 4 and 5 hidden units, so its weights must begin with the shape 20 5 12. Another run's
        // weights under this name would show a different shape.
        std::snprintf(header, sizeof header, "# Net :\n %d %d %d\n", 5 * length, hidden,
                      3 * length);
        EXPECT_EQ(0u, dir.read(base + std::string(".wt")).find(header)) << base;
        EXPECT_EQ(0u, dir.read(base + std::string(".vec")).find(std::to_string(length) + "\n!NILL\n"))
            << base;
    }
    EXPECT_EQ(static_cast<std::size_t>(runs), lengths.size());  // every run is there once
    // The comparison covers the whole directory: 24 times three files and the pattern file. A
    // leftover temporary file or a lock would fail here as much as a missing result.
    EXPECT_EQ(expected, dir.entries());
}

TEST(Program, ASaveBeyondTheFileSizeLimitLeavesNoFileBehind) {
    TempDir dir;
    dir.write("zinnen.txt", corpus);
    // The weights are the first file to outgrow the limit, as the expected message shows. With -z
    // there is no statistics output that could meet the limit as well.
    const Outcome outcome = run_program_at(SYMPROP_BINARY, {"-p", "zinnen.txt", "-m", "3", "-z"},
                                           dir.path(), {}, [] { limit_file_size(4096); });
    EXPECT_EQ(1, outcome.status);
    EXPECT_EQ("\nError symprop: Kan bestand zinne000.wt niet schrijven: File too large\n\n",
              outcome.err);
    // A set is kept whole or not at all: the partly written weights are gone, and no vectors or
    // log stand beside them.
    EXPECT_EQ(std::set<std::string>{"zinnen.txt"}, dir.entries());
}

TEST(Program, ARunThatCouldNotSaveIsRefusedBeforeTraining) {
    TempDir dir;
    dir.write("ab", corpus);
    // A name shorter than five characters is filled up with zeros, so ab gives ab000 and then the
    // number: ab000000 to ab000999. The loop takes all thousand numbers, and a log alone is enough
    // to make a number unavailable.
    for (int n = 0; n <= 999; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "ab000%03i.log", n);
        dir.write(name, "");
    }
    // With 30000 epochs and no error bound, a refusal that came only after training would also
    // cost the test a long wait.
    const std::vector<std::string> long_run = {"-m", "30000", "-q", "0"};
    std::vector<std::string> arguments = {"-p", "ab"};
    arguments.insert(arguments.end(), long_run.begin(), long_run.end());
    const Outcome no_name = symprop(arguments, dir.path());
    EXPECT_EQ(1, no_name.status);
    EXPECT_EQ("\nError symprop: Geen vrije naam voor de resultaten van ab\n\n", no_name.err);
    // The summary was printed and the table of statistics was not, which places the refusal
    // between the two.
    EXPECT_NE(std::string::npos, no_name.out.find(" Vrij geheugen: "));
    EXPECT_EQ(std::string::npos, no_name.out.find(" Epoch"));  // no epoch began
    // -x saves nothing, so it needs no name.
    arguments.push_back("-x");
    // The value may be joined to its option letter. Placed after the earlier -m 30000, this one is
    // there to keep the run to a single epoch.
    arguments.push_back("-m1");
    EXPECT_EQ(0, symprop(arguments, dir.path()).status);

    // A pattern file read through the process's descriptor table would put
    // the results in a directory not its own: refused before it is read.
    const std::string pattern_file = dir.path("ab");
    arguments = {"-p", "/proc/self/fd/3"};
    arguments.insert(arguments.end(), long_run.begin(), long_run.end());
    // The child opens the pattern file and puts it on descriptor 3, where the path in the
    // arguments looks for it. If open happens to return 3 itself, dup2 leaves it as it is. The
    // file is opened without close-on-exec, so it is still there when the program starts.
    const Outcome descriptor = run_program_at(SYMPROP_BINARY, arguments, "", {}, [&] {
        dup2(open(pattern_file.c_str(), O_RDONLY), 3);
    });
    EXPECT_EQ(1, descriptor.status);
    EXPECT_EQ("\nError symprop: Bestand /proc/self/fd/3 is geen gewoon bestand: de resultaten "
              "kunnen er niet naast bewaard worden (-x traint zonder te bewaren)\n\n",
              descriptor.err);
    // Here even the summary is absent, unlike in the case without a free name, because the refusal
    // comes before the patterns are read.
    EXPECT_EQ("", descriptor.out);
}

TEST(Program, AResultDirectoryThatTakesNoNewFileIsReportedBeforeTraining) {
    // Read-only for this run alone: a mount of its own as root (whom no
    // permission stops), else a directory without write permission.
    TempDir dir;
    dir.write("ab", corpus);
    // Root passes every permission check, so chmod only serves other users, while making a mount
    // needs privileges. The two ways exclude each other, and each step below asks which one
    // applies.
    const bool root = geteuid() == 0;
    const std::string read_only = dir.path();
#if defined(__linux__)
    const auto mount_read_only = [&] {
        // The order matters. A new mount namespace comes first, and its mounts are made private so
        // that nothing spreads back to the system. Binding the directory onto itself makes it a
        // mount of its own, which can then be remounted read-only. The final chdir is needed
        // because the working directory still refers to the directory beneath the new mount. For a
        // user other than root the condition is false at once and nothing is done.
        if (root && (unshare(CLONE_NEWNS) != 0 ||
                     mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                     mount(read_only.c_str(), read_only.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
                     mount(nullptr, read_only.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
                           nullptr) != 0 ||
                     chdir(read_only.c_str()) != 0))  // into the read-only mount
            _exit(125);
    };
    // A trial with a program that does nothing shows whether the mounts can be made, as containers
    // often forbid them even to root. The namespace ends with that child, so the real run makes
    // its own again.
    if (root && run_program_at("/bin/true", {}, read_only, {}, mount_read_only).status != 0)
        GTEST_SKIP() << "no mount namespace of its own can be made here, and root writes anywhere";
#else
    const auto mount_read_only = [] {};
    if (root) GTEST_SKIP() << "no mount namespaces on this system, and root writes anywhere";
#endif
    if (!root) chmod(read_only.c_str(), 0555);
    const Outcome unwritable = run_program_at(SYMPROP_BINARY, {"-p", "ab", "-m", "30000", "-q", "0"},
                                              read_only, {}, mount_read_only);
    // The permission is given back before any check, so the directory can be listed and emptied
    // whatever the checks find.
    if (!root) chmod(read_only.c_str(), 0755);
    EXPECT_EQ(1, unwritable.status);
    // Only the beginning is compared, because the reason differs between the two ways: a read-only
    // file system for the mount, a missing permission for chmod.
    EXPECT_EQ(0u, unwritable.err.find("\nError symprop: Kan bestand ab000000.wt niet schrijven: "))
        << unwritable.err;
    EXPECT_EQ(std::string::npos, unwritable.out.find(" Epoch"));  // no epoch began
    EXPECT_EQ(std::set<std::string>{"ab"}, dir.entries());
}

TEST(Program, StandardOutputThatCannotBeWrittenEndsWithOneAfterSaving) {
    TempDir dir;
    dir.write("zinnen.txt", corpus);
    // Writes to /dev/full fail with ENOSPC, which is the reason shown in the message. As output is
    // the only thing that fails, the run must finish and save, and report the loss at its end.
    const Outcome full = run_program_at(SYMPROP_BINARY, {"-p", "zinnen.txt", "-m", "3"},
                                        dir.path(), {},
                                        [] { dup2(open("/dev/full", O_WRONLY), 1); });
    EXPECT_EQ(1, full.status);
    EXPECT_EQ("\nError symprop: Kan de uitvoer niet schrijven: No space left on device\n\n",
              full.err);
    EXPECT_EQ(0u, dir.read("zinne000.log").find("# symprop -p zinnen.txt -m 3\n# 3 epochs\n# begintoestand "));

    // A closed standard output is /dev/null: the progress lands in no file.
    const Outcome closed = run_program_at(SYMPROP_BINARY, {"-p", "zinnen.txt", "-m", "3", "-V"},
                                          dir.path(), {}, [] { close(1); });
    EXPECT_EQ(0, closed.status) << closed.err;
    EXPECT_EQ(0u, dir.read("zinne001.log")
                      .find("# symprop -p zinnen.txt -m 3 -V\n# 3 epochs\n# begintoestand "));
    // A new file gets the lowest free descriptor. If 1 were left free, the first file opened would
    // become standard output and the -V counters would land in it. Weights that begin with their
    // own header show that this did not happen.
    EXPECT_EQ(0u, dir.read("zinne001.wt").find("# Net :\n"));

    // The analysis program follows the same rule for its output. It reads the vectors that the
    // first run saved although its own output had failed.
    const Outcome analysed =
        run_program_at(SYMPROP_ANALYSE_BINARY, {"-c", "-l", "zinne000.vec"}, dir.path(), {},
                       [] { dup2(open("/dev/full", O_WRONLY), 1); });
    EXPECT_EQ(1, analysed.status);
    EXPECT_EQ(
        "\nError symprop-analyse: Kan de uitvoer niet schrijven: No space left on device\n\n",
        analysed.err);
}

TEST(Program, AReaderOfStandardOutputThatHasGoneEndsNoRunAndNoSave) {
    TempDir dir;
    dir.write("zinnen.txt", corpus);
    // A closed pipe, whatever SIGPIPE's handling at start: the run goes on,
    // saves its set and reports the lost output.
    for (const auto action : {SIG_DFL, SIG_IGN}) {
        // The pipe is made in the child, so no other process holds its read end. Once that is
        // closed, each write to descriptor 1 fails with EPIPE.
        const Outcome closed = run_program_at(SYMPROP_BINARY, {"-p", "zinnen.txt", "-m", "3"},
                                              dir.path(), {}, [action] {
                                                  int ends[2];
                                                  // A status of its own keeps a failed setup apart
                                                  // from the 1 that the program returns. _exit also
                                                  // keeps the forked copy from running the test
                                                  // program's exit handlers.
                                                  if (pipe(ends) != 0) _exit(126);
                                                  close(ends[0]);
                                                  dup2(ends[1], 1);
                                                  // This is the handling the program inherits. With
                                                  // SIG_DFL a write to the pipe would kill it unless
                                                  // it changes the handling itself; with SIG_IGN the
                                                  // write merely fails. Both must end the same way.
                                                  std::signal(SIGPIPE, action);
                                              });
        EXPECT_EQ(1, closed.status);
        EXPECT_EQ("\nError symprop: Kan de uitvoer niet schrijven: Broken pipe\n\n", closed.err);
    }
    EXPECT_TRUE(dir.exists("zinne000.log"));
    EXPECT_TRUE(dir.exists("zinne001.log"));

    // As `symprop -V ... | head -c N` with a reader that leaves once training
    // has ended (the bell): the counters of the evaluation and of the log
    // that follow, more than the pipe holds, meet no reader.
    std::string many;
    const char* const people[] = {"jan", "piet", "marie", "els", "kees"};
    // Each pattern gets a word of its own, for example "marie eet 7 / 7 eet" for n = 7, where 7 %
    // 5 picks the third name. The 1500 patterns are there to make the counters after training
    // long.
    for (int n = 0; n < 1500; ++n)
        many += std::string(people[n % 5]) + " eet " + std::to_string(n) + " / " +
                std::to_string(n) + " eet\n";
    dir.write("veel.txt", many);
    int ends[2];
    ASSERT_EQ(0, pipe(ends));
#if defined(F_SETPIPE_SZ)
    // A smaller pipe fills sooner, so the program is still writing when the reader leaves. In a
    // pipe that took all the remaining output no write would fail, and the run would end with 0.
    fcntl(ends[0], F_SETPIPE_SZ, 4096);  // Linux; elsewhere the pipe keeps its size
#endif
    const Started started = start_program_at(
        SYMPROP_BINARY, {"-p", "veel.txt", "-m", "1", "-V"}, dir.path(), [&] {
            // The child has to give up its copy of the read end. Otherwise the program would
            // itself count as a reader of its own output, and its writes would block on a full
            // pipe instead of failing.
            close(ends[0]);
            dup2(ends[1], 1);
            close(ends[1]);
            std::signal(SIGPIPE, SIG_DFL);
        });
    // The test gives up its copy of the write end for the opposite reason: as long as it is open,
    // read does not report the end of the output, and the loop below would wait forever if the
    // program ended without a bell.
    close(ends[1]);
    std::string shown;
    char text[256];
    ssize_t length;
    // The loop stops at the piece that holds the bell, or at the end of the output or an error.
    // Whether the bell was really seen is checked after the run has been collected.
    while (shown.find('\a') == std::string::npos && (length = read(ends[0], text, sizeof text)) > 0)
        shown.append(text, static_cast<std::size_t>(length));
    // From here on the pipe has no reader, so the next write of the program fails.
    close(ends[0]);
    const Outcome left = finish(started);
    EXPECT_NE(std::string::npos, shown.find('\a'));
    EXPECT_EQ(1, left.status);
    EXPECT_EQ("\nError symprop: Kan de uitvoer niet schrijven: Broken pipe\n\n", left.err);
    // The reader left before the evaluation and the log were done, yet the third set must be
    // complete beside the two from the loop above.
    EXPECT_EQ((std::set<std::string>{"zinnen.txt", "zinne000.wt", "zinne000.vec", "zinne000.log",
                                     "zinne001.wt", "zinne001.vec", "zinne001.log", "veel.txt",
                                     "veel_000.wt", "veel_000.vec", "veel_000.log"}),
              dir.entries());
    EXPECT_EQ(0u, dir.read("veel_000.log").find("# symprop -p veel.txt -m 1 -V\n# 1 epochs\n"));
}

TEST(Program, SigtermSigintAndSighupEndTrainingAndSaveTheResults) {
    TempDir dir;
    dir.write("lang.txt", long_corpus());
    // The cases share one directory and run in this order, so each finds the earlier sets in place
    // and gets the next number.
    const struct {
        int signal_number;
        const char* base;
    } cases[] = {{SIGTERM, "lang_000"}, {SIGINT, "lang_001"}, {SIGHUP, "lang_002"}};
    for (const auto& c : cases) {
        const Outcome outcome = finish(signalled_in_training(
            {"-p", "lang.txt", "-m", "30000", "-q", "0", "-s", "1000"}, dir, c.signal_number));
        // A status of 128 plus the signal number is the shell's convention for a command ended by
        // a signal: 143 for SIGTERM (15) and 130 for SIGINT (2).
        EXPECT_EQ(128 + c.signal_number, outcome.status) << outcome.err;
        EXPECT_EQ("Onderbroken door signaal " + std::to_string(c.signal_number) +
                      "; de resultaten zijn bewaard.\n",
                  outcome.err);
        const std::string log = dir.read(c.base + std::string(".log"));
        long epochs = -1;
        ASSERT_EQ(1, std::sscanf(log.c_str(), "# symprop -p lang.txt -m 30000 -q 0 -s 1000\n# %ld epochs",
                                 &epochs))
            << log;
        // Fewer epochs than asked for shows that the signal ended the training, and not that the
        // run was already over when it came.
        EXPECT_LT(epochs, 30000);
        // The last statistics line, of the epochs completed, as at a normal
        // end, but without the bell; then the notices.
        char last[16];
        // The epoch stands right-aligned in six columns, so 417 epochs are looked for as a
        // newline, three spaces, the number and a space.
        std::snprintf(last, sizeof last, "\n%6ld ", epochs);
        const std::string notices = std::string("Gewichten bewaard in ") + c.base +
                                    ".wt\nVectoren bewaard in " + c.base +
                                    ".vec\nResultaten bewaard in " + c.base + ".log\n";
        const std::size_t end = outcome.out.size() - notices.size();
        EXPECT_EQ(notices, outcome.out.substr(end));
        // A statistics line takes 6 + 72 characters and a newline, 79 in all, and the search text
        // begins with the newline before it. The last match must therefore lie 80 characters
        // before the notices, which leaves no room for output between the two.
        EXPECT_EQ(end - 1 - 79, outcome.out.rfind(last)) << outcome.out;
        EXPECT_EQ(std::string::npos, outcome.out.find('\a'));
        EXPECT_EQ(0u, dir.read(c.base + std::string(".wt")).find("# Net :\n 24 12 18\n"));
    }

    // With -x nothing is saved.
    const Outcome no_save = finish(signalled_in_training(
        {"-p", "lang.txt", "-m", "30000", "-q", "0", "-x", "-s", "1000"}, dir, SIGINT));
    EXPECT_EQ(130, no_save.status);
    EXPECT_EQ("Onderbroken door signaal 2; er zijn geen resultaten bewaard.\n", no_save.err);

    // A SIGINT ignored at start (a background job) goes on being ignored.
    const Started background = signalled_in_training(
        {"-p", "lang.txt", "-m", "30000", "-q", "0", "-x", "-s", "1000"}, dir, SIGINT,
        [] { std::signal(SIGINT, SIG_IGN); });
    // The pause gives the ignored SIGINT time to do harm. Had the program taken it, the run would
    // have ended with 130 and named signal 2; status 143 and signal 15 show that only the SIGTERM
    // counted.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kill(background.pid, SIGTERM);
    const Outcome ignored = finish(background);
    EXPECT_EQ(143, ignored.status);
    EXPECT_EQ("Onderbroken door signaal 15; er zijn geen resultaten bewaard.\n", ignored.err);

    // So does a SIGHUP ignored at start (nohup).
    const Started under_nohup = signalled_in_training(
        {"-p", "lang.txt", "-m", "30000", "-q", "0", "-x", "-s", "1000"}, dir, SIGHUP,
        [] { std::signal(SIGHUP, SIG_IGN); });
    // The same proof with the signals changed: a SIGHUP that was acted upon would give 129 instead
    // of the 130 of the SIGINT that follows.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kill(under_nohup.pid, SIGINT);
    const Outcome hangup_ignored = finish(under_nohup);
    EXPECT_EQ(130, hangup_ignored.status);
    EXPECT_EQ("Onderbroken door signaal 2; er zijn geen resultaten bewaard.\n", hangup_ignored.err);

    // The three saving runs account for all files beside the corpus, so none of the runs with -x
    // has left anything.
    EXPECT_EQ((std::set<std::string>{"lang.txt", "lang_000.wt", "lang_000.vec", "lang_000.log",
                                     "lang_001.wt", "lang_001.vec", "lang_001.log", "lang_002.wt",
                                     "lang_002.vec", "lang_002.log"}),
              dir.entries());
}

TEST(Program, AByteOrderMarkIsSkippedAndANulByteRefused) {
    TempDir dir;
    const std::string bom = "\xEF\xBB\xBF";
    dir.write("zinnen.txt", bom + corpus);
    ASSERT_EQ(0, symprop({"-p", "zinnen.txt", "-m", "2", "-z"}, dir.path()).status);
    const std::string vectors = dir.read("zinne000.vec");
    EXPECT_EQ(std::string::npos, vectors.find(bom));
    // A mark that was not skipped would hide the # at the start of the first line, and the comment
    // would be read as a pattern, with # among its words.
    EXPECT_EQ(std::string::npos, vectors.find('#'));  // the comment stayed a comment
    dir.write("bom.wt", bom + dir.read("zinne000.wt"));
    dir.write("bom.vec", bom + vectors);
    // The marked weights and vectors are read and, with -m 0, saved again unchanged. The result
    // must equal the unmarked original, so the mark is neither taken as data nor passed on.
    const Outcome resumed =
        symprop({"-p", "zinnen.txt", "-w", "bom.wt", "-l", "bom.vec", "-m", "0", "-z"}, dir.path());
    EXPECT_EQ(0, resumed.status) << resumed.err;
    EXPECT_EQ(dir.read("zinne000.wt"), dir.read("zinne001.wt"));

    // A captured run whose first line is a statistics line still gives it.
    const Outcome run = symprop({"-p", "zinnen.txt", "-m", "3", "-s", "1"}, dir.path());
    ASSERT_EQ(0, run.status);
    // The + 1 steps over the newline, so the text starts with the line of epoch 0 itself. Without
    // the summary and the table's head before it, a mark stands directly against the first
    // figures.
    const std::string lines = run.out.substr(run.out.find("\n     0 ") + 1);
    dir.write("plain.txt", lines);
    dir.write("bom.txt", bom + lines);
    const Outcome plain = analyse({"-k", "-i", "plain.txt"}, dir.path());
    const Outcome marked = analyse({"-k", "-i", "bom.txt"}, dir.path());
    EXPECT_EQ(0, marked.status) << marked.err;
    // This makes the next comparison worth something: if the first statistics line were lost in
    // both files, their outputs would still be equal.
    EXPECT_NE(std::string::npos, plain.out.find("\n0\t"));
    EXPECT_EQ(plain.out, marked.out);

    // The length is given because the text contains NUL bytes, and a string built from the literal
    // alone would end at the first one.
    dir.write("nul.txt", std::string("de soep / soep\n# a\0b\na\0b / c\n", 30));
    const Outcome nul = symprop({"-p", "nul.txt", "-z"}, dir.path());
    EXPECT_EQ(1, nul.status);
    EXPECT_EQ("\nError symprop: Ongeldig teken in nul.txt, regel 2\n\n", nul.err);
}

TEST(Analyse, APictureThatCannotBeWrittenLeavesNoFileBehind) {
    TempDir dir;
    dir.write("zinnen.txt", corpus);
    ASSERT_EQ(0, symprop({"-p", "zinnen.txt", "-m", "2", "-z"}, dir.path()).status);
    // The limit holds for every regular file the program writes. Standard output goes to a device
    // so that the cluster listing cannot reach the limit first and the picture is what fails.
    const auto limited = [] {
        dup2(open("/dev/null", O_WRONLY), 1);  // devices know no size limit
        limit_file_size(512);
    };
    const Outcome outcome = run_program_at(
        SYMPROP_ANALYSE_BINARY, {"-c", "-l", "zinne000.vec", "-g", "boom.svg"}, dir.path(), {}, limited);
    EXPECT_EQ(1, outcome.status);
    EXPECT_EQ("\nError symprop-analyse: Kan bestand boom.svg niet schrijven: File too large\n\n",
              outcome.err);
    EXPECT_FALSE(dir.exists("boom.svg"));

    // With -f the old picture may be replaced, but only by a complete new one. A program that
    // emptied the file first and then failed would lose both.
    dir.write("boom.svg", "oud");
    const Outcome replacing = run_program_at(SYMPROP_ANALYSE_BINARY,
                                             {"-c", "-l", "zinne000.vec", "-g", "boom.svg", "-f"},
                                             dir.path(), {}, limited);
    EXPECT_EQ(1, replacing.status);
    EXPECT_EQ("oud", dir.read("boom.svg"));
    // No partly written picture may remain under another name either.
    EXPECT_EQ((std::set<std::string>{"zinnen.txt", "zinne000.wt", "zinne000.vec", "zinne000.log",
                                     "boom.svg"}),
              dir.entries());
}

TEST(Analyse, APictureCarriesWordsOfAnyBytesAsWellFormedText) {
    TempDir dir;
    // The words hold three kinds of trouble for an SVG: characters with a meaning in markup, a
    // lone byte E9 that is not valid UTF-8, and a control character that XML 1.0 does not allow.
    dir.write("vreemd.txt",
              "<a&b> eet caf\xE9 / <a&b> eet\n"
              "x\x01y eet \"q\" / x\x01y eet\n");
    ASSERT_EQ(0, symprop({"-p", "vreemd.txt", "-m", "2", "-z"}, dir.path()).status);
    const Outcome clusters = analyse({"-c", "-l", "vreem000.vec", "-g", "boom.svg"}, dir.path());
    ASSERT_EQ(0, clusters.status) << clusters.err;
    const std::string svg = dir.read("boom.svg");
    const std::string fffd = "\xEF\xBF\xBD";
    // The brackets around each label make it the whole text of an element. Markup characters must
    // appear as entities, and each byte that cannot be shown becomes one replacement character, so
    // the word stays recognisable.
    for (const std::string& label :
         {std::string(">&lt;a&amp;b&gt;<"), ">caf" + fffd + "<", ">x" + fffd + "y<",
          std::string(">&quot;q&quot;<")})
        EXPECT_NE(std::string::npos, svg.find(label)) << label;
    EXPECT_EQ(std::string::npos, svg.find('\xE9'));
    EXPECT_EQ(std::string::npos, svg.find('\x01'));
}

TEST(Analyse, WithoutArgumentsPrintsTheUsageAndOptionFaultsAreReported) {
    const Outcome usage = analyse({});
    EXPECT_EQ(1, usage.status);
    EXPECT_EQ("", usage.out);
    EXPECT_EQ(0u, usage.err.find("\nsymprop-analyse: "));
    EXPECT_NE(
        std::string::npos,
        usage.err.find("\nSyntax:\tsymprop-analyse -t -p string -w string -l string [-q float] "
                       "[-K string] [-o string]\n\t\t[-f]\n"));
    // These cases run without a directory of their own, and the files they name are not made. A
    // message about an option instead of a missing file therefore shows that the options are
    // judged before any file is opened; the nergens.vec case has valid options and gets to the
    // file.
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{"-l", "x.vec"}, "Kies een van -t, -c, -k, -d, -j, -R en -H"},
        {{"-t", "-c"}, "Kies een van -t, -c, -k, -d, -j, -R en -H"},
        {{"-j", "-c"}, "Kies een van -t, -c, -k, -d, -j, -R en -H"},
        {{"-j"}, "Optie -l of -u ontbreekt"},
        {{"-j", "-l", "a.vec", "-u", "b"}, "Geef bij -j runs met -l of met -u, niet beide"},
        {{"-j", "-Y", "svd", "-l", "x.vec"}, "Ongeldige waarde voor -Y"},
        {{"-c", "-Y", "pca", "-l", "x.vec"}, "Optie -Y hoort niet bij -c"},
        {{"-d", "-u", "tussen", "-l", "x.vec"}, "Optie -u hoort niet bij -d"},
        {{"-j", "-C", "2", "-l", "x.vec"}, "Optie -C hoort niet bij -j"},
        {{"-t", "-p", "x.pat", "-l", "x.vec"}, "Optie -w ontbreekt"},
        {{"-k"}, "Optie -i ontbreekt"},
        {{"-c", "-l", "nergens.vec"}, "Bestand niet gevonden: nergens.vec"},
        {{"-c", "-b", "0", "-l", "x.vec"}, "Ongeldige waarde voor -b"},
        {{"-x"}, "Illegal option '-x'"},
        // Options that do nothing for the job chosen.
        {{"-c", "-L", "-l", "x.vec"}, "Optie -L hoort niet bij -c"},
        {{"-k", "-i", "run.txt", "-q", "0.1"}, "Optie -q hoort niet bij -k"},
        {{"-d", "-l", "x.vec", "-g", "x.svg"}, "Optie -g hoort niet bij -d"},
        {{"-t", "-b", "3", "-p", "x.pat", "-w", "x.wt", "-l", "x.vec"},
         "Optie -b hoort niet bij -t"},
        {{"-k", "-i", "run.txt", "-T", "Mijn run"}, "Optie -T vraagt om -g"},
        {{"-c", "-n", "3", "-l", "x.vec"}, "Optie -n heet nu -b (naaste buren)"},
        {{"-t", "-p", "x.pat", "-w", "a.wt", "-l", "a.vec", "-w", "b.wt"},
         "Geef bij elke -w een -l"},
        // Result sets are named by words without a dash, for -R only.
        {{"-R", "-i", "run.txt"}, "Geef de resultaten van de runs"},
        {{"-c", "-l", "x.vec", "rolle000.log"}, "Illegal argument"},
        {{"-R", "rolle000.log", "-l", "x.vec"}, "Optie -l hoort niet bij -R"},
        {{"-R", "rolle000.log", "-d"}, "Kies een van -t, -c, -k, -d, -j, -R en -H"},
        // The permutation tests: a count from 0, a seed of digits only up to 2^32 - 1.
        {{"-c", "-P", "-1", "-l", "x.vec"}, "Ongeldige waarde voor -P"},
        {{"-c", "-P", "40000", "-l", "x.vec"}, "Ongeldige waarde voor -P"},
        {{"-c", "-S", "4294967296", "-l", "x.vec"}, "Ongeldige waarde voor -S"},
        {{"-c", "-S", "+5", "-l", "x.vec"}, "Ongeldige waarde voor -S"},
        {{"-c", "-S", "12x", "-l", "x.vec"}, "Ongeldige waarde voor -S"},
        {{"-c", "-S", "", "-l", "x.vec"}, "Ongeldige waarde voor -S"},
        {{"-c", "-S", "-1", "-l", "x.vec"}, "Ongeldige waarde voor -S"},
        {{"-t", "-P", "9", "-p", "x.pat", "-w", "x.wt", "-l", "x.vec"},
         "Optie -P hoort niet bij -t"},
        {{"-d", "-S", "9", "-l", "x.vec"}, "Optie -S hoort niet bij -d"},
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
    // -q 0 makes sure of all 300 epochs, on which the number of rows below depends. -V puts
    // counters with carriage returns between the statistics lines, so the curve is read from the
    // untidiest capture a user can make.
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
    // The seven symbols are the different words of the corpus; the filler !NILL is not clustered.
    EXPECT_NE(std::string::npos,
              clusters.out.find("Dendrogram van 7 symbolen uit zinne000.vec (begintoestand "));
    // The notice goes to standard error, which keeps it out of a listing that is redirected to a
    // file.
    EXPECT_EQ("Figuur bewaard in boom.svg\n", clusters.err);
    EXPECT_TRUE(dir.exists("boom.svg"));

    const Outcome curve = analyse({"-k", "-i", "run.txt"}, dir.path());
    ASSERT_EQ(0, curve.status) << curve.err;
    EXPECT_EQ(1 + 7,
              std::count(curve.out.begin(), curve.out.end(), '\n'));  // header, epochs 0..300 by 50
    EXPECT_NE(std::string::npos, curve.out.find("\n300\t"));
    // With a picture, standard output carries no table.
    const Outcome picture = analyse({"-k", "-i", "run.txt", "-g", "curve.svg", "-L"}, dir.path());
    ASSERT_EQ(0, picture.status) << picture.err;
    EXPECT_EQ("", picture.out);
    EXPECT_EQ("Figuur bewaard in curve.svg\n", picture.err);
    EXPECT_NE(std::string::npos, dir.read("curve.svg").find("Totaal (log)"));
}

TEST(Analyse, AFileThatMayNotBeReplacedIsRefusedBeforeAnyWork) {
    TempDir dir;
    dir.write("zinnen.txt", corpus);
    const Outcome run =
        symprop({"-p", "zinnen.txt", "-m", "20", "-s", "10", "-q", "0"}, dir.path());
    ASSERT_EQ(0, run.status);
    dir.write("run.txt", run.out);
    dir.write("curve.svg", "oud");
    dir.write("uit-woorden.tsv", "oud");
    // Each case is run twice, first without -f and then with it. The -t case has only its second
    // table in the way, so it shows that all names are checked before the first table is written.
    const struct {
        std::vector<std::string> arguments;
        const char* taken;
    } cases[] = {
        {{"-k", "-i", "run.txt", "-g", "curve.svg"}, "curve.svg"},
        {{"-t", "-p", "zinnen.txt", "-w", "zinne000.wt", "-l", "zinne000.vec", "-o", "uit"},
         "uit-woorden.tsv"},
        {{"-c", "-l", "zinne000.vec", "-g", "curve.svg"}, "curve.svg"},
    };
    for (const auto& c : cases) {
        const Outcome refused = analyse(c.arguments, dir.path());
        EXPECT_EQ(1, refused.status) << c.taken;
        EXPECT_EQ("", refused.out) << c.taken;  // not a line of the job's own output
        EXPECT_EQ(std::string("\nError symprop-analyse: Bestand ") + c.taken +
                      " bestaat al (-f vervangt het)\n\n",
                  refused.err);
        // The table written first was not written either.
        if (c.arguments[0] == "-t") {
            EXPECT_FALSE(dir.exists("uit-slots.tsv"));
        }
        EXPECT_EQ("oud", dir.read(c.taken));
        std::vector<std::string> replacing = c.arguments;
        replacing.push_back("-f");
        // The same command with -f must do the work, which also shows that the existing file was
        // the only reason for the refusal.
        const Outcome replaced = analyse(replacing, dir.path());
        EXPECT_EQ(0, replaced.status) << replaced.err;
        EXPECT_NE("oud", dir.read(c.taken));
        // The old text is put back for the next case, as the first and the last case use the same
        // picture.
        dir.write(c.taken, "oud");
    }
}

TEST(Analyse, AResumedRunAppendedToItsCaptureContinuesTheCurve) {
    TempDir dir;
    dir.write("zinnen.txt", corpus);
    const Outcome first =
        symprop({"-p", "zinnen.txt", "-m", "40", "-s", "10", "-q", "0"}, dir.path());
    ASSERT_EQ(0, first.status);
    // The resumed run counts its epochs from 0 again, so the joined capture holds 0 to 40 twice,
    // with a second summary in between.
    const Outcome resumed = symprop({"-p", "zinnen.txt", "-m", "40", "-s", "10", "-q", "0", "-w",
                                     "zinne000.wt", "-l", "zinne000.vec"},
                                    dir.path());
    ASSERT_EQ(0, resumed.status) << resumed.err;
    dir.write("run.txt", first.out + resumed.out);  // as `>>` leaves it
    const Outcome curve =
        analyse({"-k", "-i", "run.txt", "-g", "curve.svg", "-T", "Twee delen"}, dir.path());
    ASSERT_EQ(0, curve.status) << curve.err;
    const std::string svg = dir.read("curve.svg");
    EXPECT_NE(std::string::npos, svg.find(">Twee delen</text>"));
    // One polyline is drawn for each part of a curve. The class picks the lines of the total error
    // and the group takes their list of points.
    const std::regex polyline("class=\"Totaal\"[^>]*points=\"([^\"]*)\"");
    std::vector<std::vector<double>> segments;
    for (auto m = std::sregex_iterator(svg.begin(), svg.end(), polyline);
         m != std::sregex_iterator(); ++m) {
        std::vector<double> xs;
        const std::string list = (*m)[1];
        // A point is written as x,y and only the x is kept. The heights depend on the training,
        // while the horizontal places follow from the epochs alone.
        const std::regex point("([0-9.]+),([0-9.]+)");
        for (auto p = std::sregex_iterator(list.begin(), list.end(), point);
             p != std::sregex_iterator(); ++p)
            xs.push_back(std::stod((*p)[1]));
        segments.push_back(xs);
    }
    // Epochs 0..40 twice: two segments of five points, on one axis of 80
    // epochs from x 80 to x 600, the second starting where the first ended.
    ASSERT_EQ(2u, segments.size());
    // The sizes are asserted because front and back must not be called on an empty vector.
    ASSERT_EQ(5u, segments[0].size());
    ASSERT_EQ(5u, segments[1].size());
    EXPECT_DOUBLE_EQ(80, segments[0].front());
    // The axis is 600 - 80 = 520 wide for 80 epochs, so the end of the first part lies at 80 + 520
    // * 40 / 80 = 340. The second part's epoch 0 takes that same place.
    EXPECT_DOUBLE_EQ(340, segments[0].back());
    EXPECT_DOUBLE_EQ(340, segments[1].front());
    EXPECT_DOUBLE_EQ(600, segments[1].back());
}

TEST(Analyse, TablesForOtherTools) {
    TempDir dir;
    dir.write("zinnen.txt", corpus);
    const Outcome run =
        symprop({"-p", "zinnen.txt", "-m", "300", "-s", "100", "-q", "0"}, dir.path());
    ASSERT_EQ(0, run.status);
    dir.write("run.txt", run.out);

    const Outcome test =
        analyse({"-t", "-p", "zinnen.txt", "-w", "zinne000.wt", "-l", "zinne000.vec", "-o", "uit"},
                dir.path());
    ASSERT_EQ(0, test.status) << test.err;
    EXPECT_EQ(
        "Tabel bewaard in uit-slots.tsv\nTabel bewaard in uit-woorden.tsv\nTabel bewaard in "
        "uit-runs.tsv\n",
        test.err);
    const std::string slots = dir.read("uit-slots.tsv");
    EXPECT_EQ(0u, slots.find("pattern\tslot\tinput\ttarget\tdecoded\tright\tdistance_decoded\t"
                             "distance_target\tmean_error\tlargest_error\n1\t1\t"
                             "de jongen eet de soep\tjongen\t"));
    // One header line and a row for each slot of each pattern: 1 + 3 * 3 = 10 lines.
    EXPECT_EQ(1 + 3 * 3, std::count(slots.begin(), slots.end(), '\n'));
    // The run is named by its result base and the seed its log gives.
    const std::string log = dir.read("zinne000.log");
    // The label "# begintoestand " is 16 characters long, so the seed starts right after it and
    // runs to the end of the line. It differs per run and has to be read back before it can be
    // expected elsewhere.
    const std::size_t seed_at = log.find("# begintoestand ") + 16;
    const std::string seed = log.substr(seed_at, log.find('\n', seed_at) - seed_at);
    EXPECT_NE(std::string::npos, test.out.find("Run zinne000 (begintoestand " + seed + "): "));
    const std::string runs = dir.read("uit-runs.tsv");
    EXPECT_EQ(0u, runs.find("run\tseed\tpatterns\tslots\t"));
    EXPECT_NE(std::string::npos, runs.find("\nzinne000\t" + seed + "\t3\t3\t"));

    const Outcome vectors = analyse({"-d", "-l", "zinne000.vec"}, dir.path());
    ASSERT_EQ(0, vectors.status) << vectors.err;
    // With a single vector file the table starts at the word; the columns for run and seed appear
    // only when several are given.
    EXPECT_EQ(0u, vectors.out.find("word\tv1\tv2\tv3\tv4\tv5\tv6\n!NILL\t0.05\t0.05\t"));
    EXPECT_EQ(1 + 9, std::count(vectors.out.begin(), vectors.out.end(), '\n'));

    // Naming the same capture twice is allowed and gives its rows twice. With more than one
    // capture a first column tells them apart.
    const Outcome curve =
        analyse({"-k", "-i", "run.txt", "-i", "run.txt", "-o", "uit"}, dir.path());
    ASSERT_EQ(0, curve.status) << curve.err;
    EXPECT_EQ("", curve.out);
    EXPECT_EQ("Tabel bewaard in uit-curve.tsv\n", curve.err);
    const std::string table = dir.read("uit-curve.tsv");
    EXPECT_EQ(0u, table.find("capture\tepoch\ttotaal\t"));
    // A step of 100 up to 300 gives the epochs 0, 100, 200 and 300, so the table has one header
    // and four rows for each of the two captures.
    EXPECT_EQ(1 + 2 * 4, std::count(table.begin(), table.end(), '\n'));
    EXPECT_NE(std::string::npos, table.find("\nrun.txt\t300\t"));
    // The picture's legend names each capture's run by result base and seed.
    const Outcome drawn =
        analyse({"-k", "-i", "run.txt", "-i", "run.txt", "-g", "curve.svg"}, dir.path());
    ASSERT_EQ(0, drawn.status) << drawn.err;
    const std::string svg = dir.read("curve.svg");
    const std::string legend = ">run.txt: zinne000 (begintoestand " + seed + ")</text>";
    const std::size_t first = svg.find(legend);
    EXPECT_NE(std::string::npos, first) << svg;
    // The search goes on after the first hit, so this demands a second legend entry, one for each
    // capture, although both have the same text.
    EXPECT_NE(std::string::npos, svg.find(legend, first + 1));
}

TEST(Analyse, CurveFieldsThatTouchAreReadAndADoubtfulLineIsRefused) {
    TempDir dir;
    const std::string header =
        " Epoch   Totaal  Hoogste >0.15  Dev.W1  Dev.W2  Gem.W1  Gem.W2 Dev.Vec Gem.Vec\n";
    // Large figures fill their columns and leave no space between them. "     0123456.78" is epoch
    // 0 in six columns and a total of 123456.78 in nine; "0.639121414" is a largest error of 0.639
    // followed by a count of 121414.
    dir.write(
        "groot.txt",
        header +
            "     0123456.78    0.639121414   0.178   0.176  -0.002   0.008   0.040   0.499\n"
            "100000100000.00    0.500100000   0.178   0.176  -0.002   0.008   0.040   0.499\n");
    const Outcome read = analyse({"-k", "-i", "groot.txt"}, dir.path());
    ASSERT_EQ(0, read.status) << read.err;
    EXPECT_EQ(
        "epoch\ttotaal\thoogste\tboven\tdev_w1\tdev_w2\tgem_w1\tgem_w2\tdev_vec\tgem_vec\n"
        "0\t123456.78\t0.639\t121414\t0.178\t0.176\t-0.002\t0.008\t0.04\t0.499\n"
        "100000\t100000\t0.5\t100000\t0.178\t0.176\t-0.002\t0.008\t0.04\t0.499\n",
        read.out);
    // This epoch or total has outgrown its column, and the digits allow more than one division:
    // 1234567 with 123456.78, or 123456 with 7123456.78. The reader must refuse the line instead
    // of picking one.
    dir.write("twijfel.txt",
              header +
                  "1234567123456.78    0.639    18   0.178   0.176  -0.002   0.008   0.040   "
                  "0.499\n");
    const Outcome refused = analyse({"-k", "-i", "twijfel.txt"}, dir.path());
    EXPECT_EQ(1, refused.status);
    EXPECT_EQ("", refused.out);
    EXPECT_EQ(
        "\nError symprop-analyse: Statistiekregel niet eenduidig te lezen in twijfel.txt, "
        "regel 2\n\n",
        refused.err);
}

TEST(Analyse, AStudyOfTwoRunsNamesEachRunByItsSeedInEveryTable) {
    TempDir dir;
    dir.write("zinnen.txt", corpus);
    // de and het have no category: clustered, drawn, not scored.
    dir.write(
        "woorden.cat",
        "jongen\tpersoon\nmeisje\tpersoon\nsoep\tvoedsel\neet\twerkwoord\nkookt\twerkwoord\n");
    // Fixed starting states make the seeds known beforehand. The runs save in turn, so seed 11
    // belongs to zinne000 and seed 12 to zinne001.
    for (const char* seed : {"11", "12"}) {
        const Outcome run = symprop({"-p", "zinnen.txt", "-m", "50", "-S", seed, "-z"}, dir.path());
        ASSERT_EQ(0, run.status) << run.err;
    }
    const std::vector<std::pair<std::string, std::string>> runs = {{"zinne000", "11"},
                                                                   {"zinne001", "12"}};
    // Every row of a table whose first cells name a run names one of the
    // two by its seed; `spread` rows (the mean and deviation) aside.
    const auto expect_named_rows = [&](const std::string& table, std::size_t spread) {
        const std::string text = dir.read(table);
        // A fatal failure leaves only this lambda; the test itself goes on with the next table.
        ASSERT_EQ(0u, text.find("run\tseed\t")) << table;
        std::size_t rows = 0, named[2] = {0, 0};
        // The loop starts after the header and jumps from one line start to the next. It relies on
        // each row ending in a newline: the step past the last one gives text.size() and ends the
        // loop.
        for (std::size_t at = text.find('\n') + 1; at < text.size(); at = text.find('\n', at) + 1) {
            ++rows;
            // The length covers both names and the two tabs after them, so the run and its seed
            // must both match as whole cells. A row with the right run but the other's seed is
            // counted for neither and makes the total fall short.
            for (std::size_t r = 0; r < runs.size(); ++r)
                named[r] += text.compare(at, runs[r].first.size() + runs[r].second.size() + 2,
                                         runs[r].first + "\t" + runs[r].second + "\t") == 0;
        }
        EXPECT_GT(named[0], 0u) << table;
        // Both runs have the same patterns and words, so they must fill the same number of rows.
        EXPECT_EQ(named[0], named[1]) << table;
        EXPECT_EQ(rows, named[0] + named[1] + spread) << table;
    };

    const Outcome test =
        analyse({"-t", "-p", "zinnen.txt", "-w", "zinne000.wt", "-l", "zinne000.vec", "-w",
                 "zinne001.wt", "-l", "zinne001.vec", "-K", "woorden.cat", "-o", "uit"},
                dir.path());
    ASSERT_EQ(0, test.status) << test.err;
    for (const auto& [base, seed] : runs) {
        EXPECT_NE(std::string::npos, test.out.find("Run " + base + " (begintoestand " + seed +
                                                   "): " + base + ".wt met " + base + ".vec\n"));
        EXPECT_NE(std::string::npos,
                  test.out.find("\n  " + base + "            " + seed + "           "));
    }
    EXPECT_NE(std::string::npos, test.out.find("  Zelfde categorie: "));
    expect_named_rows("uit-slots.tsv", 0);
    expect_named_rows("uit-woorden.tsv", 0);
    // This table closes with a row for the mean and one for the deviation over the runs, which
    // belong to no single run; hence the 2.
    expect_named_rows("uit-runs.tsv", 2);

    const Outcome clusters = analyse({"-c", "-l", "zinne000.vec", "-l", "zinne001.vec", "-K",
                                      "woorden.cat", "-g", "boom.svg", "-o", "uit"},
                                     dir.path());
    ASSERT_EQ(0, clusters.status) << clusters.err;
    // The category file names jongen, meisje, soep, eet and kookt. The other two of the seven
    // words, de and het, stay in the tree but out of the scores.
    EXPECT_NE(std::string::npos,
              clusters.out.find("  5 van de 7 woorden hebben een categorie; de andere tellen "
                                "niet mee\n"));
    for (const auto& [base, seed] : runs) {
        EXPECT_NE(std::string::npos, clusters.out.find("Dendrogram van 7 symbolen uit " + base +
                                                       ".vec (begintoestand " + seed + "):\n"));
        // A picture per run, named after it, the unscored words in grey.
        const std::string svg = dir.read("boom-" + base + ".svg");
        EXPECT_NE(std::string::npos, svg.find(">(geen categorie)</text>")) << base;
        EXPECT_NE(std::string::npos, svg.find(" fill=\"#767676\">de</text>")) << base;
        EXPECT_NE(std::string::npos,
                  svg.find(">Clusters van " + base + ".vec (begintoestand " + seed + ")</text>"));
    }
    expect_named_rows("uit-linkage.tsv", 0);
    expect_named_rows("uit-clusters.tsv", 0);
    expect_named_rows("uit-neighbours.tsv", 0);
    expect_named_rows("uit-scores.tsv", 2);
    const std::string scores = dir.read("uit-scores.tsv");
    // After run, seed and linkage come 7 words, of which 5 have a category, in 3 categories:
    // persoon, voedsel and werkwoord.
    EXPECT_NE(std::string::npos, scores.find("\nzinne000\t11\taverage\t7\t5\t3\t"));

    const Outcome vectors =
        analyse({"-d", "-l", "zinne000.vec", "-l", "zinne001.vec", "-o", "uit"}, dir.path());
    ASSERT_EQ(0, vectors.status) << vectors.err;
    expect_named_rows("uit-vectoren.tsv", 0);
}

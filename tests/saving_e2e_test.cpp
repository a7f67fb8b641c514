// Saving as a user meets it: a signal timed into a long save, names that are
// not regular files (FIFOs and devices made here, never the system's), the
// mode kept by -f, and temporaries left by other processes.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/capture.h"
#include "support/fifo_peer.h"
#include "support/programs.h"
#include "support/temp_dir.h"

namespace {

const char* const corpus =
    "# agent handeling patient\n"
    "de jongen eet de soep / jongen eet soep\n"
    "het meisje eet / meisje eet\n"
    "de soep kookt / !NILL kookt soep\n";

// Whether `dir` holds a temporary file of symprop's with a megabyte written
// (the empty one of the check before training does not count).
bool saving(const TempDir& dir) {
    for (const std::string& name : dir.entries()) {
        struct stat entry;
        if (name.rfind(".symprop-", 0) == 0 && stat(dir.path(name).c_str(), &entry) == 0 &&
            entry.st_size > (1 << 20))
            return true;
    }
    return false;
}

// Starts a run whose save is long (a weights file of about 60 MB) and sends
// it `signals` once its first temporary file is there, 20 ms apart. On a
// loaded machine the signals may come after the part of the save they are
// meant for (`too_late` says so from the outcome): then the run is tried
// again in an emptied directory, up to five times.
template <class TooLate>
Outcome signalled_in_save(const TempDir& dir, const std::vector<int>& signals, TooLate too_late) {
    std::string text;
    const char* const people[] = {"jan", "piet", "marie", "els", "kees"};
    const char* const foods[] = {"soep", "brood", "kaas", "vis", "appel", "peer", "rijst", "taart"};
    for (int n = 0; n < 40; ++n)
        text += std::string(people[n % 5]) + " eet de " + foods[n % 8] + " / " + people[n % 5] +
                " eet " + foods[n % 8] + "\n";
    Outcome outcome;
    for (int attempt = 0; attempt < 5; ++attempt) {
        for (const std::string& name : dir.entries())
            std::filesystem::remove(dir.path(name));
        dir.write("lang.txt", text);
        const Started started = start_program_at(
            SYMPROP_BINARY, {"-p", "lang.txt", "-m", "0", "-v", "500", "-h", "1000"}, dir.path());
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!saving(dir) && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (int signal_number : signals) {
            kill(started.pid, signal_number);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        outcome = finish(started);
        if (!too_late(outcome)) break;
    }
    return outcome;
}

mode_t entry_type(const std::string& name) {
    struct stat entry;
    return lstat(name.c_str(), &entry) == 0 ? entry.st_mode & S_IFMT : 0;
}

}  // namespace

TEST(Saving, AFirstSignalDuringTheSaveLetsItFinish) {
    for (const int signal_number : {SIGTERM, SIGINT}) {
        TempDir dir;
        // Too late: the run had ended before the signal.
        const Outcome outcome = signalled_in_save(
            dir, {signal_number}, [](const Outcome& o) { return o.status == 0; });
        EXPECT_EQ(128 + signal_number, outcome.status) << outcome.err;
        EXPECT_EQ("Onderbroken door signaal " + std::to_string(signal_number) +
                      "; de resultaten zijn bewaard.\n",
                  outcome.err);
        EXPECT_NE(std::string::npos, outcome.out.find("Resultaten bewaard in lang_000.log\n"));
        EXPECT_EQ((std::set<std::string>{"lang.txt", "lang_000.wt", "lang_000.vec", "lang_000.log"}),
                  dir.entries());
        EXPECT_EQ(0u, dir.read("lang_000.wt").find("# Net :\n 2000 1000 1500\n"));
        EXPECT_EQ(0u, dir.read("lang_000.log").find("# symprop -p lang.txt -m 0 -v 500 -h 1000\n"));
    }
}

TEST(Saving, ASecondSignalGivesTheSaveUpAndLeavesNothing) {
    TempDir dir;
    // Too late: the save was done before the second signal.
    const Outcome outcome = signalled_in_save(dir, {SIGTERM, SIGINT}, [](const Outcome& o) {
        return o.err.find("de resultaten zijn bewaard") != std::string::npos;
    });
    EXPECT_EQ(130, outcome.status) << outcome.err;
    EXPECT_EQ("Onderbroken door signaal 2; er zijn geen resultaten bewaard.\n", outcome.err);
    EXPECT_EQ(std::string::npos, outcome.out.find("bewaard in"));
    EXPECT_EQ(std::set<std::string>{"lang.txt"}, dir.entries());
}

TEST(Saving, APatternFileThatIsNotARegularFileIsRefusedUnlessNothingIsSaved) {
    TempDir dir;
    ASSERT_EQ(0, mkfifo(dir.path("zinnen").c_str(), 0600));
    const Outcome refused = symprop({"-p", "zinnen", "-m", "30000", "-q", "0"}, dir.path());
    EXPECT_EQ(1, refused.status);
    EXPECT_EQ(
        "\nError symprop: Bestand zinnen is geen gewoon bestand: de resultaten kunnen er niet "
        "naast bewaard worden (-x traint zonder te bewaren)\n\n",
        refused.err);
    EXPECT_EQ("", refused.out);  // refused before the file is read
    // With -x the FIFO is read as any pattern file.
    const std::string fifo = dir.path("zinnen");
    FifoFeeder feeder(fifo, corpus);
    const Outcome trained = symprop({"-p", "zinnen", "-m", "2", "-x", "-z"}, dir.path());
    EXPECT_TRUE(feeder.finish());
    EXPECT_EQ(0, trained.status) << trained.err;
    EXPECT_EQ(std::set<std::string>{"zinnen"}, dir.entries());
}

TEST(Saving, TheAnalyserWritesIntoFifosAndDevicesAndRefusesADirectory) {
    TempDir dir;
    dir.write("zinnen.txt", corpus);
    ASSERT_EQ(0, symprop({"-p", "zinnen.txt", "-m", "2", "-z"}, dir.path()).status);
    ASSERT_EQ(0, mkfifo(dir.path("fifo").c_str(), 0600));
    // A null device of the test's own, where one can be made (as root).
    const bool device = mknod(dir.path("leeg").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    if (!device) std::printf("no character device here (%s): FIFOs only\n", std::strerror(errno));
    mkdir(dir.path("map").c_str(), 0700);
    for (const bool replace : {false, true}) {
        std::vector<std::string> picture = {"-c", "-l", "zinne000.vec", "-g", "fifo"};
        if (replace) picture.push_back("-f");
        FifoReader reader(dir.path("fifo"));
        const Outcome outcome = analyse(picture, dir.path());
        const std::string svg = reader.finish();
        EXPECT_EQ(0, outcome.status) << outcome.err;
        EXPECT_EQ("Figuur bewaard in fifo\n", outcome.err);
        EXPECT_EQ(0u, svg.find("<svg ")) << svg.substr(0, 40);
        EXPECT_EQ("</svg>\n", svg.substr(svg.size() - 7));

        if (device) {
            picture[4] = "leeg";
            EXPECT_EQ(0, analyse(picture, dir.path()).status);
        }
        // A descriptor name, as /dev/stdout is one: the picture on standard
        // output, after what the job printed there.
        picture[4] = "/proc/self/fd/1";
        const Outcome to_output = analyse(picture, dir.path());
        EXPECT_EQ(0, to_output.status) << to_output.err;
        EXPECT_EQ(outcome.out + svg, to_output.out);

        picture[4] = "map";
        const Outcome directory = analyse(picture, dir.path());
        EXPECT_EQ(1, directory.status);
        EXPECT_EQ("\nError symprop-analyse: Kan bestand map niet schrijven: Is a directory\n\n",
                  directory.err);
    }
    EXPECT_EQ(S_IFIFO, entry_type(dir.path("fifo")));
    if (device) {
        EXPECT_EQ(S_IFCHR, entry_type(dir.path("leeg")));
    }
    EXPECT_EQ(S_IFDIR, entry_type(dir.path("map")));
    std::set<std::string> expected{"zinnen.txt", "zinne000.wt", "zinne000.vec", "zinne000.log",
                                   "fifo", "map"};
    if (device) expected.insert("leeg");
    EXPECT_EQ(expected, dir.entries());
}

TEST(Saving, ReplacingATableKeepsItsMode) {
    TempDir dir;
    dir.write("zinnen.txt", corpus);
    ASSERT_EQ(0, symprop({"-p", "zinnen.txt", "-m", "2", "-z"}, dir.path()).status);
    dir.write("uit-vectoren.tsv", "oud");
    ASSERT_EQ(0, chmod(dir.path("uit-vectoren.tsv").c_str(), 0600));
    const Outcome outcome = analyse({"-d", "-l", "zinne000.vec", "-o", "uit", "-f"}, dir.path());
    EXPECT_EQ(0, outcome.status) << outcome.err;
    EXPECT_EQ(0u, dir.read("uit-vectoren.tsv").find("word\tv1\t"));
    struct stat entry;
    ASSERT_EQ(0, stat(dir.path("uit-vectoren.tsv").c_str(), &entry));
    EXPECT_EQ(0600u, entry.st_mode & 07777);
}

TEST(Saving, TemporariesOfOtherProcessesAreNeverRemoved) {
    TempDir dir;
    dir.write("zinnen.txt", corpus);
    // Left by a killed run: one of symprop's, one of the analyser's, and one
    // of a process that has this run's own number, here or on another host.
    const std::string own_number = ".symprop-" + std::to_string(getpid()) + "-0";
    const std::set<std::string> left = {".symprop-1-0", ".symprop-analyse-1-0", own_number};
    for (const std::string& name : left)
        dir.write(name, "van een ander");
    ASSERT_EQ(0, symprop({"-p", "zinnen.txt", "-m", "2", "-z"}, dir.path()).status);
    ASSERT_EQ(0, analyse({"-c", "-l", "zinne000.vec", "-g", "boom.svg"}, dir.path()).status);
    const Outcome failed = run_program_at(SYMPROP_BINARY, {"-p", "zinnen.txt", "-m", "2", "-z"},
                                          dir.path(), {}, [] {
                                              std::signal(SIGXFSZ, SIG_IGN);
                                              const rlimit limit{4096, 4096};
                                              setrlimit(RLIMIT_FSIZE, &limit);
                                          });
    EXPECT_EQ(1, failed.status);
    std::set<std::string> expected = left;
    for (const char* name : {"zinnen.txt", "zinne000.wt", "zinne000.vec", "zinne000.log", "boom.svg"})
        expected.insert(name);
    EXPECT_EQ(expected, dir.entries());
    for (const std::string& name : left)
        EXPECT_EQ("van een ander", dir.read(name));
}

TEST(Saving, ASeedIsDigitsOnlySoAnUnsetVariableCannotMakeRunsAlike) {
    TempDir dir;
    dir.write("zinnen.txt", corpus);
    // -S $unset -z: the shell passes "-z" as the seed.
    for (const std::vector<std::string>& seed : {std::vector<std::string>{"-S", "-z"},
                                                 {"-S", ""}, {"-S", "7abc"}, {"-S", "0x10"}}) {
        std::vector<std::string> arguments = {"-p", "zinnen.txt", "-m", "2"};
        arguments.insert(arguments.end(), seed.begin(), seed.end());
        const Outcome refused = symprop(arguments, dir.path());
        EXPECT_EQ(1, refused.status) << seed.back();
        EXPECT_EQ("\nError symprop: Ongeldige waarde voor -S\n\n", refused.err) << seed.back();
    }
    EXPECT_EQ(std::set<std::string>{"zinnen.txt"}, dir.entries());
    ASSERT_EQ(0, symprop({"-p", "zinnen.txt", "-m", "2", "-S", "010", "-z"}, dir.path()).status);
    EXPECT_NE(std::string::npos, dir.read("zinne000.log").find("\n# begintoestand 10\n"));
}

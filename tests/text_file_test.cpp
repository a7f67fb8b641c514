// Reading lines, and writing files that appear under their names only whole.
#include "base/text_file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <string>

#include "support/capture.h"
#include "support/temp_dir.h"

namespace {

// The lines of `name` as read_line() gives them, each closed by "|".
std::string lines_of(const std::string& name) {
    InputFile file(name);
    std::string text, line;
    while (file.read_line(line))
        text += line + "|" + std::to_string(file.line_number()) + "|";
    return text;
}

}  // namespace

TEST(InputFile, SkipsAByteOrderMarkAtTheStartOnlyAndCountsLines) {
    TempDir dir;
    const struct {
        const char* text;
        const char* lines;
    } cases[] = {
        {"\xEF\xBB\xBF# kop\r\na\n", "# kop\n|1|a\n|2|"},
        {"\xEF\xBB\xBF", ""},
        {"\xEF\xBB\xBF\n\xEF\xBB\xBF", "\n|1|\xEF\xBB\xBF|2|"},
        {"\xEF\xBB", "\xEF\xBB|1|"},
        {"x\xEF\xBB\xBF\n", "x\xEF\xBB\xBF\n|1|"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.lines, lines_of(dir.write("f.txt", c.text))) << c.text;
}

TEST(OutputFile, AppearsUnderItsNameOnlyWhenClosedAndNeverReplacesUnlessAsked) {
    TempDir dir;
    const std::string name = dir.path("boom.svg");
    const Outcome outcome = run_captured([&] {
        OutputFile file(name);
        file.print("nieuw");
        // Before the close only a hidden temporary exists.
        std::printf("%zu %c %d|", dir.entries().size(), dir.entries().begin()->front(),
                    static_cast<int>(dir.exists("boom.svg")));
        file.close();
    });
    EXPECT_EQ("1 . 0|", outcome.out);
    EXPECT_EQ("", outcome.err);
    EXPECT_EQ(std::set<std::string>{"boom.svg"}, dir.entries());
    EXPECT_EQ("nieuw", dir.read("boom.svg"));

    const Outcome refused = run_captured([&] { OutputFile file(name); });
    EXPECT_EQ(report("Kan bestand " + name + " niet schrijven: File exists"), refused.err);
    const Outcome replaced = run_captured([&] {
        OutputFile file(name, true);
        file.print("vervangen");
        file.close();
    });
    EXPECT_EQ(0, replaced.status);
    EXPECT_EQ("vervangen", dir.read("boom.svg"));
    EXPECT_EQ(std::set<std::string>{"boom.svg"}, dir.entries());
}

TEST(OutputFile, AnInterruptWhileItIsWrittenTakesEffectOnceItIsPublished) {
    TempDir dir;
    for (const int signal_number : {SIGINT, SIGTERM}) {
        const std::string name = dir.path("boom" + std::to_string(signal_number) + ".svg");
        const Outcome outcome = run_captured([&] {
            OutputFile file(name);
            file.print("heel");
            raise(signal_number);  // held back: the default action comes later
            std::printf("%zu|", dir.entries().size());
            std::fflush(stdout);
            file.close();
            std::printf("not reached");
        });
        EXPECT_EQ(signal_number, outcome.signal_number);
        EXPECT_EQ(signal_number == SIGINT ? "1|" : "2|", outcome.out);
        EXPECT_EQ("heel", dir.read("boom" + std::to_string(signal_number) + ".svg"));
    }
    EXPECT_EQ((std::set<std::string>{"boom2.svg", "boom15.svg"}), dir.entries());
}

TEST(OutputFile, AWriteBeyondTheFileSizeLimitLeavesNothingBehind) {
    TempDir dir;
    dir.write("boom.svg", "oud");
    for (const bool replace : {false, true}) {
        const std::string name = dir.path(replace ? "boom.svg" : "nieuw.svg");
        const Outcome outcome = run_captured([&] {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{4096, 4096};  // the captured report fits below it
            setrlimit(RLIMIT_FSIZE, &limit);
            OutputFile file(name, replace);
            for (int n = 0; n < 1000; ++n)
                file.print("%16f\n", n / 7.0);
            file.close();
        });
        EXPECT_EQ(1, outcome.status);
        EXPECT_EQ(report("Kan bestand " + name + " niet schrijven: File too large"), outcome.err);
        EXPECT_EQ(std::set<std::string>{"boom.svg"}, dir.entries());
        EXPECT_EQ("oud", dir.read("boom.svg"));
    }
}

TEST(FileBatch, ATakenNameGivesTheOthersBackAndAnotherBaseCanBeTried) {
    TempDir dir;
    dir.write("x001.vec", "van een ander");
    const Outcome outcome = run_captured([&] {
        FileBatch batch;
        for (const char* extension : {".wt", ".vec", ".log"}) {
            OutputFile file(dir.path(std::string("x001") + extension), batch);
            file.print("%s", extension);
            file.close();
        }
        const auto names = [&](const char* base) {
            return std::vector<std::string>{dir.path(std::string(base) + ".wt"),
                                            dir.path(std::string(base) + ".vec"),
                                            dir.path(std::string(base) + ".log")};
        };
        // x001.wt is published first, then x001.vec is found taken.
        const bool first = batch.publish(names("x001"));
        std::printf("%d %zu|", first, dir.entries().size());
        const bool second = batch.publish(names("x002"));
        std::printf("%d", second);
    });
    EXPECT_EQ("", outcome.err);
    // The three temporaries and the other run's file, then the set under x002.
    EXPECT_EQ("0 4|1", outcome.out);
    EXPECT_EQ((std::set<std::string>{"x001.vec", "x002.wt", "x002.vec", "x002.log"}), dir.entries());
    EXPECT_EQ("van een ander", dir.read("x001.vec"));
    EXPECT_EQ(".wt", dir.read("x002.wt"));
    EXPECT_EQ(".vec", dir.read("x002.vec"));
    EXPECT_EQ(".log", dir.read("x002.log"));
}

TEST(FileBatch, AFailureWhilePublishingRemovesWhatWasPublishedAndEveryTemporary) {
    TempDir dir;
    const Outcome outcome = run_captured([&] {
        FileBatch batch;
        for (const char* name : {"a.wt", "a.vec"}) {
            OutputFile file(dir.path(name), batch);
            file.close();
        }
        batch.publish({dir.path("a.wt"), dir.path("weg/a.vec")});
    });
    EXPECT_EQ(1, outcome.status);
    EXPECT_EQ(report("Kan bestand " + dir.path("weg/a.vec") +
                     " niet schrijven: No such file or directory"),
              outcome.err);
    EXPECT_TRUE(dir.entries().empty());

    // A failed write of one member takes the members written before it too.
    const Outcome own = run_captured([&] {
        FileBatch batch;
        OutputFile first(dir.path("a.wt"), batch);
        first.close();
        std::signal(SIGXFSZ, SIG_IGN);
        // The limit holds for the captured report too: room enough for it.
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        OutputFile second(dir.path("a.log"), batch);
        second.print("%05000d", 0);
        second.close();
    });
    EXPECT_EQ(report("Kan bestand " + dir.path("a.log") + " niet schrijven: File too large"),
              own.err);
    EXPECT_TRUE(dir.entries().empty());
}

TEST(FileBatch, AClaimOnTheNamesFoundAfterTheFirstFileCountsAsATakenName) {
    TempDir dir;
    std::filesystem::create_directory(dir.path("x001"));  // another run's claim
    const Outcome outcome = run_captured([&] {
        FileBatch batch;
        for (const char* extension : {".wt", ".vec"}) {
            OutputFile file(dir.path(std::string("x001") + extension), batch);
            file.print("%s", extension);
            file.close();
        }
        const auto names = [&](const char* base) {
            return std::vector<std::string>{dir.path(std::string(base) + ".wt"),
                                            dir.path(std::string(base) + ".vec")};
        };
        const bool claimed = batch.publish(names("x001"), dir.path("x001"));
        std::printf("%d %zu|", claimed, dir.entries().size());
        // A claim that names nothing stops nothing.
        std::printf("%d", batch.publish(names("x002"), dir.path("x002")));
    });
    EXPECT_EQ("", outcome.err);
    // The claim and the two temporaries, then the pair under x002.
    EXPECT_EQ("0 3|1", outcome.out);
    EXPECT_EQ((std::set<std::string>{"x001", "x002.wt", "x002.vec"}), dir.entries());
    EXPECT_EQ(".wt", dir.read("x002.wt"));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path("x001")));
}

TEST(FileBatch, ADirectoryMadeForTheBatchGoesWithAFailureAndStaysOnceItIsPublished) {
    TempDir dir;
    const std::string made = dir.path("x000");
    for (const bool fail : {true, false}) {
        std::filesystem::create_directory(made);
        const Outcome outcome = run_captured([&] {
            FileBatch batch(made);
            OutputFile first(made + "/a.wt", batch);
            first.close();
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{4096, 4096};  // room for the captured report
            setrlimit(RLIMIT_FSIZE, &limit);
            OutputFile second(made + "/a.vec", batch);
            second.print("%0*d", fail ? 5000 : 10, 0);
            second.close();
            batch.publish({made + "/a.wt", made + "/a.vec"});
        });
        if (fail) {
            EXPECT_EQ(report("Kan bestand " + made + "/a.vec niet schrijven: File too large"),
                      outcome.err);
            EXPECT_TRUE(dir.entries().empty());
        } else {
            EXPECT_EQ(0, outcome.status) << outcome.err;
            EXPECT_EQ(std::set<std::string>{"x000"}, dir.entries());
            EXPECT_EQ(std::string(10, '0'), dir.read("x000/a.vec"));
            EXPECT_TRUE(dir.exists("x000/a.wt"));
        }
    }
}

TEST(CheckWritable, ADirectoryThatTakesNoFileIsReportedForTheNameAsked) {
    TempDir dir;
    const Outcome fine = run_captured([&] { check_writable(dir.path("x.wt")); });
    EXPECT_EQ(0, fine.status);
    EXPECT_TRUE(dir.entries().empty());
    // No one, not even root, creates files among a process's descriptors.
    const Outcome refused = run_captured([] { check_writable("/proc/self/fd/x.wt"); });
    EXPECT_EQ(1, refused.status);
    EXPECT_EQ(0u, refused.err.find("\nError symprop: Kan bestand /proc/self/fd/x.wt niet schrijven: "))
        << refused.err;
}

TEST(StandardOutput, ALostWriteIsReportedAndAClosedDescriptorIsReopened) {
    const Outcome full = run_captured([] {
        dup2(open("/dev/full", O_WRONLY), 1);
        std::printf("weg");
        finish_standard_output();
    });
    EXPECT_EQ(1, full.status);
    EXPECT_EQ(report("Kan de uitvoer niet schrijven: No space left on device"), full.err);

    const Outcome fine = run_captured([] {
        std::printf("alles");
        finish_standard_output();
    });
    EXPECT_EQ(0, fine.status);
    EXPECT_EQ("alles", fine.out);

    TempDir dir;
    const std::string name = dir.path("f");
    const Outcome reopened = run_captured([&] {
        close(0);
        close(1);
        reopen_closed_standard_streams();
        // The new file takes neither of their places (descriptors the test
        // runner left open may come before it).
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT, 0666);
        std::fprintf(stderr, "%d %d %d", fd > 2, fcntl(0, F_GETFD) != -1, fcntl(1, F_GETFD) != -1);
    });
    EXPECT_EQ("1 1 1", reopened.err);
}

// Writing one file that appears under its name only whole: replacing, devices,
// FIFOs, descriptor names, interrupts and the file size limit.
#include "base/output_file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "base/interrupts.h"
#include "base/report.h"
#include "support/capture.h"
#include "support/race_peers.h"
#include "support/temp_dir.h"

namespace {

// The type of the entry `name` (S_IFREG, S_IFIFO, ...), not following a link.
mode_t entry_type(const std::string& name) {
    struct stat entry;
    return lstat(name.c_str(), &entry) == 0 ? entry.st_mode & S_IFMT : 0;
}

// Writes `text` as one file published on its own under `name`.
Outcome write_alone(const std::string& name, bool replace, const std::string& text) {
    return run_captured([&] {
        OutputFile file(name, replace);
        file.print("%s", text.c_str());
        file.close();
    });
}

}  // namespace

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

TEST(OutputFile, AnInterruptWhileItIsWrittenGivesItUpAndOneWhileItIsPublishedComesAfter) {
    TempDir dir;
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        // Held back while the file is written, and taken at its next block.
        TempDir writing;
        const Outcome given_up = run_captured([&] {
            OutputFile file(writing.path("boom.svg"));
            file.print("heel");
            raise(signal_number);
            std::printf("%zu|", writing.entries().size());
            std::fflush(stdout);
            file.close();
            std::printf("not reached");
        });
        EXPECT_EQ(128 + signal_number, given_up.status);
        EXPECT_EQ("1|", given_up.out);
        EXPECT_EQ("Onderbroken door signaal " + std::to_string(signal_number) +
                      "; er is niets bewaard.\n",
                  given_up.err);
        EXPECT_TRUE(writing.entries().empty());

        // One that comes while the file is made visible takes effect once it is.
        struct SignalledRename : FileCalls {
            int signal_number;
            int rename(const char* from, const char* to, unsigned int flags) override {
                raise(signal_number);
                return FileCalls::rename(from, to, flags);
            }
        } calls;
        calls.signal_number = signal_number;
        const std::string name = dir.path("boom" + std::to_string(signal_number) + ".svg");
        const Outcome published = run_captured([&] {
            OutputFile file(name, false, calls);
            file.print("heel");
            file.close();
            std::printf("not reached");
        });
        EXPECT_EQ(signal_number, published.signal_number);
        EXPECT_EQ("", published.out);
        EXPECT_EQ("heel", dir.read("boom" + std::to_string(signal_number) + ".svg"));
    }
    EXPECT_EQ((std::set<std::string>{"boom1.svg", "boom2.svg", "boom15.svg"}), dir.entries());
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

TEST(OutputFile, ADeviceOrFifoIsWrittenIntoAndADirectoryRefusedWithOrWithoutReplacing) {
    TempDir dir;
    ASSERT_EQ(0, mkfifo(dir.path("fifo").c_str(), 0600));
    ASSERT_EQ(0, symlink("fifo", dir.path("naar-fifo").c_str()));
    std::filesystem::create_directory(dir.path("map"));
    dir.write("uitvoer", "eerder\n");
    for (const bool replace : {false, true}) {
        for (const char* name : {"fifo", "naar-fifo"}) {
            // The reader is there before the writer, so that neither waits.
            const int reader = open(dir.path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
            ASSERT_GE(reader, 0);
            const Outcome outcome = write_alone(dir.path(name), replace, "in de fifo\n");
            char text[64] = {};
            const ssize_t length = read(reader, text, sizeof text - 1);
            close(reader);
            EXPECT_EQ(0, outcome.status) << outcome.err;
            EXPECT_EQ(11, length) << name << " " << replace;
            EXPECT_STREQ("in de fifo\n", text);
        }
        // A descriptor name (as /dev/stdout is one) leads to a regular file
        // here: what is written goes after what the descriptor wrote.
        const Outcome through_descriptor = run_captured([&] {
            const int fd = open(dir.path("uitvoer").c_str(), O_WRONLY | O_APPEND);
            OutputFile file("/proc/self/fd/" + std::to_string(fd), replace);
            file.print("erbij\n");
            file.close();
        });
        EXPECT_EQ(0, through_descriptor.status) << through_descriptor.err;

        const Outcome directory = write_alone(dir.path("map"), replace, "x");
        EXPECT_EQ(1, directory.status);
        EXPECT_EQ(report("Kan bestand " + dir.path("map") + " niet schrijven: Is a directory"),
                  directory.err);
    }
    EXPECT_EQ(S_IFIFO, entry_type(dir.path("fifo")));
    EXPECT_EQ(S_IFLNK, entry_type(dir.path("naar-fifo")));
    EXPECT_EQ(S_IFDIR, entry_type(dir.path("map")));
    EXPECT_EQ("eerder\nerbij\nerbij\n", dir.read("uitvoer"));
    EXPECT_EQ((std::set<std::string>{"fifo", "naar-fifo", "map", "uitvoer"}), dir.entries());
}

TEST(OutputFile, ACharacterDeviceIsWrittenIntoNeverRenamedOver) {
    TempDir dir;
    // A null device of the test's own, never one of the system.
    const std::string device = dir.path("leeg");
    if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "no character device can be made here (" << std::strerror(errno)
                     << "); the FIFO test covers names that are not files";
    for (const bool replace : {false, true}) {
        const Outcome outcome = write_alone(device, replace, "weg");
        EXPECT_EQ(0, outcome.status) << outcome.err;
        EXPECT_EQ(S_IFCHR, entry_type(device));
    }
    EXPECT_EQ(std::set<std::string>{"leeg"}, dir.entries());
}

TEST(OutputFile, ReplacingKeepsTheOldPermissionBitsOwnerAndGroupAndALinksTarget) {
    TempDir dir;
    const std::string name = dir.write("tabel.tsv", "oud");
    ASSERT_EQ(0, chmod(name.c_str(), 0604));
    // Only root may give a file to another owner; others keep their own.
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(0, chown(name.c_str(), 4321, 8765));
    }
    const Outcome outcome = write_alone(name, true, "nieuw");
    EXPECT_EQ(0, outcome.status) << outcome.err;
    EXPECT_EQ("nieuw", dir.read("tabel.tsv"));
    struct stat entry;
    ASSERT_EQ(0, stat(name.c_str(), &entry));
    EXPECT_EQ(0604u, entry.st_mode & 07777);
    if (root) {
        EXPECT_EQ(4321u, entry.st_uid);
        EXPECT_EQ(8765u, entry.st_gid);
    }

    // A link is replaced by the new file; the file it led to stays as it was.
    dir.write("doel.tsv", "doel");
    ASSERT_EQ(0, symlink("doel.tsv", dir.path("link.tsv").c_str()));
    EXPECT_EQ(0, write_alone(dir.path("link.tsv"), true, "nieuw").status);
    EXPECT_EQ(S_IFREG, entry_type(dir.path("link.tsv")));
    EXPECT_EQ("nieuw", dir.read("link.tsv"));
    EXPECT_EQ("doel", dir.read("doel.tsv"));
    EXPECT_EQ((std::set<std::string>{"tabel.tsv", "doel.tsv", "link.tsv"}), dir.entries());
}

TEST(OutputFile, AFifoWithoutAReaderIsWaitedForUntilASignalGivesTheSetUp) {
    TempDir dir;
    const std::string fifo = dir.path("fifo");
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    // A signal held back before the wait, or one that comes during it.
    for (const bool during : {false, true}) {
        const Outcome outcome = run_captured([&] {
            FileBatch batch(Existing::refused);
            OutputFile table(dir.path("tabel.tsv"), batch);
            table.print("tabel");
            table.close();
            const pid_t job = getpid();
            if (!during) {
                raise(SIGTERM);
            } else if (fork() == 0) {
                usleep(100000);
                kill(job, SIGTERM);
                _exit(0);
            }
            OutputFile picture(fifo, batch);
            std::printf("not reached");
        });
        EXPECT_EQ(143, outcome.status);
        EXPECT_EQ("", outcome.out);
        EXPECT_EQ(during ? "Onderbroken door signaal 15 tijdens het wachten op " + fifo +
                               "; er is niets bewaard.\n"
                         : "Onderbroken door signaal 15; er is niets bewaard.\n",
                  outcome.err);
        EXPECT_EQ(std::set<std::string>{"fifo"}, dir.entries());
    }
}

TEST(OutputFile, AFifoWhoseReaderReadsNothingIsWaitedForAndOneWhoseReaderWentFails) {
    TempDir dir;
    const std::string fifo = dir.path("fifo");
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    // More than the FIFO holds: the writer waits for room until the signal.
    const int idle_reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(idle_reader, 0);
    const Outcome waited = run_captured([&] {
        FileBatch batch(Existing::refused);
        OutputFile table(dir.path("tabel.tsv"), batch);
        table.close();
        OutputFile picture(fifo, batch);
        const pid_t job = getpid();
        if (fork() == 0) {
            usleep(100000);
            kill(job, SIGINT);
            _exit(0);
        }
        picture.print("%0400000d", 0);
        picture.close();
        std::printf("not reached");
    });
    close(idle_reader);
    EXPECT_EQ(130, waited.status);
    EXPECT_EQ("Onderbroken door signaal 2 tijdens het wachten op " + fifo + "; er is niets bewaard.\n",
              waited.err);
    EXPECT_EQ(std::set<std::string>{"fifo"}, dir.entries());

    // A reader that has gone: the write fails as any other, the set with it.
    const Outcome gone = run_captured([&] {
        ignore_broken_pipes();
        FileBatch batch(Existing::refused);
        OutputFile table(dir.path("tabel.tsv"), batch);
        table.close();
        const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        OutputFile picture(fifo, batch);
        close(reader);
        picture.print("x");
        picture.close();
    });
    EXPECT_EQ(1, gone.status);
    EXPECT_EQ(report("Kan bestand " + fifo + " niet schrijven: Broken pipe"), gone.err);
    EXPECT_EQ(std::set<std::string>{"fifo"}, dir.entries());

    // So does a pipe open as a descriptor (standard output into `| head`)
    // whose reader has gone before it is written.
    const Outcome closed_pipe = run_captured([&] {
        ignore_broken_pipes();
        int ends[2];
        if (pipe(ends) != 0) _exit(125);
        close(ends[0]);
        OutputFile file("/proc/self/fd/" + std::to_string(ends[1]));
        file.print("x");
        file.close();
    });
    EXPECT_EQ(1, closed_pipe.status);
    EXPECT_EQ(0u, closed_pipe.err.find("\nError symprop: Kan bestand /proc/self/fd/")) << closed_pipe.err;
    EXPECT_NE(std::string::npos, closed_pipe.err.find(" niet schrijven: Broken pipe\n\n"));
}

TEST(OutputFile, AChainOfLinksToADescriptorIsWrittenIntoWithOrWithoutReplacing) {
    TempDir dir;
    dir.write("uitvoer", "eerder\n");
    for (const bool replace : {false, true}) {
        const Outcome outcome = run_captured([&] {
            const int fd = open(dir.path("uitvoer").c_str(), O_WRONLY | O_APPEND);
            // A link to a link to the descriptor's entry in /proc.
            if (symlink(("/proc/self/fd/" + std::to_string(fd)).c_str(),
                        dir.path("naar-fd").c_str()) != 0 ||
                symlink("naar-fd", dir.path("naar-naar-fd").c_str()) != 0)
                _exit(125);
            OutputFile file(dir.path("naar-naar-fd"), replace);
            file.print("erbij\n");
            file.close();
        });
        EXPECT_EQ(0, outcome.status) << outcome.err;
        EXPECT_EQ(S_IFLNK, entry_type(dir.path("naar-fd")));
        EXPECT_EQ(S_IFLNK, entry_type(dir.path("naar-naar-fd")));
        std::filesystem::remove(dir.path("naar-fd"));
        std::filesystem::remove(dir.path("naar-naar-fd"));
    }
    EXPECT_EQ("eerder\nerbij\nerbij\n", dir.read("uitvoer"));
    EXPECT_EQ(std::set<std::string>{"uitvoer"}, dir.entries());
}

namespace {

// The contents and the modification time of a file: what a writer that must
// not touch it would change.
std::string contents_and_time(const TempDir& dir, const std::string& name) {
    struct stat entry;
    if (stat(dir.path(name).c_str(), &entry) != 0) return "gone";
    return dir.read(name) + "|" + std::to_string(entry.st_mtim.tv_sec) + "." +
           std::to_string(entry.st_mtim.tv_nsec);
}

}  // namespace

TEST(OutputFile, ALinkTurnedFromAFifoToAFileJustBeforeItIsOpenedNeverWritesIntoTheFile) {
    TempDir dir;
    ASSERT_EQ(0, mkfifo(dir.path("fifo").c_str(), 0600));
    dir.write("gewoon", "van een ander");
    const std::string untouched = contents_and_time(dir, "gewoon");
    // Turns the link `uit` to the regular file right before the first open.
    struct TurningCalls : FileCalls {
        const TempDir* dir;
        bool turned = false;
        int open(const char* name, int flags, mode_t mode) override {
            if (!turned) {
                turned = true;
                unlink(dir->path("uit").c_str());
                if (symlink("gewoon", dir->path("uit").c_str()) != 0) _exit(125);
            }
            return FileCalls::open(name, flags, mode);
        }
    };
    for (const bool replace : {false, true}) {
        std::filesystem::remove(dir.path("uit"));
        ASSERT_EQ(0, symlink("fifo", dir.path("uit").c_str()));
        TurningCalls calls;
        calls.dir = &dir;
        const Outcome outcome = run_captured([&] {
            OutputFile file(dir.path("uit"), replace, calls);
            file.print("nieuw");
            file.close();
        });
        EXPECT_EQ(untouched, contents_and_time(dir, "gewoon"));
        if (replace) {
            // The link is replaced, as one found there from the start.
            EXPECT_EQ(0, outcome.status) << outcome.err;
            EXPECT_EQ(S_IFREG, entry_type(dir.path("uit")));
            EXPECT_EQ("nieuw", dir.read("uit"));
        } else {
            EXPECT_EQ(report("Kan bestand " + dir.path("uit") + " niet schrijven: File exists"),
                      outcome.err);
            EXPECT_EQ(S_IFLNK, entry_type(dir.path("uit")));
        }
    }
    EXPECT_EQ((std::set<std::string>{"fifo", "gewoon", "uit"}), dir.entries());

    // A link of a chain into /proc turned as well: what is written still
    // goes to the descriptor the chain led to when it was looked at.
    std::filesystem::remove(dir.path("uit"));
    dir.write("uitvoer", "eerder\n");
    const Outcome chain = run_captured([&] {
        const int fd = open(dir.path("uitvoer").c_str(), O_WRONLY | O_APPEND);
        if (symlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), dir.path("naar-fd").c_str()) !=
                0 ||
            symlink("naar-fd", dir.path("uit").c_str()) != 0)
            _exit(125);
        TurningCalls calls;
        calls.dir = &dir;
        OutputFile file(dir.path("uit"), true, calls);
        file.print("erbij\n");
        file.close();
    });
    EXPECT_EQ(0, chain.status) << chain.err;
    EXPECT_EQ("eerder\nerbij\n", dir.read("uitvoer"));
    EXPECT_EQ(untouched, contents_and_time(dir, "gewoon"));
    EXPECT_EQ(S_IFLNK, entry_type(dir.path("uit")));
}

TEST(OutputFile, ALinkThatLeadsNowhereIsAFileReplacedOnlyWhenAsked) {
    TempDir dir;
    ASSERT_EQ(0, symlink("nergens", dir.path("los").c_str()));
    const Outcome refused = write_alone(dir.path("los"), false, "nieuw");
    EXPECT_EQ(report("Kan bestand " + dir.path("los") + " niet schrijven: File exists"), refused.err);
    EXPECT_EQ(S_IFLNK, entry_type(dir.path("los")));
    const Outcome replaced = write_alone(dir.path("los"), true, "nieuw");
    EXPECT_EQ(0, replaced.status) << replaced.err;
    EXPECT_EQ("nieuw", dir.read("los"));
    EXPECT_EQ(std::set<std::string>{"los"}, dir.entries());
}

TEST(OutputFile, ALinkFlippedBetweenAFifoAndAFileWhileManyJobsRunNeverChangesTheFile) {
    TempDir dir;
    ASSERT_EQ(0, mkfifo(dir.path("fifo").c_str(), 0600));
    dir.write("gewoon", "van een ander");
    ASSERT_EQ(0, symlink("fifo", dir.path("uit").c_str()));
    const std::string untouched = contents_and_time(dir, "gewoon");
    std::fflush(stdout);
    // A reader that is always there and reads everything, and a process that
    // turns the link between the FIFO and the file as fast as it can.
    DrainingReader reader(dir.path("fifo"));
    TurningLink link(dir.path("uit"), dir.path(".uit-gedraaid"), "gewoon", "fifo");
    // The reader is there before the first job. The jobs stop at 3,000, or
    // after 90 seconds (a slow machine under the sanitizers), at least 1,000.
    usleep(50000);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    std::map<std::string, int> outcomes;
    int jobs = 0, running = 0;
    while (jobs < 3000 || running > 0) {
        if (jobs < 3000 && running < 8 && std::chrono::steady_clock::now() < give_up) {
            const bool replace = jobs % 2 == 1;
            const pid_t job = fork();
            if (job == 0) {
                const int null = open("/dev/null", O_WRONLY);
                dup2(null, 1);
                dup2(null, 2);
                set_program_name("symprop");
                OutputFile file(dir.path("uit"), replace);
                file.print("van job %d\n", jobs);
                file.close();
                _exit(0);
            }
            ++jobs;
            ++running;
            continue;
        }
        if (running == 0) break;
        int status = 0;
        wait(&status);
        --running;
        ++outcomes[WIFEXITED(status) ? "status " + std::to_string(WEXITSTATUS(status))
                                     : "signal " + std::to_string(WTERMSIG(status))];
    }
    link.stop();
    reader.stop();
    EXPECT_GE(jobs, 1000);
    EXPECT_EQ(untouched, contents_and_time(dir, "gewoon"));
    // Each job wrote into the FIFO, replaced the link (-f) or was refused
    // (without -f, finding the file); none was ended by a signal.
    for (const auto& [outcome, count] : outcomes)
        EXPECT_TRUE(outcome == "status 0" || outcome == "status 1") << outcome << " " << count;
    EXPECT_GT(outcomes["status 0"], 0);
    // Only the links and the FIFO: no temporary stayed.
    for (const std::string& name : dir.entries())
        EXPECT_TRUE(name == "fifo" || name == "gewoon" || name == "uit" || name == ".uit-gedraaid")
            << name;
}

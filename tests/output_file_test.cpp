// Writing one file that appears under its name only whole: replacing, devices,
// FIFOs, descriptor names, interrupts and the file size limit.
#include "base/output_file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "support/capture.h"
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

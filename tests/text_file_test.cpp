// Reading lines, and writing files that appear under their names only whole.
#include "base/text_file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "support/capture.h"
#include "support/failing_calls.h"
#include "support/temp_dir.h"

namespace {

// The lines of `name` as read_line() gives them, each closed by "|".
std::string lines_of(const std::string& name) {
    InputFile file(name);
    std::string text, line;
    // The newline stays part of the text, and line_number() is read after the call, so a second
    // line "a" comes out as "a\n|2|". A last line without a newline shows none before its "|".
    while (file.read_line(line))
        text += line + "|" + std::to_string(file.line_number()) + "|";
    return text;
}

// The type of the entry `name` (S_IFREG, S_IFIFO, ...), not following a link.
mode_t entry_type(const std::string& name) {
    struct stat entry;
    // A name that can't be examined gives 0, which equals none of the S_IF... types, so a
    // comparison with an expected type fails instead of passing by accident.
    return lstat(name.c_str(), &entry) == 0 ? entry.st_mode & S_IFMT : 0;
}

mode_t permission_bits(const std::string& name) {
    struct stat entry;
    // Unlike entry_type() this follows a link, so the bits are those of the file it leads to.
    // Set-id and sticky bits are masked off, and a failed stat gives 0.
    return stat(name.c_str(), &entry) == 0 ? entry.st_mode & 0777 : 0;
}

// Writes `text` as one file published on its own under `name`.
Outcome write_alone(const std::string& name, bool replace, const std::string& text) {
    // What goes wrong in the body reaches the caller as the status and error text of the Outcome,
    // so callers compare those and then look at the directory.
    return run_captured([&] {
        OutputFile file(name, replace);
        file.print("%s", text.c_str());
        // A file written on its own gets its name in close(), so without this call there would be
        // nothing to find under `name`.
        file.close();
    });
}

// Every file of `dir` with its contents and permission bits: what a failure
// must leave as it was.
std::map<std::string, std::string> files_of(const TempDir& dir) {
    // The bits are written in decimal: a file holding "oud" with mode 0600 becomes "oud|384". Two
    // of these maps are equal only if names, contents and permissions all agree.
    std::map<std::string, std::string> files;
    for (const std::string& name : dir.entries())
        files[name] = dir.read(name) + "|" + std::to_string(permission_bits(dir.path(name)));
    return files;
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
    // One entry, its first character ".", and 0 because boom.svg does not exist yet. With a single
    // entry in the directory, begin() can only be the temporary.
    EXPECT_EQ("1 . 0|", outcome.out);
    EXPECT_EQ("", outcome.err);
    EXPECT_EQ(std::set<std::string>{"boom.svg"}, dir.entries());
    EXPECT_EQ("nieuw", dir.read("boom.svg"));

    // The body only constructs the file, without print() or close(), so a taken name has to be
    // reported with nothing written.
    const Outcome refused = run_captured([&] { OutputFile file(name); });
    EXPECT_EQ(report("Kan bestand " + name + " niet schrijven: File exists"), refused.err);
    const Outcome replaced = run_captured([&] {
        OutputFile file(name, true);
        file.print("vervangen");
        file.close();
    });
    EXPECT_EQ(0, replaced.status);
    EXPECT_EQ("vervangen", dir.read("boom.svg"));
    // Comparing the whole set of entries also shows that neither the refused nor the replacing run
    // left a temporary behind.
    EXPECT_EQ(std::set<std::string>{"boom.svg"}, dir.entries());
}

TEST(OutputFile, AnInterruptWhileItIsWrittenTakesEffectOnceItIsPublished) {
    TempDir dir;
    for (const int signal_number : {SIGINT, SIGTERM}) {
        // The number in the name keeps the rounds apart: the file published by the first is still
        // there in the second.
        const std::string name = dir.path("boom" + std::to_string(signal_number) + ".svg");
        const Outcome outcome = run_captured([&] {
            OutputFile file(name);
            file.print("heel");
            raise(signal_number);  // held back: the default action comes later
            std::printf("%zu|", dir.entries().size());
            // A process ended by the default action of a signal does not flush its stdio buffers,
            // so without this the count printed above would be lost.
            std::fflush(stdout);
            // The pending signal takes effect in here, after the file has its name. If it were
            // dropped instead, the next printf would show up in the captured output.
            file.close();
            std::printf("not reached");
        });
        EXPECT_EQ(signal_number, outcome.signal_number);
        // The SIGINT round sees just its temporary. The SIGTERM round sees its temporary and
        // boom2.svg from the round before, hence 2.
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
            // By default SIGXFSZ ends the process. When it is ignored, a write past the limit
            // fails with EFBIG, which is the error that has to be reported.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{4096, 4096};  // the captured report fits below it
            setrlimit(RLIMIT_FSIZE, &limit);
            OutputFile file(name, replace);
            // Each line is 16 characters and a newline, so the loop offers 17 * 1000 = 17000
            // bytes, well past the limit of 4096.
            for (int n = 0; n < 1000; ++n)
                file.print("%16f\n", n / 7.0);
            file.close();
        });
        EXPECT_EQ(1, outcome.status);
        EXPECT_EQ(report("Kan bestand " + name + " niet schrijven: File too large"), outcome.err);
        // The same set holds in both rounds: nieuw.svg never appears when the name was free, and
        // boom.svg keeps its old contents when it was to be replaced.
        EXPECT_EQ(std::set<std::string>{"boom.svg"}, dir.entries());
        EXPECT_EQ("oud", dir.read("boom.svg"));
    }
}

TEST(FileBatch, ATakenNameGivesTheOthersBackAndAnotherBaseCanBeTried) {
    TempDir dir;
    dir.write("x001.vec", "van een ander");
    const Outcome outcome = run_captured([&] {
        FileBatch batch;
        // Closing a file that belongs to a batch completes its temporary but does not name it. The
        // names come later, from publish().
        for (const char* extension : {".wt", ".vec", ".log"}) {
            OutputFile file(dir.path(std::string("x001") + extension), batch);
            file.print("%s", extension);
            file.close();
        }
        // The names stand in the order in which the files were added, since publish() matches them
        // by position. The contents checked at the end would be swapped if the two orders
        // differed.
        const auto names = [&](const char* base) {
            return std::vector<std::string>{dir.path(std::string(base) + ".wt"),
                                            dir.path(std::string(base) + ".vec"),
                                            dir.path(std::string(base) + ".log")};
        };
        // x001.wt is published first, then x001.vec is found taken.
        const bool first = batch.publish(names("x001"));
        // Four entries are the three temporaries and x001.vec. An x001.wt that was not given back
        // would show here as a missing temporary or a fifth entry.
        std::printf("%d %zu|", first, dir.entries().size());
        // The same batch is published again without rewriting anything, so a refused publish()
        // must leave its temporaries usable.
        const bool second = batch.publish(names("x002"));
        std::printf("%d", second);
    });
    // For this kind of batch a taken name is an answer, false, and not an error: nothing is
    // reported and the caller goes on to another base.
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
        // a.wt can be published, but the directory "weg" does not exist. That is not a taken name,
        // so publish() reports it and ends the run instead of returning false. The report uses the
        // name given here, not the one the file was opened with.
        batch.publish({dir.path("a.wt"), dir.path("weg/a.vec")});
    });
    EXPECT_EQ(1, outcome.status);
    EXPECT_EQ(report("Kan bestand " + dir.path("weg/a.vec") +
                     " niet schrijven: No such file or directory"),
              outcome.err);
    // Empty means that a.wt, already under its final name, was removed again along with the
    // temporary of a.vec.
    EXPECT_TRUE(dir.entries().empty());

    // A failed write of one member takes the members written before it too.
    const Outcome own = run_captured([&] {
        FileBatch batch;
        OutputFile first(dir.path("a.wt"), batch);
        // The first member is finished before the limit is set, so the failure can only come from
        // the second.
        first.close();
        std::signal(SIGXFSZ, SIG_IGN);
        // The limit holds for the captured report too: room enough for it.
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        OutputFile second(dir.path("a.log"), batch);
        // The width gives 5000 zeros, more than the 4096 bytes allowed.
        second.print("%05000d", 0);
        second.close();
    });
    EXPECT_EQ(report("Kan bestand " + dir.path("a.log") + " niet schrijven: File too large"),
              own.err);
    EXPECT_TRUE(dir.entries().empty());
}

TEST(CheckWritable, ADirectoryThatTakesNoFileIsReportedForTheNameAsked) {
    TempDir dir;
    const Outcome fine = run_captured([&] { check_writable(dir.path("x.wt")); });
    EXPECT_EQ(0, fine.status);
    // Whatever the check does to find out, it must leave no entry behind, neither x.wt nor a
    // temporary.
    EXPECT_TRUE(dir.entries().empty());
    // No one, not even root, creates files among a process's descriptors.
    const Outcome refused = run_captured([] { check_writable("/proc/self/fd/x.wt"); });
    EXPECT_EQ(1, refused.status);
    // Only the start of the report is compared, with 0u meaning that it begins right there. The
    // reason after it is left open.
    EXPECT_EQ(0u, refused.err.find("\nError symprop: Kan bestand /proc/self/fd/x.wt niet schrijven: "))
        << refused.err;
}

TEST(StandardOutput, ALostWriteIsReportedAndAClosedDescriptorIsReopened) {
    const Outcome full = run_captured([] {
        // Writing to /dev/full fails with ENOSPC. The short text stays in the stdio buffer, so
        // printf itself succeeds and the loss shows only when finish_standard_output() flushes.
        dup2(open("/dev/full", O_WRONLY), 1);
        std::printf("weg");
        finish_standard_output();
    });
    EXPECT_EQ(1, full.status);
    EXPECT_EQ(report("Kan de uitvoer niet schrijven: No space left on device"), full.err);

    // The counterpart without a failure: the text arrives and the status stays 0.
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
        // open() gives the lowest free descriptor. Without this call the file below would become
        // descriptor 0, and the next one opened descriptor 1, so that output meant for the
        // terminal would land in a file.
        reopen_closed_standard_streams();
        // The new file takes neither of their places (descriptors the test
        // runner left open may come before it).
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT, 0666);
        // The answers go to stderr, which was not closed. fcntl(F_GETFD) gives -1 for a closed
        // descriptor, so each 1 stands for a condition that holds.
        std::fprintf(stderr, "%d %d %d", fd > 2, fcntl(0, F_GETFD) != -1, fcntl(1, F_GETFD) != -1);
    });
    EXPECT_EQ("1 1 1", reopened.err);
}

TEST(OutputFile, ADeviceOrFifoIsWrittenIntoAndADirectoryRefusedWithOrWithoutReplacing) {
    TempDir dir;
    ASSERT_EQ(0, mkfifo(dir.path("fifo").c_str(), 0600));
    // The link target is relative, so it is looked up in the directory that holds the link.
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
            // The text waits in the FIFO after the writer has gone because the reader is still
            // open. One byte of the array is left out, so the text stays terminated for the
            // comparison below.
            const ssize_t length = read(reader, text, sizeof text - 1);
            close(reader);
            EXPECT_EQ(0, outcome.status) << outcome.err;
            EXPECT_EQ(11, length) << name << " " << replace;
            EXPECT_STREQ("in de fifo\n", text);
        }
        // A descriptor name (as /dev/stdout is one) leads to a regular file
        // here: what is written goes after what the descriptor wrote.
        const Outcome through_descriptor = run_captured([&] {
            // The descriptor has to stay open while the file is written, since its name under
            // /proc/self/fd exists only that long.
            const int fd = open(dir.path("uitvoer").c_str(), O_WRONLY | O_APPEND);
            OutputFile file("/proc/self/fd/" + std::to_string(fd), replace);
            file.print("erbij\n");
            file.close();
        });
        EXPECT_EQ(0, through_descriptor.status) << through_descriptor.err;

        // Replacing does not extend to directories: both rounds must give the same refusal, and
        // "map" must still be a directory afterwards.
        const Outcome directory = write_alone(dir.path("map"), replace, "x");
        EXPECT_EQ(1, directory.status);
        EXPECT_EQ(report("Kan bestand " + dir.path("map") + " niet schrijven: Is a directory"),
                  directory.err);
    }
    // Checked after both rounds: a rename over one of these names would have turned it into a
    // regular file. For naar-fifo it is the link itself that must survive.
    EXPECT_EQ(S_IFIFO, entry_type(dir.path("fifo")));
    EXPECT_EQ(S_IFLNK, entry_type(dir.path("naar-fifo")));
    EXPECT_EQ(S_IFDIR, entry_type(dir.path("map")));
    // One "erbij" from each round, after the old line. Publishing by rename would have lost
    // "eerder", and truncating would have lost the first "erbij".
    EXPECT_EQ("eerder\nerbij\nerbij\n", dir.read("uitvoer"));
    EXPECT_EQ((std::set<std::string>{"fifo", "naar-fifo", "map", "uitvoer"}), dir.entries());
}

TEST(OutputFile, ACharacterDeviceIsWrittenIntoNeverRenamedOver) {
    TempDir dir;
    // A null device of the test's own, never one of the system.
    const std::string device = dir.path("leeg");
    // Making a device node usually takes privileges, so a refusal skips the test instead of
    // failing it.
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
    // An uncommon mode on purpose: a new file under the usual umask of 022 would get 0644, so 0604
    // can only have been carried over from the old file.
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
    // The mask 07777 takes in the set-id and sticky bits as well, so the new file must not have
    // gained those either.
    EXPECT_EQ(0604u, entry.st_mode & 07777);
    if (root) {
        EXPECT_EQ(4321u, entry.st_uid);
        EXPECT_EQ(8765u, entry.st_gid);
    }

    // A link is replaced by the new file; the file it led to stays as it was.
    dir.write("doel.tsv", "doel");
    ASSERT_EQ(0, symlink("doel.tsv", dir.path("link.tsv").c_str()));
    EXPECT_EQ(0, write_alone(dir.path("link.tsv"), true, "nieuw").status);
    // entry_type() does not follow links, so S_IFREG means that the link itself is gone.
    EXPECT_EQ(S_IFREG, entry_type(dir.path("link.tsv")));
    EXPECT_EQ("nieuw", dir.read("link.tsv"));
    EXPECT_EQ("doel", dir.read("doel.tsv"));
    EXPECT_EQ((std::set<std::string>{"tabel.tsv", "doel.tsv", "link.tsv"}), dir.entries());
}

TEST(NameKind, TellsWhatPublishingFindsUnderAName) {
    TempDir dir;
    dir.write("f", "");
    ASSERT_EQ(0, mkfifo(dir.path("p").c_str(), 0600));
    std::filesystem::create_directory(dir.path("d"));
    ASSERT_EQ(0, symlink("f", dir.path("naar-f").c_str()));
    ASSERT_EQ(0, symlink("p", dir.path("naar-p").c_str()));
    ASSERT_EQ(0, symlink("d", dir.path("naar-d").c_str()));
    // A link that leads nowhere still occupies its name in the directory, so it is expected to
    // count as a file and not as free.
    ASSERT_EQ(0, symlink("nergens", dir.path("los").c_str()));
    const struct {
        std::string name;
        NameKind kind;
    } cases[] = {
        {dir.path("nieuw"), NameKind::free},      {dir.path("f"), NameKind::file},
        {dir.path("naar-f"), NameKind::file},     {dir.path("los"), NameKind::file},
        {dir.path("p"), NameKind::device},        {dir.path("naar-p"), NameKind::device},
        {"/proc/self/fd/1", NameKind::device},    {"/dev/fd/2", NameKind::device},
        {"/dev/stdout", NameKind::device},
        {dir.path("d"), NameKind::directory},     {dir.path("naar-d"), NameKind::directory},
    };
    // The kinds are compared as numbers so that a failure prints readable values.
    for (const auto& c : cases)
        EXPECT_EQ(static_cast<int>(c.kind), static_cast<int>(name_kind(c.name))) << c.name;
}

TEST(FileBatch, ANamedSetIsPublishedWholeAndANameTakenMeanwhileRefusesAllOfIt) {
    TempDir dir;
    dir.write("uit-linkage.tsv", "oud");
    ASSERT_EQ(0, chmod(dir.path("uit-linkage.tsv").c_str(), 0600));
    // The same steps serve both modes. With Existing::refused the run ends on uit-linkage.tsv,
    // which was there from the start. With Existing::replaced it goes on to publish over both that
    // file and the one written meanwhile.
    const auto write_set = [&](Existing existing) {
        FileBatch batch(existing);
        for (const char* name : {"boom.svg", "uit-linkage.tsv", "uit-clusters.tsv"}) {
            OutputFile file(dir.path(name), batch);
            file.print("nieuw %s", name);
            file.close();
        }
        // Another job takes a name before this one publishes.
        dir.write("uit-clusters.tsv", "van een ander");
        // Without arguments publish() uses the names the files were opened with.
        batch.publish();
    };
    const Outcome refused = run_captured([&] { write_set(Existing::refused); });
    EXPECT_EQ(report("Kan bestand " + dir.path("uit-linkage.tsv") + " niet schrijven: File exists"),
              refused.err);
    // Whether the refused run got as far as writing this file itself is left open. Writing and
    // then removing it makes the directory the same in either case, so that the check below
    // concerns only what the batch left.
    dir.write("uit-clusters.tsv", "");
    std::filesystem::remove(dir.path("uit-clusters.tsv"));
    EXPECT_EQ((std::set<std::string>{"uit-linkage.tsv"}), dir.entries());
    EXPECT_EQ("oud", dir.read("uit-linkage.tsv"));

    // Replacing: every name gets its new file, the replaced one keeps its mode.
    const Outcome replaced = run_captured([&] { write_set(Existing::replaced); });
    EXPECT_EQ(0, replaced.status) << replaced.err;
    EXPECT_EQ((std::set<std::string>{"boom.svg", "uit-linkage.tsv", "uit-clusters.tsv"}),
              dir.entries());
    EXPECT_EQ("nieuw uit-linkage.tsv", dir.read("uit-linkage.tsv"));
    // The file of the other job, which came after this name was added to the batch, has been
    // replaced too.
    EXPECT_EQ("nieuw uit-clusters.tsv", dir.read("uit-clusters.tsv"));
    EXPECT_EQ(0600u, permission_bits(dir.path("uit-linkage.tsv")));

    // One directory entry named twice, however it is written.
    const Outcome twice = run_captured([&] {
        FileBatch batch(Existing::replaced);
        OutputFile first(dir.path("boom.svg"), batch);
        OutputFile second(dir.path("uit-linkage.tsv"), batch);
        // dir.path("") + "/./boom.svg" is spelled differently but leads to the entry of `first`.
        // The report must come without a publish() and use the spelling given here.
        OutputFile again(dir.path("") + "/./boom.svg", batch);
    });
    EXPECT_EQ(report("Bestand " + dir.path("") + "/./boom.svg is twee keer opgegeven"), twice.err);
    EXPECT_EQ((std::set<std::string>{"boom.svg", "uit-linkage.tsv", "uit-clusters.tsv"}),
              dir.entries());
}

namespace {

// What a sweep of failing calls writes: a set of named files, or a result set
// that finds one name of its first base taken and moves on to the next.
enum class SetKind { named_refused, named_replaced, result_set };

void write_set_through(FileCalls& calls, const TempDir& dir, SetKind kind) {
    if (kind == SetKind::result_set) {
        FileBatch batch(calls);
        for (const char* extension : {".wt", ".vec", ".log"}) {
            OutputFile file(dir.path(std::string("x001") + extension), batch);
            file.print("%s", extension);
            file.close();
        }
        // Stops at the first base that succeeds. With x001.vec taken beforehand, x001 gives false
        // and the set ends up under x002.
        for (const char* base : {"x001", "x002"}) {
            if (batch.publish({dir.path(std::string(base) + ".wt"),
                               dir.path(std::string(base) + ".vec"),
                               dir.path(std::string(base) + ".log")}))
                return;
        }
        return;
    }
    FileBatch batch(kind == SetKind::named_replaced ? Existing::replaced : Existing::refused, calls);
    for (const char* name : {"boom.svg", "uit-linkage.tsv", "uit-clusters.tsv"}) {
        OutputFile file(dir.path(name), batch);
        // Larger than a block: two writes.
        file.print("%070000d", 0);
        file.close();
    }
    batch.publish();
}

}  // namespace

TEST(FileBatch, EveryFailingCallOfWritingAndPublishingLeavesTheWholeSetOrNothing) {
    const struct {
        SetKind kind;
        bool without_rename_flags;
        bool without_links;
    } cases[] = {
        {SetKind::named_refused, false, false},  {SetKind::named_refused, true, false},
        {SetKind::named_refused, true, true},    {SetKind::named_replaced, false, false},
        {SetKind::named_replaced, true, false},  {SetKind::result_set, false, false},
        {SetKind::result_set, true, false},      {SetKind::result_set, true, true},
    };
    for (const auto& c : cases) {
        const std::string label = std::to_string(static_cast<int>(c.kind)) + " " +
                                  std::to_string(c.without_rename_flags) +
                                  std::to_string(c.without_links);
        // The counting run and each failing run start from the same files, so that call n is the
        // same call in both.
        const auto prepare = [&](const TempDir& dir) {
            if (c.kind == SetKind::result_set) {
                dir.write("x001.vec", "van een ander");
            } else if (c.kind == SetKind::named_replaced) {
                dir.write("uit-linkage.tsv", "oud");
                // With a mode of its own, a file that is put back with the wrong permissions shows
                // up as a difference in files_of().
                chmod(dir.path("uit-linkage.tsv").c_str(), 0600);
                dir.write("boom.svg", "oud");
            }
        };
        // A run in which nothing fails counts the calls, and shows the set.
        TempDir clean;
        prepare(clean);
        const Outcome counted = run_captured([&] {
            FailingCalls calls;
            calls.without_rename_flags = c.without_rename_flags;
            calls.without_links = c.without_links;
            write_set_through(calls, clean, c.kind);
            // The counter lives inside the captured body, so its value is handed back as text and
            // parsed below.
            std::printf("%ld", calls.calls);
        });
        ASSERT_EQ(0, counted.status) << label << counted.err;
        const long call_count = std::stol(counted.out);
        std::set<std::string> failed_kinds;

        // Calls are numbered from 1. Each round uses a fresh directory and fails exactly one call,
        // so together they cover every call of the clean run.
        for (long n = 1; n <= call_count; ++n) {
            TempDir dir;
            prepare(dir);
            const auto before = files_of(dir);
            const Outcome outcome = run_captured([&] {
                FailingCalls calls;
                calls.without_rename_flags = c.without_rename_flags;
                calls.without_links = c.without_links;
                calls.fail_at = n;
                write_set_through(calls, dir, c.kind);
            });
            const std::string where = label + ", call " + std::to_string(n);
            EXPECT_EQ(1, outcome.status) << where;
            // The report names a file of the set and the reason.
            const std::string start = "\nError symprop: Kan bestand " + dir.path("");
            const std::string end = " niet schrijven: Input/output error\n\n";
            EXPECT_EQ(0u, outcome.err.find(start)) << where << outcome.err;
            // The reason must be the very end of the report. If it were absent, rfind() would give
            // npos and the comparison would fail.
            EXPECT_EQ(outcome.err.size() - end.size(), outcome.err.rfind(end)) << where;
            EXPECT_EQ(before, files_of(dir)) << where;
            // Nothing in the body above prints, so the output is what FailingCalls wrote: the kind
            // of call that failed.
            failed_kinds.insert(outcome.out);
        }
        // Every kind of call was made to fail, and the whole set differs from
        // what a failure leaves.
        std::set<std::string> kinds{"open", "write", "close"};
        const bool linking = c.without_rename_flags && !c.without_links;
        if (linking) kinds.insert("link");
        // A new name is then taken by a link alone; renames give names back
        // and put replaced files aside.
        if (!linking || c.kind != SetKind::named_refused) kinds.insert("rename");
        EXPECT_EQ(kinds, failed_kinds) << label;
        TempDir untouched;
        prepare(untouched);
        // Keeps the sweep meaningful: if a successful run left the directory as it was, "unchanged
        // after a failure" would prove nothing.
        EXPECT_NE(files_of(untouched), files_of(clean)) << label;
    }
}

namespace {

// Forks a job that writes `names` into `dir` as one named set, each file
// holding `who`, waits until the pipe `go` is closed and then publishes.
pid_t start_set(const TempDir& dir, const int (&go)[2], const std::string& who,
                const std::vector<std::string>& names) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    // The end of a pipe is seen only when every copy of its write end is closed. A child that kept
    // its own copy would wait for itself forever.
    close(go[1]);
    // One of the two jobs is expected to fail, and its report would only clutter the test output.
    dup2(open("/dev/null", O_WRONLY), 2);
    FileBatch batch(Existing::refused);
    for (const std::string& name : names) {
        OutputFile file(dir.path(name), batch);
        file.print("%s", who.c_str());
        file.close();
    }
    char start;
    // Nothing is ever written to the pipe, so read() returns 0 once the parent closes it. Any
    // other result gives status 2, which the sum checked by the parent does not accept.
    if (read(go[0], &start, 1) != 0) _exit(2);
    batch.publish();
    // _exit() skips the exit handlers and buffered output that the child inherited from the test
    // runner.
    _exit(0);
}

}  // namespace

TEST(FileBatch, TwoNamedSetsPublishedTogetherOnSharedNamesEndWithOneWholeSet) {
    // The two jobs create the names they share in opposite orders.
    const std::vector<std::string> first = {"boom.svg", "uit-linkage.tsv", "uit-clusters.tsv"};
    const std::vector<std::string> second = {"uit-clusters.tsv", "uit-linkage.tsv", "ander.svg"};
    // Which job wins depends on timing, so the race is run many times to meet different
    // interleavings.
    for (int trial = 0; trial < 40; ++trial) {
        TempDir dir;
        int go[2];
        ASSERT_EQ(0, pipe(go));
        const pid_t a = start_set(dir, go, "a", first);
        const pid_t b = start_set(dir, go, "b", second);
        close(go[0]);
        // Both have written their files when their six temporaries are there.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (dir.entries().size() < 6 && std::chrono::steady_clock::now() < give_up)
            usleep(100);
        // This closes the last write end, and both jobs are released at the same moment.
        close(go[1]);
        int status_a = 0, status_b = 0;
        waitpid(a, &status_a, 0);
        waitpid(b, &status_b, 0);
        ASSERT_TRUE(WIFEXITED(status_a) && WIFEXITED(status_b));
        // The sum is 1 only for one success and one reported failure. Two winners would give 0 and
        // two losers 2.
        ASSERT_EQ(1, WEXITSTATUS(status_a) + WEXITSTATUS(status_b)) << "trial " << trial;
        const bool a_won = WEXITSTATUS(status_a) == 0;
        const std::vector<std::string>& names = a_won ? first : second;
        // The loser must leave nothing: no temporaries, and not the one name the sets do not
        // share. If a wins, ander.svg is absent.
        EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), dir.entries()) << trial;
        for (const std::string& name : names)
            EXPECT_EQ(a_won ? "a" : "b", dir.read(name)) << trial << " " << name;
    }
}

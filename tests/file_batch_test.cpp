// Publishing a set of files: all or nothing, taken names, claims, failing
// calls at every step and two sets racing for the same names.
#include "base/output_file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "support/capture.h"
#include "support/failing_calls.h"
#include "support/pausing_calls.h"
#include "support/temp_dir.h"

namespace {

mode_t permission_bits(const std::string& name) {
    struct stat entry;
    return stat(name.c_str(), &entry) == 0 ? entry.st_mode & 0777 : 0;
}

// Every file of `dir` with its contents and permission bits: what a failure
// must leave as it was.
std::map<std::string, std::string> files_of(const TempDir& dir) {
    std::map<std::string, std::string> files;
    for (const std::string& name : dir.entries())
        files[name] = dir.read(name) + "|" + std::to_string(permission_bits(dir.path(name)));
    return files;
}

}  // namespace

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

TEST(FileBatch, ANamedSetIsPublishedWholeAndANameTakenMeanwhileRefusesAllOfIt) {
    TempDir dir;
    dir.write("uit-linkage.tsv", "oud");
    ASSERT_EQ(0, chmod(dir.path("uit-linkage.tsv").c_str(), 0600));
    const auto write_set = [&](Existing existing) {
        FileBatch batch(existing);
        for (const char* name : {"boom.svg", "uit-linkage.tsv", "uit-clusters.tsv"}) {
            OutputFile file(dir.path(name), batch);
            file.print("nieuw %s", name);
            file.close();
        }
        // Another job takes a name before this one publishes.
        dir.write("uit-clusters.tsv", "van een ander");
        batch.publish();
    };
    const Outcome refused = run_captured([&] { write_set(Existing::refused); });
    EXPECT_EQ(report("Kan bestand " + dir.path("uit-linkage.tsv") + " niet schrijven: File exists"),
              refused.err);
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
    EXPECT_EQ("nieuw uit-clusters.tsv", dir.read("uit-clusters.tsv"));
    EXPECT_EQ(0600u, permission_bits(dir.path("uit-linkage.tsv")));

    // One directory entry named twice, however it is written.
    const Outcome twice = run_captured([&] {
        FileBatch batch(Existing::replaced);
        OutputFile first(dir.path("boom.svg"), batch);
        OutputFile second(dir.path("uit-linkage.tsv"), batch);
        OutputFile again(dir.path("") + "/./boom.svg", batch);
    });
    EXPECT_EQ(report("Bestand " + dir.path("") + "/./boom.svg is twee keer opgegeven"), twice.err);
    EXPECT_EQ((std::set<std::string>{"boom.svg", "uit-linkage.tsv", "uit-clusters.tsv"}),
              dir.entries());
}

namespace {

// What a sweep of failing calls writes: a set of named files (one of them a
// FIFO with a reader, written into directly), or a result set that finds one
// name of its first base taken and moves on to the next.
enum class SetKind { named_refused, named_replaced, result_set, named_with_fifo };

void write_set_through(FileCalls& calls, const TempDir& dir, SetKind kind,
                       const std::string& fifo) {
    if (kind == SetKind::result_set) {
        FileBatch batch(calls);
        for (const char* extension : {".wt", ".vec", ".log"}) {
            OutputFile file(dir.path(std::string("x001") + extension), batch);
            file.print("%s", extension);
            file.close();
        }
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
        const bool into_fifo = kind == SetKind::named_with_fifo && name[4] == 'l';
        // The reader is there before the writer; what it is sent fits into
        // the FIFO, so that no one waits.
        if (into_fifo && open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) < 0) _exit(125);
        OutputFile file(into_fifo ? fifo : dir.path(name), batch);
        // Larger than a block: two writes.
        file.print(into_fifo ? "%d" : "%070000d", 0);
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
        int rename_flags_error;  // what renameat2 with flags answers then
    } cases[] = {
        {SetKind::named_refused, false, false, 0},       {SetKind::named_refused, true, false, EINVAL},
        {SetKind::named_refused, true, false, ENOSYS},   {SetKind::named_refused, true, true, EINVAL},
        {SetKind::named_replaced, false, false, 0},      {SetKind::named_replaced, true, false, EINVAL},
        {SetKind::named_replaced, true, false, ENOSYS},  {SetKind::result_set, false, false, 0},
        {SetKind::result_set, true, false, EINVAL},      {SetKind::result_set, true, false, ENOSYS},
        {SetKind::result_set, true, true, EINVAL},       {SetKind::named_with_fifo, false, false, 0},
    };
    for (const auto& c : cases) {
        const std::string label = std::to_string(static_cast<int>(c.kind)) + " " +
                                  std::to_string(c.without_rename_flags) +
                                  std::to_string(c.without_links) + " " +
                                  std::to_string(c.rename_flags_error);
        const auto prepare = [&](const TempDir& dir) {
            if (c.kind == SetKind::result_set) {
                dir.write("x001.vec", "van een ander");
            } else if (c.kind == SetKind::named_replaced) {
                dir.write("uit-linkage.tsv", "oud");
                chmod(dir.path("uit-linkage.tsv").c_str(), 0600);
                dir.write("boom.svg", "oud");
            }
        };
        // Outside the directories compared, which are read whole.
        TempDir fifos;
        const std::string fifo = fifos.path("fifo");
        ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
        // A run in which nothing fails counts the calls, and shows the set.
        TempDir clean;
        prepare(clean);
        const Outcome counted = run_captured([&] {
            FailingCalls calls;
            calls.without_rename_flags = c.without_rename_flags;
            calls.rename_flags_error = c.rename_flags_error;
            calls.without_links = c.without_links;
            write_set_through(calls, clean, c.kind, fifo);
            std::printf("%ld", calls.calls);
        });
        ASSERT_EQ(0, counted.status) << label << counted.err;
        const long call_count = std::stol(counted.out);
        std::set<std::string> failed_kinds;

        for (long n = 1; n <= call_count; ++n) {
            TempDir dir;
            prepare(dir);
            const auto before = files_of(dir);
            const Outcome outcome = run_captured([&] {
                FailingCalls calls;
                calls.without_rename_flags = c.without_rename_flags;
                calls.rename_flags_error = c.rename_flags_error;
                calls.without_links = c.without_links;
                calls.fail_at = n;
                write_set_through(calls, dir, c.kind, fifo);
            });
            const std::string where = label + ", call " + std::to_string(n);
            EXPECT_EQ(1, outcome.status) << where;
            // The report names a file of the set and the reason.
            const std::string start =
                "\nError symprop: Kan bestand " +
                (c.kind == SetKind::named_with_fifo ? std::string() : dir.path(""));
            const std::string end = " niet schrijven: Input/output error\n\n";
            EXPECT_EQ(0u, outcome.err.find(start)) << where << outcome.err;
            EXPECT_EQ(outcome.err.size() - end.size(), outcome.err.rfind(end)) << where;
            EXPECT_EQ(before, files_of(dir)) << where;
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
    close(go[1]);
    dup2(open("/dev/null", O_WRONLY), 2);
    FileBatch batch(Existing::refused);
    for (const std::string& name : names) {
        OutputFile file(dir.path(name), batch);
        file.print("%s", who.c_str());
        file.close();
    }
    char start;
    if (read(go[0], &start, 1) != 0) _exit(2);
    batch.publish();
    _exit(0);
}

}  // namespace

TEST(FileBatch, TwoNamedSetsPublishedTogetherOnSharedNamesEndWithOneWholeSet) {
    // The two jobs create the names they share in opposite orders.
    const std::vector<std::string> first = {"boom.svg", "uit-linkage.tsv", "uit-clusters.tsv"};
    const std::vector<std::string> second = {"uit-clusters.tsv", "uit-linkage.tsv", "ander.svg"};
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
        close(go[1]);
        int status_a = 0, status_b = 0;
        waitpid(a, &status_a, 0);
        waitpid(b, &status_b, 0);
        ASSERT_TRUE(WIFEXITED(status_a) && WIFEXITED(status_b));
        ASSERT_EQ(1, WEXITSTATUS(status_a) + WEXITSTATUS(status_b)) << "trial " << trial;
        const bool a_won = WEXITSTATUS(status_a) == 0;
        const std::vector<std::string>& names = a_won ? first : second;
        EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), dir.entries()) << trial;
        for (const std::string& name : names)
            EXPECT_EQ(a_won ? "a" : "b", dir.read(name)) << trial << " " << name;
    }
}

// Two processes at a chosen point: one is stopped at a step of its
// publication (after its first name is taken, holding a lock, before a rename)
// while the other acts, so that each rule between them is met every time.
namespace {

// A job publishing `names` as one named set, each file holding `who`.
struct NamedSetJob {
    std::vector<std::string> names;
    std::string who;
    Existing existing = Existing::replaced;
    int lock_wait_ms = 10000;
    void operator()(FileCalls& calls) const {
        FileBatch batch(existing, calls);
        batch.lock_wait_ms = lock_wait_ms;
        for (const std::string& name : names) {
            OutputFile file(name, batch);
            file.print("%s", who.c_str());
            file.close();
        }
        batch.publish();
    }
};

// A job publishing a result set of three files, each holding `who`, under
// the first of `bases` whose names are free and not claimed by an entry
// named like the base, as a run saves its results.
struct ResultSetJob {
    const TempDir* dir;
    std::vector<std::string> bases;
    std::string who;
    void operator()(FileCalls& calls) const {
        FileBatch batch(calls);
        for (const char* extension : {".wt", ".vec", ".log"}) {
            OutputFile file(dir->path(bases[0] + extension), batch);
            file.print("%s%s", who.c_str(), extension);
            file.close();
        }
        for (const std::string& base : bases) {
            const std::string path = dir->path(base);
            if (batch.publish({path + ".wt", path + ".vec", path + ".log"}, path)) return;
        }
        std::fprintf(stderr, "alle namen bezet");
        _exit(3);
    }
};

// How a file system lets a new name be taken, and the call that takes the
// first name of a result set there.
struct Fallback {
    const char* label;
    int rename_flags_error;
    bool without_links;
    const char* taking_call;
};
const Fallback fallbacks[] = {
    {"renameat2", 0, false, "rename"},
    {"link (EINVAL, NFS)", EINVAL, false, "link"},
    {"link (ENOSYS, old kernel)", ENOSYS, false, "link"},
    // The exclusive create that claims the name.
    {"claim (FAT)", EINVAL, true, "open"},
};

PausingCalls stopping_at(const char* call, int nth, bool after, const char* name_ending = "") {
    PausingCalls calls;
    calls.call = call;
    calls.nth = nth;
    calls.after = after;
    calls.name_ending = name_ending;
    return calls;
}

}  // namespace

TEST(FileBatch, TwoSetsPublishedIntoTwoDirectoriesInOppositeOrdersLockThemInOneOrder) {
    TempDir dir;
    std::filesystem::create_directory(dir.path("een"));
    std::filesystem::create_directory(dir.path("twee"));
    // The first stops holding the lock it takes first.
    PausedJob first = start_paused(
        stopping_at("lock", 1, true),
        NamedSetJob{{dir.path("een/a.tsv"), dir.path("twee/b.tsv")}, "1"});
    ASSERT_TRUE(wait_for(first, stopped_at_step));
    // The second, creating its files in the other order, waits for that same
    // lock, holding none: once the first goes on, both finish. (Locking in
    // the order of their files, each would wait for the other until the
    // bound gave one of them up.)
    PausedJob second = start_paused(
        PausingCalls{}, NamedSetJob{{dir.path("twee/c.tsv"), dir.path("een/d.tsv")}, "2"});
    EXPECT_TRUE(wait_for(second, lock_refused));
    let_go(first);
    const JobEnd first_end = finish(first);
    const JobEnd second_end = finish(second);
    EXPECT_EQ(0, first_end.status) << first_end.err;
    EXPECT_EQ(0, second_end.status) << second_end.err;
    EXPECT_EQ("1", dir.read("een/a.tsv"));
    EXPECT_EQ("1", dir.read("twee/b.tsv"));
    EXPECT_EQ("2", dir.read("twee/c.tsv"));
    EXPECT_EQ("2", dir.read("een/d.tsv"));
}

TEST(FileBatch, ASetReplacingNamesWaitsForTheLockOfOneBeingPublishedAndThenHoldsThemAll) {
    TempDir dir;
    dir.write("a.tsv", "oud");
    dir.write("b.tsv", "oud");
    const std::vector<std::string> names = {dir.path("a.tsv"), dir.path("b.tsv")};
    PausedJob first = start_paused(stopping_at("lock", 1, true), NamedSetJob{names, "1"});
    ASSERT_TRUE(wait_for(first, stopped_at_step));
    PausedJob second = start_paused(PausingCalls{}, NamedSetJob{names, "2"});
    ASSERT_TRUE(wait_for(second, lock_refused));
    // While it waits nothing of it is published.
    EXPECT_EQ("oud", dir.read("a.tsv"));
    EXPECT_EQ("oud", dir.read("b.tsv"));
    let_go(first);
    const JobEnd first_end = finish(first);
    const JobEnd second_end = finish(second);
    EXPECT_EQ(0, first_end.status) << first_end.err;
    EXPECT_EQ(0, second_end.status) << second_end.err;
    EXPECT_EQ("Map " + dir.path("") + " is vergrendeld door een ander proces; er wordt gewacht.\n",
              second_end.err);
    // The set published last holds every name.
    EXPECT_EQ("2", dir.read("a.tsv"));
    EXPECT_EQ("2", dir.read("b.tsv"));
    EXPECT_EQ((std::set<std::string>{"a.tsv", "b.tsv"}), dir.entries());
}

TEST(FileBatch, ALockThatStaysGivesTheSetUpAndASignalEndsTheWait) {
    TempDir dir;
    dir.write("a.tsv", "oud");
    const int held = open(dir.path("").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(0, flock(held, LOCK_EX));
    const std::string waiting =
        "Map " + dir.path("") + " is vergrendeld door een ander proces; er wordt gewacht.\n";
    const Outcome gave_up = run_captured(
        [&] { NamedSetJob{{dir.path("b.tsv"), dir.path("a.tsv")}, "1", Existing::replaced, 300}(
                  system_file_calls()); });
    EXPECT_EQ(1, gave_up.status);
    EXPECT_EQ(waiting + report("Kan bestand " + dir.path("a.tsv") + " niet schrijven: map " +
                               dir.path("") + " blijft vergrendeld door een ander proces"),
              gave_up.err);
    EXPECT_EQ((std::set<std::string>{"a.tsv"}), dir.entries());

    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        const Started started = start_captured(
            [&] { NamedSetJob{{dir.path("b.tsv"), dir.path("a.tsv")}, "1"}(system_file_calls()); });
        // The signal comes once it waits.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::filesystem::file_size(started.err_path) == 0 &&
               std::chrono::steady_clock::now() < give_up)
            usleep(1000);
        kill(started.pid, signal_number);
        const Outcome interrupted = finish(started);
        EXPECT_EQ(128 + signal_number, interrupted.status);
        EXPECT_EQ(waiting + "Onderbroken door signaal " + std::to_string(signal_number) +
                      " tijdens het wachten op " + dir.path("") + "; er is niets bewaard.\n",
                  interrupted.err);
        EXPECT_EQ((std::set<std::string>{"a.tsv"}), dir.entries());
        EXPECT_EQ("oud", dir.read("a.tsv"));
    }
    close(held);
}

TEST(FileBatch, ADirectoryThatCannotBeLockedIsPublishedIntoUnlocked) {
    TempDir dir;
    dir.write("a.tsv", "oud");
    // As a file system without flock answers (NFS without its lock service).
    struct WithoutLocks : FileCalls {
        int lock(int, int) override {
            errno = ENOLCK;
            return -1;
        }
    } calls;
    const Outcome outcome = run_captured(
        [&] { NamedSetJob{{dir.path("a.tsv"), dir.path("b.tsv")}, "nieuw"}(calls); });
    EXPECT_EQ(0, outcome.status);
    EXPECT_EQ("", outcome.err);
    EXPECT_EQ("nieuw", dir.read("a.tsv"));
    EXPECT_EQ("nieuw", dir.read("b.tsv"));
}

TEST(FileBatch, OfTwoResultSetsOnOneBaseTheOneThatTookTheFirstNameKeepsItWithEveryFallback) {
    for (const Fallback& fallback : fallbacks) {
        TempDir dir;
        PausingCalls calls = stopping_at(fallback.taking_call, 1, true, "/x000.wt");
        calls.rename_flags_error = fallback.rename_flags_error;
        calls.without_links = fallback.without_links;
        // The first stops once it holds x000.wt; the second finds it taken.
        PausedJob first = start_paused(calls, ResultSetJob{&dir, {"x000", "x001"}, "1"});
        ASSERT_TRUE(wait_for(first, stopped_at_step)) << fallback.label;
        PausingCalls same_file_system;
        same_file_system.rename_flags_error = fallback.rename_flags_error;
        same_file_system.without_links = fallback.without_links;
        PausedJob second = start_paused(same_file_system, ResultSetJob{&dir, {"x000", "x001"}, "2"});
        const JobEnd second_end = finish(second);
        let_go(first);
        const JobEnd first_end = finish(first);
        EXPECT_EQ(0, first_end.status) << fallback.label << first_end.err;
        EXPECT_EQ(0, second_end.status) << fallback.label << second_end.err;
        EXPECT_EQ((std::set<std::string>{"x000.wt", "x000.vec", "x000.log", "x001.wt", "x001.vec",
                                         "x001.log"}),
                  dir.entries())
            << fallback.label;
        for (const char* extension : {".wt", ".vec", ".log"}) {
            EXPECT_EQ(std::string("1") + extension, dir.read(std::string("x000") + extension))
                << fallback.label;
            EXPECT_EQ(std::string("2") + extension, dir.read(std::string("x001") + extension))
                << fallback.label;
        }
    }
}

TEST(FileBatch, AClaimMadeJustBeforeTheFirstNameIsTakenSendsTheWholeSetOnWithEveryFallback) {
    for (const Fallback& fallback : fallbacks) {
        TempDir dir;
        // Stopped after its look for a claim, before it takes its first name.
        PausingCalls calls = stopping_at(fallback.taking_call, 1, false, "/x000.wt");
        calls.rename_flags_error = fallback.rename_flags_error;
        calls.without_links = fallback.without_links;
        PausedJob job = start_paused(calls, ResultSetJob{&dir, {"x000", "x001"}, "1"});
        ASSERT_TRUE(wait_for(job, stopped_at_step)) << fallback.label;
        // Another run claims the base and, finding none of its files, keeps it.
        ASSERT_EQ(0, mkdir(dir.path("x000").c_str(), 0777));
        ASSERT_EQ((std::set<std::string>{"x000"}),
                  [&] {
                      std::set<std::string> visible;
                      for (const std::string& name : dir.entries())
                          if (name.front() != '.') visible.insert(name);
                      return visible;
                  }())
            << fallback.label;
        let_go(job);
        const JobEnd end = finish(job);
        EXPECT_EQ(0, end.status) << fallback.label << end.err;
        // The file it took goes back and the set goes to the next base, whole.
        EXPECT_EQ((std::set<std::string>{"x000", "x001.wt", "x001.vec", "x001.log"}), dir.entries())
            << fallback.label;
        EXPECT_TRUE(std::filesystem::is_empty(dir.path("x000")));
        for (const char* extension : {".wt", ".vec", ".log"})
            EXPECT_EQ(std::string("1") + extension, dir.read(std::string("x001") + extension))
                << fallback.label;
    }
}

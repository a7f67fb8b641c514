// Listing a snapshot directory: only EEEEEEEE.vec names, in epoch order, and
// the errors for a directory that is missing or holds none.
#include "analyse/inputs/snapshot_directory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "support/capture.h"
#include "support/temp_dir.h"

// Puts small real files in a temporary directory and checks what the code under test makes of
// them. Listing gives the accepted names sorted by epoch, each with its full path, and ends with
// status 1 and a message when there is nothing to list. Naming takes the base from the directory's
// path and the seed from the run.log inside it.
TEST(SnapshotDirectory, VectorsFilesInEpochOrder) {
    TempDir dir;
    for (const char* name :
         {"00000010.vec", "00000002.vec", "00000002.wt", "00000010.wt", "0000001.vec",
          "000000100.vec", "0000000x.vec", "00000003.vec.tmp", ".symprop-1-1", "00000000.vec",
          // Past 99999999 the names widen, without leading zeros.
          "2147483647.vec", "100000000.vec", "99999999.vec", "0100000000.vec",
          "1000000000000000000.vec"})
        dir.write(name, "");
    const std::vector<Snapshot> snapshots = list_snapshots(dir.path());
    // Eight digits may start with zeros but a longer name may not, so 000000100 and 0100000000 are
    // passed over while 100000000 counts. The nineteen-digit name is expected to be left out as
    // well.
    const std::vector<long> epochs = {0, 2, 10, 99999999, 100000000, 2147483647};
    ASSERT_EQ(epochs.size(), snapshots.size());
    for (std::size_t k = 0; k < epochs.size(); ++k)
        EXPECT_EQ(epochs[k], snapshots[k].epoch);
    EXPECT_EQ(dir.path() + "/00000010.vec", snapshots[2].vectors_file);
    EXPECT_EQ(dir.path() + "/2147483647.vec", snapshots[5].vectors_file);
}

TEST(SnapshotDirectory, MissingOrEmpty) {
    TempDir dir;
    // A .wt file alone is no snapshot: the directory has an entry, yet the listing must find
    // nothing.
    dir.write("00000001.wt", "");
    const Outcome empty = run_captured([&] { list_snapshots(dir.path()); });
    EXPECT_EQ(1, empty.status);
    EXPECT_EQ(report("Geen tussenstanden (EEEEEEEE.vec) in " + dir.path()), empty.err);
    const Outcome missing = run_captured([&] { list_snapshots(dir.path("weg")); });
    EXPECT_EQ(1, missing.status);
    EXPECT_EQ(report("Kan map " + dir.path("weg") + " niet lezen: No such file or directory"),
              missing.err);
}

TEST(SnapshotDirectory, TheRunIsNamedByTheDirectoryItselfNeverByTheLogBesideIt) {
    TempDir dir;
    // The log beside the directory is another program's.
    dir.write("rolle000.log", "# symprop -p rollen.pat -S 99\n# 3 epochs\n# begintoestand 99\n");
    std::filesystem::create_directory(dir.path("rolle000"));
    // The trailing slash must not end up in the base, nor may seed 99 from the log outside the
    // directory.
    const RunName unnamed = name_snapshot_run(dir.path("rolle000/"));
    EXPECT_EQ(dir.path("rolle000"), unnamed.base);
    EXPECT_FALSE(unnamed.seed);
    EXPECT_EQ("geen log", unnamed.seed_text);

    dir.write("rolle000/run.log",
              "# symprop -p rollen.pat -u 10\n# 30 epochs\n"
              "# begintoestand 4711\n# 4 tussenstanden in rolle000\n");
    const RunName named = name_snapshot_run(dir.path("rolle000"));
    EXPECT_EQ(dir.path("rolle000"), named.base);
    EXPECT_EQ(4711u, named.seed);
    EXPECT_EQ("4711", named.seed_text);
}

// Listing a snapshot directory: only EEEEEEEE.vec names, in epoch order, and
// the errors for a directory that is missing or holds none.
#include "analyse/snapshot_directory.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/capture.h"
#include "support/temp_dir.h"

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
    const std::vector<long> epochs = {0, 2, 10, 99999999, 100000000, 2147483647};
    ASSERT_EQ(epochs.size(), snapshots.size());
    for (std::size_t k = 0; k < epochs.size(); ++k)
        EXPECT_EQ(epochs[k], snapshots[k].epoch);
    EXPECT_EQ(dir.path() + "/00000010.vec", snapshots[2].vectors_file);
    EXPECT_EQ(dir.path() + "/2147483647.vec", snapshots[5].vectors_file);
}

TEST(SnapshotDirectory, MissingOrEmpty) {
    TempDir dir;
    dir.write("00000001.wt", "");
    const Outcome empty = run_captured([&] { list_snapshots(dir.path()); });
    EXPECT_EQ(1, empty.status);
    EXPECT_EQ(report("Geen tussenstanden (EEEEEEEE.vec) in " + dir.path()), empty.err);
    const Outcome missing = run_captured([&] { list_snapshots(dir.path("weg")); });
    EXPECT_EQ(1, missing.status);
    EXPECT_EQ(report("Kan map " + dir.path("weg") + " niet lezen: No such file or directory"),
              missing.err);
}

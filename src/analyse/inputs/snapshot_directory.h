// A run's snapshot directory, as symprop -u writes it: the pairs
// EEEEEEEE.wt and EEEEEEEE.vec, the epoch in eight digits with leading
// zeros (more digits beyond 99999999). Here only the listing; reading a snapshot is the result set's
// readers' work.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analyse/inputs/run_log.h"

struct Snapshot {
    long epoch = 0;
    std::string vectors_file;  // <directory>/EEEEEEEE.vec
};

// Every EEEEEEEE.vec in `directory`, in epoch order; other names are passed
// over. "Kan map %s niet lezen: %s" when the directory cannot be read, "Geen
// tussenstanden (EEEEEEEE.vec) in %s" when it holds none.
std::vector<Snapshot> list_snapshots(const std::string& directory);

// The number of EEEEEEEE.vec in `directory`, none when it cannot be read (a
// run without snapshots has no such directory).
std::optional<long> count_snapshots(const std::string& directory);

// The weights file beside a snapshot's vectors: <directory>/EEEEEEEE.wt.
std::string snapshot_weights_file(const Snapshot& snapshot);

// The run whose snapshots `directory` holds, named as its result set is
// (name_run): the directory is the run's result base, and its seed is that of
// the run.log symprop leaves in it when it saves the set (data/snapshots.h),
// never of the log beside it, which may be another program's. A directory
// without run.log reads "geen log". A trailing "/" is left out.
RunName name_snapshot_run(const std::string& directory);

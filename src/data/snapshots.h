// Snapshots: the weights and vectors of a run given -u, saved during training
// in the directory that claims its result base (data/result_set.h).
//
// The snapshot of epoch e is the pair EEEEEEEE.wt and EEEEEEEE.vec (the epoch
// in eight digits, "%08li", wider from epoch 100000000 on), in the formats of data/net_files.h; taken at the epoch
// boundary where a run given -m e stops, it equals that run's result files:
//
//     data/zinne000/00000000.wt  data/zinne000/00000000.vec   (before training)
//     data/zinne000/00000010.wt  data/zinne000/00000010.vec   (-u 10)
//
// When the run saves its set, the directory takes the first lines of its log
// as run.log, so that it names its own run (command, epochs, starting state
// and snapshots) whatever files come to stand beside it:
//
//     data/zinne000/run.log     # symprop -p data/zinnen.txt -m 20 -u 10
//                               # 20 epochs
//                               # begintoestand 4711
//                               # 3 tussenstanden in data/zinne000
#pragma once

#include <string>

#include "data/symbols.h"
#include "net/network.h"

// Writes the snapshot of `epoch` into `directory`: both files under temporary
// names first, then published together, never replacing a file. SIGINT,
// SIGTERM and SIGHUP are held back meanwhile (it waits for nothing), so that an interrupt finds the snapshot
// whole. The `first` snapshot takes the directory with it when it cannot be
// written, so that a run that fails before training leaves no claim behind.
void write_snapshot(const std::string& directory, long epoch, const Network& network,
                    const SymbolTable& symbols, bool first);

// The file in a snapshot directory that names its run: <directory>/run.log.
std::string snapshot_run_file(const std::string& directory);

// One run named twice: the same file or directory given twice to a job over
// several runs (-l a.vec -l ./a.vec, -u d -u d/, a link beside its file, the
// same -w/-l pair twice) would count it twice, its means and deviations taken
// over a run and itself. Such a command is refused. Runs that are different
// files of one seed (a resubmitted task) are one_set_per_seed.h's matter.
#pragma once

#include "analyse/jobs/analyse_options.h"

// For -t, -c and -j: the runs given, by the files they name (device and
// inode, whatever the path or link); two runs that are one is "Dezelfde run
// twee keer opgegeven: %s en %s" with both as given ("-w a.wt -l a.vec" for a
// pair of -t). A name that cannot be looked at is left to its reader.
void refuse_runs_named_twice(const AnalyseSettings& settings);
